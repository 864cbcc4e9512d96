#include "SaveAsBuild.h"

#include "COM/SystemError.h"
#include "Manager/FileCopy.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>


namespace {
const char* const kMark = ".QovCfg.build-mark";
const char* const kInside = ".QovCfg.build";
const char* const kMarkHead = "QovCfg Save As build";

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString failure(const QString& path, int error)
{
    return shown(path) + QStringLiteral(": ") + SystemError::text(error);
}

// A folder's device and inode, not following a link; zeros when it is no folder.
struct FolderId
{
    quint64 dev = 0;
    quint64 ino = 0;
    bool isValid() const { return dev != 0 || ino != 0; }
    bool operator==(const FolderId& other) const { return isValid() && dev == other.dev && ino == other.ino; }
};

FolderId folderId(const QString& path)
{
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool isThere(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// What a build's mark says. Valid only inside the folder it names as its own:
// a mark copied or moved elsewhere is no build's.
struct Mark
{
    bool valid = false;
    FolderId replaces;
    QByteArray state;
};

Mark readMark(const QString& folder)
{
    Mark mark;
    const FolderId self = folderId(folder);
    if (!self.isValid())
        return mark;
    const int fd = ::open(encoded(folder + QLatin1Char('/') + QLatin1String(kMark)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return mark;
    struct stat info;
    char buffer[512];
    ssize_t size = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < qint64(sizeof(buffer)))
        size = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    if (size <= 0)
        return mark;
    const QList<QByteArray> lines = QByteArray(buffer, int(size)).split('\n');
    if (lines.value(0) != kMarkHead)
        return mark;
    FolderId named;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words.at(0) == "self")
            named = {words.at(1).toULongLong(), words.at(2).toULongLong()};
        else if (words.size() == 3 && words.at(0) == "replaces")
            mark.replaces = {words.at(1).toULongLong(), words.at(2).toULongLong()};
        else if (words.size() == 2 && words.at(0) == "state")
            mark.state = words.at(1);
    }
    mark.valid = named == self;
    return mark;
}

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = encoded(from);
    const QByteArray b = encoded(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A filesystem that cannot refuse by itself: the name is looked at first.
    if (isThere(to))
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

// The folder is not where another program's Save As is at work: its lock
// is free and now held by `lock` (a folder without a lock file gets one),
// or it cannot be locked at all (nobody holds it either).
bool isIdle(const QString& folder, ProjectLock& lock)
{
    ProjectLock::Owner owner;
    return lock.take(folder, &owner) || !owner.error.isEmpty();
}

// Every folder under `folder`, then the folder itself, on disk.
void syncTree(const QString& folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        FileCopy::syncFolder(it.next());
    FileCopy::syncFolder(folder);
}

bool isPrj(const QString& name)
{
    return name.endsWith(QLatin1String(".prj"));
}

// The entries of the build `from` renamed into `to`, never over a name
// there; a folder of the same name there (an empty folder the target
// held) gets the entries of the build's. The .prj files come last.
int moveOut(const QString& from, const QString& to, bool top)
{
    QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QLatin1String(kMark));
    names.removeAll(ProjectLock::fileName());
    std::stable_partition(names.begin(), names.end(), [](const QString& name) { return !isPrj(name); });
    bool prjSynced = false;
    for (const QString& name : qAsConst(names)) {
        if (top && isPrj(name) && !prjSynced) {
            // Every other file is in place on disk before the project is named.
            syncTree(to);
            prjSynced = true;
        }
        const QString source = from + QLatin1Char('/') + name;
        const QString place = to + QLatin1Char('/') + name;
        int error = renameNoReplace(source, place);
        struct stat there;
        if (error == EEXIST && folderId(source).isValid() && ::lstat(encoded(place).constData(), &there) == 0
            && S_ISDIR(there.st_mode)) {
            error = moveOut(source, place, false);
            if (!error && ::rmdir(encoded(source).constData()) != 0)
                error = errno;
        }
        if (error)
            return error;
    }
    return 0;
}

// A build removed, its mark last: a removal cut off leaves it marked, for
// the next claim to finish.
bool removeBuild(const QString& build, QString* why)
{
    const QStringList names =
        QDir(build).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name == QLatin1String(kMark))
            continue;
        const QString path = build + QLatin1Char('/') + name;
        if (folderId(path).isValid()) {
            if (!FileCopy::removeFolder(path, why))
                return false;
        } else if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT) {
            *why = failure(path, errno);
            return false;
        }
    }
    FileCopy::syncFolder(build);
    return FileCopy::removeFolder(build, why);
}

bool isMember(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(count, 0));
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    for (int i = 0; i < got; ++i) {
        if (groups.at(i) == gid)
            return true;
    }
    return false;
}

bool isMountPoint(const QString& folder, const struct stat& info, const struct stat& parent)
{
    return info.st_dev != parent.st_dev || FileCopy::isMountRoot(AT_FDCWD, encoded(folder).constData());
}
} // namespace

QString SaveAsBuild::markName()
{
    return QLatin1String(kMark);
}

QString SaveAsBuild::besideName(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".QovCfg-build");
}

QString SaveAsBuild::replacedName(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".QovCfg-replaced");
}

QString SaveAsBuild::insideName(const QString& target)
{
    return target + QLatin1Char('/') + QLatin1String(kInside);
}

SaveAsBuild::SaveAsBuild(const QString& target, Place place)
    : m_target(target),
      m_path(place == Beside ? besideName(target) : insideName(target)),
      m_place(place)
{
}

SaveAsBuild::~SaveAsBuild()
{
    discard();
}

bool SaveAsBuild::begin(QString* why)
{
    struct stat target;
    m_over = m_place == Beside && ::lstat(encoded(m_target).constData(), &target) == 0 && S_ISDIR(target.st_mode);
    if (m_over) {
        m_mode = target.st_mode & 07777;
        m_uid = target.st_uid;
        m_gid = target.st_gid;
        m_replacesDev = target.st_dev;
        m_replacesIno = target.st_ino;
    }
    const QByteArray path = encoded(m_path);
    if (::mkdir(path.constData(), 0777) != 0) {
        const int error = errno;
        *why = error == EEXIST ? QObject::tr("%1 is there already: another program saves there now, or it is none "
                                             "of this program's")
                                     .arg(shown(m_path))
                               : failure(m_path, error);
        return false;
    }
    m_begun = true;
    // The folder's group first: what is made inside takes it.
    if (m_over && ::chown(path.constData(), m_uid, m_gid) != 0)
        (void)!::chown(path.constData(), uid_t(-1), m_gid);
    if (m_over && ::chmod(path.constData(), m_mode) != 0) {
        *why = failure(m_path, errno);
        return false;
    }
    struct stat built;
    if (::lstat(path.constData(), &built) != 0) {
        *why = failure(m_path, errno);
        return false;
    }
    m_dev = built.st_dev;
    m_ino = built.st_ino;
    if (!writeMark("building", why))
        return false;
    ProjectLock::Owner owner;
    if (m_place == Beside && !m_lock.take(m_path, &owner)) {
        *why = owner.error.isEmpty() ? ProjectLock::heldText(m_path, owner) : owner.error;
        return false;
    }
    return true;
}

void SaveAsBuild::takeModeFrom(const QString& relative) const
{
    if (!m_over)
        return;
    struct stat model;
    struct stat mine;
    const QByteArray path = encoded(m_path + QLatin1Char('/') + relative);
    if (::lstat(encoded(m_target + QLatin1Char('/') + relative).constData(), &model) != 0
        || ::lstat(path.constData(), &mine) != 0 || (model.st_mode & S_IFMT) != (mine.st_mode & S_IFMT)
        || !(S_ISDIR(model.st_mode) || S_ISREG(model.st_mode)))
        return;
    if (::chown(path.constData(), model.st_uid, model.st_gid) != 0)
        (void)!::chown(path.constData(), uid_t(-1), model.st_gid);
    // A file never gets set-id bits from a model.
    ::chmod(path.constData(), model.st_mode & (S_ISDIR(model.st_mode) ? 07777 : 0777));
}

bool SaveAsBuild::writeMark(const char* state, QString* why) const
{
    QByteArray text = QByteArray(kMarkHead) + "\nself " + QByteArray::number(m_dev) + ' ' + QByteArray::number(m_ino)
        + '\n';
    if (m_over)
        text += "replaces " + QByteArray::number(m_replacesDev) + ' ' + QByteArray::number(m_replacesIno) + '\n';
    text += QByteArray("state ") + state + '\n';
    const QString mark = m_path + QLatin1Char('/') + QLatin1String(kMark);
    const QString next = mark + QStringLiteral(".new");
    ::unlink(encoded(next).constData());
    const int fd = ::open(encoded(next).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const ssize_t put = ::write(fd, text.constData(), size_t(text.size()));
        if (put != text.size())
            error = put < 0 ? errno : ENOSPC;
        if (!error && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && !error)
            error = errno;
    }
    if (!error && ::rename(encoded(next).constData(), encoded(mark).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(encoded(next).constData());
        *why = failure(mark, error);
        return false;
    }
    FileCopy::syncFolder(m_path);
    return true;
}

bool SaveAsBuild::finish(QString* why)
{
    syncTree(m_path);
    if (!writeMark("built", why))
        return false;
    FileCopy::syncFolder(QFileInfo(m_path).path());
    return true;
}

bool SaveAsBuild::put(QString* why, QString* notes)
{
    bool done = false;
    if (m_place == Inside) {
        done = placeInside(why);
    } else if (m_over) {
        done = switchOver(why, notes);
    } else {
        const int error = renameNoReplace(m_path, m_target);
        if (error) {
            *why = failure(m_target, error);
        } else {
            FileCopy::syncFolder(QFileInfo(m_target).path());
            ::unlink(encoded(m_target + QLatin1Char('/') + QLatin1String(kMark)).constData());
            FileCopy::syncFolder(m_target);
            done = true;
        }
    }
    if (done)
        m_begun = false;
    return done;
}

bool SaveAsBuild::switchOver(QString* why, QString* notes)
{
    const QByteArray build = encoded(m_path);
    const QByteArray target = encoded(m_target);
    QString replaced = m_path;
    if (::renameat2(AT_FDCWD, build.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
            *why = failure(m_target, error);
            return false;
        }
        // No exchange on this filesystem: two renames. Between them the
        // target is missing, and the next claim of it puts the whole build
        // in its place (the mark names what it replaces).
        replaced = replacedName(m_target);
        if (const int aside = renameNoReplace(m_target, replaced)) {
            *why = failure(m_target, aside);
            return false;
        }
        if (::rename(build.constData(), target.constData()) != 0) {
            *why = failure(m_target, errno);
            if (::rename(encoded(replaced).constData(), target.constData()) != 0) {
                // Neither in place: the whole build stays for the next claim
                // of the target to put there.
                m_begun = false;
                *why += QLatin1Char(' ')
                    + QObject::tr("(the project there is at %1 now; the next open of %2 puts the copy in place)")
                          .arg(shown(replaced), shown(m_target));
            }
            return false;
        }
    }
    const QString parent = QFileInfo(m_target).path();
    FileCopy::syncFolder(parent);
    // The target holds the saved project now; the replaced one goes, as the
    // user asked. While it is there, the mark in the target names it.
    QString kept;
    if (!FileCopy::removeFolder(replaced, &kept)) {
        *notes = QObject::tr("The project it replaced is left at %1 (%2); the next open of %3 removes it.")
                     .arg(shown(replaced), kept, shown(m_target));
        return true;
    }
    FileCopy::syncFolder(parent);
    ::unlink(encoded(m_target + QLatin1Char('/') + QLatin1String(kMark)).constData());
    FileCopy::syncFolder(m_target);
    return true;
}

bool SaveAsBuild::placeInside(QString* why)
{
    const int error = moveOut(m_path, m_target, true);
    if (error) {
        *why = failure(m_target, error);
        return false;
    }
    syncTree(m_target);
    ::unlink(encoded(m_path + QLatin1Char('/') + QLatin1String(kMark)).constData());
    ::rmdir(encoded(m_path).constData());
    FileCopy::syncFolder(m_target);
    return true;
}

void SaveAsBuild::discard()
{
    if (m_begun) {
        QString why;
        if (!removeBuild(m_path, &why))
            qWarning().noquote() << "Save As could not remove its build" << m_path << why;
        FileCopy::syncFolder(QFileInfo(m_path).path());
        m_begun = false;
    }
    m_lock.release();
}

QString SaveAsBuild::switchRefusal(const QString& target)
{
    const QString parent = QFileInfo(target).path();
    struct stat info;
    struct stat above;
    if (::lstat(encoded(target).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || ::stat(encoded(parent).constData(), &above) != 0)
        return QString();
    QString reason;
    QString instead;
    if (isMountPoint(target, info, above)) {
        reason = QObject::tr("it is a mount point (another disk or folder is mounted there), which cannot be "
                             "switched for a new copy");
        instead = QObject::tr("Save As into a new folder inside it, or into another folder.");
    } else if (::access(encoded(parent).constData(), W_OK | X_OK) != 0) {
        reason = QObject::tr("this user may not write the folder %1 that holds it (%2)")
                     .arg(shown(parent), SystemError::text(errno));
        instead = QObject::tr("Save As into a folder this user may write, or have the owner of %1 let this user "
                              "write it.")
                      .arg(shown(parent));
    } else if ((above.st_mode & S_ISVTX) && ::geteuid() != 0 && info.st_uid != ::geteuid()
               && above.st_uid != ::geteuid()) {
        reason = QObject::tr("only its owner may rename it in %1").arg(shown(parent));
        instead = QObject::tr("Save As into a folder of this user's own, or have its owner save there.");
    } else {
        // The copy takes the folder's group: this user must be of it.
        const gid_t made = (above.st_mode & S_ISGID) ? above.st_gid : ::getegid();
        if (::geteuid() != 0 && info.st_gid != made && !isMember(info.st_gid)) {
            const group* named = ::getgrgid(info.st_gid);
            reason = QObject::tr("its copy could not keep the folder's group %1, of which this user is no member")
                         .arg(named ? QString::fromLocal8Bit(named->gr_name) : QString::number(info.st_gid));
            instead = QObject::tr("Save As into another folder, or have a member of that group save there.");
        }
    }
    if (reason.isEmpty())
        return QString();
    return QObject::tr("Save As cannot replace the project in %1: %2. Nothing was copied. %3")
        .arg(shown(target), reason, instead);
}

QString SaveAsBuild::settle(const QString& target)
{
    QStringList said;
    const QString parent = QFileInfo(target).path();
    const QString beside = besideName(target);
    const QString replaced = replacedName(target);
    // The target renamed aside and the whole copy not yet in its place: the
    // copy goes there.
    if (!isThere(target)) {
        const Mark mark = readMark(beside);
        ProjectLock lock;
        if (mark.valid && mark.state == "built" && (!mark.replaces.isValid() || folderId(replaced) == mark.replaces)
            && isIdle(beside, lock) && renameNoReplace(beside, target) == 0) {
            FileCopy::syncFolder(parent);
            said << QObject::tr("A Save As into %1 was cut off with its copy whole: the copy is put in place.")
                        .arg(shown(target));
        }
    }
    // A copy never put in place.
    if (readMark(beside).valid) {
        ProjectLock lock;
        QString why;
        if (isIdle(beside, lock) && removeBuild(beside, &why))
            said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                        .arg(shown(target), shown(beside));
    }
    if (!folderId(target).isValid())
        return said.join(QLatin1Char(' '));
    // The copy switched in: what it replaced goes, then its mark.
    const Mark switched = readMark(target);
    if (switched.valid) {
        bool gone = true;
        for (const QString& aside : {beside, replaced}) {
            if (!(folderId(aside) == switched.replaces))
                continue;
            ProjectLock lock;
            QString why;
            if (isIdle(aside, lock) && FileCopy::removeFolder(aside, &why)) {
                said << QObject::tr("The project a Save As replaced in %1, left at %2, is removed.")
                            .arg(shown(target), shown(aside));
            } else {
                gone = false;
                if (!why.isEmpty())
                    said << QObject::tr("The project a Save As replaced in %1 is left at %2: %3.")
                                .arg(shown(target), shown(aside), why);
            }
        }
        if (gone) {
            ::unlink(encoded(target + QLatin1Char('/') + QLatin1String(kMark)).constData());
            FileCopy::syncFolder(target);
        }
    }
    // A build inside an empty folder: put in place when it was whole.
    const QString inside = insideName(target);
    const Mark within = readMark(inside);
    ProjectLock targetLock;
    if (within.valid && isIdle(target, targetLock)) {
        if (within.state == "built") {
            // Its entries were being renamed out: the rest follow.
            if (moveOut(inside, target, true) == 0) {
                syncTree(target);
                ::unlink(encoded(inside + QLatin1Char('/') + QLatin1String(kMark)).constData());
                ::rmdir(encoded(inside).constData());
                said << QObject::tr("A Save As into %1 was cut off with its copy whole: the copy is put in place.")
                            .arg(shown(target));
            }
        } else {
            QString why;
            if (removeBuild(inside, &why))
                said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                            .arg(shown(target), shown(inside));
        }
        FileCopy::syncFolder(target);
    }
    return said.join(QLatin1Char(' '));
}
