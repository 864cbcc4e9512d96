#ifndef ZONEVIEWPROCESS_H
#define ZONEVIEWPROCESS_H

#include "editableViewProcess.h"

#include <QModelIndex>
#include <QPoint>
#include <QStringList>

class QAction;

// The zone table: cell editors per column, multi-cell commits in one
// transaction, a context menu that renumbers zone numbers, steps names and
// resets zones, and the zone colour chosen by a double click.
class zoneViewProcess : public editableViewProcess
{
    Q_OBJECT
public:
    using editableViewProcess::editableViewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

    // True when 1 to 3000 cells are selected, all in that column.
    bool loadMenu(int nColumn) override;
    // The zone ids (row + 1) of the selected cells, each once, in order of
    // first appearance.
    QStringList idsInSelectionModel();

public slots:
    void sltViewMenu(QPoint pos) override;
    void sltActionTriggered() override;
    void sltViewDoubleClicked(const QModelIndex& index);

private slots:
    void sltRefreshUI();

private:
    void renumber(QDelegateCombox* delegate, const QModelIndex& first);

    QAction* operate_creaseAction = nullptr;
    QAction* operate_DefaultAction = nullptr;
};

#endif // ZONEVIEWPROCESS_H
