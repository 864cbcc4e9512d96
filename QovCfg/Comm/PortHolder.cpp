#include "Comm/PortHolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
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

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QString processText(qint64 pid, const QString& name)
{
    return name.isEmpty() ? tr("process %1").arg(pid) : tr("process %1 (%2)").arg(pid).arg(name);
}
} // namespace

QString PortHolder::systemLocation(const QString& portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

QString PortHolder::describe(const QString& portName)
{
    if (portName.isEmpty())
        return QString();
    const QString location = systemLocation(portName);
    const QString locked = fromLockFiles(location);
    return locked.isEmpty() ? fromOpenFiles(location) : locked;
}

QString PortHolder::fromLockFiles(const QString& location)
{
    QString port = location.startsWith(QLatin1String("/dev/")) ? location.mid(5) : location;
    port.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : kLockFolders) {
        const QString path = QLatin1String(folder) + QStringLiteral("/LCK..") + port;
        if (!QFileInfo(path).isFile())
            continue;
        qint64 pid = 0;
        QString host;
        QString app;
        // Only read: a QLockFile object that does not lock leaves the file alone.
        if (!QLockFile(path).getLockInfo(&pid, &host, &app) || pid <= 0)
            continue;
        const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
        if (here && (!processAlive(pid) || pid == QCoreApplication::applicationPid()))
            continue; // a lock left behind, or our own
        if (app.isEmpty() && here)
            app = processName(pid);
        const QString text = processText(pid, app);
        return here ? text : tr("%1 on host %2").arg(text, host);
    }
    return QString();
}

QString PortHolder::fromOpenFiles(const QString& location)
{
    const QString device = QFileInfo(location).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self)
            continue;
        // Another user's descriptors are not listed: the system tells nothing then.
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList links = fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& fd : links) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == device)
                return processText(pid, processName(pid));
        }
    }
    return QString();
}
