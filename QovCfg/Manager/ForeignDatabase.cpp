#include "ForeignDatabase.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {
// SQLite's lock bytes of a database file (its unix layer's).
const off_t kPendingByte = 0x40000000;
const off_t kReservedByte = kPendingByte + 1;
const char kHeader[] = "SQLite format 3";

void pause(int ms)
{
    const struct timespec step = {0, long(ms) * 1000000L};
    ::nanosleep(&step, nullptr);
}
} // namespace

const char* const ForeignDatabase::Companions[3] = {"-journal", "-wal", "-shm"};

bool ForeignDatabase::isDatabase(int dir, const char* name, const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || info.st_size < 512 || info.st_size % 512 != 0)
        return false;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[sizeof(kHeader)];
    const bool is = ::read(fd, head, sizeof(head)) == ssize_t(sizeof(head))
        && std::memcmp(head, kHeader, sizeof(kHeader)) == 0;
    ::close(fd);
    return is;
}

bool ForeignDatabase::isCompanion(int dir, const QByteArray& name, QByteArray* base)
{
    for (const char* companion : Companions) {
        if (!name.endsWith(companion))
            continue;
        const QByteArray db = name.left(name.size() - int(std::strlen(companion)));
        struct stat info;
        if (!db.isEmpty() && ::fstatat(dir, db.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && isDatabase(dir, db.constData(), info)) {
            if (base)
                *base = db;
            return true;
        }
    }
    return false;
}

int ForeignDatabase::take(int dir, const char* name, int waitMs)
{
    release();
    bool writable = true;
    m_fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // This user may not write it: a writer can only be looked for.
        writable = false;
        m_fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (m_fd < 0)
        return errno;
    for (int waited = 0;; waited += 20) {
        struct flock lock;
        std::memset(&lock, 0, sizeof(lock));
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kReservedByte;
        lock.l_len = 1;
        bool free = false;
        if (writable) {
            free = ::fcntl(m_fd, F_SETLK, &lock) == 0;
            if (!free && errno != EACCES && errno != EAGAIN) {
                const int error = errno;
                release();
                return error;
            }
        } else {
            free = ::fcntl(m_fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
        }
        if (free)
            return 0;
        if (waited >= waitMs) {
            release();
            return EBUSY;
        }
        pause(20);
    }
}

void ForeignDatabase::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
