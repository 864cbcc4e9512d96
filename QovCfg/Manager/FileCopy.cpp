/*
 * Copies files and links, replaces small files whole, and lists, flushes and removes folders
 * through direct POSIX calls. copyLink(), copyBytes() and putWhole() return 0 or an errno value,
 * while the calls that take `why` return false and put the reason there as text. New files are
 * created exclusively, so copyFile() and makeEmpty() refuse a target that exists. Removal goes
 * depth first through open descriptors, follows no links and stays on the device of the top
 * folder.
 */
#include "FileCopy.h"

#include "COM/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace {
// Empties the folder open as `fd` (which it closes), on the device `dev`;
// 0 or the first errno that kept something.
int emptyFolder(int fd, dev_t dev)
{
    // A read-only folder of this user's (one a Save As carried with its
    // mode) lets its names be removed.
    struct stat self;
    // Mode 0555 becomes 0755 here. A failed change is not reported; the removals below then give
    // the error.
    if (::fstat(fd, &self) == 0 && self.st_uid == ::geteuid() && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Taken before close(), which may change errno. The descriptor is still this function's to
        // close, as fdopendir() takes it over only on success.
        const int error = errno;
        ::close(fd);
        return error;
    }
    int kept = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        // Looks at a link itself, so a link to a folder is unlinked below and its target left
        // alone.
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // The first error is kept and the loop goes on, removing whatever else it can.
            kept = kept ? kept : errno;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(fd, name, 0) != 0)
                kept = kept ? kept : errno;
            continue;
        }
        // Another file system mounted here is left untouched; EXDEV then keeps the folders above
        // it from being removed.
        if (info.st_dev != dev) {
            kept = kept ? kept : EXDEV;
            continue;
        }
        const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The inner call closes `sub` on every path.
        const int error = sub < 0 ? errno : emptyFolder(sub, dev);
        if (error == 0 && ::unlinkat(fd, name, AT_REMOVEDIR) != 0)
            kept = kept ? kept : errno;
        else if (error)
            kept = kept ? kept : error;
    }
    ::closedir(dir);
    return kept;
}

int makeNew(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
} // namespace

int FileCopy::copyLink(int fromDir, const char* from, int toDir, const char* to)
{
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        // readlinkat() adds no terminating zero and cuts a long text without an error.
        const ssize_t got = ::readlinkat(fromDir, from, text.data(), size_t(text.size()));
        if (got < 0)
            return errno;
        // A completely filled buffer may hold a cut text: 256 bytes got out of 256 means another
        // try with 512.
        if (got < text.size()) {
            text.truncate(int(got));
            break;
        }
        text.resize(text.size() * 2);
    }
    return ::symlinkat(text.constData(), toDir, to) == 0 ? 0 : errno;
}

QString FileCopy::kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QObject::tr("it is a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QObject::tr("it is a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QObject::tr("it is a device file");
    return QObject::tr("it is no file, link or folder");
}

bool FileCopy::makeEmpty(const QString& file, QString* why)
{
    const int fd = makeNew(QFile::encodeName(file));
    if (fd < 0) {
        *why = SystemError::text(errno);
        return false;
    }
    ::close(fd);
    return true;
}

int FileCopy::copyBytes(int in, int out)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // write() may take only part: if 4096 bytes of a longer block are taken, the next round
        // starts at byte 4096.
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write that takes nothing would repeat for ever, so it ends as EIO.
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += put;
        }
        if (error)
            break;
    }
    return error;
}

bool FileCopy::isMountRoot(int at, const char* name)
{
    // The kernel marks a mount's root.
    struct statx extended;
    // The mask tells whether the attribute is reported at all; false therefore also covers "cannot
    // tell".
    return ::statx(at, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &extended) == 0
        && (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool FileCopy::copyFile(const QString& from, const QString& to, QString* why)
{
    // A link as the source is refused instead of followed; copyLink() copies links.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *why = SystemError::text(errno);
        return false;
    }
    const QByteArray target = QFile::encodeName(to);
    const int out = makeNew(target);
    if (out < 0) {
        *why = SystemError::text(errno);
        ::close(in);
        return false;
    }
    int error = copyBytes(in, out);
    // Errors of delayed writes may show up only at fsync() or close(), so both count as a failed
    // copy.
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    // The target is this call's own, since makeNew() refused an existing one, so the partial copy
    // can be deleted.
    if (error) {
        *why = SystemError::text(error);
        ::unlink(target.constData());
        return false;
    }
    return true;
}

int FileCopy::putWhole(int dir, const QByteArray& name, const QByteArray& text)
{
    // The text goes to a neighbouring name first and is renamed over the old file, so a reader
    // finds either the old text or the new one. A leftover from an interrupted run is removed, as
    // O_EXCL would refuse it.
    const QByteArray next = name + ".new";
    ::unlinkat(dir, next.constData(), 0);
    const int fd = ::openat(dir, next.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const ssize_t put = ::write(fd, text.constData(), size_t(text.size()));
        // A short write counts as a full disk: 60 of 100 bytes written gives ENOSPC.
        if (put != text.size())
            error = put < 0 ? errno : ENOSPC;
        if (!error && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && !error)
            error = errno;
    }
    // Reached without error only when the new text was flushed and closed; until then the old file
    // stays in place.
    if (!error && ::renameat(dir, next.constData(), dir, name.constData()) != 0)
        error = errno;
    if (error)
        ::unlinkat(dir, next.constData(), 0);
    return error;
}

bool FileCopy::namesIn(int fd, QVector<QByteArray>& names, bool folders)
{
    // A listing of its own: the caller's descriptor stays open and unmoved.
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
    // readdir() returns null both at the end and on failure; only errno tells them apart, so it
    // must be 0 before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info;
        // Some file systems give no entry type; those entries are looked up instead. Links to
        // folders do not count as folders.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0
            && (!folders || entry->d_type == DT_DIR
                || (entry->d_type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(info.st_mode))))
            names << QByteArray(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

bool FileCopy::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Syncing a file does not cover its name; a created or renamed entry lasts through a crash
    // once its folder is synced.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool FileCopy::removeFolder(const QString& folder, QString* why)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    int error = fd < 0 ? errno : (::fstat(fd, &info) != 0 ? errno : 0);
    // Closed here only when fstat() failed, because emptyFolder() closes the descriptor itself.
    if (fd >= 0 && error)
        ::close(fd);
    else if (fd >= 0)
        error = emptyFolder(fd, info.st_dev);
    if (!error && ::rmdir(path.constData()) != 0)
        error = errno;
    // A folder that is already gone counts as removed.
    if (!error || error == ENOENT)
        return true;
    *why = SystemError::text(error);
    return false;
}
