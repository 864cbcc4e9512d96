#ifndef PLANTEDLOCK_H
#define PLANTEDLOCK_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Something another user ("nobody", from a child process) put under a
// port's lock name in a lock folder any user may write: a lock file with
// `text` (`size` past the text makes a hole, a sparse file that takes no
// disk space), a FIFO, a socket, a link to the path `text`, a second name
// of a lock file (planted beside it as "<name>.first"), or a device (as
// /dev/null is; only the superuser makes one, then gives it to nobody).
// Removed at the end when it was made here.
class PlantedLock
{
public:
    enum Kind { File, Fifo, Socket, Link, HardLink, Device };

    PlantedLock(const QString& device, const QByteArray& text, qint64 size = 0,
                const QString& folder = QStringLiteral("/tmp"), Kind kind = File)
        : m_kind(kind)
    {
        QString name = device.mid(5); // past "/dev/"
        name.replace('/', '_');
        m_path = folder + QStringLiteral("/LCK..") + name;
        const QByteArray path = QFile::encodeName(m_path);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(plant(path, text, size, kind));
        int status = 0;
        m_made = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_made = m_made && ::lstat(path.constData(), &m_planted) == 0 && m_planted.st_uid == 65534;
    }
    ~PlantedLock()
    {
        if (m_made)
            ::unlink(QFile::encodeName(m_path).constData());
        if (m_made && m_kind == HardLink)
            ::unlink(QFile::encodeName(m_path + QStringLiteral(".first")).constData());
    }
    PlantedLock(const PlantedLock&) = delete;
    PlantedLock& operator=(const PlantedLock&) = delete;

    bool isMade() const { return m_made; }
    QString path() const { return m_path; }
    // Still the very thing planted, unchanged.
    bool isIntact() const
    {
        struct stat now {};
        return ::lstat(QFile::encodeName(m_path).constData(), &now) == 0 && now.st_ino == m_planted.st_ino
            && now.st_mode == m_planted.st_mode && now.st_size == m_planted.st_size;
    }
    // Lets a reader blocked on the planted FIFO go on (it reads an end).
    void unblock() const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

private:
    // In the child: 0 when planted.
    static int plant(const QByteArray& path, const QByteArray& text, qint64 size, Kind kind)
    {
        if (kind == Device)
            return ::mknod(path.constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0
                        && ::lchown(path.constData(), 65534, 65534) == 0
                    ? 0
                    : 5;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        switch (kind) {
        case Fifo: return ::mkfifo(path.constData(), 0666) == 0 ? 0 : 3;
        case Link: return ::symlink(text.constData(), path.constData()) == 0 ? 0 : 3;
        case HardLink: {
            const QByteArray first = path + ".first";
            const int fd = ::open(first.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            return fd >= 0 && ::close(fd) == 0 && written && ::link(first.constData(), path.constData()) == 0 ? 0 : 3;
        }
        case Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(path.size()) >= sizeof address.sun_path)
                return 3;
            ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 3;
        }
        default: break;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return 3;
        bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        if (ok && size > text.size())
            ok = ::ftruncate(fd, size) == 0;
        return ::close(fd) == 0 && ok ? 0 : 4;
    }

    Kind m_kind;
    QString m_path;
    bool m_made = false;
    struct stat m_planted {};
};

#endif // PLANTEDLOCK_H
