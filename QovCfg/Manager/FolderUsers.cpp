/*
 * Finds the processes whose working or root folder is one of a given set, by walking /proc.
 * Folders are matched by device and inode, so the path by which a process came to its folder does
 * not matter. inside() opens /proc once, and the helpers resolve each process's links and name
 * against that descriptor. A process whose links cannot be read is passed over without an error.
 */
#include "FolderUsers.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QObject>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bounds on what the process table is read for: its entries, and a name.
const int kMostProcesses = 1 << 20;
const int kNameLimit = 64;

// The pid a /proc entry names; 0 for any other entry.
qint64 pidOf(const char* name)
{
    char* end = nullptr;
    errno = 0;
    const long long pid = std::strtoll(name, &end, 10);
    // Rejects "self" (no digits read) and "12ab" (text left over), so 0 can stand for "not a
    // process".
    return errno == 0 && end != name && *end == '\0' && pid > 0 ? qint64(pid) : 0;
}

// The folder (device and inode) `what` ("cwd" or "root") of a process leads
// to; false where it cannot be seen.
bool folderOf(int proc, const QByteArray& pid, const char* what, FolderUsers::Identity* folder)
{
    struct stat info;
    // Flags of 0 make fstatat follow the link, so `info` is the folder's and not the link's own.
    if (::fstatat(proc, QByteArray(pid + '/' + what).constData(), &info, 0) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *folder = qMakePair(quint64(info.st_dev), quint64(info.st_ino));
    return true;
}

QString nameOf(int proc, const QByteArray& pid)
{
    const int fd = ::openat(proc, QByteArray(pid + "/comm").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char text[kNameLimit];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    // The text read has no terminating zero, so its length is passed on; trimmed() drops the
    // newline.
    return got > 0 ? QString::fromLocal8Bit(text, int(got)).trimmed() : QString();
}
} // namespace

QVector<FolderUsers::User> FolderUsers::inside(const QSet<Identity>& folders, int most)
{
    QVector<User> users;
    const int proc = folders.isEmpty() ? -1 : ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return users;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (int i = 0; i < entries.size() && i < kMostProcesses && users.size() < most; ++i) {
        const QByteArray name = entries.at(i).toLatin1();
        const qint64 pid = pidOf(name.constData());
        if (pid == 0 || pid == self)
            continue;
        for (const char* what : {"cwd", "root"}) {
            Identity folder;
            if (folderOf(proc, name, what, &folder) && folders.contains(folder)) {
                users.append(User{pid, nameOf(proc, name), folder});
                // A process whose two links both match is listed once, under its cwd.
                break;
            }
        }
    }
    ::close(proc);
    return users;
}

QString FolderUsers::named(const User& user)
{
    return user.name.isEmpty() ? QObject::tr("process %1").arg(user.pid)
                               : QObject::tr("%1 (process %2)").arg(user.name).arg(user.pid);
}
