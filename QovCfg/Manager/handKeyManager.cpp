/*
 * Keeps the keys and LEDs of one key panel in memory and in the table KeyInfo. Loading turns each
 * row into a record that is held twice, in the row map and in a key or LED list, and those lists
 * then decide which numbers can be stored, so initData has to run before a save. Single edits,
 * uploads and clearing all end in saveValue(QVariant), which updates the existing row first and
 * the two memory copies afterwards. Uploaded events become records through event2HandKey; keys of
 * a VelaN panel are also read against the stored key and the project's zones. answerRows and
 * sentRows give panel answers and sent records the same row keys, so that the two can be matched.
 */
#include "Manager/handKeyManager.h"

#include "COM/KeyPanel.h"
#include "COM/ZoneNumber.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZCPLedDefineEvent.h"
#include "Manager/VelaNKeyAnswer.h"
#include "Manager/zoneManager.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The columns read into a record, in the order of their names in takeColumns.
enum Column { ColPanelNo, ColKeyNo, ColType, ColDeviceType, ColZoneNo, ColEndZoneNo, ColDeviceNumber, ColEndDeviceNumber, ColKeyType, ColKeyEventType, ColLightColor };

// Texts are stored as text: an empty one as '' rather than NULL.
QString textValue(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Added to an LED number to form its row key; see rowKey.
const int kLedKeyOffset = 20;
const int kLumoxKeys = 20;
const int kLumoxLeds = 40;

// Pads to three digits: 7 becomes "007". A longer number is not cut, so 1234 stays "1234".
QString threeDigits(int number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

// The integer value of a number text; 0 for "*", empty or any other text.
int numberOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The fields that key and LED events share.
void fillFromEvent(HandKey& key, const ZCPItemDefineEvent& event)
{
    key.zcbId = event.m_nZCPPanelId;
    key.id = event.m_nKey;
    key.devType = event.m_nDevType;
    key.zone = event.m_strZone;
    key.endZone = event.m_strEndZone;
    key.devNum = threeDigits(event.m_nDevNum);
    key.keyDefineType = static_cast<eumHandKeyType>(event.m_nKeyType);
    key.keyActionType = static_cast<eumHandKeyActionType>(event.m_nKeyActionType);
}
}

handKeyManager::handKeyManager()
    : dbManager(nullptr)
{
    // With false, Qt only hands over the connection and does not open it when it is closed.
    m_db = QSqlDatabase::database(projectConnection(), false);
}

// Keys and LEDs are both numbered from 1 but share one row map, so LEDs are shifted: key 1 is "1",
// LED 1 is "21", LED 40 is "60". The keys stay distinct as long as a panel with LEDs has no key
// number above 20.
QString handKeyManager::rowKey(eumHandKey type, int id)
{
    return QString::number(type == KEY ? id : id + kLedKeyOffset);
}

// Returns -1 when no record has the number. With the ids 1, 3, 4, number 3 is not found at
// position 2, which holds 4, so the scan finds it at position 1.
int handKeyManager::listPosition(const QList<HKPtr>& list, int id)
{
    // Number n sits at position n-1 unless the key panel misses a row.
    if (id >= 1 && id <= list.size() && list.at(id - 1)->id == id)
        return id - 1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->id == id)
            return i;
    }
    return -1;
}

void handKeyManager::initData(int panelId, int id)
{
    // The order by KeyNo matters: getVariant appends in row order, and listPosition, getKeyVal and
    // getLedVal count on number n standing at position n-1.
    m_mapData = handleData(QStringLiteral("select * from KeyInfo where ControllerID ='%1' and PanelNo='%2' order by KeyNo;")
                               .arg(panelId)
                               .arg(id));
    // m_nPanelId is the controller and m_nId the key panel, matching ControllerID and PanelNo in
    // the query. hasRow and storedValues use them in these roles.
    m_nPanelId = panelId;
    m_nId = id;
}

QString handKeyManager::getKey(const QSqlQuery& query)
{
    // Any type other than KEY counts as LED, just as in getVariant, so the row key and the record
    // agree.
    const int type = m_columns.value(query, ColType).toInt();
    return rowKey(type == KEY ? KEY : LED, m_columns.value(query, ColKeyNo).toInt());
}

// Besides building the record, this appends it to the key or LED list. The list and the row map
// share the same record, so a change made through one is seen through the other.
QVariant handKeyManager::getVariant(const QSqlQuery& query)
{
    HKPtr key(new HandKey);
    key->zcbId = m_columns.value(query, ColPanelNo).toInt();
    key->id = m_columns.value(query, ColKeyNo).toInt();
    key->type = m_columns.value(query, ColType).toInt() == KEY ? KEY : LED;
    key->devType = m_columns.value(query, ColDeviceType).toInt();
    key->zone = m_columns.value(query, ColZoneNo).toString();
    key->endZone = m_columns.value(query, ColEndZoneNo).toString();
    key->devNum = threeDigits(m_columns.value(query, ColDeviceNumber).toInt());
    key->endDevNum = m_columns.value(query, ColEndDeviceNumber).toString();
    key->keyDefineType = static_cast<eumHandKeyType>(m_columns.value(query, ColKeyType).toInt());
    key->keyActionType = static_cast<eumHandKeyActionType>(m_columns.value(query, ColKeyEventType).toInt());
    key->color = static_cast<eumLightColor>(m_columns.value(query, ColLightColor).toInt());
    (key->type == KEY ? m_listKey : m_listLed).append(key);
    return QVariant::fromValue(key);
}

bool handKeyManager::hasRow(const HKPtr& key) const
{
    // Only a number of the loaded key panel has a row and a list position;
    // anything else (a panel sending a number beyond its own range) is refused.
    return key && key->zcbId == m_nId && listPosition(key->type == KEY ? m_listKey : m_listLed, key->id) >= 0;
}

// Updates a row that exists and never inserts one. A number without a list position is refused
// before any SQL runs, and a failed write returns before the row map and list are touched.
dbManager::WriteResult handKeyManager::saveValue(QVariant value)
{
    const HKPtr key = value.value<HKPtr>();
    if (!hasRow(key))
        return WriteResult::refused(tr("key panel %1 of controller %2 has no such key").arg(m_nId).arg(m_nPanelId));
    QList<HKPtr>& list = key->type == KEY ? m_listKey : m_listLed;
    const int position = listPosition(list, key->id);

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "update KeyInfo set KeyType = ?, KeyEventType = ?, DeviceType = ?, LightColor = ?, ZoneNo = ?, "
        "DeviceNumber = ?, EndZoneNo = ?, EndDeviceNumber = ? "
        "where PanelNo = ? and KeyNo = ? and Type = ? and ControllerID = ?;"));
    // The placeholders are filled by position, so the order of storedValues must follow the
    // statement: eight columns to set, then PanelNo, KeyNo, Type and ControllerID for the row.
    for (const QVariant& bound : storedValues(value))
        query.addBindValue(bound);
    const WriteResult written = execWrite(query);
    if (!written)
        return written;

    const QVariant stored = QVariant::fromValue(key);
    m_mapData.insert(rowKey(key->type, key->id), stored);
    list[position] = key;
    emit sigRefreshUI();
    return written;
}

// The values for the update in saveValue, in the order of its placeholders; empty for a null
// record. Device numbers go in as integers: "007" is written as 7, and getVariant pads it to "007"
// again on loading.
QVariantList handKeyManager::storedValues(const QVariant& record) const
{
    const HKPtr key = record.value<HKPtr>();
    if (!key)
        return QVariantList();
    return {static_cast<int>(key->keyDefineType),
            static_cast<int>(key->keyActionType),
            key->devType,
            static_cast<int>(key->color),
            textValue(key->zone),
            numberOf(key->devNum),
            textValue(key->endZone),
            numberOf(key->endDevNum),
            m_nId,
            key->id,
            static_cast<int>(key->type),
            m_nPanelId};
}

bool handKeyManager::saveValue(QList<EventPtr> events)
{
    // Copies of the lists are enough to go back to: saveValue puts another pointer into the list,
    // so these copies still point to the earlier records. They are put back when the import is not
    // stored.
    const QList<HKPtr> keysBefore = m_listKey;
    const QList<HKPtr> ledsBefore = m_listLed;
    int progress = events.size();
    const bool velaN = m_nPanelType == CONTROLLER_VelaN;
    QString zonesRefused;
    // Other panel types do not need the zones, so for them nothing is read and the set stays
    // empty.
    const VelaNKeyAnswer velaNAnswer(velaN ? velaNZones(&zonesRefused) : QSet<QString>());
    UploadTally tally;
    QSet<int> answered;
    const bool stored = importStore(events, [&](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const HKPtr key = event2HandKey(event, &ok);
        if (!ok)
            return StoreSkipped;
        // Keys of another key panel, or numbers it does not have, are a
        // progress step, not a record stored.
        if (!hasRow(key))
            return StorePassed;
        if (!velaN || key->type != KEY)
            return saveValue(QVariant::fromValue(key));
        // After a failed read the zone set is empty, which would look like a project without
        // zones. The key is therefore refused with the reason instead of being read against it.
        if (!zonesRefused.isEmpty())
            return StoreResult(WriteResult::refused(zonesRefused));
        // hasRow has already found this position, so it cannot be -1 here.
        const HKPtr held = m_listKey.at(listPosition(m_listKey, key->id));
        const VelaNKeyAnswer::Reading reading =
            velaNAnswer.read(held, *static_cast<const ZCPKeyDefineEvent*>(event.data()));
        if (!reading.note.isEmpty())
            addImportNote(reading.note);
        const WriteResult written = saveValue(QVariant::fromValue(reading.stored));
        // Only a key that was really written counts as answered and enters the tally.
        if (written) {
            tally.note(reading.changed);
            answered.insert(key->id);
        }
        return written;
    }, progress);
    if (!stored) {
        m_listKey = keysBefore;
        m_listLed = ledsBefore;
    } else if (velaN) {
        setUploadTally(tally);
        // A panel that holds fewer keys answers fewer: the rest stay as stored.
        QList<int> unanswered;
        // Collects the numbers that the project holds but the panel did not answer. If keys 1 to 4
        // were answered and 5 was not, 5 is named in the note; a number missing from the list is
        // left out.
        for (int id = 1; id <= KeyPanel::keys(m_nPanelType) && !m_bCancel; ++id) {
            if (!answered.contains(id) && listPosition(m_listKey, id) >= 0)
                unanswered << id;
        }
        // When no key was answered at all, no note is added.
        if (!unanswered.isEmpty() && !answered.isEmpty())
            addImportNote(KeyPanel::unansweredNote(m_nId, unanswered, true));
    }
    emit sigSendSaveProcess(progress);
    return stored;
}

// Returns the project's zones that a VelaN controller can hold. On failure the set is empty and
// only `refusal` tells this from a project without zones, so callers must check it first.
QSet<QString> handKeyManager::velaNZones(QString* refusal)
{
    QString why;
    const QMap<QString, QString> zones = zoneManager::getZoneMap(&why);
    QSet<QString> held;
    if (!why.isEmpty()) {
        *refusal = tr("the project's zones could not be read (%1)").arg(why);
        return held;
    }
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        if (ZoneNumber::heldBy(CONTROLLER_VelaN, it.key()))
            held.insert(it.key());
    }
    return held;
}

bool handKeyManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    const bool velaN = m_nPanelType == CONTROLLER_VelaN;
    QString zonesRefused;
    const VelaNKeyAnswer velaNAnswer(velaN ? velaNZones(&zonesRefused) : QSet<QString>());
    // Without the project's zones a key's zone cannot be read as To PC reads it.
    if (!zonesRefused.isEmpty())
        return false;
    for (const EventPtr& event : events) {
        bool ok = false;
        const HKPtr answer = event2HandKey(event, &ok);
        // The type and number alone form the row key, so an answer from another key panel would
        // land on this panel's row.
        if (!ok || answer->zcbId != m_nId)
            continue;
        const QString key = rowKey(answer->type, answer->id);
        const HKPtr stored = m_mapData.value(key).value<HKPtr>();
        if (velaN && stored && answer->type == KEY) {
            // As To PC would store it, shown with what the panel names.
            rows->insert(key, QVariant::fromValue(
                                  velaNAnswer.read(stored, *static_cast<const ZCPKeyDefineEvent*>(event.data())).shown));
            continue;
        }
        if (stored) {
            // No event fills endDevNum, and key events carry no color. Both are taken from the
            // stored record, as the row would otherwise show the values of a new HandKey there.
            answer->endDevNum = stored->endDevNum;
            if (answer->type == KEY)
                answer->color = stored->color;
        }
        rows->insert(key, QVariant::fromValue(answer));
    }
    return true;
}

bool handKeyManager::sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows)
{
    for (const QVariant& value : sent) {
        const HKPtr stored = value.value<HKPtr>();
        // A VelaN key panel has no LEDs: they are neither sent nor asked for.
        if (!stored || (stored->type == LED && m_nPanelType == CONTROLLER_VelaN))
            continue;
        // The device number travels as a number; a VelaN key as its editor
        // shows it.
        const HKPtr held = m_nPanelType == CONTROLLER_VelaN ? KeyPanel::velaNShown(*stored).clone() : stored->clone();
        held->devNum = threeDigits(held->devNum.toInt(nullptr, 10));
        const QString key = rowKey(held->type, held->id);
        *keys << key;
        rows->insert(key, QVariant::fromValue(held));
    }
    return true;
}

// The clone can be edited without changing the record shared by the row map and the lists. A null
// record gives an invalid QVariant.
QVariant handKeyManager::deepCopy(QVariant value)
{
    const HKPtr key = value.value<HKPtr>();
    if (!key)
        return QVariant();
    return QVariant::fromValue(key->clone());
}

// Returns a record even for an event of another kind, so callers must go by `ok`. It is true with
// type KEY only for a ZCPKeyDefineEvent, which is what makes the static_cast to that class valid
// in saveValue and answerRows.
HKPtr handKeyManager::event2HandKey(EventPtr event, bool* ok)
{
    *ok = false;
    HKPtr key(new HandKey);
    if (const auto* keyEvent = dynamic_cast<const ZCPKeyDefineEvent*>(event.data())) {
        fillFromEvent(*key, *keyEvent);
        key->type = KEY;
        *ok = true;
    } else if (const auto* ledEvent = dynamic_cast<const ZCPLedDefineEvent*>(event.data())) {
        fillFromEvent(*key, *ledEvent);
        key->type = LED;
        key->color = static_cast<eumLightColor>(ledEvent->m_nLightColor);
        *ok = true;
    }
    return key;
}

// Gives null unless exactly 20 keys are loaded and n is 1 to 20. The record is taken by position,
// n = 20 from position 19, without comparing its id.
HKPtr handKeyManager::getKeyVal(int n)
{
    if (m_listKey.size() != kLumoxKeys || n < 1 || n > kLumoxKeys)
        return HKPtr();
    return m_listKey.at(n - 1);
}

// As getKeyVal, but for exactly 40 LEDs.
HKPtr handKeyManager::getLedVal(int n)
{
    if (m_listLed.size() != kLumoxLeds || n < 1 || n > kLumoxLeds)
        return HKPtr();
    return m_listLed.at(n - 1);
}

bool handKeyManager::isColor()
{
    return m_bIsColor;
}

void handKeyManager::setColorMode(eumHandKeyCardType card)
{
    // The LEDs are cleared on every call, even when the mode stays the same.
    clearLeds();
    m_bIsColor = card != HandKey_MultiColor_Card;
}

void handKeyManager::clearKeys()
{
    clearList(m_listKey, kLumoxKeys);
}

void handKeyManager::clearLeds()
{
    clearList(m_listLed, kLumoxLeds);
}

void handKeyManager::clearList(const QList<HKPtr>& list, int count)
{
    // A copy: saveValue replaces the list's entries while we walk it.
    const QList<HKPtr> records = list.mid(0, count);
    for (const HKPtr& record : records) {
        record->init();
        // The address of the list tells keys from LEDs, so callers must pass the member itself; a
        // copy of m_listKey would be taken for LEDs. The type has to be right before saving, as
        // saveValue picks the row and the list by it.
        record->type = (&list == &m_listKey) ? KEY : LED;
        saveValue(QVariant::fromValue(record));
    }
}

// Has to run before getKey and getVariant read a row, since both find their columns through
// m_columns. A new column needs the same place here and in the enum: a name inserted in one of
// them alone shifts all the columns after it.
void handKeyManager::takeColumns(const QSqlRecord& record)
{
    m_columns = ColumnIndex(record, {"PanelNo", "KeyNo", "Type", "DeviceType", "ZoneNo", "EndZoneNo", "DeviceNumber", "EndDeviceNumber", "KeyType", "KeyEventType", "LightColor"});
}
