#ifndef PANELMANAGER_H
#define PANELMANAGER_H

#include "Manager/ControllerColumns.h"
#include "Manager/dbManager.h"

#include <QList>

class panelinfoManager;

// The node of one controller: its ControllerInfo row as a PanelInfo record,
// and what the tree and the controller's summary table ask of its layout
// (loop numbers, key panel numbers, communication cards, linkage formulas).
// Setting the panel type also seeds the controller's repeaters when it has none.
//
// Calling order: construct, initData(controller, 0), setPanelType(type)
// before asking for loop numbers.
class panelManager : public dbManager
{
    Q_OBJECT
public:
    panelManager();
    ~panelManager() override;

    void setPanelType(int nPanelType) override;
    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;

    // Empty, or 0, before initData.
    QList<int> getLoopIds();
    QList<int> getZCBIds();
    int getFormulaCount();
    int getNetworkCardCount();

    int m_panelId = 0;

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    panelinfoManager* m_pPanelInfoManager = nullptr;
    ControllerColumns m_columns;
};

#endif // PANELMANAGER_H
