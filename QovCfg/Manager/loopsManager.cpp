/*
 * Keeps a controller's slot cards in step between the database, an in-memory list and one layout
 * record, and translates them to and from the slot codes of an upload. Loading fills the list and
 * the record from the panel info manager, and each accepted card change then updates them without
 * another read. An import turns an event into a layout and sets its slots one by one through the
 * same path as a single change. For a compare, uploaded and sent cards both pass through the slot
 * code conversion, so they meet in the same form.
 */
#include "loopsManager.h"

#include "COM/CGlobal.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Manager/panelinfoManager.h"

#include <QDebug>

namespace {
const int kUploadedSlots = 5;
const int kInfoSlots = PanelCardInfo::SlotCount;
} // namespace

loopsManager::loopsManager()
    : cardLayoutManager(-1)
{
}

void loopsManager::setPanelType(int nPanelType)
{
    cardLayoutManager::setPanelType(nPanelType);
    // The slot count follows the type: the layout record is read again.
    if (m_pPanelInfoManager)
        loadLayout();
}

void loopsManager::initData(int panelId, int id)
{
    Q_UNUSED(id)
    openSlots(panelId);
    loadLayout();
}

void loopsManager::loadLayout()
{
    PanelCardInfo layout = emptyLayout();
    m_cards = m_pPanelInfoManager->getCardInfo();
    takeReadOf(*m_pPanelInfoManager);
    const QList<CardInfo>& cards = m_cards;
    // Cards past the last slot of the record stay in m_cards only, while record slots without a
    // stored card keep their value from emptyLayout.
    const int count = qMin(cards.size(), kInfoSlots);
    for (int i = 0; i < count; ++i)
        layout.cardInfo[i] = cards.at(i);
    m_mapData.clear();
    setInfoRecord(layout);
}

QList<CardInfo> loopsManager::getCardInfo()
{
    // From memory, which follows every stored change: the table asks at every
    // paint, and a read of a file another process has locked waits for it.
    return m_pPanelInfoManager ? m_cards : QList<CardInfo>();
}

QList<int> loopsManager::getLoopIds()
{
    return panelinfoManager::loopIdsOf(m_nPanelType, getCardInfo());
}

dbManager::WriteResult loopsManager::setCardInfo(int pos, CardInfo info)
{
    if (!m_pPanelInfoManager) {
        qDebug() << "loopsManager::setCardInfo before initData";
        return WriteResult::refused(tr("the controller's layout was not read"));
    }
    const WriteResult stored = m_pPanelInfoManager->setCardInfo(pos, info);
    if (!stored)
        return stored;
    // Memory follows only after the store has accepted the card, so a refusal leaves the list and
    // the record as they were.
    if (pos < m_cards.size())
        m_cards[pos] = info;
    requestResetTree();

    if (pos < kInfoSlots) {
        PanelCardInfo layout = infoRecord();
        layout.cardInfo[pos] = info;
        setInfoRecord(layout);
    }
    return stored;
}

QList<int> loopsManager::configuredLoopsLostBy(int pos, const CardInfo& info)
{
    return m_pPanelInfoManager ? m_pPanelInfoManager->configuredLoopsLostBy(pos, info) : QList<int>();
}

CardInfo loopsManager::cardFromSlotCode(int code)
{
    CardInfo card;
    // Set ahead of the switch because only code 6 changes it: 106 gives a single loop card, and an
    // unknown code gives NONE, still with this subtype.
    card.nCardSubType = Single_Loop;
    switch (code) {
    case 6:
        card.nCardType = LoopCard;
        card.nCardSubType = Double_Loop;
        break;
    case 106:
        card.nCardType = LoopCard;
        break;
    default:
        // A communication card travels as its own kind.
        card.nCardType = panelinfoManager::isCommunicationCard(code) ? static_cast<CardName>(code) : NONE;
        break;
    }
    card.strName = panelinfoManager::getNameByType(card.nCardType, card.nCardSubType);
    return card;
}

PanelCardInfo loopsManager::event2CardInfo(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    PanelCardInfo layout = emptyLayout();
    const QSharedPointer<CardInfoDefineEvent> event = eventPtr.dynamicCast<CardInfoDefineEvent>();
    if (!event)
        return layout;
    *bOk = true;
    for (int i = 0; i < kUploadedSlots; ++i)
        layout.cardInfo[i] = cardFromSlotCode(event->m_nSlot[i]);
    layout.nZcbCount = event->m_nZcbCount;
    return layout;
}

bool loopsManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    for (const EventPtr& event : events) {
        bool ok = false;
        const PanelCardInfo layout = event2CardInfo(event, &ok);
        if (!ok)
            continue;
        for (int i = 0; i < kUploadedSlots; ++i)
            rows->insert(QString::number(i + 1), QVariant::fromValue(layout.cardInfo[i]));
    }
    return true;
}

bool loopsManager::sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows)
{
    for (const QVariant& value : sent) {
        if (value.userType() != qMetaTypeId<PanelCardInfo>())
            continue;
        const PanelCardInfo layout = value.value<PanelCardInfo>();
        for (int i = 0; i < kUploadedSlots; ++i) {
            // Numbered as in answerRows, index 0 giving "1", so that both sides of the compare
            // pair up by slot.
            const QString key = QString::number(i + 1);
            *keys << key;
            rows->insert(key, QVariant::fromValue(heldCard(layout.cardInfo[i])));
        }
    }
    return true;
}

CardInfo loopsManager::heldCard(const CardInfo& card)
{
    // A single loop card travels as 106; every other card as its type.
    const bool singleLoop = card.nCardType == LoopCard && card.nCardSubType == Single_Loop;
    // The double loop card goes in as the number of LoopCard and comes back double only while that
    // number is 6. A type that no slot code carries comes back as NONE.
    return cardFromSlotCode(singleLoop ? 106 : int(card.nCardType));
}

bool loopsManager::saveValue(QList<EventPtr> list)
{
    // Copied first because setCardInfo changes m_cards slot by slot: if the third slot is refused,
    // the first two are already replaced in memory.
    const QList<CardInfo> cardsBefore = m_cards;
    const bool stored = importEvents(list, [this](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const PanelCardInfo layout = event2CardInfo(event, &ok);
        if (!ok)
            return StoreSkipped;
        for (int i = 0; i < kUploadedSlots; ++i) {
            const WriteResult set = setCardInfo(i, layout.cardInfo[i]);
            if (!set)
                return set;
        }
        // The card answer is the layout, not a record of the count.
        return StorePassed;
    });
    // An import undone leaves the slots as they were.
    if (!stored)
        m_cards = cardsBefore;
    return stored;
}
