/*
 * Holds one controller's ControllerInfo row and passes questions about its loops, key panels,
 * cards and formulas to a panelinfoManager that it owns. initData creates that helper and
 * setPanelType keeps its type in step with the base's. takeColumns, getKey and getVariant share
 * m_columns: the first fills it from a record, the other two read rows through it.
 */
#include "panelManager.h"

#include "COM/global.h"
#include "Manager/panelinfoManager.h"

#include <QSqlQuery>

panelManager::panelManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection(), false);
}

panelManager::~panelManager()
{
    delete m_pPanelInfoManager;
}

void panelManager::setPanelType(int nPanelType)
{
    if (m_pPanelInfoManager)
        m_pPanelInfoManager->setPanelType(nPanelType);
    dbManager::setPanelType(nPanelType);
    // Seeding comes after the type has been handed on, because the helper picks the number of
    // repeaters by its own panel type.
    if (m_pPanelInfoManager)
        m_pPanelInfoManager->setRepeater();
}

void panelManager::initData(int panelId, int id)
{
    Q_UNUSED(id)
    m_panelId = panelId;
    m_mapData = handleData(QStringLiteral("select * from ControllerInfo where ControllerID = %1;").arg(panelId));
    // Null on the first call, which delete accepts; a repeated initData replaces the helper of the
    // previous controller.
    delete m_pPanelInfoManager;
    m_pPanelInfoManager = new panelinfoManager();
    m_pPanelInfoManager->initData(m_panelId, 0);
    // Keep the slot manager on the type this manager already works for.
    m_pPanelInfoManager->setPanelType(m_nPanelType);
}

QString panelManager::getKey(const QSqlQuery& query)
{
    return keyText(m_columns.id(query));
}

QVariant panelManager::getVariant(const QSqlQuery& query)
{
    return QVariant::fromValue(m_columns.read(query));
}

void panelManager::takeColumns(const QSqlRecord& record)
{
    m_columns.take(record);
}

QList<int> panelManager::getLoopIds()
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->getLoopIds() : QList<int>();
}

QList<int> panelManager::getZCBIds()
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->getZcbIds() : QList<int>();
}

int panelManager::getFormulaCount()
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->getFormulaCount() : 0;
}

int panelManager::getNetworkCardCount()
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->getNetWorkCardCount() : 0;
}
