/*
 * Loads a controller's repeater rows into the row map, writes edits back with an update, and
 * merges uploaded defines with what is already stored. Both import paths look records up in
 * m_mapData by number, so initData has to run first. saveValue for a list stores each merged
 * record through saveValue for one, while answerRows runs the same merge but only hands the
 * records back. m_nPanelType picks the merge rules, so setPanelType has to come before an import
 * as well.
 */
#include "repeaterManager.h"

#include "COM/DeviceFields.h"
#include "COM/RepeaterRecord.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Manager/panelinfoManager.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The columns read into a record, in the order of their names in takeColumns.
enum Column { ColDevOneCode, ColZoneNo, ColZoneLocalNo, ColIsOnline, ColDescription };

// The most repeaters any panel type is seeded with.
const int kMaxRepeaterNo = 99;
}

repeaterManager::repeaterManager()
    : dbManager(nullptr)
{
    // Passing false fetches the project connection without opening it here.
    m_db = QSqlDatabase::database(projectConnection(), false);
}

repeaterManager::~repeaterManager()
{
    delete m_pPanelInfoManager;
}

void repeaterManager::setPanelType(int nPanelType)
{
    dbManager::setPanelType(nPanelType);
    // The helper exists only after initData; before that the type still reaches the base class,
    // but seeding is skipped.
    if (!m_pPanelInfoManager) {
        qDebug() << "repeaterManager::setPanelType before initData: no repeaters seeded";
        return;
    }
    m_pPanelInfoManager->setPanelType(nPanelType);
    m_pPanelInfoManager->setRepeater();
}

void repeaterManager::initData(int panelId, int id)
{
    // A repeated call replaces the helper, so the earlier one has to go first.
    delete m_pPanelInfoManager;
    m_pPanelInfoManager = new panelinfoManager();
    m_pPanelInfoManager->initData(panelId, 0);
    m_pPanelInfoManager->setPanelType(m_nPanelType);
    // The limit keeps the first 64 rows in DevOneCode order; a row beyond them stays in the table
    // but not in the map.
    m_mapData = handleData(QStringLiteral("select * from DeviceInfo where ControllerID = %1 and type = 3 "
                                          "order by DevOneCode limit %2;")
                               .arg(panelId)
                               .arg(MaxLoaded));
    m_nPanelId = panelId;
    m_nId = id;
}

QString repeaterManager::getKey(const QSqlQuery& query)
{
    // Has to give the same text as QString::number of the repeater number, since saveValue and the
    // imports use that as the map key.
    return keyText(m_columns.value(query, ColDevOneCode));
}

QVariant repeaterManager::getVariant(const QSqlQuery& query)
{
    RepeaterInfoPtr info(new RepeaterInfo);
    info->nOneCode = m_columns.toInt(query, ColDevOneCode);
    info->strZoneNo = m_columns.value(query, ColZoneNo).toString();
    info->nZoneLocalNo = m_columns.toInt(query, ColZoneLocalNo);
    info->nIsOnline = m_columns.toInt(query, ColIsOnline);
    info->strDescription = m_columns.value(query, ColDescription).toString();
    return QVariant::fromValue(info);
}

dbManager::WriteResult repeaterManager::saveValue(QVariant var)
{
    const RepeaterInfoPtr info = var.canConvert<RepeaterInfoPtr>() ? var.value<RepeaterInfoPtr>() : RepeaterInfoPtr();
    if (!info)
        return WriteResult::refused(tr("it is no repeater"));

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("update DeviceInfo set ZoneNo = ?, ZoneLocalNo = ?, Description = ?, "
                                 "IsOnline = ? where ControllerID = ? and DevOneCode = ? and type = 3;"));
    // The values come in the order of the placeholders: four columns to set, then controller and
    // number for the where clause.
    for (const QVariant& value : storedValues(var))
        query.addBindValue(value);
    WriteResult stored = execWrite(query);
    // An update that found no row stored nothing.
    if (stored && query.numRowsAffected() < 1)
        stored = WriteResult::refused(tr("repeater %1 is not one of controller %2").arg(info->nOneCode).arg(m_nPanelId));
    // The map follows the table: a refused write leaves the old record in place.
    if (stored)
        m_mapData.insert(QString::number(info->nOneCode), var);
    return stored;
}

QVariantList repeaterManager::storedValues(const QVariant& record) const
{
    const RepeaterInfoPtr info = record.value<RepeaterInfoPtr>();
    if (!info)
        return QVariantList();
    // A repeater without a note stores an empty text, never NULL.
    return {RepeaterRecord::storedZone(info->strZoneNo), info->nZoneLocalNo,
            info->strDescription.isNull() ? QStringLiteral("") : info->strDescription, info->nIsOnline, m_nPanelId,
            info->nOneCode};
}

RepeaterInfoPtr repeaterManager::event2RepeaterInfo(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    // The caller gets a non-null record even on failure, so *bOk is what tells whether it can be
    // used.
    RepeaterInfoPtr info(new RepeaterInfo);
    const QSharedPointer<RepeaterInfoDefineEvent> event = eventPtr.dynamicCast<RepeaterInfoDefineEvent>();
    if (!event)
        return info;
    // The number comes from a panel; one that no repeater row can have is dropped.
    if (event->m_nKey < 1 || event->m_nKey > kMaxRepeaterNo) {
        qDebug() << "repeaterManager: uploaded repeater number out of range:" << event->m_nKey;
        return info;
    }
    *bOk = true;
    info->nOneCode = event->m_nKey;
    // The code is six characters of zone, then three digits of local number: 0120340070 gives zone
    // 012034 and number 7, and the last digit is not read.
    info->strZoneNo = event->m_strDevCode.left(6);
    info->nZoneLocalNo = event->m_strDevCode.mid(6, 3).toInt(); // 0 when absent or no number
    info->strDescription = event->m_strNote;
    info->nIsOnline = event->m_nIsOnline;
    return info;
}

namespace {
// Makes an uploaded repeater the record to store against the stored one: a
// value the answer gives as the family receives the stored value keeps the
// stored value; *changed set for a value the panel changed.
void keepStored(int family, const RepeaterInfo& stored, RepeaterInfo& answer, const QovCodeTable& table, bool* changed)
{
    // Takes the stored value, that value as it would come back from the panel, and the panel's
    // answer, in this order.
    const auto fromAnswer = [changed](const auto& kept, const auto& received, const auto& answered) {
        return UploadTally::fromAnswer(kept, received, answered, changed);
    };
    if (DeviceFields::carriesRepeaterField(family, DeviceFields::RepZoneNo)) {
        // The zone as the store would keep the answer's: an unused record
        // answered with an empty code is zone 000000 as well.
        answer.strZoneNo = RepeaterRecord::storedZone(answer.strZoneNo);
        // The device code To Panel sends, read back as an answer's.
        const QString code = stored.strZoneNo
            + QString::number(stored.nZoneLocalNo).rightJustified(3, QLatin1Char('0')) + QLatin1Char('0');
        // A stored number 7 is sent as 007 and reads back as 7. A stored 1234 is not cut by
        // rightJustified, so it reads back as 123, and an answer of 123 then keeps 1234.
        answer.strZoneNo = fromAnswer(stored.strZoneNo, code.left(6), answer.strZoneNo);
        answer.nZoneLocalNo = fromAnswer(stored.nZoneLocalNo, code.mid(6, 3).toInt(), answer.nZoneLocalNo);
    } else {
        // This family's answer has no zone, so what the event left in these fields must not
        // replace the stored ones.
        answer.strZoneNo = stored.strZoneNo;
        answer.nZoneLocalNo = stored.nZoneLocalNo;
    }
    answer.nIsOnline = DeviceFields::carriesRepeaterField(family, DeviceFields::RepOnline)
        ? fromAnswer(stored.nIsOnline, stored.nIsOnline, answer.nIsOnline)
        : stored.nIsOnline;
    // The note is compared in the form the family receives, so one that changes on its way to the
    // panel is not overwritten by that form.
    answer.strDescription = fromAnswer(
        stored.strDescription, PanelText::received(family, PanelText::RepeaterNote, stored.strDescription, table),
        answer.strDescription);
}
} // namespace

bool repeaterManager::saveValue(QList<EventPtr> list)
{
    QovCodeTable table;
    if (PanelText::usesCodeTable(m_nPanelType))
        table.getQovCode();
    UploadTally tally;
    const bool stored = importEvents(list, [this, &table, &tally](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const RepeaterInfoPtr info = event2RepeaterInfo(event, &ok);
        if (!ok)
            return StoreSkipped;
        // A number not in the map gives a null pointer; such a repeater is stored as answered and
        // counts as changed.
        const RepeaterInfoPtr before = m_mapData.value(QString::number(info->nOneCode)).value<RepeaterInfoPtr>();
        bool changed = !before;
        if (before) {
            // Only the merge into info matters here, as the flag is set anew by comparing the
            // whole records.
            keepStored(m_nPanelType, *before, *info, table, &changed);
            // Changed by the panel: what the row holds once stored differs.
            changed = !RepeaterRecord::same(*before, *info);
        }
        // This also updates the map, so a repeater that occurs twice in the list is merged the
        // second time with its first result.
        const WriteResult written = saveValue(QVariant::fromValue(info));
        if (written)
            tally.note(changed);
        return written;
    });
    // The tally of a failed import is replaced by an empty one.
    setUploadTally(stored ? tally : UploadTally());
    return stored;
}

bool repeaterManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    QovCodeTable table;
    if (PanelText::usesCodeTable(m_nPanelType))
        table.getQovCode();
    for (const EventPtr& event : events) {
        bool ok = false;
        const RepeaterInfoPtr info = event2RepeaterInfo(event, &ok);
        if (!ok)
            continue;
        const QString key = QString::number(info->nOneCode);
        const RepeaterInfoPtr before = m_mapData.value(key).value<RepeaterInfoPtr>();
        bool changed = false;
        // The merge needs a flag to write to, but its value is not used here; a repeater missing
        // from the map is passed on as answered.
        if (before)
            keepStored(m_nPanelType, *before, *info, table, &changed);
        rows->insert(key, QVariant::fromValue(info));
    }
    return true;
}

void repeaterManager::takeColumns(const QSqlRecord& record)
{
    // The names must stay in the order of the Column enum, which indexes them: IsOnline is fourth,
    // as ColIsOnline is 3.
    m_columns = ColumnIndex(record, {"DevOneCode", "ZoneNo", "ZoneLocalNo", "IsOnline", "Description"});
}
