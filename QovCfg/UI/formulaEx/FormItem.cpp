/*
 * Lets the user pick a device of one panel, or a pattern of devices, and turns the choice into a
 * device code. Setup fills the loop, zone and pattern boxes from the panel's data, after which the
 * loop and zone boxes filter the device table. On OK the widgets are first read into a plain
 * Choice, and a static function builds the code from that alone, so the code rules need no open
 * dialog. The code leaves through sigSendOk and is kept for text(). The panel's type decides the
 * form of the code and which pattern page is shown.
 */
#include "FormItem.h"
#include "ui_FormItem.h"

#include "COM/ZoneNumber.h"
#include "COM/config.h"
#include "Manager/dbManager.h"
#include "Manager/devManager.h"
#include "Manager/panelinfoManager.h"

#include <QButtonGroup>
#include <QHeaderView>

#include <iterator>

namespace {

const char* const kAllZones = "000000";

// Pads with zeros on the left and cuts nothing: 7 at width 3 gives "007", while 1234 stays "1234".
QString digits(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Inserted at the position of its number; past the end it is appended.
void insertAt(QComboBox* combo, int position, const QString& text, const QVariant& data)
{
    // With one entry present, loop 3 goes to index 1; loop 1 coming later also goes to index 1 and
    // pushes loop 3 down.
    combo->insertItem(qMin(position, combo->count()), text, data);
}

// The project's zones that the family holds: a code names no other.
QMap<QString, QString> zonesHeld(int panelType)
{
    QMap<QString, QString> zones = dbManager::getAllZoneMap();
    // erase() returns the entry after the removed one, so the iterator moves on exactly once per
    // pass whichever branch runs.
    for (auto it = zones.begin(); it != zones.end();)
        it = ZoneNumber::fits(panelType, it.key()) ? std::next(it) : zones.erase(it);
    return zones;
}

} // namespace

FormItem::FormItem(int panelId, QWidget* parent)
    : QDialog(parent), ui(new Ui::FormItem), m_nPanelId(panelId)
{
    ui->setupUi(this);
    initUI();
}

FormItem::~FormItem()
{
    delete ui;
}

void FormItem::initUI()
{
    m_group = new QButtonGroup(this);
    m_group->addButton(ui->radioBtnOptional, 0);
    m_group->addButton(ui->radioBtnFuzzy, 1);
    connect(m_group, &QButtonGroup::idClicked, this, &FormItem::sltGroupBtnClicked);
    // Checking a button in code does not emit idClicked, so the slot is called by hand to disable
    // the fuzzy half from the start.
    ui->radioBtnOptional->setChecked(true);
    sltGroupBtnClicked(0);

    const int panelType = dbManager::getPanelType(m_nPanelId);
    {
        panelinfoManager cards;
        // Slots are counted and loops numbered by the panel's own type.
        cards.setPanelType(panelType);
        cards.initData(m_nPanelId, 0);
        ui->cmbBoxPanel->addItem(cards.getPanelDescription());
        // Filling the loop and zone boxes changes their current index and so runs
        // fillTableWidget() through the slots connected by name. m_bFilled is still false here,
        // which makes those calls return before the table is set up.
        ui->cmbBoxLoop->addItem(QStringLiteral("000-All Loop"), 0);
        for (int loop : cards.getLoopIds())
            insertAt(ui->cmbBoxLoop, loop, QStringLiteral("%1-Loop %2").arg(digits(loop, 3), digits(loop, 3)), loop);
        ui->cmbBoxLoop->setCurrentIndex(0);
    }
    ui->cmbBoxZone->addItem(QStringLiteral("000000-All Zone"), QString::fromLatin1(kAllZones));
    const QMap<QString, QString> zones = zonesHeld(panelType);
    // The label shows number and name, but the item data holds the full zone number, which
    // fillTableWidget() passes on as the filter.
    for (auto it = zones.cbegin(); it != zones.cend(); ++it)
        insertAt(ui->cmbBoxZone, it.key().toInt(), it.key() + QLatin1Char('-') + it.value(), it.key());
    ui->cmbBoxZone->setCurrentIndex(0);

    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        {tr("Device Number"), tr("oneCode"), tr("Loop"), tr("Zone"), tr("Device Type"), tr("Description")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setRowCount(0);
    // Sized while empty: every header reads whole, whatever the rows hold.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // From here on a change of loop or zone reloads the table. The flag has to be set before the
    // first explicit fill, which would otherwise return at once.
    m_bFilled = true;
    fillTableWidget();
    initFuzzyWidget(panelType);
}

void FormItem::fillDevTypes(QComboBox* combo)
{
    const SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
    for (auto it = settings.deviceType.cbegin(); it != settings.deviceType.cend(); ++it) {
        const QString name = it.value() ? it.value()->strName : QString();
        // The number is kept as item data, so currentChoice() reads the type without parsing the
        // label. A null entry still gets a line, with an empty name.
        insertAt(combo, it.key(), digits(it.key(), 2) + QLatin1Char('-') + name, it.key());
    }
    combo->setCurrentIndex(0);
}

// The pattern pickers each offer a digit or "*" (any digit), the choice the
// form gives its fifth picker.
void FormItem::initFuzzyWidget(int panelType)
{
    QStringList characters;
    for (int d = 0; d <= 9; ++d)
        characters << QString::number(d);
    characters << QStringLiteral("*");
    for (QComboBox* combo : {ui->cmbFuzzy1, ui->cmbFuzzy2, ui->cmbFuzzy3, ui->cmbFuzzy4, ui->cmbFuzzy5, ui->cmbFuzzy6}) {
        combo->clear();
        combo->addItems(characters);
    }
    // A panel of another type keeps the page set in the form and gets no device types here;
    // composeCode() returns an empty text for its fuzzy choices.
    if (panelType == CONTROLLER_VelaN) {
        ui->stackedWidget->setCurrentIndex(0);
        // Three stars take the place of the three zone digits, so composeCode() can apply right(3)
        // to this entry and to a zone number alike.
        ui->cmbFuzzyZone->addItem(tr("Any Zone"), QStringLiteral("***"));
        const QMap<QString, QString> zones = zonesHeld(panelType);
        for (auto it = zones.cbegin(); it != zones.cend(); ++it)
            insertAt(ui->cmbFuzzyZone, it.key().toInt(), it.key() + QLatin1Char('-') + it.value(), it.key());
        ui->cmbFuzzyZone->setCurrentIndex(0);
        fillDevTypes(ui->cmbFuzzyDevType);
    } else if (panelType == CONTROLLER_Lumo8) {
        ui->stackedWidget->setCurrentIndex(1);
        fillDevTypes(ui->cmbFuzzyDevType2);
    }
}

void FormItem::fillTableWidget()
{
    if (!m_bFilled)
        return;
    QTableWidget* table = ui->tableWidget;
    table->clearContents();
    const QString zone = ui->cmbBoxZone->currentData().toString();
    const QList<DevInfoPtr> devices = devManager::getDevList(
        m_nPanelId, ui->cmbBoxLoop->currentData().toInt(), zone.isEmpty() ? QString::fromLatin1(kAllZones) : zone);
    // A device on a zone the family does not hold has no code.
    const int panelType = dbManager::getPanelType(m_nPanelId);
    // The devices are filtered before the row count is set, so the table gets no blank rows for
    // those left out.
    QList<DevInfoPtr> coded;
    for (const DevInfoPtr& d : devices) {
        if (d && ZoneNumber::fits(panelType, d->strZoneNo))
            coded << d;
    }
    table->setRowCount(coded.size());
    for (int row = 0; row < coded.size(); ++row) {
        const DevInfoPtr& d = coded.at(row);
        // Zone "000012", one code 7 and device type 5 give "012007" in column 0 and "05" in column
        // 4. currentChoice() reads these two cells back, so moving a column or changing its format
        // changes the codes composed.
        const QString zone3 = d->strZoneNo.right(3);
        const QStringList cells{zone3 + digits(d->nOneCode, 3), digits(d->nOneCode, 3), QString::number(d->nLoopId),
                                zone3, digits(d->nDeviceType, 2), d->strDescription};
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(row, col, new QTableWidgetItem(cells.at(col)));
    }
}

void FormItem::on_cmbBoxLoop_currentIndexChanged(int)
{
    fillTableWidget();
}

void FormItem::on_cmbBoxZone_currentIndexChanged(int)
{
    fillTableWidget();
}

void FormItem::sltGroupBtnClicked(int id)
{
    ui->widgetOptional->setEnabled(id == 0);
    ui->widgetFuzzy->setEnabled(id == 1);
}

FormItem::Choice FormItem::currentChoice() const
{
    Choice c;
    c.panelType = dbManager::getPanelType(m_nPanelId);
    c.fuzzy = ui->radioBtnFuzzy->isChecked();
    // Rows are selected whole, so any selected item leads to its row. If several rows are
    // selected, the first item in the list decides.
    const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
    if (!selected.isEmpty()) {
        const int row = selected.first()->row();
        auto cell = [&](int col) { return ui->tableWidget->item(row, col) ? ui->tableWidget->item(row, col)->text() : QString(); };
        c.devicePicked = true;
        c.deviceNumber = cell(0);
        c.deviceType = cell(4);
    }
    // The zone and the six characters are read whichever page is shown; only the choice of device
    // type box depends on the page.
    c.patternPage = ui->stackedWidget->currentIndex() == 1;
    c.zone = ui->cmbFuzzyZone->currentData().toString();
    for (QComboBox* combo : {ui->cmbFuzzy1, ui->cmbFuzzy2, ui->cmbFuzzy3, ui->cmbFuzzy4, ui->cmbFuzzy5, ui->cmbFuzzy6})
        c.patterns << combo->currentText();
    c.patternDevType = (c.patternPage ? ui->cmbFuzzyDevType2 : ui->cmbFuzzyDevType)->currentData().toInt();
    return c;
}

// Works from its argument alone. A fuzzy choice on a VelaN panel with zone "000012" and type 5
// gives "S01200105", where "001" is the quantity field that FormulaExText::applyQuantity() can
// overwrite later.
QString FormItem::composeCode(const Choice& c)
{
    if (!c.fuzzy) {
        if (!c.devicePicked)
            return QString();
        // Device number "012007" of type "05" becomes "G01200705" here and "01200705" on the other
        // panel types.
        if (c.panelType == CONTROLLER_VelaN)
            return QLatin1Char('G') + c.deviceNumber.right(6) + c.deviceType;
        return c.deviceNumber + c.deviceType;
    }
    // Only the two serial families have pattern pages.
    if (c.panelType == CONTROLLER_VelaN && !c.patternPage)
        return QLatin1Char('S') + c.zone.right(3) + QStringLiteral("001") + digits(c.patternDevType, 2);
    // Six characters, "001" and the type make 11 characters, such as "12*4**00105";
    // FormulaExText::read() recognises an effect token with such a code by its length.
    if (c.panelType == CONTROLLER_Lumo8 && c.patternPage)
        return c.patterns.join(QString()) + QStringLiteral("001") + digits(c.patternDevType, 2);
    return QString();
}

void FormItem::on_btnOk_clicked()
{
    // The text is stored before the signal goes out, so a receiver that calls text() gets the new
    // code. An empty code is sent as well, for example when no row is selected.
    m_strText = composeCode(currentChoice());
    emit sigSendOk(true, m_strText);
    accept();
}

void FormItem::on_btnCancel_clicked()
{
    // m_strText keeps its former value; a receiver learns of the cancel from the false flag.
    emit sigSendOk(false, QString());
    reject();
}
