/*
 * Gives the editable tables their common selection, menu and write handling. A derived class
 * installs its model, calls bindView, creates its actions and sets its column delegates before
 * bracketColumnEdits connects them. Writes then take one of two paths: an editor signals the start
 * and end of its multi-cell write, or a menu action runs inside inTransaction. Both treat the
 * selected cells as one unit on m_pManager. The zone and device id helpers supply choice lists for
 * the delegates.
 */
#include "editableViewProcess.h"

#include "Manager/zoneManager.h"
#include "UI/EditAction.h"
#include "UI/Delegate/OfferedValues.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/ItemSelectionModel.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>

namespace {
const int kMaxDevId = 255;
}

void editableViewProcess::bindView(dbManager* pManager)
{
    // Tied to the model the view has now. Setting another model gives the view a new selection
    // model, so bindView has to be called again after that.
    m_pView->setSelectionModel(new ItemSelectionModel(m_pView->model(), m_pView));
    // Qt emits customContextMenuRequested under this policy alone; without it sltViewMenu would
    // not be called.
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pView, &QWidget::customContextMenuRequested, this, &editableViewProcess::sltViewMenu);
    repaintOnRefresh(pManager);
}

void editableViewProcess::bracketColumnEdits(int columnCount)
{
    for (int column = 0; column < columnCount; ++column) {
        QDelegateCombox* delegate = columnDelegate(column);
        // One delegate may serve several columns. The unique connection keeps it from being
        // connected once per column, which would begin and end the edit several times for one
        // write.
        if (delegate)
            connect(delegate, &QDelegateCombox::sigMutiEdit, this, &editableViewProcess::sltMutiEdit,
                    Qt::UniqueConnection);
    }
}

QDelegateCombox* editableViewProcess::columnDelegate(int column) const
{
    // Null covers a missing view, a column without its own delegate and a delegate of another
    // class, so callers need a single check.
    return m_pView ? qobject_cast<QDelegateCombox*>(m_pView->itemDelegateForColumn(column)) : nullptr;
}

void editableViewProcess::sltMutiEdit(bool bStart)
{
    // The cells of one write are one action: all stored or none, one message.
    if (bStart)
        beginCellsEdit(m_pManager);
    else
        endCellsEdit();
}

QAction* editableViewProcess::makeAction(QAction*& action, const QString& text)
{
    // The action is passed by reference, so the member itself is filled. A second call returns the
    // existing action without connecting it again, and its text stays as first given.
    if (!action) {
        action = new QAction(text, this);
        connect(action, &QAction::triggered, this, &editableViewProcess::sltActionTriggered);
    }
    return action;
}

void editableViewProcess::addSteps(QMenu* menu, int column, int idColumn, const QList<int>& clearColumns)
{
    const bool withClear = clearColumns.contains(column);
    // loadMenu is asked last, once the column is known to qualify. In the id column the user gets
    // the two steps, and Clear as well if that column is also in clearColumns.
    if ((column != idColumn && !withClear) || !loadMenu(column))
        return;
    menu->addAction(operate_IncreaseAction);
    menu->addSeparator();
    menu->addAction(operate_DecreaseAction);
    menu->addSeparator();
    if (withClear) {
        menu->addAction(operate_ClearAction);
        menu->addSeparator();
    }
    enableSteps(columnDelegate(column));
}

// An entry whose column editor cannot step or clear (a column without an
// editor) would do nothing: it is shown disabled.
void editableViewProcess::enableSteps(const QDelegateCombox* delegate)
{
    // Increase and Decrease must have been made before a menu is built, as they are used
    // unchecked; a table may do without Clear.
    const bool steps = OfferedValues::canStep(delegate);
    operate_IncreaseAction->setEnabled(steps);
    operate_DecreaseAction->setEnabled(steps);
    if (operate_ClearAction)
        operate_ClearAction->setEnabled(OfferedValues::canClear(delegate));
}

void editableViewProcess::execMenu(QMenu* menu)
{
    // Returns once the menu has closed, so the caller can keep the menu on its stack.
    menu->exec(QCursor::pos());
}

QModelIndexList editableViewProcess::selectedCells() const
{
    if (!m_pView || !m_pView->selectionModel())
        return QModelIndexList();
    return m_pView->selectionModel()->selectedIndexes();
}

bool editableViewProcess::selectionInColumn(int column, int maxCells) const
{
    const QModelIndexList cells = selectedCells();
    // The empty case needs its own test, because all_of is true for an empty range.
    if (cells.isEmpty() || cells.size() > maxCells)
        return false;
    return std::all_of(cells.cbegin(), cells.cend(), [column](const QModelIndex& i) { return i.column() == column; });
}

// Cells in rows 4, 4 and 2 give "5" and "3": several cells of one row must not reset its record
// twice.
QStringList editableViewProcess::selectedRowKeys() const
{
    QStringList keys;
    for (const QModelIndex& cell : selectedCells()) {
        const QString key = QString::number(cell.row() + 1);
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

bool editableViewProcess::inTransaction(const std::function<void()>& work)
{
    EditAction action(m_pManager);
    work();
    // Reached even when work returns early, so the action is finished in either case. After a
    // refusal the cells are repainted, since they may still show values that were not stored.
    const bool stored = action.finish();
    if (!stored && m_pView)
        m_pView->viewport()->update();
    return stored;
}

void editableViewProcess::resetRows(const QStringList& keys)
{
    if (keys.isEmpty() || !m_pManager)
        return;
    dbManager* manager = m_pManager;
    inTransaction([&] {
        for (const QString& key : keys) {
            // Once the action can no longer store anything, the remaining keys are skipped; finish
            // in inTransaction still runs.
            if (!EditAction::mayStore())
                return;
            // Must be taken before setDefault. The copy is handed to EditAction with a function
            // that puts the former record back under its key.
            const QVariant before = manager->deepCopy(manager->m_mapData.value(key));
            const dbManager::WriteResult stored = manager->setDefault(key);
            if (!stored) {
                EditAction::refused(tr("The table's defaults"), stored);
                return;
            }
            if (!before.isNull())
                EditAction::accepted(tr("The table's defaults"), [manager, key, before] {
                    manager->m_mapData.insert(key, before);
                });
        }
    });
    // Needed after success too, as inTransaction repaints just when something was refused.
    m_pView->viewport()->update();
}

void editableViewProcess::runSelectionAction(QAction* action, int idColumn, const QList<int>& clearColumns)
{
    const QModelIndexList cells = selectedCells();
    if (!action || cells.isEmpty() || !m_pManager)
        return;
    // The first cell stands for the whole selection, which loadMenu has limited to a single column
    // before the entries were offered.
    const int column = cells.first().column();
    QDelegateCombox* delegate = columnDelegate(column);
    if (!delegate)
        return;
    const bool steps = column == idColumn || clearColumns.contains(column);
    inTransaction([&] {
        if (action == operate_IncreaseAction && steps)
            delegate->increase();
        else if (action == operate_DecreaseAction && steps)
            delegate->decrease();
        else if (action == operate_ClearAction && clearColumns.contains(column))
            delegate->clear();
    });
}

bool editableViewProcess::zoneChoices(QStringList* texts, QStringList* values, int maxZoneNo)
{
    *texts << tr("Undefined");
    *values << QStringLiteral("000000");
    zoneManager zones;
    const QStringList numbers = zones.zoneNumbers();
    // Tested after zoneNumbers, so that a refused read is not mistaken for a project without
    // zones.
    if (!zones.isRead())
        return false;
    for (const QString& number : numbers) {
        // Compared as numbers, not as texts: a limit of 500 keeps "000500" and drops "000501". A
        // limit of 0 keeps them all.
        if (maxZoneNo > 0 && number.toInt() > maxZoneNo)
            continue;
        *texts << number;
        *values << number;
    }
    return true;
}

QDelegateCombox* editableViewProcess::zoneDelegate(int maxZoneNo, int kind) const
{
    auto* delegate = new QDelegateCombox(m_pView, QStringList(), QStringList(), kind);
    // Read when the column's list is first needed: a click that only shows
    // the table reads no zone list.
    delegate->setChoiceSource([maxZoneNo](QStringList* texts, QStringList* values) {
        // The limit is captured by value and zoneChoices is static, so this later call does not
        // depend on the process object still existing.
        return zoneChoices(texts, values, maxZoneNo);
    });
    // Without a manager the id is -1 and the panel type falls back to the one held by this
    // process.
    delegate->m_nZonePanelId = m_pManager ? m_pManager->m_nPanelId : -1;
    delegate->m_nZonePanelType = m_pManager ? m_pManager->getPanelType() : m_nPanelType;
    return delegate;
}

void editableViewProcess::devIdChoices(QStringList* texts, QStringList* values)
{
    for (int id = 1; id <= kMaxDevId; ++id) {
        const QString value = QString::number(id);
        *texts << value.rightJustified(3, QLatin1Char('0'));
        *values << value;
    }
}
