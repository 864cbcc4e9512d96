#include "Manager/zoneManager.h"

#include "COM/ZoneNumber.h"
#include "COM/DeviceFields.h"
#include "COM/ZoneSettings.h"
#include "COM/TextRules.h"
#include "COM/config.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/ZoneReferences.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The columns read into a record, in the order of their names in takeColumns.
enum Column { ColId, ColControllerId, ColZoneNo, ColDescription, ColPAS, ColSounderMode, ColResounderMode, ColDelayMode, ColWalkTest, ColForwordColor };

// Texts are stored as text: an empty one as '' rather than NULL.
QString textValue(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString zeroFilled(int number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

QString colorText(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// A negative limit in the settings file would read as none at all in LIMIT.
int zoneLimit()
{
    return qMax(0, config::instance()->getSysSetXmlInfo().nMaxZone);
}

void setZoneLimit(int count)
{
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    info.nMaxZone = count;
    config::instance()->setSysSetXmlInfo(info);
}

// Row-map key by zone number of the zones in use; of a number two rows
// have, the lower row.
QHash<int, QString> rowsByNumber(const QMap<QString, QVariant>& rows)
{
    QHash<int, QString> keys;
    QHash<int, int> ids;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const ZoneInfoPtr zone = it.value().value<ZoneInfoPtr>();
        if (!zone)
            continue;
        const int number = zone->strZoneId.toInt();
        if (!ids.contains(number) || zone->nId < ids.value(number)) {
            ids.insert(number, zone->nId);
            keys.insert(number, it.key());
        }
    }
    return keys;
}

// The zone as a define gives it; its colour is not in the define.
void takeDefine(ZoneInfo& zone, const ZoneInfoDefineEvent& define)
{
    zone.nId = define.m_nZone;
    zone.strZoneId = define.m_strZoneCode;
    zone.strDescription = define.m_strZoneNote;
    for (int i = 0; i < 4; ++i)
        zone.nProperty[i] = define.m_nProperty[i];
    zone.nWalkTest = define.m_nWalkTest;
    zone.nPanelId = define.m_nControllerId;
}

// Takes the answer's values into the stored zone, but where the answer gives
// what the family receives for the stored value; *changed set for a value
// the panel changed. `number` is the answer's zone number as it may be taken.
void keepStored(int family, ZoneInfo& zone, const ZoneInfoDefineEvent& define, const QString& number,
                const QovCodeTable& table, bool* changed)
{
    using T = UploadTally;
    // A serial answer's number is the zone's own: it found the row.
    if (!DeviceFields::isSerial(family))
        zone.strZoneId = T::fromAnswer(zone.strZoneId, zone.strZoneId, number, changed);
    zone.strDescription = T::fromAnswer(
        zone.strDescription, PanelText::received(family, PanelText::ZoneName, zone.strDescription, table),
        define.m_strZoneNote, changed);
    for (int i = 0; i < 4; ++i) {
        const auto setting = ZoneSettings::Setting(ZoneSettings::PreMode + i);
        if (ZoneSettings::carries(family, setting))
            zone.nProperty[i] = T::fromAnswer(zone.nProperty[i], ZoneSettings::received(family, setting, zone.nProperty[i]),
                                              define.m_nProperty[i], changed);
    }
    if (ZoneSettings::carries(family, ZoneSettings::WalkTest))
        zone.nWalkTest = T::fromAnswer(zone.nWalkTest,
                                       ZoneSettings::received(family, ZoneSettings::WalkTest, zone.nWalkTest),
                                       define.m_nWalkTest, changed);
    // To Panel sends every zone with controller 0.
    zone.nPanelId = T::fromAnswer(zone.nPanelId, 0, define.m_nControllerId, changed);
}
}

zoneManager::zoneManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection(), false);
}

QColor zoneManager::colorOf(const QString& text)
{
    const QColor color(text);
    return color.isValid() ? color : QColor(0, 0, 0, 255);
}

void zoneManager::initData(int panelId, int id)
{
    Q_UNUSED(panelId)
    Q_UNUSED(id)
    const int limit = zoneLimit();
    // Zones that could not even be counted are not read: no empty list.
    if (!insertDefaultData(limit) && !isRead()) {
        m_mapData.clear();
        return;
    }
    m_mapData = handleData(QStringLiteral("select * from ZoneInfo order by id limit %1;").arg(limit));
}

QStringList zoneManager::zoneNumbers()
{
    const int limit = zoneLimit();
    if (!insertDefaultData(limit) && !isRead())
        return QStringList();
    QStringList numbers;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const bool read = query.exec(QStringLiteral("select ZoneNo from ZoneInfo order by id limit %1;").arg(limit));
    noteRead(query, read);
    if (!read)
        return numbers;
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

dbManager::WriteResult zoneManager::insertDefaultData(int count, QMap<int, QString>* otherNumbers)
{
    // Every missing id of 1..count gets its default row, so a table with a
    // gap is filled instead of running into the ids it already has.
    // Ids that could not be read are not missing ones: the manager is left
    // not read with the store's reason, and nothing is inserted.
    if (otherNumbers)
        otherNumbers->clear();
    QSet<int> present;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("select id from ZoneInfo where id between 1 and ?;"));
        query.addBindValue(count);
        if (!m_db.isOpen() || !execLogged(query)) {
            noteRead(query, false);
            return WriteResult::refused(readRefusal());
        }
        while (query.next())
            present.insert(query.value(0).toInt());
    }
    if (present.size() >= count)
        return WriteResult();
    // A new zone takes its id as its number unless a zone has it (a zone
    // renumbered before, shown or hidden); then the lowest number no zone
    // has. Two zones of one number would merge what names them.
    QSet<int> used;
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select CAST(ZoneNo AS int) from ZoneInfo;"));
        if (!execLogged(query)) {
            noteRead(query, false);
            return WriteResult::refused(readRefusal());
        }
        while (query.next())
            used.insert(query.value(0).toInt());
    }
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);
    WriteResult result;
    QMap<int, QString> moved;
    int lowestFree = ZoneNumber::First;
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description, ForwordColor) values (?, ?, ?, '');"));
    for (int id = 1; result && id <= count; ++id) {
        if (present.contains(id))
            continue;
        int number = id;
        if (used.contains(number)) {
            while (used.contains(lowestFree))
                ++lowestFree;
            number = lowestFree;
            moved.insert(id, zeroFilled(number, 6));
        }
        used.insert(number);
        insert.addBindValue(id);
        insert.addBindValue(zeroFilled(number, 6));
        insert.addBindValue(QStringLiteral("Alarm Zone-") + zeroFilled(id, 4));
        result = execWrite(insert);
    }
    if (result && !tx.commit())
        result = refusalOf(tx);
    if (result && otherNumbers)
        *otherNumbers = moved;
    return result;
}

QString zoneManager::getKey(const QSqlQuery& query)
{
    return QString::number(m_columns.value(query, ColId).toInt());
}

QVariant zoneManager::getVariant(const QSqlQuery& query)
{
    ZoneInfoPtr zone(new ZoneInfo);
    zone->nId = m_columns.value(query, ColId).toInt();
    zone->nPanelId = m_columns.value(query, ColControllerId).toInt();
    zone->strZoneId = m_columns.value(query, ColZoneNo).toString();
    zone->strDescription = m_columns.value(query, ColDescription).toString();
    zone->nProperty[0] = m_columns.value(query, ColPAS).toInt();
    zone->nProperty[1] = m_columns.value(query, ColSounderMode).toInt();
    zone->nProperty[2] = m_columns.value(query, ColResounderMode).toInt();
    zone->nProperty[3] = m_columns.value(query, ColDelayMode).toInt();
    zone->nWalkTest = m_columns.value(query, ColWalkTest).toInt();
    zone->foreColor = colorOf(m_columns.value(query, ColForwordColor).toString());
    return QVariant::fromValue(zone);
}

dbManager::WriteResult zoneManager::saveValue(QVariant value)
{
    const ZoneInfoPtr zone = value.value<ZoneInfoPtr>();
    if (!zone)
        return WriteResult();

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "update ZoneInfo set ZoneNo = ?, Description = ?, PAS = ?, SounderMode = ?, ResounderMode = ?, "
        "DelayMode = ?, WalkTest = ?, ControllerId = ?, ForwordColor = ? where id = ?;"));
    query.addBindValue(textValue(zone->strZoneId));
    query.addBindValue(textValue(zone->strDescription));
    for (int property : zone->nProperty)
        query.addBindValue(property);
    query.addBindValue(zone->nWalkTest);
    query.addBindValue(zone->nPanelId);
    // A stored text that reads as the same colour (an empty one reads as
    // black) stays as it is.
    const QString storedText = storedColorText(zone->nId);
    query.addBindValue(!storedText.isNull() && colorOf(storedText) == zone->foreColor ? storedText
                                                                                      : colorText(zone->foreColor));
    query.addBindValue(zone->nId);
    WriteResult stored = execWrite(query);
    // An update that found no row stored nothing.
    if (stored && query.numRowsAffected() < 1)
        stored = WriteResult::refused(tr("zone row %1 is not stored").arg(zone->nId));
    if (stored)
        m_mapData.insert(QString::number(zone->nId), value);
    return stored;
}

dbManager::WriteResult zoneManager::setDefault(const QString& key)
{
    const ZoneInfoPtr zone = m_mapData.value(key).value<ZoneInfoPtr>();
    if (!zone)
        return WriteResult();
    const ZoneInfoPtr before = zone->clone();
    const int number = key.toInt();
    // The default number only when no other zone has it; what names the
    // zone goes with it, as with any renumbering. A zone whose references
    // cannot take the number (a controller's family that does not hold it)
    // keeps its own; one the store refuses keeps all it has.
    const QString defaultNo = zeroFilled(number, 6);
    QVector<ZoneReferences::Holder> cannotHold;
    if (zone->strZoneId != defaultNo && !repeatedZoneNo(defaultNo)
        && ZoneReferences(m_db).cannotHold(zone->strZoneId, defaultNo, &cannotHold) && cannotHold.isEmpty()) {
        ZoneReferences::Journal journal;
        QString storeRefusal;
        DbTransaction::Scope tx(m_db);
        if (!tx.isOpen())
            return refusalOf(tx);
        const bool moved = ZoneReferences(m_db).move(zone->strZoneId, defaultNo, &journal, nullptr, &storeRefusal);
        if (!moved && !storeRefusal.isEmpty())
            return WriteResult::refused(storeRefusal);
        if (moved && !tx.commit())
            return refusalOf(tx);
        if (moved)
            zone->strZoneId = defaultNo;
    }
    zone->nPanelId = 0;
    zone->strDescription = QStringLiteral("Alarm  Zone-%1").arg(zeroFilled(number, 4));
    zone->nWalkTest = 0;
    for (int& property : zone->nProperty)
        property = 0;
    zone->foreColor = QColor(0, 0, 0, 255);
    // The record is shared with the views: a refused write puts it back.
    const WriteResult stored = saveValue(QVariant::fromValue(zone));
    if (!stored)
        *zone = *before;
    return stored;
}

QVariant zoneManager::deepCopy(QVariant value)
{
    const ZoneInfoPtr zone = value.value<ZoneInfoPtr>();
    if (!zone)
        return QVariant();
    return QVariant::fromValue(zone->clone());
}

bool zoneManager::repeatedZoneNo(const QString& zoneNo)
{
    // Every stored zone, also those the zone quantity hides; a number is the
    // same whatever zeros lead it. A store that cannot answer takes none.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select count(*) from ZoneInfo where CAST(ZoneNo AS int) = CAST(? AS int);"));
    query.addBindValue(zoneNo);
    if (!execLogged(query) || !query.next())
        return true;
    return query.value(0).toInt() > 0;
}

QString zoneManager::storedColorText(int id) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select ifnull(ForwordColor, '') from ZoneInfo where id = ?;"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QString();
    const QString text = query.value(0).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

QColor zoneManager::storedColor(int id) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select ForwordColor from ZoneInfo where id = ?;"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QColor(0, 0, 0, 255);
    return colorOf(query.value(0).toString());
}

ZoneInfoPtr zoneManager::event2ZoneInfo(EventPtr event, bool* ok, QString* refusal)
{
    *ok = false;
    const auto* define = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
    // A serial panel's answer with a wrong address comes as a zone define with
    // every field at its default: it names no zone and is not one.
    if (!define || define->m_nZone < 1)
        return ZoneInfoPtr(new ZoneInfo);
    // More zones than the zone quantity dialog allows come from no real panel;
    // taken as they are they would flood the table.
    if (define->m_nZoneCount > MaxZoneCount) {
        qWarning() << "zoneManager: uploaded zone count out of range:" << define->m_nZoneCount;
        return ZoneInfoPtr(new ZoneInfo);
    }
    // The event carries no colour: a zone keeps the one it has, whether it is
    // loaded or only stored. A copy: the loaded record changes only once the
    // uploaded one is stored.
    const ZoneInfoPtr loaded = m_mapData.value(QString::number(define->m_nZone)).value<ZoneInfoPtr>();
    ZoneInfoPtr zone = loaded ? loaded->clone() : ZoneInfoPtr(new ZoneInfo);
    if (!loaded)
        zone->foreColor = storedColor(define->m_nZone);
    takeDefine(*zone, *define);

    // A count below 1 is none: it would hide every zone, this one included.
    if (define->m_nZoneCount > 0 && define->m_nZoneCount != config::instance()->getSysSetXmlInfo().nMaxZone) {
        setZoneLimit(define->m_nZoneCount);
        // The rows of the new count must exist before the zones are stored.
        const WriteResult made = insertDefaultData(define->m_nZoneCount);
        if (!made) {
            if (refusal)
                *refusal = made.reason;
            return ZoneInfoPtr();
        }
    }
    *ok = true;
    return zone;
}

bool zoneManager::saveValue(QList<EventPtr> events)
{
    const int limitBefore = config::instance()->getSysSetXmlInfo().nMaxZone;
    // A serial answer names a zone by its number, among the zones in use as
    // the requests were made from them; a network answer by its row.
    const AnswerReading reading = answerReading();
    const int family = reading.family;
    const bool serial = reading.serial;
    const QovCodeTable& table = reading.table;
    const QHash<int, QString>& byNumber = reading.byNumber;
    QMap<QString, QVariant> uploaded;
    UploadTally tally;
    bool judged = false;
    QHash<int, QString> numbers;
    QHash<int, QString> numberNotes;
    const bool stored = importEvents(events, [&](const EventPtr& event) -> StoreResult {
        bool ok = false;
        QString refusal;
        // A network panel names a zone by its row: a row below 1 is none
        // the project can have (a serial panel's such answer is a wrong
        // address, which names no zone at all).
        const auto* named = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
        if (!serial && named && named->m_nZone < 1)
            return StoreResult(
                WriteResult::refused(tr("the panel answers for zone row %1, which no zone can have").arg(named->m_nZone)));
        const ZoneInfoPtr answered = event2ZoneInfo(event, &ok, &refusal);
        if (!ok)
            return answered ? StoreResult(StoreSkipped) : StoreResult(WriteResult::refused(refusal));
        const auto& define = *static_cast<const ZoneInfoDefineEvent*>(event.data());
        ZoneInfoPtr before = serial ? m_mapData.value(byNumber.value(define.m_nZone)).value<ZoneInfoPtr>()
                                    : m_mapData.value(QString::number(define.m_nZone)).value<ZoneInfoPtr>();
        if (!before && !serial) {
            // A zone beyond the loaded ones (a raised count): as it is stored.
            QSqlQuery query(m_db);
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("select * from ZoneInfo where id = ?;"));
            query.addBindValue(define.m_nZone);
            if (!execLogged(query, &refusal))
                return StoreResult(WriteResult::refused(refusal));
            takeColumns(query.record());
            if (query.next())
                before = getVariant(query).value<ZoneInfoPtr>();
        }
        if (!before)
            return StoreResult(WriteResult::refused(
                serial ? tr("zone %1 is not in the project").arg(zeroFilled(define.m_nZone, 6))
                       : tr("zone row %1 is not stored").arg(define.m_nZone)));
        QString number = before->strZoneId;
        if (!serial) {
            // Judged once every row a count of the answer raises is made,
            // whichever record raises it.
            if (!judged && (!makeAnsweredRows(events, &refusal) || !answeredNumbers(events, &numbers, &numberNotes, &refusal)))
                return StoreResult(WriteResult::refused(refusal));
            judged = true;
            number = numbers.value(define.m_nZone, number);
            if (numberNotes.contains(define.m_nZone))
                addImportNote(numberNotes.take(define.m_nZone));
        }
        // A copy: the loaded record changes only once the uploaded one is stored.
        const ZoneInfoPtr zone = before->clone();
        bool changed = false;
        keepStored(family, *zone, define, number, table, &changed);
        const QVariant value = QVariant::fromValue(zone);
        const WriteResult written = saveValue(value);
        if (written) {
            uploaded.insert(QString::number(zone->nId), value);
            tally.note(changed);
        }
        return written;
    });
    setUploadTally(stored ? tally : UploadTally());
    // The zone limit goes back with the rows it was raised for.
    if (!stored && config::instance()->getSysSetXmlInfo().nMaxZone != limitBefore)
        setZoneLimit(limitBefore);
    // A network panel's upload is the whole zone list: the map shows it alone.
    if (stored && m_nPanelType == Lumox_LPCB && !uploaded.isEmpty())
        m_mapData = uploaded;
    return stored;
}

zoneManager::AnswerReading zoneManager::answerReading() const
{
    AnswerReading reading;
    reading.family = m_nPanelType;
    reading.serial = DeviceFields::isSerial(reading.family);
    if (PanelText::usesCodeTable(reading.family))
        reading.table.getQovCode();
    if (reading.serial)
        reading.byNumber = rowsByNumber(m_mapData);
    return reading;
}

bool zoneManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    const AnswerReading reading = answerReading();
    for (const EventPtr& event : events) {
        const auto* define = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
        if (!define || define->m_nZone < 1)
            continue;
        const QString key = reading.serial ? reading.byNumber.value(define->m_nZone) : QString::number(define->m_nZone);
        const ZoneInfoPtr before = m_mapData.value(key).value<ZoneInfoPtr>();
        // A serial panel answers the zones it was asked for, by their number.
        if (!before && reading.serial)
            continue;
        ZoneInfoPtr zone;
        if (before) {
            zone = before->clone();
            bool changed = false;
            keepStored(reading.family, *zone, *define, reading.serial ? before->strZoneId : define->m_strZoneCode,
                       reading.table, &changed);
        } else {
            zone.reset(new ZoneInfo);
            takeDefine(*zone, *define);
        }
        rows->insert(key, QVariant::fromValue(zone));
    }
    return true;
}

namespace {
// Six digits naming a zone, as every zone number the program makes.
bool isZoneNumberText(const QString& text)
{
    bool digits = text.size() == 6;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return digits && ZoneNumber::isValid(text);
}
} // namespace

bool zoneManager::makeAnsweredRows(const QList<EventPtr>& events, QString* refusal)
{
    int rows = 0;
    for (const EventPtr& event : events) {
        const auto* define = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
        if (define && define->m_nZone >= 1 && define->m_nZoneCount <= MaxZoneCount)
            rows = qMax(rows, define->m_nZoneCount);
    }
    if (rows <= 0)
        return true;
    const WriteResult made = insertDefaultData(rows);
    if (!made)
        *refusal = made.reason;
    return bool(made);
}

bool zoneManager::answeredNumbers(const QList<EventPtr>& events, QHash<int, QString>* numbers,
                                  QHash<int, QString>* notes, QString* refusal)
{
    // A row answered twice ends with its last answer; the zones shown are
    // those of the count the answer ends with.
    QMap<int, QString> answered;
    int shown = zoneLimit();
    for (const EventPtr& event : events) {
        const auto* define = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
        if (!define || define->m_nZone < 1 || define->m_nZoneCount > MaxZoneCount)
            continue;
        answered.insert(define->m_nZone, define->m_strZoneCode);
        if (define->m_nZoneCount > 0)
            shown = define->m_nZoneCount;
    }
    // Every stored zone counts, the hidden ones and the rows a raised count
    // has just made too: two zones of one number would merge what names them.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select id, ZoneNo, CAST(ZoneNo AS int) from ZoneInfo;"));
    if (!execLogged(query, refusal))
        return false;
    QHash<int, QString> storedText;
    QHash<int, int> held;    // row -> number, as stored
    QHash<int, int> holders; // number -> rows holding it after the answer
    while (query.next()) {
        const int id = query.value(0).toInt();
        storedText.insert(id, query.value(1).toString());
        held.insert(id, query.value(2).toInt());
        ++holders[query.value(2).toInt()];
    }
    QHash<int, int> claims; // row -> the number it is given
    for (auto it = answered.cbegin(); it != answered.cend(); ++it) {
        const int id = it.key();
        if (!storedText.contains(id) || it.value() == storedText.value(id))
            continue;
        if (!isZoneNumberText(it.value())) {
            notes->insert(id, tr("Zone row %1 keeps %2: the panel's number \"%3\" is no zone number.")
                                  .arg(id)
                                  .arg(storedText.value(id), shownLine(it.value(), 16)));
            continue;
        }
        const int number = it.value().toInt();
        --holders[held.value(id)];
        ++holders[number];
        claims.insert(id, number);
    }
    // A row whose number another zone would hold too keeps its own, which
    // may in turn be one a third row is given: until nothing clashes.
    QSet<int> kept;
    for (;;) {
        QList<int> clashing;
        for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
            if (!kept.contains(it.key()) && holders.value(it.value()) > 1)
                clashing << it.key();
        }
        if (clashing.isEmpty())
            break;
        for (int id : qAsConst(clashing)) {
            --holders[claims.value(id)];
            ++holders[held.value(id)];
            kept.insert(id);
        }
    }
    // Who holds each number after the answer (the lowest row).
    QHash<int, int> holderOf;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const int number = claims.contains(it.key()) && !kept.contains(it.key()) ? claims.value(it.key())
                                                                                  : it.value();
        if (!holderOf.contains(number) || it.key() < holderOf.value(number))
            holderOf.insert(number, it.key());
    }
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        const int id = it.key();
        const QString number = answered.value(id);
        if (!kept.contains(id)) {
            numbers->insert(id, number);
            continue;
        }
        const int other = holderOf.value(it.value(), 0);
        if (other != 0) {
            notes->insert(id, (other > shown
                                   ? tr("Zone row %1 keeps %2: the panel numbers it %3, which hidden zone row %4 has.")
                                   : tr("Zone row %1 keeps %2: the panel numbers it %3, which zone row %4 has."))
                                  .arg(id)
                                  .arg(storedText.value(id), number)
                                  .arg(other));
            continue;
        }
        // Rows given the same number keep their own, and none has it.
        int rival = 0;
        for (auto c = claims.cbegin(); c != claims.cend(); ++c) {
            if (c.key() != id && c.value() == it.value() && (rival == 0 || c.key() < rival))
                rival = c.key();
        }
        notes->insert(id, tr("Zone row %1 keeps %2: the panel numbers it %3, as it numbers zone row %4.")
                              .arg(id)
                              .arg(storedText.value(id), number)
                              .arg(rival));
    }
    return true;
}

QMap<QString, QString> zoneManager::getZoneMap(QString* refusal)
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("000000"), QStringLiteral("Undefined"));
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.prepare(QStringLiteral("select ZoneNo, Description from ZoneInfo order by id limit %1;").arg(zoneLimit()));
    if (!execLogged(query, refusal)) {
        if (refusal && refusal->isEmpty())
            *refusal = tr("the project refused the read");
        return map;
    }
    while (query.next())
        map.insert(query.value(0).toString(), query.value(1).toString());
    return map;
}

QMap<QString, QColor> zoneManager::getZoneForeColors()
{
    QMap<QString, QString> names;
    QMap<QString, QColor> colors;
    readZoneLook(&names, &colors);
    return colors;
}

void zoneManager::readZoneLook(QMap<QString, QString>* names, QMap<QString, QColor>* colors)
{
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select ZoneNo, Description, ForwordColor from ZoneInfo order by id limit %1;")
                      .arg(zoneLimit()));
    takeZoneLook(query, names, colors);
}

void zoneManager::readZoneLook(const QStringList& numbers, QMap<QString, QString>* names,
                               QMap<QString, QColor>* colors)
{
    QStringList marks;
    for (int i = 0; i < numbers.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.setForwardOnly(true);
    // Only the zones in use count, as in the whole list; a later row of a
    // number wins there too.
    query.prepare(QStringLiteral("select ZoneNo, Description, ForwordColor from (select id, ZoneNo, Description, "
                                 "ForwordColor from ZoneInfo order by id limit %1) where ZoneNo in (%2) order by id;")
                      .arg(zoneLimit())
                      .arg(marks.join(QLatin1Char(','))));
    for (const QString& number : numbers)
        query.addBindValue(number);
    takeZoneLook(query, names, colors);
}

void zoneManager::takeZoneLook(QSqlQuery& query, QMap<QString, QString>* names, QMap<QString, QColor>* colors)
{
    names->insert(QStringLiteral("000000"), QStringLiteral("Undefined"));
    if (!query.exec())
        return;
    while (query.next()) {
        const QString number = query.value(0).toString();
        names->insert(number, query.value(1).toString());
        colors->insert(number, colorOf(query.value(2).toString()));
    }
}

void zoneManager::takeColumns(const QSqlRecord& record)
{
    m_columns = ColumnIndex(record, {"id", "ControllerId", "ZoneNo", "Description", "PAS", "SounderMode", "ResounderMode", "DelayMode", "WalkTest", "ForwordColor"});
}
