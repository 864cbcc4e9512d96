/*
 * Resolves a device type code to a picture file and a file to a small decoded picture. Callers
 * pass the path from pathOf() to cellPixmap(), which tries Qt's shared pixmap cache first and then
 * cellImage(), whose own hash still has the decoded image after the pixmap was evicted.
 */
#include "DevicePicture.h"

#include "COM/AppDir.h"
#include "COM/config.h"

#include <QHash>
#include <QPixmapCache>

namespace {
const char* const kFallback = "00";
const int kCellSize = 20;
} // namespace

QString DevicePicture::fileOf(const QString& name)
{
    return AppDir::filePath(QStringLiteral("devico/%1.png").arg(name));
}

QString DevicePicture::pathOf(int code)
{
    if (!config::instance()->getSysSetXmlInfo().deviceType.contains(code))
        return fileOf(QLatin1String(kFallback));
    return config::instance()->getDevImgPath(code, PNG);
}

QImage DevicePicture::cellImage(const QString& path)
{
    static QHash<QString, QImage> cache;
    const auto found = cache.constFind(path);
    if (found != cache.constEnd())
        return *found;
    QImage image;
    // The aspect ratio is not kept: a 40 x 30 file is squeezed to 20 x 20, so every cell picture
    // fills the same square.
    if (image.load(path))
        image = image.scaled(kCellSize, kCellSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // An unreadable file is not cached: it may be put in place later.
    if (!image.isNull())
        cache.insert(path, image);
    return image;
}

QPixmap DevicePicture::cellPixmap(const QString& path)
{
    const QString key = QStringLiteral("qov_cell_picture:") + path;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage image = cellImage(path);
    if (image.isNull())
        return QPixmap();
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
