/*
 * Lets the user pick a device by type, zone and number and turns the choice into one code of
 * padded parts. The lists cascade: a new current type refills the zones, and a new current zone
 * refills the numbers, both from static maps of dbManager. OK only announces that the choice is
 * usable; the code itself is built when getDevCode is called.
 */
#include "QWidgetQueryFormula.h"
#include "ui_QWidgetQueryFormula.h"

#include "COM/config.h"
#include "Manager/dbManager.h"

#include <QRegExpValidator>
#include <algorithm>

namespace {

// Pads to at least `width` digits and does not cut longer numbers: "12" with width 6 gives
// "000012", while "0", "-3" and "abc" give an empty string.
QString positivePart(const QString& text, int width)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        return QString();
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Items with the number as text and the description as tool tip, in key order.
void fillNumbers(QComboBox* combo, const QMap<QString, QString>& map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        combo->addItem(it.key());
        combo->setItemData(combo->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

} // namespace

QWidgetQueryFormula::QWidgetQueryFormula(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetQueryFormula)
{
    ui->setupUi(this);
    setTitleStrip(ui->labSetTitle);
    ui->comboBox_zoneNum->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,6}$")), ui->comboBox_zoneNum));
    ui->comboBox_devNum->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,2}$")), ui->comboBox_devNum));
    fillDevTypes();
}

QWidgetQueryFormula::~QWidgetQueryFormula()
{
    delete ui;
}

void QWidgetQueryFormula::fillDevTypes()
{
    const SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
    QList<int> ids = settings.deviceType.keys();
    std::sort(ids.begin(), ids.end());
    // The padding only shapes the label; the plain id goes into the item data, which is what the
    // slots and getDevCode read.
    const int width = settings.controllerType == Lumox ? 2 : 3;
    // The first item becomes current and cascades into the zone and number lists.
    for (int id : ids) {
        const DevTypePtr type = settings.deviceType.value(id);
        ui->comboBox_devType->addItem(QStringLiteral("%1 %2").arg(id, width, 10, QLatin1Char('0'))
                                          .arg(type ? type->strName : QString()),
                                      id);
    }
}

void QWidgetQueryFormula::on_comboBox_devType_currentIndexChanged(int index)
{
    ui->comboBox_zoneNum->clear();
    const int type = ui->comboBox_devType->itemData(index).toInt();
    fillNumbers(ui->comboBox_zoneNum, dbManager::getZoneMapByDevType(type));
}

void QWidgetQueryFormula::on_comboBox_zoneNum_currentIndexChanged(const QString& zone)
{
    const int type = ui->comboBox_devType->currentData().toInt();
    ui->comboBox_devNum->clear();
    fillNumbers(ui->comboBox_devNum, dbManager::getDevNumMap(type, zone));
}

// For example, zone "12", number "5", type 3 and a devNumWidth of 2 give "000012", "05" and "03",
// joined to "0000120503".
QString QWidgetQueryFormula::devCode(const QString& zone, const QString& devNum, int devType, int devNumWidth)
{
    return positivePart(zone, 6) + positivePart(devNum, devNumWidth)
           + QStringLiteral("%1").arg(devType, 2, 10, QLatin1Char('0'));
}

QString QWidgetQueryFormula::getDevCode() const
{
    return devCode(ui->comboBox_zoneNum->currentText(), ui->comboBox_devNum->currentText(),
                   ui->comboBox_devType->currentData().toInt(),
                   config::instance()->getSysSetXmlInfo().devNumWidth);
}

// An incomplete or non-positive choice returns without any signal, so the page hears nothing until
// the choice is usable. Width 1 is enough in the second check, as only emptiness is tested there.
void QWidgetQueryFormula::on_pButton_ok_clicked()
{
    if (ui->comboBox_devType->currentText().isEmpty() || ui->comboBox_zoneNum->currentText().isEmpty()
        || ui->comboBox_devNum->currentText().isEmpty())
        return;
    // A zone or number of 0 would shorten the code, and the query reads
    // fixed positions: it would filter on the wrong device.
    if (positivePart(ui->comboBox_zoneNum->currentText(), 6).isEmpty()
        || positivePart(ui->comboBox_devNum->currentText(), 1).isEmpty())
        return;
    // Emitted directly, because answer() would also hide the pop-up.
    emit sendOk(true);
}

void QWidgetQueryFormula::on_pButton_cancel_clicked()
{
    emit sendOk(false);
}
