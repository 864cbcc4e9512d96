/*
 * Fills a temporary directory from the built program's folder and makes it the program directory.
 * copyAppTemplate() names what to leave out and copyTree() does the copying. The path is switched
 * only after a full copy, and it is reset before the temporary directory member deletes the
 * folder.
 */
#include "TestSupport.h"

#include "COM/AppDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

bool copyTree(const QString& from, const QString& to, const QStringList& leaveOut)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        const QString relative = source.relativeFilePath(item);
        // The added slash keeps the match to whole path parts: "log" leaves out "log" and
        // "log/a.txt", but not "login.txt".
        const bool left = std::any_of(leaveOut.cbegin(), leaveOut.cend(), [&relative](const QString& entry) {
            return relative == entry || relative.startsWith(entry + QLatin1Char('/'));
        });
        if (left)
            continue;
        const QString target = to + QLatin1Char('/') + relative;
        if (QFileInfo(item).isDir()) {
            // Folders are made in their own right, so empty ones are copied too.
            if (!QDir().mkpath(target))
                return false;
        } else {
            if (QFileInfo(item).isExecutable())
                continue; // the program itself and other binaries are not data
            // QFile::copy() does not overwrite, so a file already at the target has to go first.
            QFile::remove(target);
            if (!QFile::copy(item, target))
                return false;
            // The copy takes over the source's permissions; from a read-only template it could not
            // be written without this.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

bool copyAppTemplate(const QString& to)
{
    const QString templates = TempAppDir::templateDir();
    // What a run adds: fileManager's projects and last project record, the
    // log's day folders, the panel simulator's database.
    const QStringList runFiles{QStringLiteral("log"), QStringLiteral("Projects"), QStringLiteral("lastProject.prj"),
                               QStringLiteral("Panel_Simulator")};
    return !templates.isEmpty() && copyTree(templates, to, runFiles)
           && QDir().mkpath(to + QStringLiteral("/Projects"));
}

QString TempAppDir::templateDir()
{
    return QString::fromLocal8Bit(qgetenv("QOV_APP_TEMPLATE_DIR"));
}

TempAppDir::TempAppDir()
{
    if (!m_dir.isValid())
        return;
    // Never inherit logs or projects of a developer's run.
    if (!copyAppTemplate(m_dir.path()))
        return;
    AppDir::setPath(m_dir.path());
    m_valid = true;
}

TempAppDir::~TempAppDir()
{
    AppDir::setPath(QString());
}
