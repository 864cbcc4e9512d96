/*
 * Builds each path on one function-local static override, falling back to the executable's folder
 * while that is empty.
 */
#include "AppDir.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overridePath()
{
    static QString s_path;
    return s_path;
}
}

QString AppDir::path()
{
    const QString& forced = overridePath();
    if (!forced.isEmpty())
        return forced;
    return QCoreApplication::applicationDirPath();
}

QString AppDir::filePath(const QString& relative)
{
    return path() + QLatin1Char('/') + relative;
}

QString AppDir::configIni()
{
    return filePath(QStringLiteral("Config.ini"));
}

void AppDir::setPath(const QString& dir)
{
    // Stored as an absolute path, so a later change of the working directory does not move it.
    overridePath() = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}
