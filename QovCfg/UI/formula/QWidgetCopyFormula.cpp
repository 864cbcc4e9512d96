/*
 * Renumbers the zones of a formula and clones it several times. setFormula lists the distinct
 * zones in a two-column table, with a line edit per row for the new number. OK checks each cell,
 * pads it to six digits and hands the two zone lists to copyFormula. Those lists are parallel:
 * entry i of the new list replaces entry i of the old one. The copies are kept in m_listLF before
 * sendOk is emitted, so a directly connected receiver can fetch them.
 */
#include "QWidgetCopyFormula.h"
#include "ui_QWidgetCopyFormula.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegExpValidator>

namespace {

const int kDeviceKinds = 900;   // kinds from here up carry no zones
const int kMaxZone = 999999;

// Device elements in a fixed order: cause rows, then effects.
QList<FEPtr> deviceElements(const FormulaPtr& formula)
{
    // The order depends only on the formula's rows and kinds, so the lists of two clones match
    // element by element. Null elements are skipped, and a null formula gives an empty list.
    QList<FEPtr> list;
    if (!formula)
        return list;
    for (const QList<FEPtr>& row : formula->listInItems) {
        for (const FEPtr& e : row) {
            if (e && e->nDevType < kDeviceKinds)
                list.append(e);
        }
    }
    for (const FEPtr& e : formula->listOutItems) {
        if (e && e->nDevType < kDeviceKinds)
            list.append(e);
    }
    return list;
}

QString zoneText(qint64 zone)
{
    // Six is a minimum width: 42 gives 000042.
    return QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0'));
}

// The zone of copy `k` for entry i of the zone lists; `zone` unchanged when
// the entry keeps its number.
QString renumbered(const QString& zone, int i, const QStringList& oldZones, const QStringList& newZones, int k)
{
    if (i < 0 || i >= newZones.size() || newZones.at(i) == oldZones.at(i))
        return zone;
    // Copy 0 takes the new number itself. With 999998 entered, copy 1 gets 999999 and copy 2
    // computes 1000000, which wraps to 000001.
    qint64 z = newZones.at(i).toLongLong() + k;
    if (z > kMaxZone)
        z -= kMaxZone;
    return zoneText(z);
}

} // namespace

QWidgetCopyFormula::QWidgetCopyFormula(QWidget* parent, FormulaPtr formula)
    : QWidgetPopup(parent), ui(new Ui::QWidgetCopyFormula)
{
    ui->setupUi(this);
    setTitleStrip(ui->labSetTitle);
    ui->tableWidget_clone->setColumnCount(2);
    setHeaders();
    ui->tableWidget_clone->setColumnWidth(0, 170);
    ui->tableWidget_clone->horizontalHeader()->setStretchLastSection(true);
    setFormula(formula);
}

QWidgetCopyFormula::~QWidgetCopyFormula()
{
    delete ui;
}

void QWidgetCopyFormula::setHeaders()
{
    ui->tableWidget_clone->setHorizontalHeaderLabels({tr("Original Zone"), tr("New Zone")});
}

QStringList QWidgetCopyFormula::zoneList(const FormulaPtr& formula)
{
    QStringList zones;
    for (const FEPtr& e : deviceElements(formula)) {
        // A zone shared by several elements gets one entry, so one table row renumbers it in all
        // of them.
        for (const QString& zone : {e->strZone0, e->strZone1}) {
            if (!zone.isEmpty() && !zones.contains(zone))
                zones.append(zone);
        }
    }
    return zones;
}

void QWidgetCopyFormula::setFormula(FormulaPtr formula)
{
    m_linkageFormula = formula;
    oldZoneList = zoneList(formula);
    QTableWidget* table = ui->tableWidget_clone;
    // clear() drops the header items as well, so the labels are set again.
    table->clear();
    setHeaders();
    table->setRowCount(oldZoneList.size());
    const QFont font(QStringLiteral("Arial"), 12);
    for (int row = 0; row < oldZoneList.size(); ++row) {
        auto* original = new QTableWidgetItem(oldZoneList.at(row));
        original->setFlags(original->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, original);
        auto* edit = new QLineEdit(oldZoneList.at(row));
        // Admits digits of any length; empty cells, zero and too many digits are left to
        // newZoneRefusal at OK.
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), edit));
        edit->setFont(font);
        table->setCellWidget(row, 1, edit);
    }
}

QString QWidgetCopyFormula::newZoneText(const QString& cell)
{
    return zoneText(cell.toLongLong()).left(6);
}

QList<FormulaPtr> QWidgetCopyFormula::copyFormula(const FormulaPtr& formula, const QStringList& oldZones,
                                                  const QStringList& newZones, int count)
{
    QList<FormulaPtr> copies;
    if (!formula)
        return copies;
    const FormulaPtr source = formula->clone();
    const QList<FEPtr> originals = deviceElements(source);
    for (int k = 0; k < count; ++k) {
        const FormulaPtr copy = source->clone();
        // The copy has the same shape as the source: walk both side by side.
        const QList<FEPtr> elements = deviceElements(copy);
        for (int n = 0; n < originals.size() && n < elements.size(); ++n) {
            const FormulaElement& from = *originals.at(n);
            FormulaElement& to = *elements.at(n);
            if (!from.strZone0.isEmpty())
                to.strZone0 = renumbered(from.strZone0, oldZones.indexOf(from.strZone0), oldZones, newZones, k);
            // An element without an end zone finds no entry, because zoneList leaves out empty
            // texts, and keeps strZone1 empty.
            const int end = oldZones.indexOf(from.strZone1);
            if (end >= 0)
                to.strZone1 = renumbered(from.strZone1, end, oldZones, newZones, k);
        }
        copies.append(copy);
    }
    return copies;
}

QString QWidgetCopyFormula::newZoneRefusal(const QString& cell)
{
    const QString text = cell.trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
    // Six digits cannot overflow toInt, and the length limit also caps the value at 999999. 000000
    // has the right form but is refused as zero.
    if (!digits.match(text).hasMatch() || text.toInt() == 0)
        return tr("The new zone %1 is not a zone: enter 1 to 999999.").arg(text);
    return QString();
}

void QWidgetCopyFormula::on_pButton_cloneOk_clicked()
{
    QStringList zones;
    for (int row = 0; row < ui->tableWidget_clone->rowCount(); ++row) {
        const auto* edit = qobject_cast<QLineEdit*>(ui->tableWidget_clone->cellWidget(row, 1));
        const QString cell = edit ? edit->text() : QString();
        const QString refused = newZoneRefusal(cell);
        if (!refused.isEmpty()) {
            QMessageBox::warning(this, tr("Notice"), refused);
            return;
        }
        zones.append(newZoneText(cell));
    }
    // Reached only when all rows pass: a refused cell leaves the earlier newZoneList and m_listLF
    // as they were.
    newZoneList = zones;
    m_listLF = copyFormula(m_linkageFormula, oldZoneList, newZoneList, ui->spinBox_cloneNum->value());
    emit sendOk(true);
}

void QWidgetCopyFormula::on_pButton_cloneCancel_clicked()
{
    emit sendOk(false);
}
