#include "SaveAsLinks.h"

#include "Manager/FileCopy.h"
#include "Manager/ForeignDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saveAsLinks {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool statOf(const QString& path, struct stat* info)
{
    return ::lstat(encoded(path).constData(), info) == 0;
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The database's own name and those of its companions, relative.
QStringList namesOf(const QString& database)
{
    QStringList names{database};
    for (const char* companion : ForeignDatabase::Companions)
        names << database + QLatin1String(companion);
    return names;
}

// The name `path` removed, only where it names the file `of`.
bool unlinkIfSame(const QString& path, const struct stat& of)
{
    struct stat info;
    return statOf(path, &info) && S_ISREG(info.st_mode) && isSameFile(info, of)
        && ::unlink(encoded(path).constData()) == 0;
}

// The name `old` removed where it names the same file as `now`: rename()
// between two names of one file does nothing, so it goes by itself.
bool unlinkIfSecond(const QString& old, const QString& now)
{
    struct stat info;
    return statOf(now, &info) && unlinkIfSame(old, info);
}

// The folders of `folder` (relative, may be empty) there in `build`: the
// copy's own, or made as the target's (its owner, group and mode), which
// this user must be able to write into later (the rest of the user's
// folder is merged into it after the switch). Made ones into `made`.
bool makeFolders(const QString& target, const QString& build, const QString& folder, QStringList* made)
{
    QString relative;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        relative += QLatin1Char('/') + part;
        struct stat there;
        if (statOf(build + relative, &there)) {
            if (!S_ISDIR(there.st_mode))
                return false;
            continue;
        }
        struct stat model;
        const QByteArray path = encoded(build + relative);
        if (!statOf(target + relative, &model) || !S_ISDIR(model.st_mode)
            || (::geteuid() != 0 && (model.st_uid != ::geteuid() || (model.st_mode & S_IRWXU) != S_IRWXU))
            || ::mkdir(path.constData(), 0700) != 0)
            return false;
        made->prepend(build + relative);
        struct stat mine;
        if ((::chown(path.constData(), model.st_uid, model.st_gid) != 0
             && ::chown(path.constData(), uid_t(-1), model.st_gid) != 0)
            || ::chmod(path.constData(), model.st_mode & 07777) != 0 || !statOf(build + relative, &mine)
            || mine.st_uid != model.st_uid || mine.st_gid != model.st_gid)
            return false;
    }
    return true;
}

// `database` of `target` and its companions under a second name in
// `build`, all or none.
bool linkOne(const QString& target, const QString& build, const QString& database)
{
    const int slash = database.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : database.left(slash);
    // Its old names are removed from the replaced folder after the switch.
    if (::access(encoded(target + QLatin1Char('/') + folder).constData(), W_OK | X_OK) != 0)
        return false;
    QStringList made;
    QStringList linked;
    QVector<struct stat> files;
    bool whole = makeFolders(target, build, folder, &made);
    const QStringList names = namesOf(database);
    for (const QString& name : names) {
        struct stat info;
        if (!whole || !statOf(target + QLatin1Char('/') + name, &info))
            continue;
        const QByteArray from = encoded(target + QLatin1Char('/') + name);
        const QByteArray to = encoded(build + QLatin1Char('/') + name);
        whole = S_ISREG(info.st_mode) && ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0;
        if (whole) {
            linked << name;
            files << info;
        }
    }
    // The write lock keeps every companion as it is; a name seen otherwise
    // now (one made or gone meanwhile) leaves the database to move instead.
    for (const QString& name : names) {
        struct stat info;
        whole = whole && statOf(target + QLatin1Char('/') + name, &info) == linked.contains(name);
    }
    if (whole) {
        FileCopy::syncFolder(build + QLatin1Char('/') + folder);
        for (const QString& folderMade : qAsConst(made))
            FileCopy::syncFolder(QFileInfo(folderMade).path());
        return true;
    }
    for (int i = 0; i < linked.size(); ++i)
        unlinkIfSame(build + QLatin1Char('/') + linked.at(i), files.at(i));
    for (const QString& folderMade : qAsConst(made))
        ::rmdir(encoded(folderMade).constData());
    return false;
}

} // namespace saveAsLinks

QStringList SaveAsLinks::link(const QString& target, const QString& build, const QStringList& databases)
{
    QStringList linked;
    for (const QString& database : databases) {
        if (saveAsLinks::linkOne(target, build, database))
            linked << database;
    }
    return linked;
}

void SaveAsLinks::dropOldCompanions(const QString& replaced, const QString& target, const QStringList& linked)
{
    for (const QString& database : linked) {
        for (const QString& name : saveAsLinks::namesOf(database).mid(1))
            saveAsLinks::unlinkIfSecond(replaced + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
    }
}

void SaveAsLinks::dropOld(const QString& replaced, const QString& target, const QStringList& linked)
{
    for (const QString& database : linked)
        saveAsLinks::unlinkIfSecond(replaced + QLatin1Char('/') + database, target + QLatin1Char('/') + database);
}

void SaveAsLinks::dropSecondNames(const QString& replaced, const QString& target)
{
    QDirIterator it(replaced, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString old = it.next();
        const QString now = target + old.mid(replaced.size());
        if (!saveAsLinks::unlinkIfSecond(old, now))
            continue;
        // Its companions there: the same files, or stale once SQLite
        // removed them in the target.
        for (const char* companion : ForeignDatabase::Companions) {
            struct stat info;
            if (!saveAsLinks::statOf(now + QLatin1String(companion), &info))
                ::unlink(saveAsLinks::encoded(old + QLatin1String(companion)).constData());
        }
    }
}
