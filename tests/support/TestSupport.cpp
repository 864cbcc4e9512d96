#include "TestSupport.h"

#include "COM/AppDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(item);
        if (QFileInfo(item).isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else {
            if (QFileInfo(item).isExecutable())
                continue; // the program itself and other binaries are not data
            QFile::remove(target);
            if (!QFile::copy(item, target))
                return false;
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

QString TempAppDir::templateDir()
{
    return QString::fromLocal8Bit(qgetenv("QOV_APP_TEMPLATE_DIR"));
}

TempAppDir::TempAppDir()
{
    if (!m_dir.isValid())
        return;
    const QString templates = templateDir();
    if (templates.isEmpty() || !copyTree(templates, m_dir.path()))
        return;
    // Never inherit logs or projects of a developer's run.
    QDir(m_dir.filePath(QStringLiteral("log"))).removeRecursively();
    QDir projects(m_dir.filePath(QStringLiteral("Projects")));
    projects.removeRecursively();
    QDir().mkpath(projects.path());
    QFile::remove(m_dir.filePath(QStringLiteral("lastProject.prj")));
    AppDir::setPath(m_dir.path());
    m_valid = true;
}

TempAppDir::~TempAppDir()
{
    AppDir::setPath(QString());
}
