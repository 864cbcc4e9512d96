/*
 * Keeps the linkage formulas of one controller in three tables named after its number: one row per
 * formula, and one per input or output element, pointing to it by FormulaId. In memory the same
 * Formula objects stand in m_mapData under their Id and in m_hashFormula under their type.
 * initData() comes first: it sets the controller number that the table names use and loads both. A
 * change is written in a transaction, and the memory follows after the commit. An upload clears a
 * type and inserts its formulas anew. The rest words formulas as readable text and finds those
 * whose inputs cover a device.
 */
#include "Manager/formulaManager.h"

#include "COM/config.h"
#include "Manager/DbTransaction.h"
#include "Manager/FormulaText.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

const int kLinkageKeyType = 9;  // HK_LINKAGE: the key or LED is used by a formula

int num(const QString& text)
{
    return FormulaText::toInt(text);
}

dbManager::WriteResult run(QSqlQuery& query)
{
    return dbManager::execWrite(query);
}

bool run(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql))
        return true;
    qWarning() << "formulaManager:" << sql << query.lastError().text();
    return false;
}

// Texts are stored as texts, never as NULL.
QString text(const QString& value)
{
    return value.isNull() ? QString("") : value;
}

// Two numbers share the Step column: addition 3 and step 7 are stored as 307, which itemFromRow()
// splits again. The step has to stay within 0 to 99: 120 with addition 0 would come back as
// addition 1, step 20.
int packedStep(const FormulaElement& e)
{
    return e.nAddition * 100 + e.nStep;
}

// Stored device numbers are shown with 3 digits; empty and wildcard texts stay.
QString loadedDevNum(const QString& stored)
{
    if (stored.isEmpty() || stored.contains('*'))
        return stored;
    return stored.rightJustified(3, '0');
}

QString twoDigits(int value)
{
    return QString("%1").arg(value, 2, 10, QChar('0'));
}

} // namespace

formulaManager::formulaManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection());
}

formulaManager::~formulaManager()
{
    m_hashFormula.clear();
}

// Controller 3 gives FormulaInfo_3. A table name cannot be bound as a query value, so it has to be
// joined into the statement.
QString formulaManager::table(const char* prefix) const
{
    // Table names are formatted from the controller number only.
    return QLatin1String(prefix) + QString::number(m_nPanelId);
}

// Takes the number as an argument and not from m_nPanelId, so the tables of a controller that is
// not loaded can be made too. Tables already there stay as they are.
void formulaManager::newDbTable(int nPanelId)
{
    const QString n = QString::number(nPanelId);
    QSqlQuery query(m_db);
    run(query, "CREATE TABLE IF NOT EXISTS FormulaInItems_" + n + " ("
               "Id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ControllerId INT (2), "
               "FormulaId INTEGER NOT NULL, DevType INT (2), State INT (1), Zone0 VARCHAR (6), "
               "DevNum0 VARCHAR (2), Zone1 VARCHAR (6), DevNum1 VARCHAR (2), InIndex INT (2), "
               "Sequence INT (2), Step INT (2) DEFAULT 0)");
    run(query, "CREATE TABLE IF NOT EXISTS FormulaOutItems_" + n + " ("
               "Id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ControllerId INT (2), "
               "FormulaId INTEGER NOT NULL, DevType INT (2), State INT (1), "
               "DelayTime INT (3) DEFAULT (0), Zone0 VARCHAR (6), DevNum0 VARCHAR (2), "
               "Zone1 VARCHAR (6), DevNum1 VARCHAR (2), Sequence INT (2), "
               "Step INT (2) DEFAULT 0, Neighbor BOOLEAN DEFAULT false)");
    run(query, "CREATE TABLE IF NOT EXISTS FormulaInfo_" + n + " ("
               "Id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ControllerId INT (2), "
               "Type INT (2) NOT NULL, Level INT (1) NOT NULL, Title VARCHAR(255), "
               "Description VARCHAR (255), CanRestore BOOLEAN DEFAULT false, "
               "Lifetime INT (2) DEFAULT 0)");
}

// ---- loading ----

void formulaManager::initData(int panelId, int id)
{
    // Set before the load: table() and getVariant() read the number.
    m_nPanelId = panelId;
    m_nId = id;
    newDbTable(panelId);
    // getVariant() appends to these lists, so without the clear a second load would list the
    // formulas twice.
    m_hashFormula.clear();
    m_mapData = handleData("SELECT * FROM " + table("FormulaInfo_") + " ORDER BY Id");
}

QString formulaManager::getKey(const QSqlQuery& query)
{
    return QString::number(query.value("Id").toInt());
}

// Builds one formula and also files it in m_hashFormula, so it may run only once per row and load.
// The elements come from two further queries for each formula.
QVariant formulaManager::getVariant(const QSqlQuery& query)
{
    FormulaPtr lf(new Formula);
    lf->nId = query.value("Id").toInt();
    // The manager's number and not the row's, because the ControllerId in the rows can be an old
    // one after a renumbering.
    lf->nPanelId = m_nPanelId;
    lf->type = static_cast<FormulaType>(query.value("Type").toInt());
    lf->linkType = static_cast<FormulaLinkType>((query.value("Level").toInt() >> 8) & 0xFF);
    lf->title = query.value("Title").toString();
    lf->description = query.value("Description").toString();
    lf->bCanRestore = query.value("CanRestore").toInt() != 0;
    lf->nLifeTime = query.value("Lifetime").toInt();
    lf->listInItems = getInItemList(lf->nId);
    lf->listOutItems = getOutItemList(lf->nId);
    m_hashFormula[lf->type].append(lf);
    return QVariant::fromValue(lf);
}

namespace {
FEPtr itemFromRow(const QSqlQuery& query, bool out)
{
    FEPtr e(new FormulaElement);
    e->bOut = out;
    e->nDevType = query.value("DevType").toInt();
    e->nState = query.value("State").toInt();
    e->strZone0 = query.value("Zone0").toString();
    e->strZone1 = query.value("Zone1").toString();
    e->strDevNum0 = loadedDevNum(query.value("DevNum0").toString());
    e->strDevNum1 = loadedDevNum(query.value("DevNum1").toString());
    // No column holds the alarm mark: a cause is an alarm condition by the
    // state it tests, here as when it is stored.
    e->bAlarm = !out && e->nState == ALARM;
    const int step = query.value("Step").toInt();
    e->nAddition = step / 100;
    e->nStep = step % 100;
    if (out) {
        e->strDelayTime = query.value("DelayTime").toString();
        e->nNeighborCount = query.value("Neighbor").toInt();
    }
    return e;
}
} // namespace

// Gives a list of rows, each a list of elements. The rows are told apart by a rising InIndex,
// which the ORDER BY provides: InIndex 1, 1, 3 gives a row of two elements and a row of one. A gap
// in the numbers leaves no empty row. A failed query gives an empty list.
QList<QList<FEPtr>> formulaManager::getInItemList(int id)
{
    QList<QList<FEPtr>> rows;
    QSqlQuery query(m_db);
    query.prepare("SELECT * FROM " + table("FormulaInItems_")
                  + " WHERE FormulaId = ? ORDER BY FormulaId, InIndex, Sequence");
    query.addBindValue(id);
    if (!run(query))
        return rows;
    int rowIndex = 0;
    while (query.next()) {
        const int inIndex = query.value("InIndex").toInt();
        if (rows.isEmpty() || inIndex > rowIndex) {
            rows.append(QList<FEPtr>());
            rowIndex = inIndex;
        }
        rows.last().append(itemFromRow(query, false));
    }
    return rows;
}

QList<FEPtr> formulaManager::getOutItemList(int id)
{
    QList<FEPtr> items;
    QSqlQuery query(m_db);
    query.prepare("SELECT * FROM " + table("FormulaOutItems_")
                  + " WHERE FormulaId = ? ORDER BY FormulaId, Sequence");
    query.addBindValue(id);
    if (!run(query))
        return items;
    while (query.next())
        items.append(itemFromRow(query, true));
    return items;
}

// ---- storing ----

dbManager::WriteResult formulaManager::insertItems(const FormulaPtr& lf)
{
    // Needs the final lf->nId, since the element rows point to it, and the caller's open
    // transaction: an error halfway leaves the rows written so far for it to undo.
    QSqlQuery in(m_db);
    in.prepare("INSERT INTO " + table("FormulaInItems_")
               + " (ControllerId, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1,"
                 " InIndex, Sequence, Step) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (int r = 0; r < lf->listInItems.size(); ++r) {
        const QList<FEPtr>& row = lf->listInItems.at(r);
        for (int k = 0; k < row.size(); ++k) {
            const FEPtr& e = row.at(k);
            if (!e)
                continue;
            in.addBindValue(m_nPanelId);
            in.addBindValue(lf->nId);
            in.addBindValue(e->nDevType);
            in.addBindValue(e->nState);
            in.addBindValue(text(e->strZone0));
            in.addBindValue(text(e->strDevNum0));
            in.addBindValue(text(e->strZone1));
            in.addBindValue(text(e->strDevNum1));
            // Positions count from 1 and include skipped null elements. An empty row keeps its
            // number too: rows of 2, 0 and 1 elements are stored with InIndex 1, 1, 3 and load as
            // two rows.
            in.addBindValue(r + 1);
            in.addBindValue(k + 1);
            in.addBindValue(packedStep(*e));
            const WriteResult written = run(in);
            if (!written)
                return written;
        }
    }

    QSqlQuery out(m_db);
    out.prepare("INSERT INTO " + table("FormulaOutItems_")
                + " (ControllerId, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1,"
                  " Sequence, DelayTime, Step, Neighbor) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int k = 0; k < lf->listOutItems.size(); ++k) {
        const FEPtr& e = lf->listOutItems.at(k);
        if (!e)
            continue;
        out.addBindValue(lf->nPanelId);
        out.addBindValue(lf->nId);
        out.addBindValue(e->nDevType);
        out.addBindValue(e->nState);
        out.addBindValue(text(e->strZone0));
        out.addBindValue(text(e->strDevNum0));
        out.addBindValue(text(e->strZone1));
        out.addBindValue(text(e->strDevNum1));
        out.addBindValue(k + 1);
        // An empty delay stays an empty text even in the INT column, as SQLite keeps a text it
        // cannot turn into a number.
        out.addBindValue(text(e->strDelayTime));
        out.addBindValue(packedStep(*e));
        out.addBindValue(e->nNeighborCount);
        const WriteResult written = run(out);
        if (!written)
            return written;
    }
    return WriteResult();
}

namespace {
// Marks the keys (Type 2) or LEDs (Type 1) numbered panel*100+key as used by a formula.
dbManager::WriteResult markLinkage(QSqlDatabase& db, int controller, int keyKind, const QList<int>& numbers)
{
    if (numbers.isEmpty())
        return dbManager::WriteResult();
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);  // integers only
    QSqlQuery query(db);
    // The length of the list varies, so the numbers are joined into the statement. The test for
    // NULL is needed because NULL <> 9 is not true in SQL. Rows already marked are left alone, and
    // a number without a KeyInfo row is no error.
    query.prepare("UPDATE KeyInfo SET KeyType = ? WHERE ControllerID = ? AND Type = ?"
                  " AND (KeyType IS NULL OR KeyType <> ?) AND PanelNo * 100 + KeyNo IN ("
                  + list.join(',') + ")");
    query.addBindValue(kLinkageKeyType);
    query.addBindValue(controller);
    query.addBindValue(keyKind);
    query.addBindValue(kLinkageKeyType);
    return run(query);
}

// For these elements Zone0 holds the panel and DevNum0 the key: panel 2, key 5 gives 205, the same
// sum the UPDATE forms. Keys have to stay below 100, as panel 1 with key 105 would give 205 too.
int keyNumber(const FEPtr& e)
{
    return num(e->strZone0) * 100 + num(e->strDevNum0);
}
} // namespace

// Inputs mark keys and outputs mark LEDs; if the keys fail, the LEDs are not tried. It runs inside
// the caller's transaction, so that the marks go when the formula is not stored.
dbManager::WriteResult formulaManager::addLinkagehandKey(FormulaPtr lf)
{
    QList<int> keys;
    QList<int> leds;
    for (const QList<FEPtr>& row : lf->listInItems)
        for (const FEPtr& e : row)
            if (e && e->nDevType == FormulaDev_ZcpKey)
                keys << keyNumber(e);
    for (const FEPtr& e : lf->listOutItems)
        if (e && e->nDevType == FormulaDev_ZcpLed)
            leds << keyNumber(e);
    const WriteResult marked = markLinkage(m_db, m_nPanelId, KEY, keys);
    return marked ? markLinkage(m_db, m_nPanelId, LED, leds) : marked;
}

// What a reload derives from the stored state, so that a stored formula
// reads the same before and after a reload.
void formulaManager::markAlarmCauses(const FormulaPtr& lf)
{
    for (const QList<FEPtr>& row : lf->listInItems)
        for (const FEPtr& e : row)
            if (e)
                e->bAlarm = e->nState == ALARM;
}

// Returns the number the database gave the formula, or -1; the reason of a failure goes to
// `refusal` when the caller passes one.
int formulaManager::insertLinkageFormula(FormulaPtr lf, WriteResult* refusal)
{
    const WriteResult stored = insertFormula(lf);
    if (!stored && refusal)
        *refusal = stored;
    return stored ? lf->nId : -1;
}

// Stores the formula as a new one, whatever nId it brings, and gives it the number of the new row.
// A failure leaves the object's number and the lists as they were.
dbManager::WriteResult formulaManager::insertFormula(const FormulaPtr& lf)
{
    if (!lf)
        return WriteResult::refused(tr("there is no formula"));
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);

    QSqlQuery query(m_db);
    query.prepare("INSERT INTO " + table("FormulaInfo_")
                  + " (ControllerId, Type, Level, Title, Description, CanRestore, Lifetime)"
                    " VALUES (?,?,?,?,?,?,?)");
    query.addBindValue(m_nPanelId);
    query.addBindValue(int(lf->type));
    // Link type 2 is stored as 512; getVariant() shifts it back.
    query.addBindValue(int(lf->linkType) * 256);
    query.addBindValue(text(lf->title));
    query.addBindValue(text(lf->description));
    query.addBindValue(lf->bCanRestore ? 1 : 0);
    query.addBindValue(lf->nLifeTime);
    WriteResult stored = run(query);
    if (!stored)
        return stored;
    const int newId = query.lastInsertId().toInt();
    if (newId <= 0)
        return WriteResult::refused(tr("the formula got no number"));

    // The element rows are written with lf->nId, so the new number goes in first; the old one is
    // kept for the way back when a later step fails.
    const int oldId = lf->nId;
    lf->nId = newId;
    stored = insertItems(lf);
    if (stored && lf->type == FormulaType_Mix)
        stored = addLinkagehandKey(lf);
    if (stored && !tx.commit())
        stored = refusalOf(tx);
    if (!stored) {
        lf->nId = oldId;
        return stored;
    }
    // From here the formula is stored. Map and list share the caller's object, so a later change
    // to it shows in both without being stored.
    markAlarmCauses(lf);
    m_hashFormula[lf->type].append(lf);
    m_mapData.insert(QString::number(newId), QVariant::fromValue(lf));
    return stored;
}

dbManager::WriteResult formulaManager::updateLinkageFormula(FormulaPtr lf)
{
    if (!lf)
        return WriteResult::refused(tr("there is no formula"));
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);

    // Matched on Id alone: after a controller renumbering the ControllerId
    // inside the renamed tables is still the old one.
    QSqlQuery query(m_db);
    query.prepare("UPDATE " + table("FormulaInfo_")
                  + " SET Type = ?, Level = ?, Title = ?, Description = ?, CanRestore = ?,"
                    " Lifetime = ? WHERE Id = ?");
    query.addBindValue(int(lf->type));
    query.addBindValue(int(lf->linkType) * 256);
    query.addBindValue(text(lf->title));
    query.addBindValue(text(lf->description));
    query.addBindValue(lf->bCanRestore ? 1 : 0);
    query.addBindValue(lf->nLifeTime);
    query.addBindValue(lf->nId);
    WriteResult stored = run(query);
    if (!stored)
        return stored;
    // SQLite counts the rows matched, also when no value differs, so 0 means the formula is gone.
    // Stopping here keeps elements from being written for a formula that has no row.
    if (query.numRowsAffected() < 1)
        return WriteResult::refused(tr("formula %1 is no longer stored").arg(lf->nId));

    // The elements are deleted and inserted again as a whole, so their number and order may have
    // changed freely.
    for (const char* items : {"FormulaInItems_", "FormulaOutItems_"}) {
        QSqlQuery del(m_db);
        del.prepare("DELETE FROM " + table(items) + " WHERE FormulaId = ?");
        del.addBindValue(lf->nId);
        stored = run(del);
        if (!stored)
            return stored;
    }
    stored = insertItems(lf);
    if (stored && lf->type == FormulaType_Mix)
        stored = addLinkagehandKey(lf);
    if (stored && !tx.commit())
        stored = refusalOf(tx);
    if (!stored)
        return stored;

    markAlarmCauses(lf);
    m_mapData.insert(QString::number(lf->nId), QVariant::fromValue(lf));
    // An edit may change the type: the formula then leaves the list of its old
    // type (whether that holds the edited object or an older copy) and joins
    // the list of its new one, as a reload would show it.
    for (auto it = m_hashFormula.begin(); it != m_hashFormula.end(); ++it) {
        // The list of the current type is left for the loop below, which keeps the formula's place
        // in it.
        if (it.key() == lf->type)
            continue;
        it->erase(std::remove_if(it->begin(), it->end(),
                                 [&lf](const FormulaPtr& entry) {
                                     return entry == lf || (entry && entry->nId == lf->nId);
                                 }),
                  it->end());
    }
    // An entry is replaced in place, so an edited formula does not jump to the end of its list.
    // The [] makes an empty list for a type that had none.
    QList<FormulaPtr>& list = m_hashFormula[lf->type];
    bool listed = false;
    for (FormulaPtr& entry : list) {
        if (entry && entry->nId == lf->nId) {
            entry = lf;
            listed = true;
        }
    }
    if (!listed)
        list.append(lf);
    return stored;
}

// Deleting a formula whose rows are already gone succeeds too. Nothing in memory changes before
// the commit.
dbManager::WriteResult formulaManager::deleteLinkageFormula(FormulaPtr lf)
{
    if (!lf)
        return WriteResult::refused(tr("there is no formula"));
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);
    for (const char* name : {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_"}) {
        QSqlQuery query(m_db);
        query.prepare("DELETE FROM " + table(name)
                      + (qstrcmp(name, "FormulaInfo_") == 0 ? " WHERE Id = ?" : " WHERE FormulaId = ?"));
        query.addBindValue(lf->nId);
        const WriteResult deleted = run(query);
        if (!deleted)
            return deleted;
    }
    if (!tx.commit())
        return refusalOf(tx);
    m_mapData.remove(QString::number(lf->nId));
    // Entries are compared by pointer here, so `lf` has to be the object the list holds, under the
    // type it is listed by.
    auto it = m_hashFormula.find(lf->type);
    if (it != m_hashFormula.end())
        it->removeAll(lf);
    return WriteResult();
}

dbManager::WriteResult formulaManager::clearFormula(FormulaType type)
{
    // The map is keyed by Id, and after the delete the table can no longer tell which Ids had this
    // type, so they are read first. The inner block ends the SELECT before the transaction opens.
    QList<int> ids;
    {
        QSqlQuery query(m_db);
        query.prepare("SELECT Id FROM " + table("FormulaInfo_") + " WHERE Type = ?");
        query.addBindValue(int(type));
        const WriteResult read = run(query);
        if (!read)
            return read;
        while (query.next())
            ids << query.value(0).toInt();
    }

    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);
    // The owners are looked up in FormulaInfo_, so its own rows have to go last; deleted first,
    // they would leave the elements without a match. Each statement has one place for the type.
    const QString owners = "(SELECT Id FROM " + table("FormulaInfo_") + " WHERE Type = ?)";
    const QStringList statements = {
        "DELETE FROM " + table("FormulaInItems_") + " WHERE FormulaId IN " + owners,
        "DELETE FROM " + table("FormulaOutItems_") + " WHERE FormulaId IN " + owners,
        "DELETE FROM " + table("FormulaInfo_") + " WHERE Type = ?"};
    for (const QString& sql : statements) {
        QSqlQuery query(m_db);
        query.prepare(sql);
        query.addBindValue(int(type));
        const WriteResult deleted = run(query);
        if (!deleted)
            return deleted;
    }
    if (!tx.commit())
        return refusalOf(tx);

    m_hashFormula[type] = QList<FormulaPtr>();
    for (int id : ids)
        m_mapData.remove(QString::number(id));
    return WriteResult();
}

dbManager::WriteResult formulaManager::saveValue(QVariant value)
{
    // A value without a formula gives a null pointer, which insertFormula() refuses.
    return insertFormula(value.value<FormulaPtr>());
}

bool formulaManager::saveValue(QList<EventPtr> list)
{
    // Replacing the formulas of a type clears them first: a cancelled or
    // failed import rolls back so the formulas stored before stay.
    const auto hashBefore = m_hashFormula;
    // The first readable formula picks the type to clear; the ones after it are only inserted.
    // When no event can be read as a formula, nothing is cleared.
    bool cleared = false;
    const bool stored = importEvents(list, [this, &cleared](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const FormulaPtr lf = event2Formula(event, &ok);
        if (!ok)
            return StoreSkipped;
        if (!cleared) {
            const WriteResult emptied = clearFormula(lf->type);
            if (!emptied)
                return emptied;
        }
        cleared = true;
        return insertFormula(lf);
    });
    // clearFormula() and insertFormula() may have changed the lists by now, and a rollback of the
    // database does not reach them.
    if (!stored)
        m_hashFormula = hashBefore;
    return stored;
}

// Numbers the rows by position, 1, 2, 3, as sentRows() does, and not by Id, so the two match by
// order. An event that is no formula takes no number.
bool formulaManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    for (const EventPtr& event : events) {
        bool ok = false;
        const FormulaPtr lf = event2Formula(event, &ok);
        if (ok)
            rows->insert(QString::number(rows->size() + 1), QVariant::fromValue(lf));
    }
    return true;
}

bool formulaManager::sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows)
{
    for (const QVariant& value : sent) {
        const FormulaPtr lf = value.value<FormulaPtr>();
        if (!lf)
            continue;
        // What the panel holds is the text the define carries, read back.
        bool ok = false;
        // The define's text is written and parsed again; when it cannot be read back, the formula
        // stands as it was sent.
        const FormulaPtr held = FormulaText::read(lf->nPanelId, lf->nId, lf->type, FormulaText::content(lf), &ok);
        const QString key = QString::number(keys->size() + 1);
        *keys << key;
        rows->insert(key, QVariant::fromValue(ok ? held : lf));
    }
    return true;
}

FormulaPtr formulaManager::event2Formula(EventPtr eventPtr, bool* bOk)
{
    return FormulaText::fromEvent(eventPtr, bOk);
}

QString formulaManager::getTransString(FormulaPtr lf)
{
    return FormulaText::formulaPart(lf);
}

// ---- readable texts ----

namespace {

// "Alarm " for devices that report alarms, "Supervise " for the others.
// A type missing from the settings is named by the state it is in: alarm.
QString mixAlarmPrefix(int devType)
{
    if (devType == 91 || devType == 92)
        return "Alarm ";
    const DevTypePtr configured = config::instance()->getSysSetXmlInfo().deviceType.value(devType);
    if (!configured || configured->uchEventType == ALARM)
        return "Alarm ";
    return "Supervise ";
}

// An alarm formula names only the disabled state, a mixed one the state of each element it has a
// word for, and other types none.
QString inputPrefix(int formulaType, const FormulaElement& e)
{
    if (formulaType == FormulaType_Alarm)
        return e.nState == DISABLEALARM ? "Dis " : "";
    if (formulaType != FormulaType_Mix)
        return QString();
    switch (e.nState) {
    case ALARM: return mixAlarmPrefix(e.nDevType);
    case FAULT: return "Trouble ";
    case SWITCH: return "Active ";
    case START: return "Start ";
    case PREALARM: return "Pre-Alarm ";
    case DISABLEALARM: return "DisableAlarm ";
    default: return QString();
    }
}

QString inputText(int formulaType, const FEPtr& item)
{
    if (!item)
        return QString();
    const FormulaElement& e = *item;
    // Types below FormulaDev_ZcpKey are devices given by zone and number; the others have a
    // wording of their own. For a mixed formula, state FAULT, zone 000001, numbers 003 and 010, no
    // second zone and type 11 give "Trouble Z:000001 D:003~Z:000001 D:010 11".
    if (e.nDevType < FormulaDev_ZcpKey) {
        QString text = inputPrefix(formulaType, e) + "Z:" + e.strZone0 + " D:"
                       + (e.strDevNum0.isEmpty() ? "*" : e.strDevNum0);
        if (!e.strZone1.isEmpty() || !e.strDevNum1.isEmpty()) {
            if (e.strZone1.isEmpty())
                text += "~Z:" + e.strZone0 + " D:" + e.strDevNum1;
            else
                text += "~Z:" + e.strZone1 + " D:" + (e.strDevNum1.isEmpty() ? "*" : e.strDevNum1);
        }
        text += " " + twoDigits(e.nDevType);
        if (e.nStep >= 1)
            text += QString(" Step:%1").arg(e.nStep);
        return text;
    }
    switch (e.nDevType) {
    case FormulaDev_ZcpKey: return QString("ZCP #%1 No.%2 BUTTON").arg(e.strZone0, e.strDevNum0);
    case FormulaDev_Button: return "BUTTON " + twoDigits(num(e.strDevNum0));
    case FormulaDev_InputPoint: return "Input Point";
    case FormulaDev_Reset: return "Reset";
    case FormulaDev_SelfCheck: return "Selfcheck";
    case FormulaDev_Variable: return "Variable " + e.strZone0;
    // Loaded device numbers are padded to three digits, so they pass through num() before they are
    // shown with two: 005 becomes 05. The fourth part is shown as stored.
    case FormulaDev_Timer:
        return QString("Timer %1:%2:%3:%4").arg(twoDigits(num(e.strZone0)),
                                                twoDigits(num(e.strDevNum0)),
                                                twoDigits(num(e.strDevNum1)), e.strZone1);
    default: return QString();
    }
}

// For outputs 000 stands for all numbers, as an empty text does; inputText() puts the star for the
// empty text only.
QString outputNumber(const QString& devNum)
{
    return devNum.isEmpty() || devNum == "000" ? "*" : devNum;
}

// The delay is shown for state 7 only; a state not listed reads "enable".
QString outputAction(const FormulaElement& e)
{
    switch (e.nState) {
    case 7: return e.strDelayTime + "s";
    case 6: return "stop";
    case 9: return "disable";
    default: return "enable";
    }
}

QString outputText(const FEPtr& item)
{
    if (!item)
        return QString();
    const FormulaElement& e = *item;
    // Zone 000002, number 000, type 5, state 6 and a neighbor count of 2 give "Z:000002 D:* 05 nb2
    // stop". Without a first zone the first device number is not looked at.
    if (e.nDevType < FormulaDev_ZcpKey) {
        QString text = e.strZone0.isEmpty()
                           ? QString("Z:All D:*")
                           : "Z:" + e.strZone0 + " D:" + outputNumber(e.strDevNum0);
        if (!e.strZone1.isEmpty() || !e.strDevNum1.isEmpty())
            text += "~Z:" + (e.strZone1.isEmpty() ? e.strZone0 : e.strZone1) + " D:"
                    + outputNumber(e.strDevNum1);
        text += " " + twoDigits(e.nDevType) + " ";
        if (e.nStep >= 1)
            text += QString("Step:%1 ").arg(e.nStep);
        if (e.nNeighborCount != 0)
            text += QString("nb%1 ").arg(e.nNeighborCount);
        return text + outputAction(e);
    }
    // The texts are indexed by the distance from FormulaDev_AlarmOutput, so their order has to
    // follow the enum up to FormulaDev_NAC4.
    static const char* const panelOutputs[] = {"Alarm Output", "Sounder Output", "Fire Relay",
                                               "Alarm Routing", "NAC3", "NAC4"};
    if (e.nDevType >= FormulaDev_AlarmOutput && e.nDevType <= FormulaDev_NAC4)
        return QString(panelOutputs[e.nDevType - FormulaDev_AlarmOutput]) + " " + outputAction(e);
    if (e.nDevType == FormulaDev_ZcpLed)
        return QString("ZCP #%1 No.%2 LED %3")
            .arg(e.strZone0, e.strDevNum0, e.nState == 1 ? "blink" : "steady");
    if (e.nDevType == FormulaDev_Variable)
        return "Variable " + e.strZone0;
    return QString();
}

} // namespace

// Elements of a row are joined by " x ", rows by " + ": rows {A, B} and {C} read "A x B + C". Both
// separators have three characters, which chop(3) takes off the end. After an empty middle row it
// takes off the " + " before it, which is then added again, so no double sign appears.
QString formulaManager::getInItemText(FormulaPtr lf)
{
    QString text;
    for (const QList<FEPtr>& row : lf->listInItems) {
        for (const FEPtr& item : row)
            text += inputText(lf->type, item) + " x ";
        text.chop(3);
        text += " + ";
    }
    text.chop(3);
    return text;
}

QString formulaManager::getReleation(FormulaPtr lf)
{
    // A formula that can restore is shown so whatever its link type.
    if (lf->bCanRestore)
        return " <=> ";
    switch (lf->linkType) {
    case FormulaLinkType_Normal: return " = ";
    case FormulaLinkType_NAND: return " &=! ";
    case FormulaLinkType_NOR: return " |=! ";
    default: return " =! ";
    }
}

QString formulaManager::getOutItemText(FormulaPtr lf)
{
    QString text;
    for (const FEPtr& item : lf->listOutItems)
        text += outputText(item) + " ";
    return text.trimmed();
}

QString formulaManager::getLinkageFormulaText(FormulaPtr lf)
{
    if (!lf)
        return QString();
    return getInItemText(lf) + getReleation(lf) + getOutItemText(lf);
}

// Finds the loaded formulas of a type with an input that covers the device; outputs are not
// searched. The code 00000100311 is zone 000001, number 003 and type 11.
QList<FormulaPtr> formulaManager::getQueryLinkageFormulaList(unsigned char lfType, QString DeviceCode,
                                                             bool AlarmTest)
{
    Q_UNUSED(AlarmTest)
    const QString zone = DeviceCode.left(6);
    const QString number = DeviceCode.mid(6, 3);
    const int type = num(DeviceCode.right(2));

    auto covers = [&](const FEPtr& e) {
        if (!e || e->nDevType != type)
            return false;
        // Two zeros stand for all numbers. Otherwise the number has to equal the first one or lie
        // between both: 003 to 010 takes 005, while 003 with 000 takes 003 alone.
        const int d0 = num(e->strDevNum0);
        const int d1 = num(e->strDevNum1);
        if ((d0 != 0 || d1 != 0) && number != e->strDevNum0
            && (num(number) < d0 || num(number) > d1))
            return false;
        // Zone and number are tested apart: zones 1 to 2 with numbers 3 to 10 cover number 5 in
        // both zones, but number 12 in neither.
        return zone == e->strZone0
               || (num(zone) >= num(e->strZone0) && num(zone) <= num(e->strZone1));
    };

    QList<FormulaPtr> result;
    for (const FormulaPtr& lf : m_hashFormula.value(static_cast<FormulaType>(lfType))) {
        if (!lf)
            continue;
        bool found = false;
        for (const QList<FEPtr>& row : lf->listInItems)
            for (const FEPtr& e : row)
                found = found || covers(e);
        if (found)
            result.append(lf);
    }
    return result;
}
