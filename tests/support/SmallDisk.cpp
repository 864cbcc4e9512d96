/*
 * Mounts a tmpfs of the given size on a temporary folder, then uses its space up and wins it back
 * through one filler file.
 */
#include "SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {
const char* const kFiller = ".filler";
}

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount go through while files are still open. It comes before m_dir is
    // destroyed, which then removes the folder underneath.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool SmallDisk::fillLeaving(qint64 bytes)
{
    QFile filler(filePath(QLatin1String(kFiller)));
    if (!filler.open(QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    while (freeBytes() > bytes) {
        // With 4096-byte pages, 12288 free and 5000 to leave, it writes 4096, then 3192; the
        // second takes a whole page, so 4096 stay free. Without the flush, buffered bytes would
        // not show in freeBytes().
        const qint64 chunk = qMin<qint64>(block.size(), freeBytes() - bytes);
        if (filler.write(block.constData(), chunk) != chunk || !filler.flush())
            return false;
    }
    return true;
}

void SmallDisk::makeRoom()
{
    QFile::remove(filePath(QLatin1String(kFiller)));
}
