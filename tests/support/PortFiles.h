#ifndef PORTFILES_H
#define PORTFILES_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// What this process holds of a serial port, as the system sees it.

// The descriptors of this process open on the device (a fake panel keeps
// one of its own on its pseudo-terminal).
inline int descriptorsOn(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    QDir fds(QStringLiteral("/proc/self/fd"));
    int count = 0;
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!target.isEmpty() && QFile::symLinkTarget(fds.filePath(fd)) == target)
            ++count;
    }
    return count;
}

// The lock files QSerialPort leaves for the device ("LCK..pts_3" for
// /dev/pts/3) in the folders it may choose.
inline QStringList portLockFiles(const QString& device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const char* folder : {"/run/lock", "/var/lock", "/tmp", "/var/tmp"}) {
        const QString path = QLatin1String(folder) + QStringLiteral("/LCK..") + name;
        if (QFileInfo(path).isFile())
            found << path;
    }
    return found;
}

#endif // PORTFILES_H
