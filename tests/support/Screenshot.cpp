/*
 * Grabs a widget's picture into the build's screenshot folder, creating that folder on demand.
 */
#include "Screenshot.h"
#include "BuildPaths.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString screenshotDir()
{
    return BuildPaths::screenshotDir();
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    // mkpath() also succeeds when the folder exists already. A null widget ends here too, with the
    // same warning.
    if (!widget || !QDir().mkpath(screenshotDir())) {
        qWarning("No screenshot folder %s", qPrintable(screenshotDir()));
        return QString();
    }
    const QString file = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(file, "PNG")) {
        qWarning("Could not write the screenshot %s", qPrintable(file));
        return QString();
    }
    return file;
}
