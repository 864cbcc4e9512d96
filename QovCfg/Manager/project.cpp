#include "project.h"

#include "COM/AppDir.h"
#include "Manager/DbTransaction.h"
#include "Manager/ProjectDbCheck.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace {
// The tables of one controller, named by its id: they go with its id.
const char* const kPerControllerTables[] = {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_", "GroupInfo_"};
const char* const kLogTable = "LogInfo_";

QString padded(const QVariant& value, int width)
{
    return QStringLiteral("%1").arg(value.toInt(), width, 10, QLatin1Char('0'));
}

dbManager::WriteResult execBound(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return dbManager::execWrite(query);
}

bool tableExists(QSqlDatabase db, const QString& name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"));
    query.addBindValue(name);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}
}

// The owner frees a project object itself: the parent is not passed on.
project::project(QObject* parent)
    : dbManager(nullptr)
{
    Q_UNUSED(parent)
}

project::project(project* other, QObject* parent)
    : dbManager(nullptr)
{
    Q_UNUSED(parent)
    if (other) {
        m_db = other->m_db;
        m_mapData = other->m_mapData;
        m_nPanelId = other->m_nPanelId;
        m_nId = other->m_nId;
    }
}

QString project::lastProjectRefused(const QString& dbFile, const QString& why)
{
    return QObject::tr("The last project's database %1 cannot be opened: %2; it is left as it is").arg(dbFile, why);
}

bool project::loadLastPrj(ProjectDbGuard* guard)
{
    return loadPrj(getLastPrjFolder(), guard);
}

bool project::loadPrj(const QString& folder, ProjectDbGuard* guard)
{
    m_strLoadError.clear();
    const QString dbFile = folder + QStringLiteral("/QovFireSystem.db");
    if (folder.isEmpty() || !QFileInfo(dbFile).isFile())
        return false;
    if (!loadDb(dbFile, projectConnection(), guard)) {
        QString why;
        if (!ProjectDbCheck::isUsable(dbFile, &why))
            m_strLoadError = lastProjectRefused(dbFile, why);
        return false;
    }
    m_strPrjPath = folder;
    return true;
}

void project::initData(int panelId, int id)
{
    Q_UNUSED(panelId)
    Q_UNUSED(id)
    m_mapData = handleData(QStringLiteral("select * from ControllerInfo order by ControllerID;"));
    config::instance()->initSysSetXml(m_strPrjPath);
}

QString project::getKey(const QSqlQuery& query)
{
    return keyText(m_columns.id(query));
}

QVariant project::getVariant(const QSqlQuery& query)
{
    PanelInfo info = m_columns.read(query);
    info.id = m_columns.id(query).toInt();
    return QVariant::fromValue(info);
}

void project::takeColumns(const QSqlRecord& record)
{
    m_columns.take(record);
}

dbManager::WriteResult project::addPanel(PanelInfo info)
{
    const QString key = QString::number(info.id);
    if (m_mapData.contains(key))
        return WriteResult::refused(tr("controller %1 is already in the project").arg(info.id));
    const WriteResult inserted = execBound(m_db,
        QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                       "ControllerType, MachineType) values (?, ?, ?, ?, ?);"),
        {info.id, info.name, info.description, static_cast<int>(info.type), static_cast<int>(info.machineType)});
    if (inserted)
        m_mapData.insert(key, QVariant::fromValue(info));
    return inserted;
}

dbManager::WriteResult project::delPanel(int id)
{
    const QString key = QString::number(id);
    if (!m_mapData.contains(key))
        return WriteResult::refused(tr("controller %1 is not in the project").arg(id));

    // The controller goes with all its rows or not at all.
    DbTransaction::Scope scope(m_db);
    WriteResult deleted = scope.isOpen() ? WriteResult() : refusalOf(scope);
    for (const char* sql : {"delete from ControllerInfo where ControllerID = ?;",
                            "delete from DeviceInfo where ControllerID = ?;",
                            "delete from PanelInfo where ControllerID = ?;",
                            "delete from KeyInfo where ControllerID = ?;",
                            "delete from FormulaEx where ControllerId = ?;"}) {
        if (deleted)
            deleted = execBound(m_db, QLatin1String(sql), {id});
    }
    if (deleted && !scope.commit())
        deleted = refusalOf(scope);
    if (deleted)
        m_mapData.remove(key);
    return deleted;
}

namespace {
// Gives the table `prefix<from>` the name `prefix<to>`, dropping a stale one
// of that name first (left by a controller that had the id before).
dbManager::WriteResult renameTable(QSqlDatabase db, const char* prefix, int from, int to)
{
    // Table names are formatted from integers only.
    const QString oldName = QLatin1String(prefix) + QString::number(from);
    const QString newName = QLatin1String(prefix) + QString::number(to);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("drop table if exists %1;").arg(newName));
    const dbManager::WriteResult dropped = dbManager::execWrite(query);
    if (!dropped || !tableExists(db, oldName))
        return dropped;
    query.prepare(QStringLiteral("alter table %1 rename to %2;").arg(oldName, newName));
    return dbManager::execWrite(query);
}

// The log tables seen from the project connection (Log.db attached).
QString logTable(int id)
{
    return dbManager::logSchema() + QLatin1Char('.') + QLatin1String(kLogTable) + QString::number(id);
}

bool logTableExists(QSqlDatabase db, int id)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from %1.sqlite_master where type='table' and name=?")
                      .arg(dbManager::logSchema()));
    query.addBindValue(QLatin1String(kLogTable) + QString::number(id));
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

// The records of the log table of `id`; -1 when they cannot be counted.
int logRecords(QSqlDatabase db, int id)
{
    if (!logTableExists(db, id))
        return 0;
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select count(*) from %1;").arg(logTable(id))) && query.next()
        ? query.value(0).toInt()
        : -1;
}
} // namespace

dbManager::WriteResult project::moveLog(int from, int to)
{
    // Log.db is attached to the project connection: the log moves in the
    // transaction that moves the controller, and SQLite commits both files
    // as one (or neither, after a kill too).
    const QString logFile = QFileInfo(m_db.databaseName()).absolutePath() + QStringLiteral("/Log.db");
    if (!attachLog() && !QFileInfo::exists(logFile))
        return WriteResult(); // no log database, no log to move
    if (!hasLogSchema())
        return WriteResult::refused(tr("the project's log database Log.db is not open with it, so the log cannot "
                                       "move with the controller"));
    // A table that holds records is never dropped to make room for another.
    const int stale = logRecords(m_db, to);
    if (stale != 0) {
        return WriteResult::refused(stale < 0 ? tr("the log database refused to count the log records of id %1").arg(to)
                                              : tr("Log.db holds %1 log record(s) under the id %2 (of no controller of "
                                                   "the project); they are kept, and the id stays free")
                                                    .arg(stale)
                                                    .arg(to));
    }
    QSqlQuery query(m_db);
    if (logTableExists(m_db, to)) {
        query.prepare(QStringLiteral("drop table %1;").arg(logTable(to)));
        const WriteResult dropped = execWrite(query);
        if (!dropped)
            return dropped;
    }
    if (!logTableExists(m_db, from))
        return WriteResult();
    query.prepare(QStringLiteral("alter table %1 rename to %2%3;").arg(logTable(from), QLatin1String(kLogTable)).arg(to));
    return execWrite(query);
}

dbManager::WriteResult project::moveControllerRows(int from, int to)
{
    // The shared tables by their controller column; the zones too, which
    // note the controller a panel reported them from.
    for (const char* sql : {"update DeviceInfo set ControllerID = ? where ControllerID = ?;",
                            "update KeyInfo set ControllerID = ? where ControllerID = ?;",
                            "update PanelInfo set ControllerID = ? where ControllerID = ?;",
                            "update FormulaEx set ControllerId = ? where ControllerId = ?;",
                            "update ZoneInfo set ControllerId = ? where ControllerId = ?;"}) {
        const WriteResult moved = execBound(m_db, QLatin1String(sql), {to, from});
        if (!moved)
            return moved;
    }
    for (const char* prefix : kPerControllerTables) {
        const WriteResult renamed = renameTable(m_db, prefix, from, to);
        if (!renamed)
            return renamed;
    }
    return moveLog(from, to);
}

dbManager::WriteResult project::reName(int nPanelId, PanelInfo newInfo)
{
    const QString oldKey = QString::number(nPanelId);
    if (!m_mapData.contains(oldKey))
        return WriteResult::refused(tr("controller %1 is not in the project").arg(nPanelId));
    qDebug() << "project::reName=====panelInfo:" << nPanelId << newInfo.id;
    const bool moved = newInfo.id != nPanelId;

    DbTransaction::Scope scope(m_db);
    // The controller row goes first: when it cannot take the new id (another
    // controller has it), nothing else may move onto that controller.
    WriteResult result = scope.isOpen() ? WriteResult() : refusalOf(scope);
    if (result)
        result = execBound(m_db,
               QStringLiteral("update ControllerInfo set ControllerID = ?, ControllerName = ?, Description = ?, "
                              "ControllerType = ?, MachineType = ? where ControllerID = ?;"),
               {newInfo.id, newInfo.name, newInfo.description, static_cast<int>(newInfo.type),
                static_cast<int>(newInfo.machineType), nPanelId});
    // Everything moves together, its log included; the row map after the database.
    if (result && moved)
        result = moveControllerRows(nPanelId, newInfo.id);
    if (result && !scope.commit())
        result = refusalOf(scope);
    if (!result)
        return result;
    m_mapData.remove(oldKey);
    m_mapData.insert(QString::number(newInfo.id), QVariant::fromValue(newInfo));
    return result;
}

QString project::reconcileLogs()
{
    if (!m_db.isOpen() || !attachLog())
        return QString();
    QSet<int> controllers;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("select ControllerID from ControllerInfo;")))
        return QString();
    while (query.next())
        controllers.insert(query.value(0).toInt());
    QList<int> orphans;
    if (!query.exec(QStringLiteral("select name from %1.sqlite_master where type='table';").arg(logSchema())))
        return QString();
    while (query.next()) {
        const QString name = query.value(0).toString();
        bool number = name.startsWith(QLatin1String(kLogTable));
        const int id = number ? name.mid(int(qstrlen(kLogTable))).toInt(&number) : 0;
        if (number && id > 0 && !controllers.contains(id))
            orphans << id;
    }
    query.finish();

    // A log table of no controller whose records all name one controller of
    // the project, which has no log records of its own: the log of that
    // controller, left under another id by a renumber that did not end.
    struct Move
    {
        int from;
        int to;
        int records;
    };
    QList<Move> moves;
    QSet<int> claimed;
    for (int from : qAsConst(orphans)) {
        const int records = logRecords(m_db, from);
        if (records <= 0 || !query.exec(QStringLiteral("select distinct ControllerId from %1;").arg(logTable(from))))
            continue;
        QList<int> owners;
        while (query.next())
            owners << query.value(0).toInt();
        query.finish();
        const int to = owners.size() == 1 ? owners.first() : 0;
        if (!controllers.contains(to) || claimed.contains(to) || logRecords(m_db, to) != 0)
            continue;
        claimed.insert(to);
        moves.append({from, to, records});
    }

    QStringList told;
    for (const Move& move : qAsConst(moves)) {
        DbTransaction::Scope scope(m_db);
        WriteResult result = scope.isOpen() ? WriteResult() : refusalOf(scope);
        QSqlQuery write(m_db);
        if (result && logTableExists(m_db, move.to)) {
            write.prepare(QStringLiteral("drop table %1;").arg(logTable(move.to)));
            result = execWrite(write);
        }
        if (result) {
            write.prepare(QStringLiteral("alter table %1 rename to %2%3;")
                              .arg(logTable(move.from), QLatin1String(kLogTable))
                              .arg(move.to));
            result = execWrite(write);
        }
        if (result && !scope.commit())
            result = refusalOf(scope);
        const QString found = tr("The log of controller %1 (%2 record(s)) lay under the id %3 in Log.db, left there "
                                 "by a renumber that did not end")
                                  .arg(move.to)
                                  .arg(move.records)
                                  .arg(move.from);
        told << (result ? tr("%1; it is the log of controller %2 again.").arg(found).arg(move.to)
                        : tr("%1; it could not be put back: %2").arg(found, result.told()));
    }
    return told.join(QLatin1Char('\n'));
}

QList<project::repeatedInfo> project::checkRepeatDev(QString* refusal)
{
    const QString sql = QStringLiteral(
        "select distinct d.ZoneNo, d.ZoneLocalNo, d.DeviceType, d.ControllerID, d.LoopId, d.DevOneCode "
        "from DeviceInfo d join ("
        "  select ZoneNo, ZoneLocalNo, DeviceType from DeviceInfo "
        "  where ZoneNo <> '000000' and ZoneLocalNo > 0 and DeviceType > 0 "
        "  group by ZoneNo, ZoneLocalNo, DeviceType having count(*) > 1"
        ") r on d.ZoneNo = r.ZoneNo and d.ZoneLocalNo = r.ZoneLocalNo and d.DeviceType = r.DeviceType "
        "order by d.ZoneNo || d.ZoneLocalNo || d.DeviceType, d.ControllerID, d.LoopId, d.DevOneCode;");
    qDebug() << "project::checkRepeatDev======1:" << sql;

    // Without a project there is nothing to check.
    QList<repeatedInfo> list;
    if (!m_db.isOpen())
        return list;
    QSqlQuery query(m_db);
    query.prepare(sql);
    if (!execLogged(query, refusal)) {
        if (refusal && refusal->isEmpty())
            *refusal = tr("the project refused the read");
        return list;
    }
    while (query.next()) {
        repeatedInfo info;
        info.devicenumber = query.value(0).toString() + padded(query.value(1), 3);
        info.devicetype = padded(query.value(2), 2);
        info.panelId = padded(query.value(3), 3);
        info.loopId = padded(query.value(4), 2);
        info.oneCode = padded(query.value(5), 3);
        qDebug() << "project::checkRepeatDev======2:" << info.devicenumber << info.devicetype
                 << info.panelId << info.loopId << info.oneCode;
        const bool starred = info.devicenumber.contains(QLatin1Char('*')) || info.devicetype.contains(QLatin1Char('*'))
            || info.panelId.contains(QLatin1Char('*')) || info.loopId.contains(QLatin1Char('*'))
            || info.oneCode.contains(QLatin1Char('*'));
        if (starred)
            continue;
        qDebug() << "project::checkRepeatDev======3:" << info.devicenumber;
        list.append(info);
    }
    return list;
}
