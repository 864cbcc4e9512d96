/*
 * Lists the formulas of one panel as texts and takes the shown one apart into a condition and an
 * effect table for editing. The list is the working copy: Save, Save New and Delete change its
 * rows first, then saveFormula2Manager rebuilds the records from it and replaces the stored set.
 * m_nShownRow is the row that Save overwrites, or -1 for none. Rows are added and removed with the
 * list's signals blocked, because a moving current cell would refill the tables in the middle of
 * the change.
 */
#include "FormFormula.h"
#include "ui_FormFormula.h"

#include "Comm/PanelText.h"
#include "Manager/formulaExManager.h"
#include "UI/EditAction.h"
#include "UI/formulaEx/formulaDelegate.h"

#include <QMessageBox>
#include <QTableWidget>
#include <algorithm>

namespace {

const int kMaxDevRows = 17;

// QTableWidget has no item for a cell nobody has filled, so a missing one reads as empty text.
QString cellText(const QTableWidget* table, int row, int col)
{
    const QTableWidgetItem* item = table->item(row, col);
    return item ? item->text() : QString();
}

void setCell(QTableWidget* table, int row, int col, const QString& text)
{
    if (QTableWidgetItem* item = table->item(row, col))
        item->setText(text);
    else
        table->setItem(row, col, new QTableWidgetItem(text));
}

// Only the device code and the relation or delay go into the formula text; the quantity in column
// 1 reaches it through the code, where applyQuantity has put it.
QList<FormulaExText::Cells> rows(const QTableWidget* table)
{
    QList<FormulaExText::Cells> list;
    for (int row = 0; row < table->rowCount(); ++row)
        list.append({cellText(table, row, 0), cellText(table, row, 2)});
    return list;
}

} // namespace

FormFormula::FormFormula(dbManager* manager, int panelId, QWidget* parent)
    : QWidget(parent), ui(new Ui::FormFormula), m_nPanelId(panelId)
{
    ui->setupUi(this);
    ui->labelHeldBytes->hide();
    // A manager of another kind gives null here, and initUI then returns at once.
    m_pManager = dynamic_cast<formulaExManager*>(manager);
    if (m_pManager)
        connect(m_pManager.data(), &dbManager::sigRefreshUI, this, &FormFormula::initUI);
    initUI();
}

FormFormula::~FormFormula()
{
    delete ui;
}

dbManager* FormFormula::getManager() const
{
    return m_pManager.data();
}

void FormFormula::initUI()
{
    if (!m_pManager)
        return;
    initFormulaWidget();
    initConditionDev();
    initEffectDev();
    // The action list has to be filled before a formula is shown, as formula2UIElements can only
    // select an entry that exists.
    initActionMode();
    // The first formula is shown, but no row is chosen for Save.
    m_nShownRow = -1;
    if (ui->tableWidget->rowCount() > 0 && ui->tableWidget->item(0, 0))
        formula2UIElements(ui->tableWidget->item(0, 0)->text());
}

// Every stored formula in number order, whatever the numbers: a save
// renumbers them from 1, so none may be left out of the list.
void FormFormula::initFormulaWidget()
{
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({tr("Formula")});
    table->setColumnWidth(0, 500);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Emptied first so that no record of an earlier load can remain beside the ones read now.
    m_pManager->m_mapData.clear();
    m_pManager->initData(m_pManager->m_nPanelId, 0);
    fillFormulaList();
}

// Works from m_mapData alone and does not read the store, which is why saveFormula2Manager can use
// it after a failed save.
void FormFormula::fillFormulaList()
{
    QTableWidget* table = ui->tableWidget;
    QList<FormulaExPtr> formulas;
    for (const QVariant& value : m_pManager->m_mapData)
        if (const FormulaExPtr f = value.value<FormulaExPtr>())
            formulas.append(f);
    // Formulas with equal numbers keep the order the map gave them.
    std::stable_sort(formulas.begin(), formulas.end(),
                     [](const FormulaExPtr& a, const FormulaExPtr& b) { return a->nId < b->nId; });
    const QSignalBlocker blocker(table);
    table->clearContents();
    table->setRowCount(formulas.size());
    // The signals are still blocked, so clearing the current cell does not reach showRow;
    // m_nShownRow is therefore reset by hand below.
    table->setCurrentCell(-1, -1);
    const int panelType = dbManager::getPanelType(m_nPanelId);
    for (int row = 0; row < formulas.size(); ++row) {
        auto* item = new QTableWidgetItem(formulas.at(row)->content);
        // Bytes no formula text gives, kept as the panel sent them.
        if (PanelText::isHeldFormulaBytes(panelType, item->text()))
            item->setToolTip(heldBytesNote());
        table->setItem(row, 0, item);
    }
    m_nShownRow = -1;
}

void FormFormula::initDevTable(QTableWidget* table, const QStringList& headers, bool effect)
{
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels(headers);
    // A view does not own its delegates, and initUI runs again on each sigRefreshUI. The old ones
    // are collected before they are replaced, or they would pile up as children of this page.
    QList<QAbstractItemDelegate*> replaced;
    for (int col = 0; col < 3; ++col)
        replaced << table->itemDelegateForColumn(col);
    table->setItemDelegateForColumn(0, new formulaDelegate(formulaDelegate::POPDIALOG, m_nPanelId, this));
    table->setItemDelegateForColumn(1, new formulaDelegate(formulaDelegate::LINEEDIT, m_nPanelId, this));
    table->setItemDelegateForColumn(
        2, effect ? new formulaDelegate(formulaDelegate::LINEEDIT, m_nPanelId, this, true)
                  : new formulaDelegate(formulaDelegate::COMBOBOX, m_nPanelId, this));
    // A reload may run while a picker of the old delegates is still open.
    for (QAbstractItemDelegate* old : replaced)
        if (old)
            old->deleteLater();
    // Going through 0 rows drops the old items, which leaves one blank row to fill in.
    table->setRowCount(0);
    table->setRowCount(1);
}

void FormFormula::initConditionDev()
{
    initDevTable(ui->tableWidgetCondition, {tr("Device"), tr("Device Qty"), tr("Relation")}, false);
}

void FormFormula::initEffectDev()
{
    initDevTable(ui->tableWidgetEffect, {tr("Device"), tr("Device Qty"), tr("Delay Time")}, true);
}

void FormFormula::initActionMode()
{
    ui->cmbBoxAction->clear();
    ui->cmbBoxAction->addItem(QStringLiteral("="));
    if (dbManager::getPanelType(m_nPanelId) == CONTROLLER_Lumo8)
        ui->cmbBoxAction->addItem(QStringLiteral("=x"));
}

void FormFormula::formula2UIElements(const QString& text)
{
    QString action;
    QList<FormulaExElement> conditions;
    QList<FormulaExElement> effects;
    FormulaExText::read(text, &action, &conditions, &effects);
    // An action the list does not offer leaves the previous choice in place.
    const int found = ui->cmbBoxAction->findText(action);
    if (found >= 0)
        ui->cmbBoxAction->setCurrentIndex(found);

    const auto fill = [](QTableWidget* table, const QList<FormulaExElement>& list, bool effect) {
        // Without the block, setting the quantity would raise itemChanged, and applyQuantity could
        // rewrite the device code just placed in column 0.
        const QSignalBlocker blocker(table);
        table->clearContents();
        table->setRowCount(list.size());
        for (int row = 0; row < list.size(); ++row) {
            const FormulaExElement& e = list.at(row);
            table->setItem(row, 0, new QTableWidgetItem(e.devCode));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(e.devQty)));
            // The delay has at least two digits: 5 shows as "05", 120 as "120".
            table->setItem(row, 2, new QTableWidgetItem(
                                       effect ? QStringLiteral("%1").arg(e.delayTime, 2, 10, QLatin1Char('0'))
                                              : e.relation));
        }
    };
    fill(ui->tableWidgetCondition, conditions, false);
    fill(ui->tableWidgetEffect, effects, true);
    showHeldBytesNote(text);
}

// Said on the page, beside the empty tables: a tooltip alone goes unseen.
void FormFormula::showHeldBytesNote(const QString& text)
{
    const bool held = PanelText::isHeldFormulaBytes(dbManager::getPanelType(m_nPanelId), text);
    ui->labelHeldBytes->setText(held ? heldBytesNote() : QString());
    ui->labelHeldBytes->setVisible(held);
}

QString FormFormula::heldBytesNote()
{
    return tr("Kept as the panel holds it: no formula text gives these bytes, so the tables cannot show them. "
              "To Panel sends them back as they are. To replace them, fill the condition and effect tables and "
              "press Save.");
}

// A click on the row that is already current raises no currentCellChanged. This slot reloads it
// all the same, which also discards table edits that were not saved.
void FormFormula::on_tableWidget_itemClicked(QTableWidgetItem* item)
{
    if (item)
        showRow(item->row());
}

// Keys, Delete and Save New move the current row too: the tables follow it.
void FormFormula::on_tableWidget_currentCellChanged(int row, int, int, int)
{
    showRow(row);
}

// Makes `row` the one Save will overwrite. A row of -1, or one without an item, chooses nothing
// and leaves a single row in both tables for building a new formula.
void FormFormula::showRow(int row)
{
    const QTableWidgetItem* item = row >= 0 ? ui->tableWidget->item(row, 0) : nullptr;
    m_nShownRow = item ? row : -1;
    formula2UIElements(item ? item->text() : QString());
    // Kept panel bytes have no tables: empty rows to build their replacement in.
    if (!item || !ui->labelHeldBytes->isHidden()) {
        // The test asks isHidden, the label's own state, because isVisible is also false while the
        // page itself is not on screen.
        ui->tableWidgetCondition->setRowCount(1);
        ui->tableWidgetEffect->setRowCount(1);
    }
}

// The limit covers both tables together and counts blank rows as well: with 10 condition rows and
// 7 effect rows the sum is 17, so another row is refused.
bool FormFormula::insertRow(QTableWidget* table)
{
    if (ui->tableWidgetCondition->rowCount() + ui->tableWidgetEffect->rowCount() >= kMaxDevRows) {
        QMessageBox::warning(this, tr("Note"), tr("Formula Dev can not exceed 17!"));
        return false;
    }
    table->insertRow(table->rowCount());
    return true;
}

void FormFormula::on_btnInsertCondition_clicked()
{
    insertRow(ui->tableWidgetCondition);
}

void FormFormula::on_btnInsertEffect_clicked()
{
    insertRow(ui->tableWidgetEffect);
}

// Gives an empty text when a table has no rows or compose reports that the rows do not qualify.
// Both save slots take that as nothing to store and return without a message.
QString FormFormula::composeFormula() const
{
    if (ui->tableWidgetCondition->rowCount() == 0 || ui->tableWidgetEffect->rowCount() == 0)
        return QString();
    bool qualifies = false;
    const QString text = FormulaExText::compose(rows(ui->tableWidgetCondition), ui->cmbBoxAction->currentText(),
                                                rows(ui->tableWidgetEffect), &qualifies);
    return qualifies ? text : QString();
}

// Must be asked before the list is changed, so that a refused formula alters neither the list nor
// the stored set. The user is told here, so callers just return.
bool FormFormula::panelHoldsWhole(const QString& text)
{
    const QString why = PanelText::formulaRefusal(dbManager::getPanelType(m_nPanelId), text);
    if (why.isEmpty())
        return true;
    QMessageBox::warning(this, tr("Note"),
                         tr("The formula %1 is not saved: the panel cannot hold it whole, as %2.").arg(text, why));
    return false;
}

void FormFormula::on_btnSaveFormula_clicked()
{
    // The shown row counts and not the list's current one, because the tables were filled from it.
    // After initUI it is -1 even though the first formula is displayed, so Save asks for a
    // selection until a row is chosen.
    const int row = m_nShownRow;
    if (row < 0 || row >= ui->tableWidget->rowCount()) {
        QMessageBox::warning(this, tr("Note"), tr("No Formula selected!"));
        return;
    }
    const QString text = composeFormula();
    if (!m_pManager || text.isEmpty() || !panelHoldsWhole(text))
        return;
    setCell(ui->tableWidget, row, 0, text);
    // On success the tables are refilled from the saved text; on failure saveFormula2Manager has
    // already reset both the list and the tables.
    if (saveFormula2Manager())
        showRow(row);
}

void FormFormula::on_btnSaveNewFormula_clicked()
{
    const QString text = composeFormula();
    if (!m_pManager || text.isEmpty() || !panelHoldsWhole(text))
        return;
    const int row = ui->tableWidget->rowCount();
    {
        // The block ends with this scope because setCurrentCell below has to raise
        // currentCellChanged, which loads the saved row into the tables through showRow.
        const QSignalBlocker blocker(ui->tableWidget);
        ui->tableWidget->insertRow(row);
        setCell(ui->tableWidget, row, 0, text);
    }
    // The new formula becomes the chosen one, as stored.
    if (saveFormula2Manager())
        ui->tableWidget->setCurrentCell(row, 0);
}

void FormFormula::on_btnDelFormula_clicked()
{
    if (!m_pManager)
        return;
    // With no current row nothing is removed, but the list is still saved and numbered from 1.
    const int row = ui->tableWidget->currentRow();
    if (row >= 0) {
        const QSignalBlocker blocker(ui->tableWidget);
        ui->tableWidget->removeRow(row);
    }
    // The removal ran with signals blocked, so the tables are brought to the row that is current
    // now; when no row is left this is -1, which gives blank tables.
    if (saveFormula2Manager() && row >= 0)
        showRow(ui->tableWidget->currentRow());
}

// The list, numbered from 1, replaces the stored formulas in one go; when
// that fails the stored ones stay and the list shows them again.
bool FormFormula::saveFormula2Manager()
{
    QList<FormulaExPtr> formulas;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        FormulaExPtr f(new FormulaEx);
        // The number follows the position in the list, so no gaps remain: when 2 is deleted from
        // 1, 2 and 3, the former 3 is stored as 2.
        f->nId = formulas.size() + 1;
        f->nPanelId = m_nPanelId;
        f->content = cellText(ui->tableWidget, row, 0);
        formulas.append(f);
    }
    if (EditAction::store(m_pManager.data(), tr("The formulas"), [&] { return m_pManager->replaceAllFormula(formulas); }))
        return true;
    // The manager holds the stored formulas again; they are not read anew (a
    // locked store would list none, and the next save would drop them all).
    fillFormulaList();
    showRow(-1);
    return false;
}

// Folds a quantity typed into column 1 into the device code of column 0. Changes in other columns
// return at once, including the one raised by the setCell below, so the write does not lead back
// into itself.
void FormFormula::applyQuantity(QTableWidget* table, QTableWidgetItem* item)
{
    if (!item || item->column() != 1)
        return;
    const QString code = cellText(table, item->row(), 0);
    const QString changed = FormulaExText::applyQuantity(code, item->text());
    if (changed != code)
        setCell(table, item->row(), 0, changed);
}

void FormFormula::on_tableWidgetCondition_itemChanged(QTableWidgetItem* item)
{
    applyQuantity(ui->tableWidgetCondition, item);
}

void FormFormula::on_tableWidgetEffect_itemChanged(QTableWidgetItem* item)
{
    applyQuantity(ui->tableWidgetEffect, item);
}

// Puts a picked device code into the current cell of whichever table last had the focus in this
// page. The row's quantity goes back to 0 and, for an effect, its delay to "00", so values typed
// for the previous device are lost. Without a focused table or a current cell the code is dropped.
void FormFormula::sltRefreshTableWidget(bool ok, const QString& code)
{
    if (!ok)
        return;
    QWidget* focus = focusWidget();
    QTableWidget* table = nullptr;
    if (focus == ui->tableWidgetCondition)
        table = ui->tableWidgetCondition;
    else if (focus == ui->tableWidgetEffect)
        table = ui->tableWidgetEffect;
    if (!table || table->currentRow() < 0 || table->currentColumn() < 0)
        return;
    const int row = table->currentRow();
    // The code goes in before the quantity: writing column 1 raises itemChanged, and applyQuantity
    // then works on whatever code column 0 holds at that moment.
    setCell(table, row, table->currentColumn(), code);
    setCell(table, row, 1, QStringLiteral("0"));
    if (table == ui->tableWidgetEffect)
        setCell(table, row, 2, QStringLiteral("00"));
}
