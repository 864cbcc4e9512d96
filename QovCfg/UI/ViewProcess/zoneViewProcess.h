#ifndef ZONEVIEWPROCESS_H
#define ZONEVIEWPROCESS_H

#include "viewProcess.h"

#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QAction;

// The zone table: cell editors per column, multi-cell commits in one
// transaction, a context menu that renumbers zone numbers, steps names and
// resets zones, and the zone colour chosen by a double click.
class zoneViewProcess : public viewProcess
{
    Q_OBJECT
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

    // True when 1 to 3000 cells are selected, all in that column.
    bool loadMenu(int nColumn);
    // The zone ids (row + 1) of the selected cells, each once, in order of
    // first appearance.
    QStringList idsInSelectionModel();

public slots:
    void sltViewMenu(QPoint pos);
    void sltActionTriggered();
    void sltViewDoubleClicked(const QModelIndex& index);

private slots:
    void sltMutiEdit(bool bStart);
    void sltRefreshUI();

private:
    void createActions();
    void renumber(QDelegateCombox* delegate, const QModelIndex& first);

    QPointer<QAction> operate_creaseAction;
    QPointer<QAction> operate_IncreaseAction;
    QPointer<QAction> operate_DecreaseAction;
    QPointer<QAction> operate_DefaultAction;
};

#endif // ZONEVIEWPROCESS_H
