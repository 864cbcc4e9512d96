#ifndef PANELINFOMANAGER_H
#define PANELINFOMANAGER_H

#include "COM/global.h"
#include "Manager/dbManager.h"

#include <QList>
#include <QString>

// The hardware layout of one controller: its card slots and key panels
// (table PanelInfo), and the default rows the layout implies: the devices of
// each loop of a loop card, the keys and LEDs of each key panel and the
// controller's repeaters. It keeps no row map: every call reads or writes the
// database, so two objects for the same controller see each other's changes.
//
// Owners call initData(controller, 0) and then, where the numbering or the
// seeded quantities matter, setPanelType. Without a panel type it answers as
// for the five-slot panels.
class panelinfoManager : public dbManager
{
    Q_OBJECT
public:
    // The most key panels a controller can have.
    static constexpr int MaxZcbCount = 32;

    panelinfoManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;

    // One card per slot of the panel type, in slot order.
    QList<CardInfo> getCardInfo();
    // A row of the controller's slots (table PanelInfo).
    struct SlotRow
    {
        int panelNo = 0;
        int panelType = 0;
        QString panelName;
    };
    // The cards of a controller of `panelType` from its slot rows in the order
    // they were written: the first row of a slot wins; key panels are no card.
    static QList<CardInfo> cardsOf(int panelType, const QList<SlotRow>& rows);
    // The slot row whose panelNo, panelType and panelName stand in `query`
    // from column `first` on.
    static SlotRow slotRowAt(const QSqlQuery& query, int first);
    // Puts a card into slot index `pos` (from 0) and creates or deletes the
    // devices of the slot's loops to match. False, changing nothing, for a
    // position outside the slots of the panel type or a key panel (ZCP) kind,
    // and when the database refuses a step.
    WriteResult setCardInfo(int pos, CardInfo info);

    // Seeds the devices of a loop unless it has any. The seeding operations
    // are refused when the database refuses a step (none of it stays).
    WriteResult setDevInLoop(int nLoopId);
    WriteResult delDevInLoop(int nLoopId);

    // The highest key panel number, 0 without key panels.
    int getZcbCount();
    // Removes the key panels above `count` with their keys and LEDs, and adds
    // the missing ones up to it with fresh keys and LEDs. False, changing
    // nothing, when the database refuses a step.
    WriteResult setZcbCount(int count);
    QList<int> getZcbIds();
    // The key panel numbers of a controller with `count` key panels.
    static QList<int> zcbIdsUpTo(int count);
    // Seeds the keys and LEDs of a key panel unless it has any.
    WriteResult setKeyInZcb(int nZcbId);

    // Seeds the controller's repeaters unless it has any.
    bool setRepeater() { return seedRepeaters().stored; }
    // The same, saying why the store refused it.
    WriteResult seedRepeaters();

    QList<int> getLoopIds();
    // The loops that `info` in slot `pos` would remove and whose devices were
    // configured (a type, zone or description other than a new loop's).
    QList<int> configuredLoopsLostBy(int pos, const CardInfo& info);
    // The key panels above `count` holding a defined key; none, with the
    // store's reason in `refusal`, when the store refused the read.
    QList<int> definedZcbsAbove(int count, QString* refusal = nullptr);
    int getNetWorkCardCount();
    int getFormulaCount();
    QString getPanelDescription();

    static QString getNameByType(CardName type, LoopCardSubType subType);
    // True for the card kinds that count as communication cards.
    static bool isCommunicationCard(int cardType);

    // Quantities by panel type.
    static int keyCount(int panelType);
    static int ledCount(int panelType);
    static int repeaterCount(int panelType);
    // The loop numbers the cards of a controller of that type give, in slot order.
    static QList<int> loopIdsOf(int panelType, const QList<CardInfo>& cards);
    // The first loop number of slot `pos` minus one.
    static int loopBase(int panelType, int pos);

    // The controller id; the base's m_nPanelId stays 0.
    int m_nPanelId = 0;

private:
    int slotCount() const;
    int devicesPerLoop() const;
    int countRows(const QString& sql, const QVariantList& values, QString* refusal = nullptr);
    WriteResult storeCard(int pos, const CardInfo& info);
    // Seeds or deletes the devices of the loops of slot `pos` to match its card.
    WriteResult matchLoops(int pos, const CardInfo& info);
};

#endif // PANELINFOMANAGER_H
