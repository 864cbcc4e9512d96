#include "SaveAsCarry.h"

#include "COM/ProjectFiles.h"
#include "COM/ProjectLock.h"
#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/FolderUsers.h"
#include "Manager/ForeignDatabase.h"
#include "Manager/HeldFiles.h"
#include "Manager/SaveAsNames.h"
#include "Manager/SaveAsRecord.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How long a database another program writes is waited for: before the
// copy is made (then refused), and while it is moved (then left for the
// next claim).
const int kCheckWaitMs = 2000;
const int kMoveWaitMs = 5000;
// Passes over the replaced folder: each catches what was written there
// during the one before.
const int kPasses = 8;

struct Walk
{
    dev_t dev = 0; // the target's filesystem
    uid_t uid = 0; // this user
    bool sticky = false;
    uid_t folderUid = 0;
    QString root; // the folder walked, as SQLite is to open its databases
    QString shownRoot; // the folder as the user knows it, where it differs
    QString entry;
    QString why;
    std::vector<std::unique_ptr<ForeignDatabase>>* held = nullptr;
    // Only a look: the folders and the databases, nothing refused or locked.
    bool surveying = false;
    // What the look found: the databases (one name for each file, the first
    // listed) and every folder.
    std::vector<std::pair<QString, struct stat>> databases;
    QHash<FolderUsers::Identity, QString> folders;

    void foundDatabase(const QString& relative, const struct stat& info)
    {
        for (const auto& known : databases) {
            if (known.second.st_dev == info.st_dev && known.second.st_ino == info.st_ino)
                return;
        }
        databases.emplace_back(relative, info);
    }

    bool fail(const QString& relative, const QString& words)
    {
        if (entry.isEmpty()) {
            entry = relative;
            why = words;
        }
        return false;
    }
    bool failed(const QString& relative, int error) { return fail(relative, SystemError::text(error)); }
};

// The folder open as a descriptor of its own, to be closed on every path.
class Folder
{
public:
    explicit Folder(int fd) : m_fd(fd) {}
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

int openFolder(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isMount(int at, const char* name, const struct stat& info, dev_t dev)
{
    return info.st_dev != dev || FileCopy::isMountRoot(at, name);
}

QString joined(const QString& relative, const QByteArray& name)
{
    const QString decoded = QFile::decodeName(name);
    return relative.isEmpty() ? decoded : relative + QLatin1Char('/') + decoded;
}

const char* const kOldLeftover = ".unfinished-save-as-";
// The files every project holds beside its .prj and databases: where the
// copy holds its own, the replaced project's goes with it.
const char* const kDeviceTable = "csvconfig/spec_EN.csv";

bool isProjectFile(const QString& relative, const struct stat& info)
{
    return S_ISREG(info.st_mode)
        && (relative == QLatin1String(ProjectFiles::SystemSettings) || relative == QLatin1String(kDeviceTable));
}

bool isOldLeftover(const QByteArray& name)
{
    return name.contains(kOldLeftover);
}

// Left in the replaced folder with it: the project's own at the top, and
// an older version's leftovers anywhere.
bool staysBehind(const QString& decoded, bool top, bool isFolder)
{
    return SaveAsCarry::isOldLeftover(decoded) || (top && SaveAsCarry::isProjectsOwn(decoded, isFolder));
}

QString busyWords()
{
    return QObject::tr("another program is inside a write transaction on this database and did not end it within "
                       "%1 seconds; it is moved only whole, between transactions")
        .arg(kCheckWaitMs / 1000);
}

// Why the lock of `database` was not had (`result` of its take); empty
// when it was.
QString lockRefusal(ForeignDatabase::Result result, const ForeignDatabase& database)
{
    switch (result) {
    case ForeignDatabase::Taken:
        break;
    case ForeignDatabase::Busy:
        return busyWords();
    case ForeignDatabase::Cancelled:
        return QObject::tr("the wait for it was cancelled");
    case ForeignDatabase::Failed:
        return database.failure();
    }
    return QString();
}

bool checkFolder(int from, const QString& relative, Walk& walk);

bool checkEntry(int from, const QByteArray& name, const QString& relative, Walk& walk)
{
    // Its path is spelled out only where it is named or walked into: the
    // walk looks at every file of the folder, twice in a Save As.
    const auto path = [&]() { return joined(relative, name); };
    struct stat info;
    if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? true : walk.failed(path(), errno);
    const bool top = relative.isEmpty();
    if (top ? staysBehind(QFile::decodeName(name), top, S_ISDIR(info.st_mode)) : isOldLeftover(name))
        return true;
    if (S_ISDIR(info.st_mode) && isMount(from, name.constData(), info, walk.dev))
        return walk.surveying || walk.fail(path(), QObject::tr("another disk or folder is mounted there, which cannot "
                                                               "be moved into the copy"));
    if (!walk.surveying && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return walk.fail(path(), FileCopy::kindOf(info.st_mode));
    if (top && walk.uid != 0 && !walk.surveying) {
        // Only the top entries are renamed: what they hold moves with them.
        if (walk.sticky && info.st_uid != walk.uid && walk.folderUid != walk.uid)
            return walk.fail(path(), QObject::tr("it is another user's, and the folder's sticky bit lets only its "
                                                 "owner move it"));
        if (S_ISDIR(info.st_mode) && info.st_uid != walk.uid
            && ::faccessat(from, name.constData(), W_OK, AT_EACCESS) != 0)
            return walk.fail(path(), QObject::tr("it is a folder of another user that this user may not write, and "
                                                 "so may not move into the copy"));
    }
    // Its lock is taken once the whole folder is looked at: a look into a
    // file after that could let go of it (HeldFiles).
    if (S_ISREG(info.st_mode) && ForeignDatabase::isDatabase(from, name.constData(), info)) {
        walk.foundDatabase(path(), info);
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return true;
    Folder folder(openFolder(from, name.constData()));
    if (folder.fd() < 0)
        return walk.failed(path(), errno);
    return checkFolder(folder.fd(), path(), walk);
}

bool checkFolder(int from, const QString& relative, Walk& walk)
{
    struct stat self;
    if (::fstat(from, &self) == 0)
        walk.folders.insert(qMakePair(quint64(self.st_dev), quint64(self.st_ino)), relative);
    QVector<QByteArray> names;
    if (!FileCopy::namesIn(from, names))
        return walk.failed(relative, errno);
    for (const QByteArray& name : qAsConst(names)) {
        if (!checkEntry(from, name, relative, walk))
            return false;
    }
    return true;
}

// Every folder of the folder open as `fd` (itself too) into `walk.folders`,
// by their listings alone; none of another filesystem.
void foldersIn(int fd, const QString& relative, Walk& walk)
{
    struct stat self;
    if (::fstat(fd, &self) != 0 || self.st_dev != walk.dev)
        return;
    walk.folders.insert(qMakePair(quint64(self.st_dev), quint64(self.st_ino)), relative);
    QVector<QByteArray> folders;
    FileCopy::namesIn(fd, folders, true);
    for (const QByteArray& name : qAsConst(folders)) {
        Folder folder(openFolder(fd, name.constData()));
        if (folder.fd() >= 0)
            foldersIn(folder.fd(), joined(relative, name), walk);
    }
}

// No other process works inside the folder the walk looked at while it
// holds a database (found, or `held`: relative paths): after the switch
// such a process opens by its relative names the replaced folder's, beside
// the copy, and SQLite would keep its commits there, in a journal or WAL of
// their own.
bool noneWorkingIn(Walk& walk, const QStringList& held)
{
    if (walk.databases.empty() && held.isEmpty())
        return true;
    const QVector<FolderUsers::User> users = FolderUsers::inside(QSet<FolderUsers::Identity>(
        walk.folders.keyBegin(), walk.folders.keyEnd()));
    if (users.isEmpty())
        return true;
    const FolderUsers::User& user = users.first();
    const QString folder = walk.folders.value(user.folder);
    const QString root = walk.shownRoot.isEmpty() ? walk.root : walk.shownRoot;
    const QString shown = QDir::toNativeSeparators(folder.isEmpty() ? root : root + QLatin1Char('/') + folder);
    return walk.fail(walk.databases.empty() ? held.first() : walk.databases.front().first,
                     QObject::tr("the program %1 works inside %2 (it is its working folder): after the switch it "
                                 "would write the databases there in the replaced folder, beside the copy, and their "
                                 "commits would be lost. Let that program end or leave the folder, then Save As again")
                         .arg(FolderUsers::named(user), shown));
}

// The lock of each database the walk found, waited for briefly; kept in
// `walk.held` where it asks for them.
bool takeLocks(Walk& walk)
{
    for (const auto& found : walk.databases) {
        std::unique_ptr<ForeignDatabase> database(new ForeignDatabase);
        const QString refusal =
            lockRefusal(database->take(walk.root + QLatin1Char('/') + found.first, kCheckWaitMs), *database);
        if (!refusal.isEmpty())
            return walk.fail(found.first, refusal);
        if (walk.held)
            walk.held->push_back(std::move(database));
    }
    return true;
}

int renameNoReplace(int from, const char* name, int to, const char* newName)
{
    if (::renameat2(from, name, to, newName, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A filesystem that cannot refuse by itself: the name is looked at first.
    struct stat there;
    if (::fstatat(to, newName, &there, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from, name, to, newName) == 0 ? 0 : errno;
}

struct Mover
{
    const QSet<QString>& own;
    QStringList* notes;
    // What was moved so far (over the calls of one Save As).
    SaveAsCarry::Placed* placed;
    Walk walk;
    int moved = 0;
    // The databases (relative paths) whose locks this Save As holds already.
    QSet<QString> held;
    // What the Save As that wrote `from` put there.
    SaveAsRecord record;

    // True where every move since the switch is known here.
    bool sinceSwitch() const { return !placed || placed->sinceSwitch; }

    // The database carried to `path`, or to a path in the folder `path`;
    // empty where none is.
    QString carriedAt(const QString& path) const
    {
        if (!placed)
            return QString();
        if (placed->databases.contains(path))
            return path;
        const QString folder = path + QLatin1Char('/');
        for (const QString& database : qAsConst(placed->databases)) {
            if (database.startsWith(folder))
                return database;
        }
        return QString();
    }

    // True for a companion of a database; one held here is known without a
    // look into it, which would let go of its locks.
    bool isCompanion(int from, const QByteArray& name, const QString& relative) const
    {
        for (const char* companion : ForeignDatabase::Companions) {
            if (name.endsWith(companion)
                && held.contains(joined(relative, name.left(name.size() - int(std::strlen(companion))))))
                return true;
        }
        return ForeignDatabase::isCompanion(from, name);
    }
};

// `name` of `from` into `to` under `newName`. A folder of this user's that
// it may not write (read-only) is let write for the rename.
int moveNamed(int from, const QByteArray& name, int to, const QByteArray& newName, const struct stat& info)
{
    int error = renameNoReplace(from, name.constData(), to, newName.constData());
    if ((error == EACCES || error == EPERM) && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && ::fchmodat(from, name.constData(), (info.st_mode & 07777) | S_IWUSR, 0) == 0) {
        error = renameNoReplace(from, name.constData(), to, newName.constData());
        ::fchmodat(error ? from : to, error ? name.constData() : newName.constData(), info.st_mode & 07777, 0);
    }
    return error;
}

// True when `name` is free in the folder `at`; for a database, the names
// of its companions too.
bool isFree(int at, const QByteArray& name, bool database = false)
{
    struct stat info;
    if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    for (const char* companion : ForeignDatabase::Companions) {
        if (database && !isFree(at, name + companion))
            return false;
    }
    return true;
}

// A name beside `name` that is free in `to` and in `from` (whose entries
// are still to come), saying it held the earlier entry.
QByteArray keptName(int from, int to, const QByteArray& name, bool database = false)
{
    for (int n = 1;; ++n) {
        QByteArray kept = name + ".before-save-as";
        if (n > 1)
            kept += '-' + QByteArray::number(n);
        if (isFree(to, kept, database) && isFree(from, kept, database))
            return kept;
    }
}

// The database `name` of `from` whose lock is held, placed as `placed` in
// `to` with the files SQLite keeps beside it: the database first, then
// each of them under its name beside `placed`. 0 or errno.
int moveWithCompanions(int from, int to, const QByteArray& name, const QByteArray& placed, const QString& relative,
                       Walk& walk)
{
    if (const int error = renameNoReplace(from, name.constData(), to, placed.constData()))
        return error;
    for (const char* companion : ForeignDatabase::Companions) {
        const QByteArray file = name + companion;
        if (isFree(from, file))
            continue;
        if (const int moved = renameNoReplace(from, file.constData(), to, QByteArray(placed + companion).constData()))
            walk.failed(joined(relative, file), moved);
    }
    return 0;
}

// The base name of a companion `name` (name less its ending); empty for
// any other name.
QByteArray baseOfCompanion(const QByteArray& name)
{
    for (const char* companion : ForeignDatabase::Companions) {
        if (name.endsWith(companion) && name.size() > int(std::strlen(companion)))
            return name.left(name.size() - int(std::strlen(companion)));
    }
    return QByteArray();
}

// Why an entry is kept beside the one of its path: the copy holds its own
// there, or one written anew into the copy meanwhile, or the replaced
// folder's was written again after it was moved (the earlier kept), or a
// database was written in the replaced folder (the later kept), or (where
// which came first is not known) the copy holds one there.
enum Displaced { Own, Anew, Again, Later, Found };

// 0 for a folder, 1 for a file, 2 for any other entry: the words' kind.
int kindOf(mode_t mode)
{
    return S_ISDIR(mode) ? 0 : S_ISREG(mode) ? 1 : 2;
}

// What the end line says of the entry kept beside the one of `path` as
// `placed` (a file, a folder, or another entry by `mode`).
QString keptWords(Displaced why, const QString& path, const QString& placed, mode_t mode)
{
    const int kind = kindOf(mode);
    switch (why) {
    case Own: {
        const char* const words[] = {
            QT_TR_NOOP("The saved project holds its own %1; the folder that was there is kept beside it, whole, as %2."),
            QT_TR_NOOP("The saved project holds its own %1; the file that was there is kept beside it as %2."),
            QT_TR_NOOP("The saved project holds its own %1; the entry that was there is kept beside it as %2.")};
        return QObject::tr(words[kind]).arg(path, placed);
    }
    case Anew: {
        const char* const words[] = {
            QT_TR_NOOP("%1 was written anew during the Save As; the folder it held before is kept beside it, whole, "
                       "as %2."),
            QT_TR_NOOP("%1 was written anew during the Save As; the file it held before is kept beside it as %2."),
            QT_TR_NOOP("%1 was written anew during the Save As; the entry it held before is kept beside it as %2.")};
        return QObject::tr(words[kind]).arg(path, placed);
    }
    case Later:
        return QObject::tr("%1 was written in the replaced folder during the Save As: the database at its path stays, "
                           "and the one written there is kept beside it, whole, as %2.")
            .arg(path, placed);
    case Found: {
        const char* const words[] = {
            QT_TR_NOOP("%1 of the saved project stays at its path; the folder of that name that was in the replaced "
                       "folder is kept beside it, whole, as %2."),
            QT_TR_NOOP("%1 of the saved project stays at its path; the file of that name that was in the replaced "
                       "folder is kept beside it as %2."),
            QT_TR_NOOP("%1 of the saved project stays at its path; the entry of that name that was in the replaced "
                       "folder is kept beside it as %2.")};
        return QObject::tr(words[kind]).arg(path, placed);
    }
    case Again:
        break;
    }
    const char* const words[] = {
        QT_TR_NOOP("%1 was written again during the Save As; the earlier folder is kept beside it, whole, as %2."),
        QT_TR_NOOP("%1 was written again during the Save As; the earlier file is kept beside it as %2."),
        QT_TR_NOOP("%1 was written again during the Save As; the earlier entry is kept beside it as %2.")};
    return QObject::tr(words[kind]).arg(path, placed);
}

// What the end line says of the entry `path` of the replaced folder (by
// `mode`) kept beside as `placed`, where the copy holds a database at its
// path that stays: `carried` is the database the Save As carried there
// (`path` itself, or one in the folder `path`); empty where it carried
// none there (a claim after a cut).
QString besideDatabaseWords(const QString& path, const QString& carried, const QString& placed, mode_t mode)
{
    const int kind = kindOf(mode);
    if (carried == path) {
        const char* const words[] = {
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of a database the Save "
                       "As carried: the database at its path stays, and the folder made there is kept beside it, "
                       "whole, as %2."),
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of a database the Save "
                       "As carried: the database at its path stays, and the file made there is kept beside it as %2."),
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of a database the Save "
                       "As carried: the database at its path stays, and the entry made there is kept beside it as "
                       "%2.")};
        return QObject::tr(words[kind]).arg(path, placed);
    }
    if (!carried.isEmpty()) {
        const char* const words[] = {
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of the folder that "
                       "holds %3, a database the Save As carried: that folder stays at its path, and the folder made "
                       "there is kept beside it, whole, as %2."),
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of the folder that "
                       "holds %3, a database the Save As carried: that folder stays at its path, and the file made "
                       "there is kept beside it as %2."),
            QT_TR_NOOP("%1 was made in the replaced folder during the Save As, under the name of the folder that "
                       "holds %3, a database the Save As carried: that folder stays at its path, and the entry made "
                       "there is kept beside it as %2.")};
        return QObject::tr(words[kind]).arg(path, placed, carried);
    }
    const char* const words[] = {
        QT_TR_NOOP("The saved project holds a database at %1, which stays at its path; the folder of that name that "
                   "was in the replaced folder is kept beside it, whole, as %2."),
        QT_TR_NOOP("The saved project holds a database at %1, which stays at its path; the file of that name that "
                   "was in the replaced folder is kept beside it as %2."),
        QT_TR_NOOP("The saved project holds a database at %1, which stays at its path; the entry of that name that "
                   "was in the replaced folder is kept beside it as %2.")};
    return QObject::tr(words[kind]).arg(path, placed);
}

// What the end line says of `path`, named as a file SQLite keeps beside a
// database but in the replaced folder without its database, kept as
// `placed` apart from the database of its name.
QString strayCompanionWords(const QString& path, const QString& placed, mode_t mode)
{
    const char* const words[] = {
        QT_TR_NOOP("%1, a folder under the name of a file SQLite keeps beside a database, was in the replaced folder "
                   "without its database: it is kept, whole, as %2, apart from the database of its name."),
        QT_TR_NOOP("%1, a file SQLite keeps beside a database, was in the replaced folder without its database: it "
                   "is kept as %2, apart from the database of its name."),
        QT_TR_NOOP("%1, an entry under the name of a file SQLite keeps beside a database, was in the replaced folder "
                   "without its database: it is kept as %2, apart from the database of its name.")};
    return QObject::tr(words[kindOf(mode)]).arg(path, placed);
}

bool movePass(int from, int to, const QString& relative, Mover& mover);

// True for a file named as a companion of a database that `to` holds
// (whose own database is not beside it in the replaced folder).
bool isStrayCompanion(int to, const QByteArray& name)
{
    const QByteArray base = baseOfCompanion(name);
    struct stat info;
    return !base.isEmpty() && ::fstatat(to, base.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && ForeignDatabase::isDatabase(to, base.constData(), info);
}

// The entry `name` (`info`) of `from` that the copy's own replaces removed:
// a file or link, or a folder (found unchanged as a whole) removed by its
// names, each entry looked at again as it goes. False where something
// stays (then kept beside).
bool removeOwn(int from, const QByteArray& name, const QString& path, const struct stat& info, Mover& mover)
{
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(from, name.constData(), 0) == 0 || errno == ENOENT;
    Folder folder(openFolder(from, name.constData()));
    QVector<QByteArray> names;
    if (folder.fd() < 0 || !FileCopy::namesIn(folder.fd(), names))
        return false;
    for (const QByteArray& inner : qAsConst(names)) {
        struct stat entry;
        const QString innerPath = joined(path, inner);
        if (::fstatat(folder.fd(), inner.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0
            || !mover.record.isUnchanged(innerPath, folder.fd(), inner.constData(), entry)
            || !removeOwn(folder.fd(), inner, innerPath, entry, mover))
            return false;
    }
    return ::unlinkat(from, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// What the end line says of the database `path` kept beside as `placed`,
// by what the copy holds at its path (`name` in `to`): nothing but a file
// SQLite keeps beside a database of that name, the copy's own, one written
// anew into the copy (`held`: the database was there before), a database
// (this one was written in the replaced folder since), or another entry.
QString keptDatabaseWords(int to, const QByteArray& name, const QString& path, const QString& placed,
                          const struct stat& info, bool held, bool stray, const Mover& mover)
{
    if (stray)
        return strayCompanionWords(path, placed, info.st_mode);
    struct stat there;
    if (::fstatat(to, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        QString taken;
        for (const char* companion : ForeignDatabase::Companions) {
            if (taken.isEmpty() && !isFree(to, name + companion))
                taken = path + QLatin1String(companion);
        }
        return QObject::tr("%1 was in the replaced folder, and the saved project holds %3 without a database of its "
                           "name: SQLite would take it for this database's own, so the database is kept apart from "
                           "it, whole, as %2.")
            .arg(path, placed, taken);
    }
    const bool database = S_ISREG(there.st_mode) && ForeignDatabase::isDatabase(to, name.constData(), there);
    return keptWords(mover.own.contains(path) ? Own : held ? Anew : database ? Later : Found, path, placed,
                     info.st_mode);
}

// A database of `from` (its lock held) into `to`, whole with its
// companions. It never takes the place of one at its path in the copy (the
// one a program there keeps writing, linked or moved before): it is kept
// beside, under a name whose companions' names are free too. `held`: the
// one whose lock the Save As held over the switch. `stray`: named as a
// companion of a database `to` holds, which SQLite would take for that
// one's own (and overwrite): it is kept apart.
void moveDatabase(int from, int to, const QByteArray& name, const QString& relative, const struct stat& info,
                  bool held, bool stray, Mover& mover)
{
    const QString path = joined(relative, name);
    const QByteArray placed = !stray && isFree(to, name, true) ? name : keptName(from, to, name, true);
    if (const int error = moveWithCompanions(from, to, name, placed, relative, mover.walk)) {
        mover.walk.failed(path, error);
        return;
    }
    ++mover.moved;
    if (mover.placed) {
        mover.placed->paths.insert(path);
        if (placed == name)
            mover.placed->databases.insert(path);
    }
    if (mover.notes && placed != name)
        *mover.notes << keptDatabaseWords(to, name, path, joined(relative, placed), info, held, stray, mover);
}

// The entry `name` (and, for a database, its companions) into `to`.
void moveEntry(int from, int to, const QByteArray& name, const QString& relative, Mover& mover)
{
    const QString path = joined(relative, name);
    const QString decoded = QFile::decodeName(name);
    struct stat info;
    if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            mover.walk.failed(path, errno);
        return;
    }
    const bool top = relative.isEmpty();
    if (staysBehind(decoded, top, S_ISDIR(info.st_mode)) || mover.isCompanion(from, name, relative))
        return;
    // Its lock is held already where the Save As held it over the switch;
    // taken here, it goes once the database is in place. The switch is
    // made: a stop of the wait leaves it for the next claim.
    // The held one is the very file whose lock is held: what was made under
    // its name since is not.
    ForeignDatabase database;
    const bool held = mover.held.contains(path) && HeldFiles::kindOf(info) == HeldFiles::Database;
    const bool isDatabase =
        held || (S_ISREG(info.st_mode) && ForeignDatabase::isDatabase(from, name.constData(), info));
    if (isDatabase && !held) {
        const QString refusal =
            lockRefusal(database.take(mover.walk.root + QLatin1Char('/') + path, kMoveWaitMs, false), database);
        if (!refusal.isEmpty()) {
            mover.walk.fail(path, refusal);
            return;
        }
    }
    // A journal or WAL placed beside a database of its name would be taken
    // for that database's own: it is kept apart, whatever it is.
    const bool stray = !held && isStrayCompanion(to, name);
    if (isDatabase) {
        moveDatabase(from, to, name, relative, info, held, stray, mover);
        return;
    }
    if (stray) {
        const QByteArray kept = keptName(from, to, name);
        const int error = moveNamed(from, name, to, kept, info);
        if (error) {
            mover.walk.failed(path, error);
        } else {
            ++mover.moved;
            if (mover.notes)
                *mover.notes << strayCompanionWords(path, joined(relative, kept), info.st_mode);
        }
        return;
    }
    QByteArray placed = name;
    int error = moveNamed(from, name, to, placed, info);
    if (error == EEXIST) {
        struct stat there;
        const bool seen = ::fstatat(to, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (seen && S_ISDIR(there.st_mode) && S_ISDIR(info.st_mode)) {
            // A folder of that name in the copy: the two are merged.
            Folder source(openFolder(from, name.constData()));
            Folder built(openFolder(to, name.constData()));
            if (source.fd() < 0 || built.fd() < 0)
                mover.walk.failed(path, errno);
            else
                movePass(source.fd(), built.fd(), path, mover);
            return;
        }
        // A file every project holds: the copy's own wins, and the replaced
        // project's goes with it.
        const bool own = mover.own.contains(path);
        if (own && isProjectFile(path, info) && seen && S_ISREG(there.st_mode))
            return;
        // A database at its path (or a folder holding one the Save As
        // carried) stays: a program writes it by that path.
        const QString carried = seen && !own ? mover.carriedAt(path) : QString();
        if (!carried.isEmpty()
            || (seen && !own && S_ISREG(there.st_mode) && ForeignDatabase::isDatabase(to, name.constData(), there))) {
            placed = keptName(from, to, name, true);
            error = moveNamed(from, name, to, placed, info);
            if (!error && mover.notes)
                *mover.notes << besideDatabaseWords(path, carried, joined(relative, placed), info.st_mode);
        } else if (mover.placed && mover.placed->paths.contains(path) && seen) {
            // Moved here before, and written again in the replaced folder
            // since (a program whose working folder it is): the later one
            // takes the name, the earlier is kept beside it.
            const QByteArray earlier = keptName(from, to, name);
            error = moveNamed(to, name, to, earlier, there);
            if (!error)
                error = moveNamed(from, name, to, name, info);
            if (!error && mover.notes)
                *mover.notes << keptWords(Again, path, joined(relative, earlier), there.st_mode);
        } else if (own && seen
                   && (mover.record.isUnchangedTree(path, from, name.constData(), info)
                       || SaveAsRecord::isSame(from, name.constData(), info, to, name.constData(), there))
                   && removeOwn(from, name, path, info, mover)) {
            // The copy's own as a Save As put it there, nobody's change in
            // it since (or the very bytes of the copy's): replaced, nothing
            // kept beside. (A folder the source now holds as a file goes
            // by its names, where all it holds is the copy's own.)
            ++mover.moved;
            return;
        } else {
            // Any other entry of the folder displaced by the copy's (its own,
            // or one written anew into it meanwhile) is kept beside it, whole.
            placed = keptName(from, to, name);
            error = moveNamed(from, name, to, placed, info);
            if (!error && mover.notes)
                *mover.notes << keptWords(own ? Own : mover.sinceSwitch() ? Anew : Found, path,
                                          joined(relative, placed), info.st_mode);
        }
    }
    if (error) {
        mover.walk.failed(path, error);
        return;
    }
    ++mover.moved;
    if (mover.placed)
        mover.placed->paths.insert(path);
}

bool movePass(int from, int to, const QString& relative, Mover& mover)
{
    QVector<QByteArray> names;
    if (!FileCopy::namesIn(from, names))
        return mover.walk.failed(relative, errno);
    for (const QByteArray& name : qAsConst(names))
        moveEntry(from, to, name, relative, mover);
    return mover.walk.entry.isEmpty();
}

struct Clearing
{
    dev_t dev = 0;
    bool byName = false;
    QString folder;
    QString entry;
    QString why;

    void failed(const QString& relative, const QString& words)
    {
        if (entry.isEmpty() && why.isEmpty()) {
            entry = relative;
            why = words;
        }
    }
};

// What a Save As (of this or an older version) made, removed whole.
bool isSaveAsFolder(const QString& decoded, bool top)
{
    return SaveAsCarry::isOldLeftover(decoded)
        || (top && (SaveAsNames::isInsideName(decoded) || decoded == QLatin1String(SaveAsNames::OldBuildName)));
}

// The folder open as `fd` cleared of what is named (Clearing) and of the
// folders emptied by the merge; anything else in it stays.
void clearFolder(int fd, const QString& relative, Clearing& clearing)
{
    // A folder of this user's kept read-only lets its names be removed.
    struct stat self;
    if (::fstat(fd, &self) == 0 && self.st_uid == ::geteuid() && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
    QVector<QByteArray> names;
    if (!FileCopy::namesIn(fd, names)) {
        clearing.failed(relative, SystemError::text(errno));
        return;
    }
    const bool top = relative.isEmpty();
    for (const QByteArray& name : qAsConst(names)) {
        const QString path = joined(relative, name);
        struct stat info;
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                clearing.failed(path, SystemError::text(errno));
            continue;
        }
        const QString decoded = QFile::decodeName(name);
        const bool isFolder = S_ISDIR(info.st_mode);
        if (clearing.byName && isFolder && isSaveAsFolder(decoded, top)) {
            QString why;
            if (!FileCopy::removeFolder(clearing.folder + QLatin1Char('/') + path, &why))
                clearing.failed(path, why);
            continue;
        }
        // A mark goes last (clear).
        if (top && decoded == SaveAsNames::markName())
            continue;
        if (clearing.byName && !isFolder
            && (isOldLeftover(name) || (top && SaveAsCarry::isProjectsOwn(decoded, false))
                || isProjectFile(path, info))) {
            if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT)
                clearing.failed(path, SystemError::text(errno));
            continue;
        }
        // A folder emptied by the merge goes once empty; what was written
        // into it meanwhile keeps it.
        if (!isFolder || isMount(fd, name.constData(), info, clearing.dev))
            continue;
        Folder folder(openFolder(fd, name.constData()));
        if (folder.fd() < 0) {
            clearing.failed(path, SystemError::text(errno));
            continue;
        }
        clearFolder(folder.fd(), path, clearing);
        if (::unlinkat(fd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT && errno != ENOTEMPTY
            && errno != EEXIST)
            clearing.failed(path, SystemError::text(errno));
    }
}

// The folder `path` removed where it is empty (or already gone): 0,
// ENOTEMPTY while it holds anything, or errno.
int removeEmpty(const QByteArray& path)
{
    if (::rmdir(path.constData()) == 0 || errno == ENOENT)
        return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}
} // namespace

bool SaveAsCarry::isProjectsOwn(const QString& name, bool isFolder)
{
    if (!isFolder && name.endsWith(QLatin1String(".prj")))
        return true;
    // The databases and the files SQLite keeps beside them.
    if (ProjectFiles::isDatabaseOrSqliteFile(name))
        return true;
    return name == ProjectLock::fileName() || name.startsWith(SaveAsNames::markName())
        || SaveAsNames::isInsideName(name) || name == QLatin1String(SaveAsNames::OldBuildName)
        || name == QLatin1String(SaveAsNames::OldRecordName);
}

bool SaveAsCarry::isOldLeftover(const QString& name)
{
    return name.contains(QLatin1String(kOldLeftover));
}

bool SaveAsCarry::check(const QString& target, QString* entry, QString* why,
                        std::vector<std::unique_ptr<ForeignDatabase>>* held)
{
    Walk walk;
    walk.held = held;
    Folder from(openFolder(AT_FDCWD, QFile::encodeName(target).constData()));
    struct stat info;
    bool fine = false;
    if (from.fd() < 0 || ::fstat(from.fd(), &info) != 0) {
        walk.failed(QString(), errno);
    } else {
        walk.root = target;
        walk.dev = info.st_dev;
        walk.uid = ::geteuid();
        walk.sticky = info.st_mode & S_ISVTX;
        walk.folderUid = info.st_uid;
        // Every database found first, then no process working inside where
        // there is one, then their locks.
        fine = checkFolder(from.fd(), QString(), walk) && noneWorkingIn(walk, QStringList()) && takeLocks(walk);
        if (!fine && held)
            held->clear();
    }
    if (!fine) {
        *entry = walk.entry.isEmpty() ? target : target + QLatin1Char('/') + walk.entry;
        *why = walk.why;
    }
    return fine;
}

bool SaveAsCarry::nobodyWorksInside(const QString& folder, const QString& shownAs, const QStringList& held,
                                    QString* entry, QString* why)
{
    Walk walk;
    walk.surveying = true;
    walk.root = folder;
    walk.shownRoot = shownAs;
    Folder from(openFolder(AT_FDCWD, QFile::encodeName(folder).constData()));
    struct stat info;
    if (from.fd() < 0 || ::fstat(from.fd(), &info) != 0)
        return true;
    walk.dev = info.st_dev;
    // Its folders alone, by their listings: a short look while the writers
    // wait for the locks. Without a database held, one written since the
    // check is looked for only where a process works inside.
    foldersIn(from.fd(), QString(), walk);
    if (held.isEmpty()) {
        if (FolderUsers::inside(QSet<FolderUsers::Identity>(walk.folders.keyBegin(), walk.folders.keyEnd()), 1)
                .isEmpty())
            return true;
        walk.folders.clear();
        checkFolder(from.fd(), QString(), walk);
    }
    if (noneWorkingIn(walk, held))
        return true;
    *entry = walk.entry;
    *why = walk.why;
    return false;
}

bool SaveAsCarry::move(const QString& from, const QString& to, const QSet<QString>& own, QStringList* notes,
                       QString* entry, QString* why, Placed* placed)
{
    Mover mover{own, notes, placed, Walk(), 0, QSet<QString>(), SaveAsRecord()};
    mover.walk.root = from;
    Folder source(openFolder(AT_FDCWD, QFile::encodeName(from).constData()));
    Folder target(openFolder(AT_FDCWD, QFile::encodeName(to).constData()));
    if (source.fd() < 0 || target.fd() < 0) {
        mover.walk.failed(QString(), errno);
    } else {
        mover.record = SaveAsRecord::read(source.fd(), to);
        for (int pass = 0; pass < kPasses; ++pass) {
            mover.moved = 0;
            if (!movePass(source.fd(), target.fd(), QString(), mover) || mover.moved == 0)
                break;
        }
    }
    if (!mover.walk.entry.isEmpty() || !mover.walk.why.isEmpty()) {
        *entry = mover.walk.entry.isEmpty() ? from : from + QLatin1Char('/') + mover.walk.entry;
        *why = mover.walk.why;
        return false;
    }
    return true;
}

void SaveAsCarry::moveHeld(const QString& from, const QString& to, const QSet<QString>& own,
                           const QStringList& held, QStringList* notes, Placed* placed)
{
    Mover mover{own, notes, placed, Walk(), 0, QSet<QString>(held.begin(), held.end()), SaveAsRecord()};
    mover.walk.root = from;
    Folder source(openFolder(AT_FDCWD, QFile::encodeName(from).constData()));
    Folder target(openFolder(AT_FDCWD, QFile::encodeName(to).constData()));
    if (source.fd() < 0 || target.fd() < 0)
        return;
    mover.record = SaveAsRecord::read(source.fd(), to);
    // Each top entry that holds one: the database itself, or the user's
    // folder it is in (whole where the copy has none of that name).
    QSet<QByteArray> done;
    for (const QString& path : held) {
        const QByteArray top = QFile::encodeName(path.section(QLatin1Char('/'), 0, 0));
        if (!done.contains(top)) {
            done.insert(top);
            moveEntry(source.fd(), target.fd(), top, QString(), mover);
        }
    }
    // One that went with its folder is carried too: the very file whose lock
    // is held is at its path.
    for (const QString& path : held) {
        struct stat info;
        if (placed && ::fstatat(target.fd(), QFile::encodeName(path).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && HeldFiles::kindOf(info) == HeldFiles::Database)
            placed->databases.insert(path);
    }
}

int SaveAsCarry::clear(const QString& folder, bool byName, QString* entry, QString* why)
{
    Clearing clearing;
    clearing.byName = byName;
    clearing.folder = folder;
    const QByteArray path = QFile::encodeName(folder);
    Folder from(openFolder(AT_FDCWD, path.constData()));
    struct stat info;
    if (from.fd() < 0 || ::fstat(from.fd(), &info) != 0) {
        if (errno == ENOENT)
            return 0;
        clearing.failed(QString(), SystemError::text(errno));
    } else {
        clearing.dev = info.st_dev;
        clearFolder(from.fd(), QString(), clearing);
    }
    int error = clearing.why.isEmpty() ? removeEmpty(path) : EIO;
    // Its mark, if it has one, last: the folder stays marked while it holds
    // anything else.
    if (error == ENOTEMPTY && byName && from.fd() >= 0) {
        QVector<QByteArray> names;
        const QByteArray mark = QFile::encodeName(SaveAsNames::markName());
        if (FileCopy::namesIn(from.fd(), names) && names == QVector<QByteArray>{mark}
            && ::unlinkat(from.fd(), mark.constData(), 0) == 0)
            error = removeEmpty(path);
    }
    if (error) {
        *entry = clearing.entry.isEmpty() ? folder : folder + QLatin1Char('/') + clearing.entry;
        *why = clearing.why.isEmpty() ? SystemError::text(error) : clearing.why;
    }
    return error;
}
