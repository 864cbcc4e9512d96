#include "ProjectLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const char* const kLockFile = ".QovCfg.lock";

// The locks this process holds: a folder's lock file stays open (and
// locked) while any object holds it.
struct Held
{
    int fd = -1;
    int users = 0;
};

QHash<QString, Held>& heldLocks()
{
    static QHash<QString, Held> locks;
    return locks;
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

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

void writeOwner(int fd)
{
    const QByteArray text = "pid " + QByteArray::number(qint64(::getpid())) + "\nsince "
        + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
    // Only a hint for the program that finds the project held: the lock is
    // the flock, not the text.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size())
        qWarning("project lock: the owner could not be written into the lock file");
}

int lockNoWait(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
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
    return QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kLockFile));
}

bool ProjectLock::take(const QString& folder, Owner* owner)
{
    Owner found;
    const QString key = canonicalFolder(folder);
    if (key == m_key && isHeld())
        return true;
    release();
    if (key.isEmpty()) {
        found.error = QCoreApplication::translate("ProjectLock", "the folder %1 does not exist").arg(folder);
        if (owner)
            *owner = found;
        return false;
    }
    auto held = heldLocks().find(key);
    if (held != heldLocks().end()) {
        ++held->users;
        m_key = key;
        return true;
    }
    // Close-on-exec: a program this one starts must not inherit the lock.
    const QByteArray path = QFile::encodeName(key + QLatin1Char('/') + QLatin1String(kLockFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        found.error = QCoreApplication::translate("ProjectLock", "its lock file %1 cannot be opened: %2")
                          .arg(QFile::decodeName(path), errnoText(errno));
    } else if (const int error = lockNoWait(fd)) {
        if (error == EWOULDBLOCK)
            found = readOwner(fd);
        else
            found.error = QCoreApplication::translate("ProjectLock", "its lock file %1 cannot be locked: %2")
                              .arg(QFile::decodeName(path), errnoText(error));
        ::close(fd);
    } else {
        writeOwner(fd);
        heldLocks().insert(key, Held{fd, 1});
        m_key = key;
        return true;
    }
    if (owner)
        *owner = found;
    return false;
}

void ProjectLock::release()
{
    if (m_key.isEmpty())
        return;
    auto held = heldLocks().find(m_key);
    m_key.clear();
    if (held == heldLocks().end() || --held->users > 0)
        return;
    // Emptied while still held, so that no one reads this process as the owner.
    if (::ftruncate(held->fd, 0) != 0)
        qWarning("project lock: the lock file could not be emptied");
    ::close(held->fd); // lets the lock go
    heldLocks().erase(held);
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
    if (state.folder.isEmpty() || file.isEmpty())
        return state.reason;
    // The file's folder with its links resolved (the file itself may not exist yet).
    const QFileInfo info(file);
    const QString dir = canonicalFolder(info.absolutePath());
    const QString place = dir.isEmpty() ? QDir::cleanPath(info.absolutePath()) : dir;
    const bool inside = place == state.folder || place.startsWith(state.folder + QLatin1Char('/'));
    return inside ? state.reason : QString();
}
