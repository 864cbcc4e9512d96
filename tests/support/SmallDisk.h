#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QString>
#include <QTemporaryDir>

// A small tmpfs filesystem mounted on a temporary folder, to fill up and
// write into until the disk is full. Mounting needs root; where it is not
// allowed isMounted() is false and the test skips the case.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why the mount failed.
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Free bytes left on the filesystem.
    qint64 freeBytes() const;
    // Writes a filler file so that about `bytes` stay free; false when it cannot.
    bool fillLeaving(qint64 bytes);
    // Removes the filler: the space is back.
    void makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

#endif // SMALLDISK_H
