#include "SaveAsCarry.h"

#include "COM/ProjectFiles.h"
#include "COM/ProjectLock.h"
#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/SaveAsBuild.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file that changed between its look and its open is not taken.
const int kChanged = -1;

struct Walk
{
    dev_t dev = 0; // the target's filesystem
    QString entry;
    QString why;

    bool fail(const QString& relative, const QString& words)
    {
        entry = relative;
        why = words;
        return false;
    }
    bool failed(const QString& relative, int error)
    {
        return fail(relative, error == kChanged ? QObject::tr("it changed while Save As read it")
                                                : SystemError::text(error));
    }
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

// The names in the folder open as `fd`; false with errno kept.
bool namesIn(int fd, QVector<QByteArray>& names)
{
    const int listed = ::dup(fd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        errno = error;
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

bool isMount(int at, const char* name, const struct stat& info, dev_t dev)
{
    return info.st_dev != dev || FileCopy::isMountRoot(at, name);
}

// The owner and group of `info` where this user may give them, else the group alone.
void takeOwner(int at, const char* name, const struct stat& info)
{
    if (::fchownat(at, name, info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
        (void)!::fchownat(at, name, uid_t(-1), info.st_gid, AT_SYMLINK_NOFOLLOW);
}

// The regular file `name` of `from` copied as the new file `name` of `to`,
// with its mode (never set-id bits), owner or group and times; 0 or errno.
int copyFile(int from, int to, const char* name, const struct stat& info)
{
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat opened;
    if (::fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev
        || opened.st_ino != info.st_ino) {
        ::close(in);
        return kChanged;
    }
    const int out = ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = FileCopy::copyBytes(in, out);
    if (!error && ::fchown(out, info.st_uid, info.st_gid) != 0)
        (void)!::fchown(out, uid_t(-1), info.st_gid);
    if (!error && ::fchmod(out, info.st_mode & 0777) != 0)
        error = errno;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (!error)
        ::futimens(out, times);
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlinkat(to, name, 0);
    return error;
}

// The symbolic link `name` of `from` made again in `to`, leading where it
// leads (never followed); 0 or errno.
int copyLink(int from, int to, const char* name, const struct stat& info)
{
    if (const int error = FileCopy::copyLink(from, name, to, name))
        return error;
    takeOwner(to, name, info);
    return 0;
}

// A second name of the file in the build; a copy where the system refuses
// the link (another disk, protected hard links, too many links).
int carryFile(int from, int to, const char* name, const struct stat& info)
{
    if (::linkat(from, name, to, name, 0) == 0)
        return 0;
    const int error = errno;
    if (error != EPERM && error != EXDEV && error != EMLINK && error != EOPNOTSUPP && error != EACCES)
        return error;
    return copyFile(from, to, name, info);
}

bool carryFolder(int from, int to, const QString& relative, Walk& walk);

// The entry `name` of `from` into `to`.
bool carryEntry(int from, int to, const QByteArray& name, const QString& relative, Walk& walk)
{
    const QString decoded = QFile::decodeName(name);
    const QString path = relative.isEmpty() ? decoded : relative + QLatin1Char('/') + decoded;
    struct stat info;
    if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? true : walk.failed(path, errno);
    const bool top = relative.isEmpty();
    if (SaveAsCarry::isOldLeftover(decoded) || (top && SaveAsCarry::isProjectsOwn(decoded, S_ISDIR(info.st_mode))))
        return true;
    if (S_ISDIR(info.st_mode) && isMount(from, name.constData(), info, walk.dev))
        return walk.fail(path, QObject::tr("another disk or folder is mounted there, which cannot be moved into the "
                                           "copy"));
    struct stat there;
    if (::fstatat(to, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        // The copy holds this path: the copy's wins, but a folder's entries
        // are carried into the copy's folder of that name.
        if (!S_ISDIR(info.st_mode))
            return true;
        if (!S_ISDIR(there.st_mode))
            return walk.fail(path, QObject::tr("the copy holds a file of that name in its place"));
        Folder source(openFolder(from, name.constData()));
        if (source.fd() < 0)
            return walk.failed(path, errno);
        Folder built(openFolder(to, name.constData()));
        if (built.fd() < 0)
            return walk.failed(path, errno);
        return carryFolder(source.fd(), built.fd(), path, walk);
    }
    if (errno != ENOENT)
        return walk.failed(path, errno);
    if (S_ISREG(info.st_mode)) {
        const int error = carryFile(from, to, name.constData(), info);
        return error ? walk.failed(path, error) : true;
    }
    if (S_ISLNK(info.st_mode)) {
        const int error = copyLink(from, to, name.constData(), info);
        return error ? walk.failed(path, error) : true;
    }
    if (!S_ISDIR(info.st_mode))
        return walk.fail(path, FileCopy::kindOf(info.st_mode));
    Folder source(openFolder(from, name.constData()));
    struct stat opened;
    if (source.fd() < 0 || ::fstat(source.fd(), &opened) != 0)
        return walk.failed(path, errno);
    if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
        return walk.failed(path, kChanged);
    if (::mkdirat(to, name.constData(), 0700) != 0)
        return walk.failed(path, errno);
    // Its group first: what is made inside takes it.
    takeOwner(to, name.constData(), info);
    Folder built(openFolder(to, name.constData()));
    if (built.fd() < 0)
        return walk.failed(path, errno);
    if (!carryFolder(source.fd(), built.fd(), path, walk))
        return false;
    // Its mode last: a folder it makes read-only still takes its entries.
    if (::fchmod(built.fd(), info.st_mode & 07777) != 0)
        return walk.failed(path, errno);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(built.fd(), times);
    return true;
}

bool carryFolder(int from, int to, const QString& relative, Walk& walk)
{
    QVector<QByteArray> names;
    if (!namesIn(from, names))
        return walk.failed(relative, errno);
    for (const QByteArray& name : qAsConst(names)) {
        if (!carryEntry(from, to, name, relative, walk))
            return false;
    }
    return true;
}
} // namespace

bool SaveAsCarry::isProjectsOwn(const QString& name, bool isFolder)
{
    if (!isFolder && name.endsWith(QLatin1String(".prj")))
        return true;
    // The databases and the files SQLite keeps beside them.
    if (ProjectFiles::isDatabaseOrSqliteFile(name))
        return true;
    return name == ProjectLock::fileName() || name.startsWith(SaveAsBuild::markName())
        || name == QFileInfo(SaveAsBuild::insideName(QStringLiteral("/"))).fileName()
        || name == QLatin1String(SaveAsBuild::OldBuildName) || name == QLatin1String(SaveAsBuild::OldRecordName);
}

bool SaveAsCarry::isOldLeftover(const QString& name)
{
    return name.contains(QLatin1String(".unfinished-save-as-"));
}

bool SaveAsCarry::carry(const QString& target, const QString& build, QString* entry, QString* why)
{
    Walk walk;
    Folder from(openFolder(AT_FDCWD, QFile::encodeName(target).constData()));
    const int fromError = errno;
    Folder to(openFolder(AT_FDCWD, QFile::encodeName(build).constData()));
    struct stat info;
    bool carried = false;
    if (from.fd() < 0)
        carried = walk.failed(QString(), fromError);
    else if (to.fd() < 0 || ::fstat(from.fd(), &info) != 0)
        carried = walk.failed(QString(), errno);
    else {
        walk.dev = info.st_dev;
        carried = carryFolder(from.fd(), to.fd(), QString(), walk);
    }
    if (!carried) {
        *entry = walk.entry.isEmpty() ? target : target + QLatin1Char('/') + walk.entry;
        *why = walk.why;
    }
    return carried;
}
