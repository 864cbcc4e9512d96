#ifndef SAVEASSTEPS_H
#define SAVEASSTEPS_H

// What the Save As tests do around a real second program: qov_saveas
// stopped between its steps, another program's write, the names a build
// leaves beside its target.

#include "HelperProcess.h"
#include "BuildPaths.h"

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
