#ifndef SAVEASSTEPS_H
#define SAVEASSTEPS_H

// What the Save As tests do around a real second program: qov_saveas
// stopped between its steps, another program's write, the names a build
// leaves beside its target.

#include "HelperProcess.h"
#include "BuildPaths.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/dbManager.h"
#include "Manager/logManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <sys/stat.h>

// One statement on a database file of another folder (another program's write).
inline bool execIn(const QString& dbFile, const QString& sql)
{
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "elsewhere");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        done = db.open() && query.exec(sql);
    }
    QSqlDatabase::removeDatabase("elsewhere");
    return done;
}

// The count a query of a database file of another folder gives (its first
// value); -1 when it cannot be read.
inline int countIn(const QString& dbFile, const QString& sql)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "elsewhere");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        if (db.open() && query.exec(sql) && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("elsewhere");
    return count;
}

// Device, inode, owner and link count of a file, not following a link: the
// same after a move means the very file.
inline QString fileIdOf(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QString("%1:%2 uid %3 links %4").arg(info.st_dev).arg(info.st_ino).arg(info.st_uid).arg(info.st_nlink);
}

// A copy of the test's project in `folder`, with a controller `id` and a log
// table of its own.
inline bool makeOther(const QString& from, const QString& folder, int id)
{
    return copyTree(from, folder, {ProjectLock::fileName()})
        && execIn(folder + "/QovFireSystem.db",
                  QString("insert into ControllerInfo (ControllerID, ControllerName) values (%1, 'Other')").arg(id))
        && execIn(folder + "/Log.db", QString("create table Other_%1 (x)").arg(id));
}

// The open project's connections closed, so that another program may write.
inline void closeProjectConnection()
{
    QSqlDatabase::database(dbManager::projectConnection(), false).close();
    if (QSqlDatabase::contains(logManager::logConnection()))
        QSqlDatabase::database(logManager::logConnection(), false).close();
}

// What a Save As of `target` leaves beside it, by name.
inline QStringList besideOf(const QString& target)
{
    const QFileInfo info(target);
    return QDir(info.path()).entryList({"." + info.fileName() + ".QovCfg-*"},
                                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// qov_saveas of `prjFile` into `target`, stopped at `stop` ("between" said).
inline bool startStopped(QProcess& saving, const QString& prjFile, const QString& target, const QString& stop,
                         const QStringList& more = QStringList())
{
    saving.start(BuildPaths::saveAs(), QStringList{prjFile, target, stop} + more);
    const QByteArray said = firstLineOf(saving);
    if (said == "between\n")
        return true;
    qWarning().noquote() << "qov_saveas:" << said << saving.readAllStandardError();
    return false;
}

// A cut: the program killed where it stands.
inline void kill(QProcess& other)
{
    other.kill();
    other.waitForFinished(10000);
}

// `path` and every folder above it opened to other users to enter.
inline void openToOthers(const QString& path)
{
    for (QString dir = path; dir.size() > 1; dir = QFileInfo(dir).path()) {
        struct stat info;
        if (::stat(QFile::encodeName(dir).constData(), &info) == 0)
            ::chmod(QFile::encodeName(dir).constData(), (info.st_mode & 07777) | 0005);
    }
}

// The claim of `place` as an open makes it (the place missing: as the last
// project at start); what it said.
inline QString claim(const QString& place)
{
    ProjectLock lock;
    QString settled;
    if (!ProjectSession::claimFolder(place, lock, nullptr, &settled))
        return "not claimed";
    return settled;
}

#endif // SAVEASSTEPS_H
