/*
 * Keeps a controller's key panel count in step between the store, reached through
 * panelinfoManager, and a layout record in the row map. initData opens the first and fills the
 * second; until then reads give nothing and changes are refused. An upload passes the check in
 * event2CardInfo and then takes the same path as a direct change, setZcbCount, while answerRows
 * runs the same check and stores nothing.
 */
#include "zcbsManager.h"

#include "COM/CGlobal.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Manager/panelinfoManager.h"

#include <QDebug>

namespace {
const int kInfoSlots = PanelCardInfo::SlotCount;
} // namespace

zcbsManager::zcbsManager()
    : cardLayoutManager(0)
{
}

void zcbsManager::initData(int panelId, int id)
{
    Q_UNUSED(id)
    openSlots(panelId);

    PanelCardInfo layout = emptyLayout();
    // The smaller of the two counts keeps the loop inside cardInfo; slots past slotTotal stay as
    // emptyLayout made them.
    const int slotTotal = qMin(CGlobal::instance()->getSlotsCount(m_nPanelType), kInfoSlots);
    for (int i = 0; i < slotTotal; ++i)
        layout.cardInfo[i].nCardType = Skip;
    layout.nZcbCount = m_pPanelInfoManager->getZcbCount();
    takeReadOf(*m_pPanelInfoManager);
    m_mapData.clear();
    setInfoRecord(layout);
}

int zcbsManager::getZcbCount()
{
    if (!m_pPanelInfoManager)
        return 0;
    // From the layout record, which follows every stored change (see loopsManager::getCardInfo).
    if (hasInfoRecord())
        return infoRecord().nZcbCount;
    return m_pPanelInfoManager->getZcbCount();
}

dbManager::WriteResult zcbsManager::setZcbCount(int count)
{
    if (!m_pPanelInfoManager) {
        qDebug() << "zcbsManager::setZcbCount before initData";
        return WriteResult::refused(tr("the controller's layout was not read"));
    }
    // The store goes first: a refusal returns with the record and the tree untouched, so
    // getZcbCount still gives the old count.
    const WriteResult stored = m_pPanelInfoManager->setZcbCount(count);
    if (!stored)
        return stored;
    // Starts from the present record so that only the count changes and the slot marks set by
    // initData remain.
    PanelCardInfo layout = infoRecord();
    layout.nZcbCount = count;
    setInfoRecord(layout);
    requestResetTree();
    return stored;
}

QList<int> zcbsManager::definedZcbsAbove(int count, QString* refusal)
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->definedZcbsAbove(count, refusal) : QList<int>();
}

PanelCardInfo zcbsManager::event2CardInfo(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    PanelCardInfo layout = emptyLayout();
    const QSharedPointer<CardInfoDefineEvent> event = eventPtr.dynamicCast<CardInfoDefineEvent>();
    if (!event)
        return layout;
    // The count comes from a panel: one no controller can have would wipe
    // or flood the key panels.
    if (event->m_nZcbCount < 0 || event->m_nZcbCount > panelinfoManager::MaxZcbCount) {
        // Both limits are themselves accepted: 0 passes, -1 does not.
        qDebug() << "zcbsManager: uploaded key panel count out of range:" << event->m_nZcbCount;
        return layout;
    }
    *bOk = true;
    layout.nZcbCount = event->m_nZcbCount;
    return layout;
}

bool zcbsManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    for (const EventPtr& event : events) {
        bool ok = false;
        const PanelCardInfo layout = event2CardInfo(event, &ok);
        if (ok)
            rows->insert(QStringLiteral("info"), QVariant::fromValue(layout));
    }
    // An event that gives no layout adds no row and does not fail the answer.
    return true;
}

bool zcbsManager::saveValue(QList<EventPtr> list)
{
    return importEvents(list, [this](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const PanelCardInfo layout = event2CardInfo(event, &ok);
        if (!ok)
            return StoreSkipped;
        // The card answer is the layout, not a record of the count.
        const WriteResult set = setZcbCount(layout.nZcbCount);
        // A stored count is reported as passed; a refusal goes on with its reason.
        return set ? StoreResult(StorePassed) : StoreResult(set);
    });
}
