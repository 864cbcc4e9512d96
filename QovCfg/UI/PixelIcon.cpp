#include "UI/PixelIcon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QSysInfo>

namespace PixelIcon {

QIcon make(const QString& name, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QResource raw(QStringLiteral(":/image/raw/%1-%2.argb").arg(name).arg(size));
        const qint64 bytes = qint64(size) * size * 4;
        // The kept words are little-endian: elsewhere the PNG is read.
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || !raw.isValid()
            || raw.compressionAlgorithm() != QResource::NoCompression || raw.size() != bytes)
            return QIcon(QStringLiteral(":/image/%1.png").arg(name));
        // The pixmap may share the resource's bytes: read-only, and there as
        // long as the program runs.
        const QImage image(raw.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace PixelIcon
