/*
 * Keeps one process-wide, mutex-guarded table of held files, keyed by device and inode, with a
 * count of holds. open() consults it twice, by name before opening and by descriptor after, and
 * parks a descriptor that turns out to be a held file. letGo() closes the parked ones when the
 * count runs out.
 */
#include "HeldFiles.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
using Identity = QPair<quint64, quint64>;

struct Held
{
    int count = 0;
    HeldFiles::Kind kind = HeldFiles::None;
    // Descriptors opened by a name that led to it after a look that did not:
    // closed only once the file is let go.
    QVector<int> parked;
};

QMutex& mutex()
{
    static QMutex lock;
    return lock;
}

QHash<Identity, Held>& held()
{
    static QHash<Identity, Held> files;
    return files;
}

Identity identityOf(const struct stat& info)
{
    return qMakePair(quint64(info.st_dev), quint64(info.st_ino));
}
} // namespace

void HeldFiles::hold(const struct stat& info, Kind kind)
{
    QMutexLocker locker(&mutex());
    Held& file = held()[identityOf(info)];
    ++file.count;
    // Database sticks: a later hold as Companion does not change it.
    if (file.kind != Database)
        file.kind = kind;
}

void HeldFiles::letGo(const struct stat& info)
{
    QVector<int> parked;
    {
        QMutexLocker locker(&mutex());
        const auto found = held().find(identityOf(info));
        // Held twice, the first call leaves 1 and returns; the second reaches 0 and goes on.
        if (found == held().end() || --found->count > 0)
            return;
        parked = found->parked;
        held().erase(found);
    }
    for (const int fd : qAsConst(parked))
        ::close(fd);
}

HeldFiles::Kind HeldFiles::kindOf(const struct stat& info)
{
    QMutexLocker locker(&mutex());
    return held().value(identityOf(info)).kind;
}

int HeldFiles::open(int at, const char* name, int flags)
{
    struct stat info;
    if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && kindOf(info) != None) {
        errno = EBUSY;
        return -1;
    }
    const int fd = ::openat(at, name, flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return fd;
    // One lock spans lookup and parking, so letGo() cannot erase the entry in between.
    QMutexLocker locker(&mutex());
    const auto found = held().find(identityOf(info));
    if (found == held().end())
        return fd;
    found->parked << fd;
    errno = EBUSY;
    return -1;
}
