#include "project.h"

#include "COM/AppDir.h"
#include "Manager/DbTransaction.h"
#include "Manager/ProjectDbCheck.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace {
// The tables of one controller, named by its id: they go with its id.
const char* const kPerControllerTables[] = {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_", "GroupInfo_"};
const char* const kLogTable = "LogInfo_";
// A table kept apart is <table>_kept<n>: no manager reads such a name, and
// the open's log repair does not take it for a controller's.
const char* const kKeptMark = "_kept";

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

bool project::loadLastPrj()
{
    return loadPrj(getLastPrjFolder());
}

bool project::loadPrj(const QString& folder)
{
    m_strLoadError.clear();
    const QString dbFile = folder + QStringLiteral("/QovFireSystem.db");
    if (folder.isEmpty() || !QFileInfo(dbFile).isFile())
        return false;
    if (!loadDb(dbFile, projectConnection())) {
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
    m_bLogDamageTold = false; // read at an open: its log is looked at anew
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

namespace {
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString keptText(const QStringList& kept)
{
    return kept.join(QStringLiteral(", "));
}
} // namespace

dbManager::WriteResult project::addPanel(PanelInfo info, QString* kept)
{
    const QString key = QString::number(info.id);
    if (m_mapData.contains(key))
        return WriteResult::refused(tr("controller %1 is already in the project").arg(info.id));
    DbTransaction::Scope scope(m_db);
    WriteResult added = scope.isOpen() ? WriteResult() : refusalOf(scope);
    // The row first: a project that refuses it is told after one wait.
    if (added)
        added = execBound(m_db,
            QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                           "ControllerType, MachineType) values (?, ?, ?, ?, ?);"),
            {info.id, info.name, info.description, static_cast<int>(info.type), static_cast<int>(info.machineType)});
    QStringList keptApart;
    if (added)
        added = setAside(info.id, &keptApart, true);
    if (added && !scope.commit())
        added = refusalOf(scope);
    if (!added)
        return added;
    m_mapData.insert(key, QVariant::fromValue(info));
    if (kept && !keptApart.isEmpty())
        *kept = tr("The id %1 held what a controller no longer in the project left: %2. It is kept apart and shown for "
                   "no controller; controller %1 starts without it.")
                    .arg(info.id)
                    .arg(keptText(keptApart));
    return added;
}

dbManager::WriteResult project::delPanel(int id, QString* kept, bool withoutDamagedLog)
{
    const QString key = QString::number(id);
    if (!m_mapData.contains(key))
        return WriteResult::refused(tr("controller %1 is not in the project").arg(id));

    // The controller goes with all its rows or not at all; what it holds in
    // tables of its own is kept apart, for no controller added later.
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
    QStringList keptApart;
    if (deleted)
        deleted = setAside(id, &keptApart, withoutDamagedLog);
    if (deleted && !scope.commit())
        deleted = refusalOf(scope);
    if (!deleted)
        return deleted;
    m_mapData.remove(key);
    if (kept && !keptApart.isEmpty())
        *kept = tr("Controller %1 left %2; it is kept apart and shown for no controller.").arg(id).arg(keptText(keptApart));
    return deleted;
}

namespace {
// A table of the project database (`schema` empty) or of the attached Log.db.
QString qualified(const QString& schema, const QString& name)
{
    return schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
}

// 1 when the table is there, 0 when it is not, -1 when the store refused
// to say (its reason in `why`).
int tableIn(QSqlDatabase db, const QString& schema, const QString& name, QString* why = nullptr)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from %1 where type='table' and name=?")
                      .arg(qualified(schema, QStringLiteral("sqlite_master"))));
    query.addBindValue(name);
    if (!dbManager::execLogged(query, why) || !query.next())
        return -1;
    return query.value(0).toInt() > 0 ? 1 : 0;
}

// The rows of a table; 0 when there is none, -1 when the store refused to
// count them (its reason in `why`).
int rowsIn(QSqlDatabase db, const QString& schema, const QString& name, QString* why = nullptr)
{
    const int there = tableIn(db, schema, name, why);
    if (there <= 0)
        return there;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from %1;").arg(qualified(schema, name)));
    return dbManager::execLogged(query, why) && query.next() ? query.value(0).toInt() : -1;
}

dbManager::WriteResult readRefused(const QString& name, const QString& why)
{
    return dbManager::WriteResult::refused(
        why.isEmpty() ? QObject::tr("the project refused to read the table %1").arg(name) : why);
}

// Gives the table `prefix<from>` the name `prefix<to>`. Nothing is in the
// way: what the new id held was kept apart first.
dbManager::WriteResult renameTable(QSqlDatabase db, const QString& schema, const char* prefix, int from, int to)
{
    // Table names are formatted from integers only.
    const QString oldName = QLatin1String(prefix) + QString::number(from);
    const QString newName = QLatin1String(prefix) + QString::number(to);
    QString why;
    const int there = tableIn(db, schema, oldName, &why);
    if (there < 0)
        return readRefused(oldName, why);
    if (there == 0)
        return dbManager::WriteResult();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("alter table %1 rename to %2;").arg(qualified(schema, oldName), newName));
    return dbManager::execWrite(query);
}

// The log tables seen from the project connection (Log.db attached).
QString logTable(int id)
{
    return qualified(dbManager::logSchema(), QLatin1String(kLogTable) + QString::number(id));
}

// The records of the log table of `id`; -1 when they cannot be counted.
int logRecords(QSqlDatabase db, int id)
{
    return rowsIn(db, dbManager::logSchema(), QLatin1String(kLogTable) + QString::number(id));
}
} // namespace

int project::logVersion()
{
    return 2;
}

dbManager::WriteResult project::logReady(bool* attached, bool* damaged)
{
    const QString logFile = QFileInfo(m_db.databaseName()).absolutePath() + QStringLiteral("/Log.db");
    *attached = attachLog();
    if (damaged)
        *damaged = false;
    if (*attached || !QFileInfo::exists(logFile))
        return WriteResult(); // no log database, no log
    const QString damage = logDamage();
    if (damaged)
        *damaged = !damage.isEmpty();
    if (!damage.isEmpty())
        return WriteResult::refused(damage + tr(", so the controller's log cannot go with it"));
    return WriteResult::refused(tr("the project's log database Log.db is not open with it, so the controller's log "
                                   "cannot go with it"));
}

QString project::logDamage() const
{
    if (!m_db.isOpen())
        return QString();
    const QString logFile = QFileInfo(m_db.databaseName()).absolutePath() + QStringLiteral("/Log.db");
    if (hasLogSchema() || !QFileInfo::exists(logFile))
        return QString();
    // SQLITE_CORRUPT and SQLITE_NOTADB: the file is not a database SQLite
    // can read. A log locked by another program is not damaged.
    const QSqlError error = logAttachError();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code != 11 && code != 26)
        return QString();
    return tr("the project's log database %1 cannot be read: %2").arg(logFile, error.databaseText());
}

dbManager::WriteResult project::setAside(int id, QStringList* kept, bool withoutDamagedLog)
{
    bool withLog = false;
    bool damaged = false;
    const WriteResult ready = logReady(&withLog, &damaged);
    // A damaged log is left as it is: there is no log of the id to read.
    if (!ready && !(damaged && withoutDamagedLog))
        return ready;
    struct Table
    {
        QString schema;
        QString name;
        bool log;
    };
    QList<Table> tables;
    for (const char* prefix : kPerControllerTables)
        tables.append({QString(), QLatin1String(prefix) + QString::number(id), false});
    if (withLog)
        tables.append({logSchema(), QLatin1String(kLogTable) + QString::number(id), true});

    // One number for all that goes apart now, free in both files.
    const auto keptName = [](const Table& table, int n) {
        return table.name + QLatin1String(kKeptMark) + QString::number(n);
    };
    int n = 1;
    QString why;
    const auto taken = [&](int candidate) {
        for (const Table& table : qAsConst(tables)) {
            const int there = tableIn(m_db, table.schema, keptName(table, candidate), &why);
            if (there != 0)
                return there;
        }
        return 0;
    };
    int state = 0;
    while ((state = taken(n)) > 0)
        ++n;
    if (state < 0)
        return readRefused(keptName(tables.first(), n), why);

    QSqlQuery query(m_db);
    for (const Table& table : qAsConst(tables)) {
        const int there = tableIn(m_db, table.schema, table.name, &why);
        if (there == 0)
            continue;
        const int rows = there > 0 ? rowsIn(m_db, table.schema, table.name, &why) : -1;
        if (rows < 0)
            return readRefused(table.name, why);
        // An empty table holds nothing to keep; one that holds rows is never dropped.
        if (rows == 0)
            query.prepare(QStringLiteral("drop table %1;").arg(qualified(table.schema, table.name)));
        else
            query.prepare(QStringLiteral("alter table %1 rename to %2;")
                              .arg(qualified(table.schema, table.name), keptName(table, n)));
        const WriteResult written = execWrite(query);
        if (!written)
            return written;
        if (rows > 0 && kept) {
            *kept << (table.log ? tr("%1 log record(s) in Log.db, now under %2").arg(rows).arg(keptName(table, n))
                                : tr("%1 row(s) of %2, now under %3").arg(rows).arg(table.name, keptName(table, n)));
        }
    }
    return WriteResult();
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
        const WriteResult renamed = renameTable(m_db, QString(), prefix, from, to);
        if (!renamed)
            return renamed;
    }
    // Log.db is attached to the project connection: the log moves in the
    // transaction that moves the controller, and SQLite commits both files
    // as one (or neither, after a kill too).
    bool withLog = false;
    const WriteResult ready = logReady(&withLog);
    if (!ready || !withLog)
        return ready;
    return renameTable(m_db, logSchema(), kLogTable, from, to);
}

dbManager::WriteResult project::reName(int nPanelId, PanelInfo newInfo, QString* kept)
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
    // What the new id held is kept apart; then everything moves together,
    // its log included; the row map after the database.
    QStringList keptApart;
    if (result && moved)
        result = setAside(newInfo.id, &keptApart);
    if (result && moved)
        result = moveControllerRows(nPanelId, newInfo.id);
    if (result && !scope.commit())
        result = refusalOf(scope);
    if (!result)
        return result;
    m_mapData.remove(oldKey);
    m_mapData.insert(QString::number(newInfo.id), QVariant::fromValue(newInfo));
    if (kept && !keptApart.isEmpty())
        *kept = tr("The id %1 held what a controller no longer in the project left: %2. It is kept apart and shown for "
                   "no controller; controller %3 takes the id %1 without it.")
                    .arg(newInfo.id)
                    .arg(keptText(keptApart))
                    .arg(nPanelId);
    return result;
}

QString project::reconcileLogs()
{
    if (!m_db.isOpen())
        return QString();
    if (!attachLog()) {
        // Told once an open, however often the window looks at the log.
        const QString damage = m_bLogDamageTold ? QString() : logDamage();
        m_bLogDamageTold = m_bLogDamageTold || !damage.isEmpty();
        return damage.isEmpty() ? QString()
                                : tr("%1. It is left as it is: the controllers' logs in it cannot be shown, uploaded "
                                     "into or kept apart; a controller deleted now leaves its log there under its id.")
                                      .arg(capitalized(damage));
    }
    // A Log.db of this version was only ever written with its log moves in
    // the project's transaction: no renumber can have left a log elsewhere,
    // and a log table of no controller is another controller's, never put
    // back.
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA %1.user_version;").arg(logSchema())) || !query.next()
        || query.value(0).toInt() >= logVersion())
        return QString();
    QSet<int> controllers;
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

    // An older program's renumber moved the log first, in a transaction of
    // its own, and the controller after it: cut off between the two, it left
    // a log table of no controller whose records all name one controller of
    // the project, which has no log records of its own.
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
    bool allDone = true;
    for (const Move& move : qAsConst(moves)) {
        DbTransaction::Scope scope(m_db);
        WriteResult result = scope.isOpen() ? WriteResult() : refusalOf(scope);
        QSqlQuery write(m_db);
        if (result && tableIn(m_db, logSchema(), QLatin1String(kLogTable) + QString::number(move.to)) > 0) {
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
        allDone = allDone && result.stored;
        const QString found = tr("The log of controller %1 (%2 record(s)) lay under the id %3 in Log.db, left there "
                                 "by a renumber that did not end")
                                  .arg(move.to)
                                  .arg(move.records)
                                  .arg(move.from);
        told << (result ? tr("%1; it is the log of controller %2 again.").arg(found).arg(move.to)
                        : tr("%1; it could not be put back: %2").arg(found, result.told()));
    }
    // Looked at once and put right: the mark ends the repair for good. A
    // refused move is tried again at the next open; a refused mark (a project
    // open read-only) only means the next open looks again.
    if (allDone) {
        DbTransaction::Scope scope(m_db);
        QSqlQuery mark(m_db);
        if (scope.isOpen() && mark.exec(QStringLiteral("PRAGMA %1.user_version = %2;").arg(logSchema()).arg(logVersion())))
            scope.commit();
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
