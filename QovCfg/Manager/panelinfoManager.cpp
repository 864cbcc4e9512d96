/*
 * Turns the PanelInfo rows of one controller into cards, loop numbers and key panel numbers, and
 * keeps the dependent DeviceInfo and KeyInfo rows in step when that layout changes. Reads go from
 * rows through cardsOf to loopIdsOf; writes go from setCardInfo or setZcbCount to helpers that
 * count first and insert default rows where none exist. Writes of several steps run in a
 * DbTransaction scope and stop at the first refusal, handed back as a WriteResult. The controller
 * id from initData and the panel type steer the queries and the numbering, so both must be set
 * before a write.
 */
#include "panelinfoManager.h"

#include "COM/CGlobal.h"
#include "COM/KeyPanel.h"
#include "COM/config.h"
#include "Manager/DbTransaction.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

panelinfoManager::panelinfoManager()
    : dbManager(nullptr)
{
    // The false argument fetches the named connection without opening it if it is closed.
    m_db = QSqlDatabase::database(projectConnection(), false);
}

void panelinfoManager::initData(int panelId, int id)
{
    Q_UNUSED(id)
    m_nPanelId = panelId;
}

QString panelinfoManager::getKey(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QString();
}

QVariant panelinfoManager::getVariant(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QVariant();
}

int panelinfoManager::slotCount() const
{
    return CGlobal::instance()->getSlotsCount(m_nPanelType);
}

int panelinfoManager::devicesPerLoop() const
{
    return config::instance()->getSysSetXmlInfo().nMaxDevInLoop;
}

int panelinfoManager::keyCount(int panelType)
{
    return KeyPanel::keys(panelType);
}

int panelinfoManager::ledCount(int panelType)
{
    return KeyPanel::leds(panelType);
}

int panelinfoManager::repeaterCount(int panelType)
{
    if (panelType == CONTROLLER_VelaN)
        return 10;
    if (panelType == CONTROLLER_Lumo8)
        return 0;
    return 99;
}

// Example: slot index 2 gives 2 on CONTROLLER_Lumo8, so its loop is number 3; on the other types
// it gives 4, so its loops are 5 and 6.
int panelinfoManager::loopBase(int panelType, int pos)
{
    return panelType == CONTROLLER_Lumo8 ? pos : 2 * pos;
}

// Binds the values in the order of the question marks and returns the first column of the first
// row. Callers must test for a negative result before they compare with 0, or a refused count
// would pass for an empty table.
int panelinfoManager::countRows(const QString& sql, const QVariantList& values, QString* refusal)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // -1 when the store refused the count: no row is not the same as not read.
    if (!execLogged(query, refusal) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QList<CardInfo> panelinfoManager::getCardInfo()
{
    QList<SlotRow> rows;
    QSqlQuery query(m_db);
    // Key panels share the table and its panelNo numbering with the cards, hence the filter on
    // type 3. The rowid order matters because cardsOf keeps the first row it meets for a slot.
    query.prepare(QStringLiteral("select panelNo, panelType, panelName from PanelInfo "
                                 "where controllerId = ? and panelType <> 3 order by rowid;"));
    query.addBindValue(m_nPanelId);
    const bool read = execLogged(query);
    noteRead(query, read); // refused: no cards is not the stored layout
    if (read) {
        while (query.next())
            rows << slotRowAt(query, 0);
    }
    return cardsOf(m_nPanelType, rows);
}

panelinfoManager::SlotRow panelinfoManager::slotRowAt(const QSqlQuery& query, int first)
{
    SlotRow row;
    row.panelNo = query.value(first).toInt();
    row.panelType = query.value(first + 1).toInt();
    row.panelName = query.value(first + 2).toString();
    return row;
}

// Fills the list with NONE cards first, so that the result has one entry per slot even without
// rows, then overwrites the slots that have a valid row. panelNo counts from 1: a row with panelNo
// 3 lands at index 2, and a second row with panelNo 3 is skipped, as is a number below 1 or above
// the slot total.
QList<CardInfo> panelinfoManager::cardsOf(int panelType, const QList<SlotRow>& rows)
{
    const int slotTotal = CGlobal::instance()->getSlotsCount(panelType);
    QList<CardInfo> cards;
    for (int i = 0; i < slotTotal; ++i) {
        CardInfo none;
        none.nCardType = NONE;
        none.nCardSubType = Single_Loop;
        none.strName = getNameByType(NONE, Single_Loop);
        cards.append(none);
    }
    QSet<int> seen;
    for (const SlotRow& row : rows) {
        const int pos = row.panelNo - 1;
        if (row.panelType == ZCP || pos < 0 || pos >= slotTotal || seen.contains(pos))
            continue;
        seen.insert(pos);
        CardInfo& card = cards[pos];
        card.nCardType = static_cast<CardName>(row.panelType);
        // For a card, panelName holds the subtype as a decimal number, as storeCard writes it;
        // text that is no number reads as 0.
        card.nCardSubType = static_cast<LoopCardSubType>(row.panelName.toInt());
        card.strName = getNameByType(card.nCardType, card.nCardSubType);
    }
    return cards;
}

// Updates the slot's row if there is one and inserts it otherwise. The condition on type 3 is
// needed in both the count and the update: key panel 2 and the card of slot index 1 both carry
// panelNo 2, and without it the card would overwrite the key panel.
dbManager::WriteResult panelinfoManager::storeCard(int pos, const CardInfo& info)
{
    QString why;
    const int existing = countRows(QStringLiteral("select count(*) from PanelInfo where controllerId = ? "
                                                  "and panelNo = ? and panelType <> 3;"),
                                   {m_nPanelId, pos + 1}, &why);
    if (existing < 0)
        return WriteResult::refused(why); // not read: an insert could double the slot's row
    QSqlQuery query(m_db);
    if (existing > 0) {
        query.prepare(QStringLiteral("update PanelInfo set panelType = ?, panelName = ? "
                                     "where controllerId = ? and panelNo = ? and panelType <> 3;"));
        query.addBindValue(static_cast<int>(info.nCardType));
        query.addBindValue(QString::number(info.nCardSubType));
        query.addBindValue(m_nPanelId);
        query.addBindValue(pos + 1);
    } else {
        query.prepare(QStringLiteral("insert into PanelInfo (controllerId, panelNo, panelType, panelName) "
                                     "values (?, ?, ?, ?);"));
        query.addBindValue(m_nPanelId);
        query.addBindValue(pos + 1);
        query.addBindValue(static_cast<int>(info.nCardType));
        query.addBindValue(QString::number(info.nCardSubType));
    }
    return execWrite(query);
}

// Checks the request before a transaction is opened, then stores the card, matches the loops'
// devices and commits. Each step runs only if the one before succeeded, so the result holds the
// first refusal.
dbManager::WriteResult panelinfoManager::setCardInfo(int pos, CardInfo info)
{
    if (pos < 0 || pos >= slotCount()) {
        qDebug() << "panelinfoManager::setCardInfo: no slot" << pos << "on panel type" << m_nPanelType;
        return WriteResult::refused(tr("controller %1 has no slot %2").arg(m_nPanelId).arg(pos + 1));
    }
    // A card row of kind 3 would read as a key panel.
    if (info.nCardType == ZCP) {
        qDebug() << "panelinfoManager::setCardInfo: a key panel is no card";
        return WriteResult::refused(tr("a key panel is no card"));
    }

    // The card and the devices of its loops change together or not at all:
    // a card that could not be stored must not cost the loops their devices.
    DbTransaction::Scope tx(m_db);
    WriteResult stored = tx.isOpen() ? storeCard(pos, info) : refusalOf(tx);
    if (stored)
        stored = matchLoops(pos, info);
    if (stored && !tx.commit())
        stored = refusalOf(tx);
    if (!stored) {
        tx.rollback();
        qWarning() << "panelinfoManager::setCardInfo: slot" << pos << "of controller" << m_nPanelId << "unchanged";
    }
    return stored;
}

// Expects the card row to be stored already and the caller's transaction to be open. With two
// loops per slot, slot index 3 has base 6: a card without loops deletes the devices of loops 7 and
// 8, a single loop card deletes those of 8 and seeds 7, and a double loop card seeds both. Seeding
// leaves existing devices alone, so going from double to single keeps what was configured on loop
// 7.
dbManager::WriteResult panelinfoManager::matchLoops(int pos, const CardInfo& info)
{
    const int base = loopBase(m_nPanelType, pos);
    const bool oneLoopSlots = m_nPanelType == CONTROLLER_Lumo8;
    WriteResult result;
    if (info.nCardType != LoopCard) {
        result = delDevInLoop(base + 1);
        // With one loop per slot, base + 2 is the loop of the next slot, whose devices must not be
        // deleted here.
        if (result && !oneLoopSlots)
            result = delDevInLoop(base + 2);
    } else if (info.nCardSubType == Single_Loop) {
        if (!oneLoopSlots)
            result = delDevInLoop(base + 2);
        if (result)
            result = setDevInLoop(base + 1);
    } else if (info.nCardSubType == Double_Loop) {
        result = setDevInLoop(base + 1);
        if (result)
            result = setDevInLoop(base + 2);
    }
    return result;
}

// Gives an empty loop one default device per address from 1 to devicesPerLoop(). A loop that
// already holds a device is left as it is, which makes repeated calls harmless to configured rows.
// Type 0 marks the loop devices; the repeaters live in the same table with type 3.
dbManager::WriteResult panelinfoManager::setDevInLoop(int nLoopId)
{
    QString why;
    const int existing = countRows(QStringLiteral("select count(*) from DeviceInfo where ControllerID = ? "
                                                  "and LoopId = ? and type = 0;"),
                                   {m_nPanelId, nLoopId}, &why);
    if (existing < 0)
        return WriteResult::refused(why); // not read: seeding could double the stored rows
    if (existing > 0)
        return WriteResult();

    const int count = devicesPerLoop();
    DbTransaction::Scope tx(m_db);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneLocalNo, "
                                 "DeviceType, type) values (?, ?, ?, ?, 3, 0);"));
    // The address goes into both DevOneCode and ZoneLocalNo, so device 7 of a loop starts with 7
    // in both. The statement is prepared once and its four values are bound anew by position in
    // each round.
    for (int address = 1; address <= count; ++address) {
        query.bindValue(0, m_nPanelId);
        query.bindValue(1, nLoopId);
        query.bindValue(2, address);
        query.bindValue(3, address);
        const WriteResult inserted = execWrite(query);
        if (!inserted)
            return inserted; // the scope rolls the partial loop back
    }
    return tx.commit() ? WriteResult() : refusalOf(tx);
}

// Removes configured devices along with default ones; configuredLoopsLostBy can tell beforehand
// which loops would lose settings. The repeaters of the controller stay, as their type is 3.
dbManager::WriteResult panelinfoManager::delDevInLoop(int nLoopId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("delete from DeviceInfo where ControllerID = ? and LoopId = ? and type = 0;"));
    query.addBindValue(m_nPanelId);
    query.addBindValue(nLoopId);
    return execWrite(query);
}

// Takes the highest number instead of counting rows: stored panels 1 and 4 give 4. A result of 0
// can also mean a refused read, which setZcbCount tells apart through isRead().
int panelinfoManager::getZcbCount()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select panelNo from PanelInfo where controllerId = ? and panelType = 3 "
                                 "order by panelNo desc limit 1;"));
    query.addBindValue(m_nPanelId);
    const bool read = execLogged(query);
    noteRead(query, read); // refused: no key panels is not the stored count
    if (!read || !query.next())
        return 0;
    return query.value(0).toInt();
}

// Going from 5 panels to 3 deletes panels 4 and 5 and then their keys; going from 2 to 4 inserts
// panel 3, seeds its keys, and does the same for panel 4. An equal count writes no rows. The
// current count is read before the transaction starts, and the change is committed only when no
// step was refused.
dbManager::WriteResult panelinfoManager::setZcbCount(int count)
{
    int current = getZcbCount();
    // Not read: panels added or deleted from a wrong count would be doubled or lost.
    if (!isRead())
        return WriteResult::refused(readRefusal());
    DbTransaction::Scope tx(m_db);
    WriteResult result = tx.isOpen() ? WriteResult() : refusalOf(tx);
    if (result && count < current) {
        QSqlQuery remove(m_db);
        remove.prepare(QStringLiteral("delete from PanelInfo where controllerId = ? and panelType = 3 "
                                      "and panelNo > ?;"));
        remove.addBindValue(m_nPanelId);
        remove.addBindValue(count);
        result = execWrite(remove);
        // The keys go with their panel: left behind, they would come back
        // defined when the count is raised again.
        QSqlQuery keys(m_db);
        keys.prepare(QStringLiteral("delete from KeyInfo where ControllerID = ? and PanelNo > ?;"));
        keys.addBindValue(m_nPanelId);
        keys.addBindValue(count);
        if (result)
            result = execWrite(keys);
    }
    QSqlQuery add(m_db);
    add.prepare(QStringLiteral("insert into PanelInfo (controllerId, panelNo, panelType) values (?, ?, 3);"));
    // Testing the result in the condition ends the loop at the first refused insert or seeding, so
    // the commit below is skipped.
    while (result && current < count) {
        ++current;
        add.bindValue(0, m_nPanelId);
        add.bindValue(1, current);
        result = execWrite(add);
        if (result)
            result = setKeyInZcb(current);
    }
    if (result && !tx.commit())
        result = refusalOf(tx);
    return result;
}

QList<int> panelinfoManager::getZcbIds()
{
    return zcbIdsUpTo(getZcbCount());
}

// A count of 3 gives 1, 2, 3; a count of 0 or less gives an empty list.
QList<int> panelinfoManager::zcbIdsUpTo(int count)
{
    QList<int> ids;
    for (int i = 1; i <= count; ++i)
        ids.append(i);
    return ids;
}

// Inserts the default keys first and the LEDs after them, in quantities that depend on the panel
// type, so setPanelType must come before. A panel with at least one row in KeyInfo is left
// untouched, whether that row is a key or an LED.
dbManager::WriteResult panelinfoManager::setKeyInZcb(int nZcbId)
{
    QString why;
    const int existing = countRows(QStringLiteral("select count(*) from KeyInfo where ControllerID = ? "
                                                  "and PanelNo = ?;"),
                                   {m_nPanelId, nZcbId}, &why);
    if (existing < 0)
        return WriteResult::refused(why); // not read: seeding could double the stored rows
    if (existing > 0)
        return WriteResult();

    DbTransaction::Scope tx(m_db);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type) values (?, ?, ?, ?);"));
    // KeyNo starts at 1 again for the LEDs, so key 1 and LED 1 of a panel differ only in Type. The
    // first refused insert ends the run and is passed out.
    const auto insertAll = [&](int count, int type) {
        for (int k = 1; k <= count; ++k) {
            query.bindValue(0, m_nPanelId);
            query.bindValue(1, nZcbId);
            query.bindValue(2, k);
            query.bindValue(3, type);
            const WriteResult inserted = execWrite(query);
            if (!inserted)
                return inserted;
        }
        return WriteResult();
    };
    WriteResult seeded = insertAll(keyCount(m_nPanelType), KEY);
    if (seeded)
        seeded = insertAll(ledCount(m_nPanelType), LED);
    if (seeded && !tx.commit())
        seeded = refusalOf(tx);
    return seeded;
}

// Numbers the repeaters from 1 in DevOneCode and gives them no LoopId, since they belong to the
// controller and not to a loop. A panel type with a repeaterCount of 0, such as CONTROLLER_Lumo8,
// succeeds without writing. A refused count is reported before that check, whatever the panel
// type.
dbManager::WriteResult panelinfoManager::seedRepeaters()
{
    QString why;
    const int existing = countRows(QStringLiteral("select count(*) from DeviceInfo where ControllerID = ? "
                                                  "and type = 3;"),
                                   {m_nPanelId}, &why);
    const int count = repeaterCount(m_nPanelType);
    if (existing < 0) // not read: seeding could double the stored rows
        return WriteResult::refused(tr("they could not be counted (%1)").arg(why));
    if (existing > 0 || count < 1)
        return WriteResult();

    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return WriteResult::refused(tx.refusal(), tx.readOnly());
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, DevOneCode, DeviceType, type) "
                                 "values (?, ?, 40, 3);"));
    for (int n = 1; n <= count; ++n) {
        query.bindValue(0, m_nPanelId);
        query.bindValue(1, n);
        if (!execLogged(query, &why))
            return WriteResult::refused(why);
    }
    if (!tx.commit())
        return WriteResult::refused(tx.refusal());
    return WriteResult();
}

namespace {
// The loops a card puts into slot `pos`.
QList<int> loopsOfCard(int panelType, int pos, const CardInfo& card)
{
    if (card.nCardType != LoopCard)
        return {};
    const int base = panelinfoManager::loopBase(panelType, pos);
    if (card.nCardSubType == Single_Loop || panelType == CONTROLLER_Lumo8)
        return {base + 1};
    if (card.nCardSubType == Double_Loop)
        return {base + 1, base + 2};
    return {};
}
} // namespace

// Compares the loops of the stored card with those of the new one, so it must be called before
// setCardInfo. Example with two loops per slot: changing slot index 1 from a double to a single
// loop card turns loops 3 and 4 into loop 3, and just loop 4 is looked up. A position without a
// slot loses nothing.
QList<int> panelinfoManager::configuredLoopsLostBy(int pos, const CardInfo& info)
{
    const QList<CardInfo> cards = getCardInfo();
    if (pos < 0 || pos >= cards.size())
        return {};
    const QList<int> kept = loopsOfCard(m_nPanelType, pos, info);
    QList<int> lost;
    for (int loop : loopsOfCard(m_nPanelType, pos, cards.at(pos))) {
        if (kept.contains(loop))
            continue;
        // DeviceType 3 is what setDevInLoop writes. It does not set ZoneNo or Description, and
        // where these are null the comparison is not true in SQL, so an untouched row is not
        // counted as configured.
        if (countRows(QStringLiteral("select count(*) from DeviceInfo where ControllerID = ? and LoopId = ? "
                                     "and type = 0 and (DeviceType <> 3 or ZoneNo <> '000000' "
                                     "or Description <> '');"),
                      {m_nPanelId, loop})
            != 0) // refused to count: taken as configured, the user is asked
            lost << loop;
    }
    return lost;
}

QList<int> panelinfoManager::definedZcbsAbove(int count, QString* refusal)
{
    QSqlQuery query(m_db);
    // A panel can hold several defined keys; distinct names it once.
    query.prepare(QStringLiteral("select distinct PanelNo from KeyInfo where ControllerID = ? and PanelNo > ? "
                                 "and KeyType <> ? order by PanelNo;"));
    query.addBindValue(m_nPanelId);
    query.addBindValue(count);
    query.addBindValue(int(HK_UNDEFINE));
    QList<int> panels;
    if (!execLogged(query, refusal)) {
        // An empty list alone also stands for no defined keys, so a refusal without a text gets
        // one here to let the caller tell the two apart.
        if (refusal && refusal->isEmpty())
            *refusal = tr("the project refused the read");
        return panels;
    }
    while (query.next())
        panels << query.value(0).toInt();
    return panels;
}

QList<int> panelinfoManager::getLoopIds()
{
    return loopIdsOf(m_nPanelType, getCardInfo());
}

// Loop numbers belong to the slot, not to the order of the loop cards, so other slots leave gaps.
// With two loops per slot, a single loop card in slot index 0, a network card in 1 and a double
// loop card in 2 give 1, 5, 6.
QList<int> panelinfoManager::loopIdsOf(int panelType, const QList<CardInfo>& cards)
{
    QList<int> loops;
    for (int pos = 0; pos < cards.size(); ++pos) {
        const CardInfo& card = cards.at(pos);
        if (card.nCardType != LoopCard)
            continue;
        const int base = loopBase(panelType, pos);
        if (card.nCardSubType == Single_Loop) {
            loops.append(base + 1);
        } else if (card.nCardSubType == Double_Loop) {
            loops.append(base + 1);
            loops.append(base + 2);
        }
    }
    return loops;
}

// Counts on the cards from getCardInfo instead of on the table, so repeated rows of a slot and
// rows outside the slots are left out.
int panelinfoManager::getNetWorkCardCount()
{
    int count = 0;
    for (const CardInfo& card : getCardInfo()) {
        if (isCommunicationCard(card.nCardType))
            ++count;
    }
    return count;
}

int panelinfoManager::getFormulaCount()
{
    // The table exists only once the controller has formulas; a missing one counts 0.
    QSqlQuery query(m_db);
    // A table name cannot be bound as a value, so the integer id is formatted into the text. The
    // query runs directly and not through execLogged because failing is an ordinary outcome here.
    if (!query.exec(QStringLiteral("select COUNT(*) from FormulaInfo_%1;").arg(m_nPanelId)) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// An empty text can mean an empty description, an absent controller row or a refused read.
QString panelinfoManager::getPanelDescription()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select Description from ControllerInfo where ControllerID = ?;"));
    query.addBindValue(m_nPanelId);
    if (!execLogged(query) || !query.next())
        return QString();
    return query.value(0).toString();
}

bool panelinfoManager::isCommunicationCard(int cardType)
{
    switch (cardType) {
    case NetworkCard:
    case ModbusCard:
    case DACR:
    case FiberCard:
    case Hyper_NetworkCard_Card:
    case Hyper_Fiber_Card:
    case Hyper_Modbus_Card:
        return true;
    default:
        return false;
    }
}

// The subtype matters for loop cards alone; other kinds ignore it, which is why cardsOf can pass
// Single_Loop for an empty slot. Kinds without a case, key panels among them, are named NONE, so a
// stored number that matches no card kind still gets a text.
QString panelinfoManager::getNameByType(CardName type, LoopCardSubType subType)
{
    switch (type) {
    case LoopCard:
        if (subType == Single_Loop)
            return QStringLiteral("Single Loop");
        if (subType == Double_Loop)
            return QStringLiteral("Double Loop");
        return QStringLiteral("NONE");
    case NetworkCard:
        return QStringLiteral("Network Card");
    case ModbusCard:
        return QStringLiteral("Modbus Card");
    case DACR:
        return QStringLiteral("DACR Card");
    case FiberCard:
        return QStringLiteral("Optical Fiber");
    case Hyper_NetworkCard_Card:
        return QStringLiteral("Hyper Network");
    case Hyper_Fiber_Card:
        return QStringLiteral("Hyper Fiber");
    case Hyper_Modbus_Card:
        return QStringLiteral("Hyper Modbus");
    default:
        return QStringLiteral("NONE");
    }
}
