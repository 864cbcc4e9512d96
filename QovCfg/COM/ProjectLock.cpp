#include "ProjectLock.h"

#include "COM/ProjectFiles.h"
#include "COM/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kLockFile = ".QovCfg.lock";

// The locks this process holds: a folder's lock file stays open (and
// locked) while any object holds it. They are known by the lock file itself
// (device and inode), not by a folder's name: a folder moved while open
// keeps its lock file, and this process's own lock is never another's.
struct Held
{
    int fd = -1;
    int users = 0;
    bool wroteOwner = false; // emptied again when let go
    QString folder;          // where it was taken last, links resolved
};

using FileId = QPair<quint64, quint64>;

FileId fileId(const struct stat& info)
{
    return FileId(quint64(info.st_dev), quint64(info.st_ino));
}

QHash<FileId, Held>& heldLocks()
{
    static QHash<FileId, Held> locks;
    return locks;
}

// The held lock whose file is `path` now (not followed when a link).
QHash<FileId, Held>::iterator heldAt(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return heldLocks().end();
    return heldLocks().find(fileId(info));
}

struct ReadOnly
{
    QString folder;
    QString reason;
};

ReadOnly& readOnly()
{
    static ReadOnly state;
    return state;
}

QString canonicalFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

// What the holder wrote into its lock file.
ProjectLock::Owner readOwner(int fd)
{
    ProjectLock::Owner owner;
    char buffer[512];
    const ssize_t size = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    if (size <= 0)
        return owner;
    const QList<QByteArray> lines = QByteArray(buffer, int(size)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("pid "))
            owner.pid = line.mid(4).trimmed().toLongLong();
        else if (line.startsWith("since "))
            owner.since = QDateTime::fromString(QString::fromLatin1(line.mid(6).trimmed()), Qt::ISODate);
    }
    return owner;
}

// True when the file holds nothing but what writeOwner writes: empty, or
// "pid" and "since" lines. Anything else is no lock file of this program,
// and its text is left as it is.
bool holdsOwnerText(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size > 256)
        return false;
    char buffer[257];
    const ssize_t size = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    if (size < 0)
        return false;
    const QList<QByteArray> lines = QByteArray(buffer, int(size)).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.isEmpty() && !line.startsWith("pid ") && !line.startsWith("since "))
            return false;
    }
    return true;
}

bool writeOwner(int fd)
{
    const QByteArray text = "pid " + QByteArray::number(qint64(::getpid())) + "\nsince "
        + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
    // Only a hint for the program that finds the project held: the lock is
    // the flock, not the text.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
        qWarning("project lock: the owner could not be written into the lock file");
        return false;
    }
    return true;
}

// Opens the lock file `path` without following a link: made anew (`made`),
// or the one there, for writing when the user may write it (`writable`) and
// for reading only when not: an flock on a descriptor open for reading locks
// just the same. A file the folder's other users cannot take is never made:
// 0666, less the umask. -1 with errno set when it cannot be opened.
int openLockFile(const QByteArray& path, bool* made, bool* writable, bool* cannotMake)
{
    *made = false;
    *writable = true;
    *cannotMake = false;
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
    if (fd >= 0) {
        *made = true;
        return fd;
    }
    if (errno != EEXIST) {
        *cannotMake = errno == EACCES || errno == EROFS || errno == EPERM;
        return -1;
    }
    // Non-blocking: a fifo of that name must not hang the open.
    fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | flags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        *writable = false;
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | flags);
    }
    return fd;
}

// Why the open lock file is not one to use: only a regular file with one
// name is. A link to another file (a symbolic one is not even opened) would
// lock and write that file instead.
QString unusableLockFile(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return SystemError::text(errno);
    if (!S_ISREG(info.st_mode))
        return QCoreApplication::translate("ProjectLock", "it is not a regular file");
    if (info.st_nlink != 1)
        return QCoreApplication::translate("ProjectLock", "it is a hard link to another file");
    return QString();
}

int lockNoWait(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}
// Where the held lock's folder is now, when it is no longer where it was
// taken: `deleted` when its lock file has no name any more. Empty when it
// is where it was.
QString placeNow(const Held& held, bool* deleted)
{
    *deleted = false;
    struct stat now;
    if (::fstat(held.fd, &now) != 0)
        return QString();
    if (now.st_nlink == 0) {
        *deleted = true;
        return QString();
    }
    struct stat there;
    const QByteArray path = QFile::encodeName(held.folder + QLatin1Char('/') + QLatin1String(kLockFile));
    if (::lstat(path.constData(), &there) == 0 && fileId(there) == fileId(now))
        return QString();
    // The descriptor knows the file's name now.
    char name[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(held.fd);
    const ssize_t size = ::readlink(link.constData(), name, sizeof(name) - 1);
    const QString file = size > 0 ? QFile::decodeName(QByteArray(name, int(size))) : QString();
    return file.endsWith(QLatin1Char('/') + QLatin1String(kLockFile)) ? QFileInfo(file).path() : QStringLiteral("?");
}

QString movedOf(const Held& held)
{
    bool deleted = false;
    const QString now = placeNow(held, &deleted);
    if (!deleted && now.isEmpty())
        return QString();
    return ProjectLock::movedWords(held.folder, now == QStringLiteral("?") ? QString() : now, deleted);
}

bool isInside(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    const QString dir = canonicalFolder(info.absolutePath());
    const QString place = dir.isEmpty() ? QDir::cleanPath(info.absolutePath()) : dir;
    return place == folder || place.startsWith(folder + QLatin1Char('/'));
}
} // namespace

ProjectLock::~ProjectLock()
{
    release();
}

QString ProjectLock::fileName()
{
    return QLatin1String(kLockFile);
}

bool ProjectLock::hasLockFile(const QString& folder)
{
    // A link counts, even one that leads nowhere: it is never written through.
    struct stat info;
    return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLockFile)).constData(), &info) == 0;
}

QString ProjectLock::folderRefusal(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QString();
    // The folder itself (SQLite makes its journals there) and the files the
    // program rewrites in place.
    QStringList places{folder};
    for (const char* file : {ProjectFiles::Database, ProjectFiles::LogDatabase, ProjectFiles::SystemSettings}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file);
        if (QFileInfo::exists(path))
            places << path;
    }
    for (const QString& place : qAsConst(places)) {
        if (::access(QFile::encodeName(place).constData(), W_OK) != 0) {
            const QString why = SystemError::text(errno);
            return place == folder
                ? QCoreApplication::translate("ProjectLock", "the project folder %1 cannot be written: %2")
                      .arg(QDir::toNativeSeparators(folder), why)
                : QCoreApplication::translate("ProjectLock", "the project file %1 cannot be written: %2")
                      .arg(QDir::toNativeSeparators(place), why);
        }
    }
    return QString();
}

bool ProjectLock::take(const QString& folder, Owner* owner)
{
    Owner found;
    const QString key = canonicalFolder(folder);
    const QByteArray path = QFile::encodeName(key + QLatin1Char('/') + QLatin1String(kLockFile));
    const auto mine = heldLocks().find(m_id);
    if (isHeld() && !key.isEmpty() && mine != heldLocks().end() && heldAt(path) == mine) {
        m_key = key;
        return true;
    }
    release();
    if (key.isEmpty()) {
        found.error = QCoreApplication::translate("ProjectLock", "the folder %1 does not exist").arg(folder);
        if (owner)
            *owner = found;
        return false;
    }
    // This process holds that lock file already, maybe taken under the
    // folder's former name: shared, and known by its name now.
    auto held = heldAt(path);
    if (held != heldLocks().end()) {
        ++held->users;
        held->folder = key;
        m_key = key;
        m_id = held.key();
        return true;
    }
    bool made = false;
    bool writable = true;
    bool cannotMake = false;
    // Close-on-exec: a program this one starts must not inherit the lock.
    const int fd = openLockFile(path, &made, &writable, &cannotMake);
    const int openError = errno;
    const QString unusable = fd < 0 ? QString() : unusableLockFile(fd);
    if (fd < 0) {
        const int error = openError;
        found.folderUnwritable = cannotMake;
        found.error = error == ELOOP
            ? QCoreApplication::translate("ProjectLock", "its lock file %1 is a symbolic link; it is not used")
                  .arg(QFile::decodeName(path))
            : QCoreApplication::translate("ProjectLock", "its lock file %1 cannot be opened: %2")
                  .arg(QFile::decodeName(path), SystemError::text(error));
    } else if (!unusable.isEmpty()) {
        found.error = QCoreApplication::translate("ProjectLock", "its lock file %1 is not used: %2")
                          .arg(QFile::decodeName(path), unusable);
        ::close(fd);
    } else if (const int error = lockNoWait(fd)) {
        // Another descriptor of this process on the same file would be
        // refused as well: it is this program's own lock all the same.
        struct stat info;
        auto own = ::fstat(fd, &info) == 0 ? heldLocks().find(fileId(info)) : heldLocks().end();
        if (error == EWOULDBLOCK && own != heldLocks().end()) {
            ::close(fd);
            ++own->users;
            own->folder = key;
            m_key = key;
            m_id = own.key();
            return true;
        }
        if (error == EWOULDBLOCK)
            found = readOwner(fd);
        else
            found.error = QCoreApplication::translate("ProjectLock", "its lock file %1 cannot be locked: %2")
                              .arg(QFile::decodeName(path), SystemError::text(error));
        ::close(fd);
    } else {
        // The owner is written only into a lock file of this program: one it
        // made, or one that holds an owner's text and nothing else.
        const bool wrote = writable && (made || holdsOwnerText(fd)) && writeOwner(fd);
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            found.error = QCoreApplication::translate("ProjectLock", "its lock file %1 cannot be read: %2")
                              .arg(QFile::decodeName(path), SystemError::text(errno));
            ::close(fd);
        } else {
            m_id = fileId(info);
            heldLocks().insert(m_id, Held{fd, 1, wrote, key});
            m_key = key;
            return true;
        }
    }
    if (owner)
        *owner = found;
    return false;
}

void ProjectLock::release()
{
    if (m_key.isEmpty())
        return;
    auto held = heldLocks().find(m_id);
    m_key.clear();
    m_id = {};
    if (held == heldLocks().end() || --held->users > 0)
        return;
    // Emptied while still held, so that no one reads this process as the owner.
    if (held->wroteOwner && ::ftruncate(held->fd, 0) != 0)
        qWarning("project lock: the lock file could not be emptied");
    ::close(held->fd); // lets the lock go
    heldLocks().erase(held);
}

QString ProjectLock::moved() const
{
    const auto held = heldLocks().constFind(m_id);
    return isHeld() && held != heldLocks().constEnd() ? movedOf(*held) : QString();
}

QString ProjectLock::movedText(const QString& file)
{
    for (const Held& held : qAsConst(heldLocks())) {
        if (file.isEmpty() || isInside(file, held.folder)) {
            const QString text = movedOf(held);
            if (!text.isEmpty())
                return text;
        }
    }
    return QString();
}

QString ProjectLock::movedWords(const QString& folder, const QString& now, bool deleted)
{
    const QString name = QDir::toNativeSeparators(folder);
    if (deleted)
        return QCoreApplication::translate("ProjectLock",
                                           "The project folder %1 was deleted while it was open here: nothing more "
                                           "can be stored into it. Save As still saves what this window holds.")
            .arg(name);
    if (now.isEmpty())
        return QCoreApplication::translate("ProjectLock",
                                           "The project folder %1 was moved or deleted while it was open here: "
                                           "nothing more can be stored into it from this window. Save As still "
                                           "saves what this window holds, or open the project at its new place.")
            .arg(name);
    return QCoreApplication::translate("ProjectLock",
                                       "The project folder %1 was moved to %2 while it was open here: nothing more "
                                       "can be stored into it from this window. Save As still saves what this "
                                       "window holds, or open the project at its new place.")
        .arg(name, QDir::toNativeSeparators(now));
}

QString ProjectLock::ownerText(const Owner& owner)
{
    if (owner.pid <= 0)
        return QCoreApplication::translate("ProjectLock", "another program");
    if (!owner.since.isValid())
        return QCoreApplication::translate("ProjectLock", "another program (process %1)").arg(owner.pid);
    return QCoreApplication::translate("ProjectLock", "another program (process %1, open since %2)")
        .arg(owner.pid)
        .arg(owner.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QString ProjectLock::heldText(const QString& folder, const Owner& owner)
{
    const QString name = QDir::toNativeSeparators(folder);
    if (!owner.error.isEmpty())
        return QCoreApplication::translate("ProjectLock", "The project %1 cannot be opened for writing: %2.")
            .arg(name, owner.error);
    return QCoreApplication::translate("ProjectLock",
                                       "The project %1 is open in %2. Only one program at a time can write a "
                                       "project.")
        .arg(name, ownerText(owner));
}

QString ProjectLock::readOnlyReason(const Owner& owner)
{
    if (!owner.error.isEmpty())
        return QCoreApplication::translate("ProjectLock", "The project is open read-only here: %1.").arg(owner.error);
    return QCoreApplication::translate("ProjectLock", "The project is open read-only here: %1 writes it.")
        .arg(ownerText(owner));
}

void ProjectLock::setReadOnly(const QString& folder, const QString& reason)
{
    const QString key = canonicalFolder(folder);
    readOnly().folder = key.isEmpty() ? QDir::cleanPath(folder) : key;
    readOnly().reason = folder.isEmpty() ? QString() : reason;
    if (folder.isEmpty())
        readOnly().folder.clear();
}

QString ProjectLock::writeRefusal(const QString& file)
{
    const ReadOnly& state = readOnly();
    // A project moved away while open here is written no more at its old place.
    if (state.folder.isEmpty() && !file.isEmpty())
        return movedText(file);
    if (state.folder.isEmpty() || file.isEmpty())
        return state.reason;
    // The file's folder with its links resolved (the file itself may not exist yet).
    return isInside(file, state.folder) ? state.reason : QString();
}
