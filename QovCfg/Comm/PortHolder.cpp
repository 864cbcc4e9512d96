#include "Comm/PortHolder.h"

#include "COM/TextRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("PortHolder", text);
}

// The folders serial programs keep their port locks in (UUCP style lock
// files "LCK..<port>"), in the order QSerialPort looks in them; the last is
// the temporary folder of the process.
QStringList serialLockFolders()
{
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"), QDir::tempPath()};
}

bool isRegular(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// What a file that is no lock file is, in the user's words.
QString kindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return tr("a FIFO");
    if (S_ISSOCK(mode))
        return tr("a socket");
    if (S_ISLNK(mode))
        return tr("a link");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return tr("a device");
    if (S_ISDIR(mode))
        return tr("a folder");
    return tr("a file of an unknown kind");
}

QString sizeText(qint64 size)
{
    const qint64 mib = qint64(1) << 20;
    if (size >= (mib << 10))
        return tr("a file of %1 GiB").arg((size + (mib << 9)) >> 30);
    if (size >= mib)
        return tr("a file of %1 MiB").arg((size + (mib >> 1)) >> 20);
    return tr("a file of %1 bytes").arg(size);
}

// The first bytes of a regular file (ReadBound at most), read without
// following a link and without blocking on a fifo; empty for anything else
// (a device is not even opened).
QByteArray readBounded(const QString& path)
{
    if (!isRegular(QFile::encodeName(path)))
        return QByteArray();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[PortHolder::ReadBound];
        const ssize_t size = ::pread(fd, buffer, sizeof buffer, 0);
        if (size > 0)
            bytes = QByteArray(buffer, static_cast<int>(size));
    }
    ::close(fd);
    return bytes;
}

} // namespace

QString PortHolder::systemLocation(const QString& portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

qint64 PortHolder::lockPid(const QByteArray& text)
{
    const int end = text.indexOf('\n');
    const QByteArray line = (end < 0 ? text : text.left(end)).trimmed();
    if (line.isEmpty() || line.size() > 10)
        return 0;
    qint64 pid = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

QString PortHolder::describe(const QString& portName)
{
    if (portName.isEmpty())
        return QString();
    const QString location = systemLocation(portName);
    const QString device = QFileInfo(location).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const qint64 self = QCoreApplication::applicationPid();

    // The processes the lock files name are looked at first; a name is given
    // only for one that has the device open.
    const QString name = lockName(portName);
    QVector<qint64> looked;
    for (const QString& folder : serialLockFolders()) {
        const qint64 pid = lockPid(readBounded(folder + QLatin1Char('/') + name));
        if (pid <= 0 || isOwnProcess(pid) || looked.contains(pid))
            continue;
        looked << pid;
        if (hasOpen(pid, device))
            return processText(pid);
    }
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid <= 0 || pid == self || looked.contains(pid))
            continue;
        if (hasOpen(pid, device))
            return processText(pid);
    }
    return QString();
}

QString PortHolder::lockName(const QString& portName)
{
    const QString location = systemLocation(portName);
    QString port = location.startsWith(QLatin1String("/dev/")) ? location.mid(5) : location;
    port.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + port;
}

QString PortHolder::serialLockPath(const QString& portName)
{
    if (portName.isEmpty())
        return QString();
    const QString name = lockName(portName);
    // As QSerialPort chooses: a name that is there counts as a lock file
    // when its target is.
    for (const QString& folder : serialLockFolders()) {
        const QByteArray dir = QFile::encodeName(folder);
        const QString path = folder + QLatin1Char('/') + name;
        if (::access(dir.constData(), R_OK) != 0)
            continue;
        if (::access(QFile::encodeName(path).constData(), F_OK) == 0 || ::access(dir.constData(), W_OK) == 0)
            return path;
    }
    return QString();
}

QString PortHolder::lockRefusal(const QString& portName)
{
    const QString path = serialLockPath(portName);
    if (path.isEmpty())
        return QString();
    const QString kind = notALockFile(path);
    if (!kind.isEmpty())
        return tr("%1 is a lock file that is not one: %2").arg(path, kind);
    // Qt takes a lock that names no program for a stale one, and the lock
    // older serial programs write names none (the process id alone): a live
    // process named there holds the port all the same.
    const QByteArray text = readBounded(path);
    const qint64 pid = lockPid(text);
    if (pid <= 0 || namesProgram(text) || isOwnProcess(pid) || !isRunning(pid))
        return QString();
    return tr("its lock file %1 names %2, which is running").arg(path, processText(pid));
}

bool PortHolder::namesProgram(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    return lines.size() > 1 && !lines.at(1).trimmed().isEmpty();
}

bool PortHolder::isRunning(qint64 pid)
{
    // Another user's process answers with EPERM: it runs all the same.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool PortHolder::isOwnProcess(qint64 pid)
{
    // A thread's id is a process id to the system (kill, /proc/<id>); the
    // program's own threads are the program, whatever a lock file says.
    return pid == QCoreApplication::applicationPid()
        || QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(pid));
}

QString PortHolder::notALockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0)
        return QString(); // nothing there: Qt makes its own
    if (!S_ISREG(seen.st_mode))
        return kindText(seen.st_mode);
    // A regular file may be swapped for anything until it is opened: what is
    // opened is what counts. Nothing of it is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP)
            return kindText(S_IFLNK);
        if (errno == ENXIO)
            return kindText(S_IFSOCK);
        return QString(); // not readable here: Qt cannot read it either
    }
    struct stat opened {};
    const bool known = ::fstat(fd, &opened) == 0;
    ::close(fd);
    if (!known)
        return QString();
    if (!S_ISREG(opened.st_mode))
        return kindText(opened.st_mode);
    // A lock file with more names than this one (a serial program makes it
    // under a temporary name and links it here) is a lock file all the same:
    // Qt takes a stale one over by removing this name and making a new file,
    // so nothing is written into the file the other names keep.
    if (opened.st_size > MaxLockFileSize)
        return sizeText(opened.st_size);
    return QString();
}

bool PortHolder::hasOpen(qint64 pid, const QString& device)
{
    // Another user's descriptors are not listed: the system confirms nothing then.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList links = fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& fd : links) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == device)
            return true;
    }
    return false;
}

QString PortHolder::processText(qint64 pid)
{
    QByteArray comm = readBounded(QStringLiteral("/proc/%1/comm").arg(pid));
    // The system ends the name with one line break of its own.
    if (comm.endsWith('\n'))
        comm.chop(1);
    const QString name = shownLine(QString::fromUtf8(comm), MaxNameLength);
    return name.isEmpty() ? tr("process %1").arg(pid) : tr("process %1 (%2)").arg(pid).arg(name);
}
