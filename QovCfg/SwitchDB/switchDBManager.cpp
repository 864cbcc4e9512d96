/*
 * Builds a fresh SQLite file and fills it with one controller's share of the project database.
 * createTargetDb() opens the target, invokeSourceDb() and setPanelId() note what to copy, and
 * save() then attaches the source to the target's connection, copies table by table and detaches
 * it. save() refuses to run until both paths are set; without setPanelId() it would select
 * controller 0.
 */
#include "SwitchDB/switchDBManager.h"

#include "COM/AppDir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

namespace {
const char* const kSourceAlias = "db_source_qov";
// Must match the number of progress signals save() sends: attach 1, filtered tables 3, groups 1,
// zones 1, detach 1, so 7. Another table there raises it.
const int kSaveSteps = 7;

QString controllerFilter(int panelId)
{
    return QStringLiteral("ControllerID = %1").arg(panelId);
}
}

switchDBManager::switchDBManager(QObject* parent)
    : QObject(parent)
{
}

QString switchDBManager::simulatorDbPath()
{
    return AppDir::filePath(QStringLiteral("Panel_Simulator/TovrinData.db"));
}

QString switchDBManager::simulatorConnection()
{
    return QStringLiteral("Tovrin");
}

bool switchDBManager::createTargetDb(const QString& target, const QString& connName)
{
    // Until the new target is open there is none: save() must not report a
    // copy into a connection that failed.
    m_strTargetPath.clear();
    // An existing connection is reused, because adding one under a name in use would replace it;
    // false keeps database() from opening it with its old settings.
    if (connName.isEmpty())
        m_dbTarget = QSqlDatabase::contains() ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
                                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    else if (QSqlDatabase::contains(connName))
        m_dbTarget = QSqlDatabase::database(connName, false);
    else
        m_dbTarget = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);

    // Closed before its file is deleted, and because a new name and options only take effect at
    // the next open.
    if (m_dbTarget.isOpen())
        m_dbTarget.close();
    if (QFileInfo::exists(target))
        QFile::remove(target);
    // The simulator's folder may not exist yet.
    QDir().mkpath(QFileInfo(target).absolutePath());

    m_dbTarget.setDatabaseName(target);
    // URI names let the source be attached read-only.
    m_dbTarget.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!m_dbTarget.open()) {
        qDebug() << "Open database failed!";
        return false;
    }
    m_strTargetPath = target;
    return true;
}

void switchDBManager::invokeSourceDb(const QString& source)
{
    m_strSourcePath = source;
}

void switchDBManager::setPanelId(int nID)
{
    m_nPanelId = nID;
}

int switchDBManager::getSaveCount()
{
    return kSaveSteps;
}

bool switchDBManager::exec(const QString& sql, const QVariant& bound)
{
    QSqlQuery query(m_dbTarget);
    if (!bound.isValid())
        return query.exec(sql);
    query.prepare(sql);
    query.addBindValue(bound);
    return query.exec();
}

void switchDBManager::copyTable(const QString& target, QString source, const QString& filter)
{
    exec(QStringLiteral("DROP TABLE IF EXISTS main.%1;").arg(target));
    // CREATE TABLE AS takes over column names and rows, but no keys, indexes or defaults.
    QString sql = QStringLiteral("CREATE TABLE main.%1 AS SELECT * FROM %2.%3")
                      .arg(target, QLatin1String(kSourceAlias), source);
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    exec(sql + QLatin1Char(';'));
}

bool switchDBManager::save()
{
    if (m_strTargetPath.isEmpty() || m_strSourcePath.isEmpty())
        return false;

    int step = 0;
    // Read-only: the copy can never change the project, and a missing
    // project file is not created by the attach.
    const QString sourceUri = QString::fromLatin1(QUrl::fromLocalFile(m_strSourcePath).toEncoded()) + QStringLiteral("?mode=ro");
    // The path is bound as a value, so a quote in it cannot end the SQL text; its percent encoding
    // keeps a # or ? in a file name from being read as URI syntax.
    exec(QStringLiteral("ATTACH DATABASE ? AS %1;").arg(QLatin1String(kSourceAlias)), sourceUri);
    emit sigSendSaveProcess(++step);
    for (const char* table : {"ControllerInfo", "DeviceInfo", "KeyInfo"}) {
        copyTable(QLatin1String(table), QLatin1String(table), controllerFilter(m_nPanelId));
        emit sigSendSaveProcess(++step);
    }
    // Each controller has a group table of its own, so panel 3 copies all of GroupInfo_3 and needs
    // no filter.
    copyTable(QStringLiteral("GroupInfo"), QStringLiteral("GroupInfo_%1").arg(m_nPanelId), QString());
    emit sigSendSaveProcess(++step);
    copyTable(QStringLiteral("ZoneInfo"), QStringLiteral("ZoneInfo"), QString());
    emit sigSendSaveProcess(++step);
    exec(QStringLiteral("DETACH DATABASE %1;").arg(QLatin1String(kSourceAlias)));
    emit sigSendSaveProcess(++step);
    return true;
}

void switchDBManager::sltCanceled()
{
}
