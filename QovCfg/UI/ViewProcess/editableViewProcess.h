#ifndef EDITABLEVIEWPROCESS_H
#define EDITABLEVIEWPROCESS_H

#include "viewProcess.h"

#include <QList>
#include <QPoint>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

// What the editable tables (devices, repeaters, zones) share: a selection that
// changes by ranges only, a repaint when the manager's rows change in place,
// one transaction around every multi-cell write of a delegate and around a
// menu action, and the selection actions of the context menu.
class editableViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

protected:
    // Range-only selection over the view's model; repaint on the manager's
    // sigRefreshUI; the view's custom context menu goes to sltViewMenu.
    void bindView(dbManager* pManager);
    // Connects sigMutiEdit of each column's delegate to the manager's
    // transaction. Taken from the columns, not from cells, so that a table
    // that has no rows yet gets it too.
    void bracketColumnEdits(int columnCount);

    // A menu action of this process, triggering sltActionTriggered; made once.
    // The delegate of a column, when it is a QDelegateCombox.
    QDelegateCombox* columnDelegate(int column) const;

    QAction* makeAction(QAction*& action, const QString& text);
    // Whether the menu may offer the selection actions for that column.
    virtual bool loadMenu(int column) = 0;
    // The selection entries for a right click in `column`, when loadMenu
    // allows them: "&Increase" and "&Decrease" in idColumn, those and
    // "&Clear" in the clearColumns; each followed by a separator.
    void addSteps(QMenu* menu, int column, int idColumn, const QList<int>& clearColumns);
    void enableSteps(const QDelegateCombox* delegate);
    // Runs the menu at the cursor; an empty menu closes at once.
    void execMenu(QMenu* menu);

    QModelIndexList selectedCells() const;
    // True when 1 to maxCells cells are selected, all in the column.
    bool selectionInColumn(int column, int maxCells) const;
    // The row-map keys (row + 1) of the selected cells, each once, in order
    // of first appearance.
    QStringList selectedRowKeys() const;
    // Runs work as one edit action on the manager: all of its writes are
    // stored or none, a refusal is told once and the view shows what is
    // stored. True when all of it was stored.
    bool inTransaction(const std::function<void()>& work);
    // Sets the records under the keys to their defaults in one transaction
    // and repaints; nothing for none.
    void resetRows(const QStringList& keys);
    // The triggered action on the first selected cell's column delegate,
    // within one transaction, in the columns that addSteps offers it for.
    // Nothing without a selection.
    void runSelectionAction(QAction* action, int idColumn, const QList<int>& clearColumns);

    // "Undefined" (value "000000"), then the project's zone numbers in id
    // order, up to maxZoneNo when that is above 0. False, with none of the
    // project's zones, when the store refused the read.
    static bool zoneChoices(QStringList* texts, QStringList* values, int maxZoneNo = 0);
    // The zone number column's delegate over those choices, for the rows of
    // the manager's controller: a run refuses what its family cannot hold.
    QDelegateCombox* zoneDelegate(int maxZoneNo, int kind) const;
    // "001" to "255" with the values "1" to "255".
    static void devIdChoices(QStringList* texts, QStringList* values);

    QAction* operate_IncreaseAction = nullptr;
    QAction* operate_DecreaseAction = nullptr;
    QAction* operate_ClearAction = nullptr;

protected slots:
    // The view's context menu at pos, in view coordinates.
    virtual void sltViewMenu(QPoint pos) = 0;
    // The menu action that sent the signal.
    virtual void sltActionTriggered() = 0;

private slots:
    void sltMutiEdit(bool bStart);

private:
};

#endif // EDITABLEVIEWPROCESS_H
