#ifndef LOOPSMANAGER_H
#define LOOPSMANAGER_H

#include "COM/global.h"
#include "Manager/cardLayoutManager.h"

// The cards in a controller's slots (the "loops" node). Keeps the layout in
// one PanelCardInfo record under the key "info", sets the card of a slot
// (creating or deleting the devices of its loops) and imports the card layout
// of an upload. Every operation asks the project tree to rebuild, once.
//
// Calling order: construct, initData(controller, 0), setPanelType(type).
class loopsManager : public cardLayoutManager
{
    Q_OBJECT
public:
    loopsManager();

    void setPanelType(int nPanelType) override;
    void initData(int panelId, int id) override;
    bool saveValue(QList<EventPtr> list) override;
    using dbManager::saveValue;
    // The uploaded slots a compare sets beside the sent ones: one CardInfo
    // per slot, keyed by its number from 1.
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    bool sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows) override;

    QList<CardInfo> getCardInfo();
    QList<int> getLoopIds();
    // False, changing nothing, before initData or for a slot the panel type
    // does not have.
    WriteResult setCardInfo(int pos, CardInfo info);
    // The loops with configured devices that `info` in slot `pos` would remove.
    QList<int> configuredLoopsLostBy(int pos, const CardInfo& info);

    // The card layout of an uploaded CardInfoDefineEvent; *bOk false for any
    // other event.
    PanelCardInfo event2CardInfo(EventPtr eventPtr, bool* bOk);
    // The card that an uploaded slot code stands for.
    static CardInfo cardFromSlotCode(int code);
    // The card a panel holds of `card` once To Panel has sent it.
    static CardInfo heldCard(const CardInfo& card);

private:
    // The layout record of the controller's slots, read from the database.
    void loadLayout();

    QList<CardInfo> m_cards;    // every slot as stored
};

#endif // LOOPSMANAGER_H
