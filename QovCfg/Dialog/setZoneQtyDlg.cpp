#include "setZoneQtyDlg.h"
#include "ui_setZoneQtyDlg.h"

#include "COM/config.h"
#include "Manager/zoneManager.h"
#include "UI/EditAction.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
const int kMaxZoneQty = 3000;
const QString kQtyPattern = QStringLiteral("[0-9]{0,4}");

// The quantity in the field: digits only, at most kMaxZoneQty; an empty
// field is 0. False for anything else (a sign reads as 0 otherwise).
bool quantityOf(const QString& text, int* quantity)
{
    if (!QRegularExpression(QRegularExpression::anchoredPattern(kQtyPattern)).match(text).hasMatch())
        return false;
    *quantity = text.toInt();
    return *quantity <= kMaxZoneQty;
}
} // namespace

setZoneQtyDlg::setZoneQtyDlg(QWidget* parent) : QDialog(parent), ui(new Ui::setZoneQtyDlg)
{
    ui->setupUi(this);
    initUI();
}

setZoneQtyDlg::~setZoneQtyDlg()
{
    delete ui;
}

void setZoneQtyDlg::initUI()
{
    setWindowTitle(tr("Set Zone Qty"));
    // Digits only (an integer validator lets a sign in); four-digit numbers
    // above the limit are caught by Ok.
    ui->lineEditQty->setValidator(new QRegularExpressionValidator(QRegularExpression(kQtyPattern), this));
    ui->lineEditQty->setText(QString::number(config::instance()->getSysSetXmlInfo().nMaxZone));
}

void setZoneQtyDlg::on_btnOk_clicked()
{
    const SysSetXmlInfo old = config::instance()->getSysSetXmlInfo();
    SysSetXmlInfo info = old;
    if (!quantityOf(ui->lineEditQty->text(), &info.nMaxZone)) {
        QMessageBox::warning(this, tr("warning"), tr("Out of range!"), QMessageBox::Ok);
        return;
    }
    // A quantity that only lives in memory would be lost: the settings go
    // back as they were, and the dialog stays open for the user to decide.
    if (!config::instance()->setSysSetXmlInfo(info)) {
        const QString reason = config::instance()->lastError();
        config::instance()->setSysSetXmlInfo(old);
        EditAction::refused(tr("The zone quantity"), reason);
        return;
    }
    // The zones of a raised quantity are made now, with numbers no zone has;
    // rows the store refuses take the quantity back with them.
    QMap<int, QString> otherNumbers;
    zoneManager zones;
    const dbManager::WriteResult made = zones.insertDefaultData(info.nMaxZone, &otherNumbers);
    if (!made) {
        config::instance()->setSysSetXmlInfo(old);
        EditAction::refused(tr("The zone quantity"), made);
        return;
    }
    if (!otherNumbers.isEmpty())
        QMessageBox::information(this, tr("Set Zone Qty"), otherNumbersText(otherNumbers), QMessageBox::Ok);
    accept();
}

QString setZoneQtyDlg::otherNumbersText(const QMap<int, QString>& otherNumbers)
{
    const int kShown = 10;
    QStringList zones;
    for (auto it = otherNumbers.cbegin(); it != otherNumbers.cend() && zones.size() < kShown; ++it)
        zones << tr("zone %1 took %2").arg(it.key()).arg(it.value());
    QString text = tr("%n new zone(s) could not take the number of their id, which other zones have: ", nullptr,
                      otherNumbers.size())
                   + zones.join(QStringLiteral(", "));
    if (otherNumbers.size() > kShown)
        text += tr(" and %n more", nullptr, otherNumbers.size() - kShown);
    return text + QLatin1Char('.');
}

void setZoneQtyDlg::on_btnCancel_clicked()
{
    reject();
}
