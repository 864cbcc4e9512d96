#include "Manager/logManager.h"

#include "Comm/LogInfoDefineEvent.h"
#include "Manager/ColumnIndex.h"
#include "Manager/DbTransaction.h"
#include "Manager/fileManager.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The columns read into a record, in the order of their names in getLog.
enum Column { ColLogId, ColOperateType, ColRecordType, ColRecordName, ColOccurTime, ColControllerId, ColDeviceNumber, ColDeviceType, ColContent, ColShowTime };

// Texts are stored as text: an empty one as '' rather than NULL.
QString textValue(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The record types shown on a page; empty for the page of every record.
QList<int> recordTypes(int type)
{
    switch (type) {
    case LOGTYPE_ALARM: return {ALARM, PREALARM};
    case LOGTYPE_SUERVISORY: return {SUPERVISE};
    case LOGTYPE_FAULT: return {FAULT};
    case LOGTYPE_DISABLE: return {ISOLATE};
    case LOGTYPE_STATUS: return {START, SWITCH, FEEDBACK};
    default: return {};
    }
}

QString pageCondition(int type)
{
    QStringList terms;
    for (int recordType : recordTypes(type))
        terms << QStringLiteral("RecordType = '%1'").arg(recordType);
    return terms.isEmpty() ? QString() : QStringLiteral("where ") + terms.join(QStringLiteral(" or ")) + QLatin1Char(' ');
}

// A missing Log.db is made here, 0666 less the umask as every file the
// program makes, so that the folder's group writes it too: SQLite would make
// it 0644. An empty file is an empty database to SQLite. One that is there,
// or a link of that name, is left as it is.
void makeMissing(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd >= 0)
        ::close(fd);
}

bool hasTimeForm(int panelType)
{
    return panelType == Lumox_LPCB || panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

QString timePattern(int panelType)
{
    switch (panelType) {
    case Lumox_LPCB: return QStringLiteral("yyyy-MM-dd hh:mm:ss");
    case CONTROLLER_VelaN: return QStringLiteral("hh:mm yy-MM");
    case CONTROLLER_Lumo8: return QStringLiteral("MM-dd hh:mm");
    default: return QString();
    }
}
}

logManager::logManager()
    : dbManager(nullptr)
{
    // Without an open project there is no log database; never open (and so
    // create) a Log.db anywhere else.
    const QString folder = fileManager::getPrjPath();
    if (folder.isEmpty()) {
        qDebug() << "No project open: no log database";
        return;
    }
    const QString file = folder + QStringLiteral("/Log.db");
    makeMissing(file);
    loadDb(file, logConnection());
    // A Log.db made just now joins the project connection too: a renumber
    // moves the log in the project's own transaction.
    attachLog();
}

QString logManager::logConnection()
{
    return QStringLiteral("Log");
}

QString logManager::tableName() const
{
    return QStringLiteral("LogInfo_%1").arg(m_nPanelId);
}

QDateTime logManager::parseTime(const QString& text, int panelType)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return QDateTime();
    QDate date;
    QTime time;
    switch (panelType) {
    case Lumox_LPCB:
        date = QDate::fromString(parts.at(0), QStringLiteral("yyyy-MM-dd"));
        time = QTime::fromString(parts.at(1), QStringLiteral("hh:mm:ss"));
        break;
    case CONTROLLER_VelaN:
        time = QTime::fromString(parts.at(0), QStringLiteral("hh:mm"));
        date = QDate::fromString(parts.at(1), QStringLiteral("yy-MM"));
        break;
    case CONTROLLER_Lumo8:
        // No year in the text: a leap year keeps 29 February.
        date = QDate::fromString(QStringLiteral("2000-") + parts.at(0), QStringLiteral("yyyy-MM-dd"));
        time = QTime::fromString(parts.at(1), QStringLiteral("hh:mm"));
        break;
    default:
        return QDateTime();
    }
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QString logManager::formatTime(const QDateTime& time, int panelType)
{
    if (!hasTimeForm(panelType) || !time.isValid())
        return QString();
    return time.toString(timePattern(panelType));
}

void logManager::initData(int panelId, int id)
{
    const bool made = newDbTable(panelId).stored;
    m_hashLogNum.clear();
    m_nPanelId = panelId;
    m_nId = id;
    noteRead(QSqlQuery(), true); // until a count is refused
    // A log table that could not be made here (a project open read-only) and
    // is not there holds no records: an empty log, not a refused read.
    const bool empty = !made && tableMissing();
    for (int type = LOGTYPE_ALARM; type <= LOGTYPE_ALLEVENTS; ++type)
        m_hashLogNum.insert(static_cast<LOGTYPE>(type), empty ? 0 : getLogCount(static_cast<LOGTYPE>(type)));
}

bool logManager::tableMissing()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"));
    query.addBindValue(tableName());
    return query.exec() && query.next() && query.value(0).toInt() == 0;
}

QString logManager::getKey(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QString();
}

QVariant logManager::getVariant(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QVariant();
}

dbManager::WriteResult logManager::newDbTable(int nPanelId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS LogInfo_%1 ("
        "Id INTEGER NOT NULL PRIMARY KEY, "
        "LogId INTEGER, "
        "OperateType VARCHAR (50), "
        "RecordType INTEGER DEFAULT ('''''''1'''''''), "
        "RecordName VARCHAR (100), "
        "OccurTime VARCHAR (30), "
        "ControllerId INTEGER, "
        "DeviceNumber VARCHAR (50), "
        "DeviceType INTEGER, "
        "Content VARCHAR (255), "
        "ShowTime VARCHAR (30));")
        .arg(nPanelId));
    return execWrite(query);
}

void logManager::deleteDbTable(int nPanelId)
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("DROP TABLE LogInfo_%1;").arg(nPanelId));
}

int logManager::getLogCount(LOGTYPE type)
{
    if (type < LOGTYPE_ALARM || type > LOGTYPE_ALLEVENTS)
        return 0;
    QSqlQuery query(m_db);
    if (!m_db.isOpen() || !query.exec(QStringLiteral("select COUNT(*) from %1 %2;").arg(tableName(), pageCondition(type)))
        || !query.next()) {
        // A log the store would not count is not an empty log.
        noteRead(query, false);
        return 0;
    }
    return query.value(0).toInt();
}

QList<LogInfoPtr> logManager::getLog(LOGTYPE type, int start, int count)
{
    QString sql = QStringLiteral("select * from %1 %2order by OccurTime asc").arg(tableName(), pageCondition(type));
    if (count != 0)
        sql += QStringLiteral(" LIMIT %1, %2").arg(start).arg(count);

    QList<LogInfoPtr> records;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A page the store would not read is not an empty page: the log is left
    // not read, so that nothing is exported from it.
    if (!m_db.isOpen() || !query.exec(sql)) {
        noteRead(query, false);
        return records;
    }
    const ColumnIndex columns(query.record(), {"LogId", "OperateType", "RecordType", "RecordName", "OccurTime",
                                               "ControllerId", "DeviceNumber", "DeviceType", "Content", "ShowTime"});
    while (query.next()) {
        LogInfoPtr log(new LogInfo);
        log->nId = columns.toInt(query, ColLogId);
        log->strOperateType = columns.value(query, ColOperateType).toString();
        log->nRecordType = columns.toInt(query, ColRecordType);
        log->strRecordName = columns.value(query, ColRecordName).toString();
        log->dtOccurTime = parseTime(columns.value(query, ColOccurTime).toString(), m_nPanelType);
        log->nControllerId = columns.toInt(query, ColControllerId);
        log->strDeviceNumber = columns.value(query, ColDeviceNumber).toString();
        log->nDeviceType = columns.toInt(query, ColDeviceType);
        log->strContent = columns.value(query, ColContent).toString();
        log->dtShowTime = parseTime(columns.value(query, ColShowTime).toString(), m_nPanelType);
        records.append(log);
    }
    return records;
}

LogInfoPtr logManager::event2LogInfo(EventPtr event, bool* ok)
{
    *ok = false;
    LogInfoPtr log(new LogInfo);
    const auto* define = dynamic_cast<const LogInfoDefineEvent*>(event.data());
    if (!define)
        return log;
    *ok = true;
    log->nId = define->m_nId;
    log->strOperateType = define->m_strOperateType;
    log->nRecordType = define->m_nRecordType;
    log->strRecordName = define->m_strRecordName;
    log->dtOccurTime = parseTime(define->m_strOccurTime, m_nPanelType);
    log->dtShowTime = parseTime(define->m_strShowTime, m_nPanelType);
    log->nControllerId = define->m_nControllerId;
    log->strDeviceNumber = define->m_strDeviceNumber;
    log->nDeviceType = define->m_nDeviceType;
    log->strContent = define->m_strContent;
    return log;
}

dbManager::WriteResult logManager::saveValue(QVariant value)
{
    const LogInfoPtr log = value.value<LogInfoPtr>();
    if (!log)
        return WriteResult();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "insert into %1 (Id, LogId, OperateType, RecordType, RecordName, OccurTime, ControllerId, "
        "DeviceNumber, DeviceType, Content, ShowTime) values (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);")
        .arg(tableName()));
    query.addBindValue(log->nId);
    query.addBindValue(textValue(log->strOperateType));
    query.addBindValue(log->nRecordType);
    query.addBindValue(textValue(log->strRecordName));
    query.addBindValue(textValue(formatTime(log->dtOccurTime, m_nPanelType)));
    query.addBindValue(log->nControllerId);
    query.addBindValue(textValue(log->strDeviceNumber));
    query.addBindValue(log->nDeviceType);
    query.addBindValue(textValue(log->strContent));
    query.addBindValue(textValue(formatTime(log->dtShowTime, m_nPanelType)));
    return execWrite(query);
}

bool logManager::saveValue(QList<EventPtr> events)
{
    // The new log replaces the old one only as a whole: a cancelled or failed
    // upload rolls back and the log stored before it stays.
    DbTransaction::Scope tx(m_db);
    int progress = events.size();
    // Dropped only inside the transaction: a refused one keeps the old log.
    WriteResult made;
    if (tx.isOpen()) {
        deleteDbTable(m_nPanelId);
        made = newDbTable(m_nPanelId);
    } else {
        made = refusalOf(tx);
    }
    bool stored = made.stored;
    if (!stored)
        refuseImport(made.reason);
    if (stored) {
        stored = importStore(events, [this](const EventPtr& event) -> StoreResult {
            bool ok = false;
            const LogInfoPtr log = event2LogInfo(event, &ok);
            if (!ok)
                return StoreSkipped;
            return saveValue(QVariant::fromValue(log));
        }, progress);
    }
    // A cancel keeps nothing of the upload (importStore undid its part).
    if (stored) {
        stored = tx.commit();
        if (!stored)
            refuseImport(tx.refusal());
    } else {
        tx.rollback();
    }
    emit sigSendSaveProcess(progress);
    initData(m_nPanelId, m_nId);
    emit sigRefreshUI();
    // A cancel is no refusal: the old log stays, and nothing failed.
    return stored || (m_bCancel && !importRefused());
}
