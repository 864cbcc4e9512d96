#include "UI/SharedIcon.h"

#include <QCoreApplication>
#include <QHash>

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

} // namespace

QIcon of(const QString& file)
{
    QHash<QString, QIcon>& made = icons();
    const auto found = made.constFind(file);
    if (found != made.constEnd())
        return *found;
    if (made.isEmpty())
        qAddPostRoutine(forget);
    const QIcon icon(file);
    made.insert(file, icon);
    return icon;
}

} // namespace SharedIcon
