/*
 * Keeps a controller's card layout as a single in-memory record and owns the slot manager that
 * works on the same controller and panel type. Until openSlots() is called there is no slot
 * manager, and until a record is set infoRecord() answers with an empty layout.
 */
#include "cardLayoutManager.h"

#include "Manager/panelinfoManager.h"

namespace {
const char* const kInfoKey = "info";
} // namespace

cardLayoutManager::cardLayoutManager(int emptyZcbCount)
    : dbManager(nullptr)
    , m_nEmptyZcbCount(emptyZcbCount)
{
    // Takes the shared project connection without opening it.
    m_db = QSqlDatabase::database(projectConnection(), false);
}

cardLayoutManager::~cardLayoutManager()
{
    delete m_pPanelInfoManager;
}

void cardLayoutManager::setPanelType(int nPanelType)
{
    if (m_pPanelInfoManager)
        m_pPanelInfoManager->setPanelType(nPanelType);
    dbManager::setPanelType(nPanelType);
}

// May be called again for another controller: the old slot manager is deleted, so no pointer to it
// may be kept across this call.
void cardLayoutManager::openSlots(int panelId)
{
    m_nPanelId = panelId; // names the controller whose tree items a reset rebuilds
    delete m_pPanelInfoManager;
    m_pPanelInfoManager = new panelinfoManager();
    m_pPanelInfoManager->initData(panelId, 0);
    // Keep the slot manager on the type this manager already works for.
    m_pPanelInfoManager->setPanelType(m_nPanelType);
}

PanelCardInfo cardLayoutManager::emptyLayout() const
{
    PanelCardInfo layout;
    for (CardInfo& card : layout.cardInfo) {
        card.nCardType = NONE;
        card.nCardSubType = Single_Loop;
        card.strName.clear();
    }
    layout.nZcbCount = m_nEmptyZcbCount;
    return layout;
}

bool cardLayoutManager::hasInfoRecord() const
{
    return m_mapData.contains(QLatin1String(kInfoKey));
}

// A record of another type also yields the empty layout, although hasInfoRecord() is true for it.
PanelCardInfo cardLayoutManager::infoRecord() const
{
    const QVariant value = m_mapData.value(QLatin1String(kInfoKey));
    return value.canConvert<PanelCardInfo>() ? value.value<PanelCardInfo>() : emptyLayout();
}

// Replaces the record in memory only, without putRow(), so an import that notes its rows has no
// note of it.
void cardLayoutManager::setInfoRecord(const PanelCardInfo& layout)
{
    m_mapData.insert(QLatin1String(kInfoKey), QVariant::fromValue(layout));
}
