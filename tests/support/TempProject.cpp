/*
 * Makes a new project in a temporary program directory and opens its database under the connection
 * name the managers use. Construction stops at the first step that fails and leaves the object not
 * valid. The query helpers are static and look the connection up by name at each call, so they
 * need it registered but no object at hand.
 */
#include "TempProject.h"

#include "Manager/dbManager.h"
#include "Manager/fileManager.h"

#include <QDebug>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

TempProject::TempProject(const QString& name)
{
    if (!m_app.isValid())
        return;
    fileManager files;
    if (files.newPrj(name, QString()) != fileManager::SUCCESS)
        return;
    m_folder = fileManager::getPrjPath();
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbManager::projectConnection());
    conn.setDatabaseName(filePath(QStringLiteral("QovFireSystem.db")));
    // As the program opens a project: a lock is waited for as long.
    conn.setConnectOptions(dbManager::busyTimeoutOption());
    m_valid = conn.open();
    // As the program opens a project: its Log.db seen from the connection.
    if (m_valid)
        dbManager::attachLog();
}

TempProject::~TempProject()
{
    {
        // The handle sits in its own block because removeDatabase() must find no QSqlDatabase copy
        // alive; otherwise Qt warns that the connection is still in use. The false fetches the
        // connection without opening it.
        QSqlDatabase conn = QSqlDatabase::database(dbManager::projectConnection(), false);
        conn.close();
    }
    QSqlDatabase::removeDatabase(dbManager::projectConnection());
}

QSqlDatabase TempProject::db()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

namespace {
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning().noquote() << "TempProject:" << sql << query.lastError().text();
    return false;
}
} // namespace

bool TempProject::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db());
    return run(query, sql, values);
}

// Text that is no number reads as 0, and a stored -1 looks the same as a missing row.
int TempProject::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db());
    if (!run(query, sql, values) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QStringList TempProject::rows(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db());
    if (!run(query, sql, values))
        return {QStringLiteral("<unread>")};
    QStringList rows;
    while (query.next()) {
        QStringList fields;
        // Fields 1, A and 5 become "1|A|5"; a '|' inside a field is not escaped.
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QList<int> TempProject::loopsWithDevices(int panelId)
{
    QList<int> loops;
    QSqlQuery query(db());
    // Devices on loops 2, 1 and 2 give 1, 2. A failed statement gives an empty list, just as a
    // panel without devices does.
    if (!run(query, QStringLiteral("select distinct LoopId from DeviceInfo where ControllerID = ? and type = 0 "
                                   "order by LoopId"),
             {panelId}))
        return loops;
    while (query.next())
        loops << query.value(0).toInt();
    return loops;
}

QList<int> intArgs(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& args : spy)
        list << args.at(0).toInt();
    return list;
}
