/*
 * Hands out icons from one map shared by the whole program: of and scaled each build a key and a
 * maker, and shared runs the maker only when the map lacks the key.
 */
#include "UI/SharedIcon.h"

#include <QCoreApplication>
#include <QHash>

#include <functional>

namespace SharedIcon {

namespace {

QHash<QString, QIcon>& icons()
{
    static QHash<QString, QIcon> made;
    return made;
}

// The icons' pixmaps go with the application, not after it.
void forget()
{
    icons().clear();
}

QIcon shared(const QString& key, const std::function<QIcon()>& make)
{
    QHash<QString, QIcon>& made = icons();
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    // The map is empty at the first icon, so the cleanup is not registered again with each later
    // one.
    if (made.isEmpty())
        qAddPostRoutine(forget);
    const QIcon icon = make();
    made.insert(key, icon);
    return icon;
}

} // namespace

QIcon of(const QString& file)
{
    return shared(QStringLiteral("file:") + file, [&file] { return QIcon(file); });
}

QIcon scaled(const QPixmap& picture, int size)
{
    // The size is part of the key: one picture at 16 and at 32 gives two icons.
    const QString key = QStringLiteral("pixmap:%1:%2").arg(picture.cacheKey()).arg(size);
    return shared(key, [&picture, size] {
        return QIcon(picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
}

} // namespace SharedIcon
