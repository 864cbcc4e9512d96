#include "Comm/PortHolder.h"

#include "COM/TextRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("PortHolder", text);
}

// The folders serial programs keep their port locks in (UUCP style lock
// files "LCK..<port>").
const char* const kLockFolders[] = {"/var/lock",  "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                    "/var/lock/lockdev", "/tmp", "/var/tmp"};

// The first bytes of a regular file (ReadBound at most), read without
// following a link and without blocking on a fifo; empty for anything else.
QByteArray readBounded(const QString& path)
{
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
    QString port = location.startsWith(QLatin1String("/dev/")) ? location.mid(5) : location;
    port.replace(QLatin1Char('/'), QLatin1Char('_'));
    QVector<qint64> looked;
    for (const char* folder : kLockFolders) {
        const qint64 pid = lockPid(readBounded(QLatin1String(folder) + QStringLiteral("/LCK..") + port));
        if (pid <= 0 || pid == self || looked.contains(pid))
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
