#include "SaveAsBuild.h"

#include "COM/ProjectFiles.h"
#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/ProjectDbCopy.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kCommitFile = "commit.db";

bool lstatOf(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

bool isPlainFolder(const QString& path)
{
    struct stat info;
    return lstatOf(path, &info) && S_ISDIR(info.st_mode);
}

bool isPlainFile(const QString& path)
{
    struct stat info;
    return lstatOf(path, &info) && S_ISREG(info.st_mode);
}

bool renamed(const QString& from, const QString& to, QString* why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QDir::toNativeSeparators(to) + QStringLiteral(": ") + SystemError::text(errno);
    return false;
}

// The project's name comes last, with every other file in place.
bool isPrj(const QString& relative)
{
    return relative.endsWith(QLatin1String(".prj")) && !relative.contains(QLatin1Char('/'));
}

// The parent folders of `relative` under `target`, made where missing; one
// that is a link or no folder is refused.
bool makeParents(const QString& target, const QString& relative, QString* why)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString dir = target;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        dir += QLatin1Char('/') + parts.at(i);
        struct stat info;
        if (!lstatOf(dir, &info)) {
            if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0) {
                *why = QDir::toNativeSeparators(dir) + QStringLiteral(": ") + SystemError::text(errno);
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            *why = QObject::tr("%1 is no folder (or a link): nothing is written through it")
                       .arg(QDir::toNativeSeparators(dir));
            return false;
        }
    }
    return true;
}

// The files under `folder`, by their names relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    if (!isPlainFolder(folder))
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

QString shownList(const QStringList& names)
{
    QStringList shown;
    for (const QString& name : names)
        shown << QDir::toNativeSeparators(name);
    return shown.join(QStringLiteral(", "));
}
} // namespace

QString SaveAsBuild::folderName()
{
    return QStringLiteral(".QovCfg.save-as");
}

SaveAsBuild::SaveAsBuild(const QString& target) : m_target(target)
{
}

QString SaveAsBuild::path() const
{
    return m_target + QLatin1Char('/') + folderName();
}

QString SaveAsBuild::filesPath() const
{
    return path() + QStringLiteral("/files");
}

QString SaveAsBuild::commitFile() const
{
    return path() + QLatin1Char('/') + QLatin1String(kCommitFile);
}

bool SaveAsBuild::begin(QString* why)
{
    for (const QString& folder : {path(), filesPath()}) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
            *why = QDir::toNativeSeparators(folder) + QStringLiteral(": ") + SystemError::text(errno);
            return false;
        }
    }
    return FileCopy::makeEmpty(commitFile(), why);
}

void SaveAsBuild::sync() const
{
    QDirIterator it(filesPath(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        FileCopy::syncFolder(it.next());
    FileCopy::syncFolder(filesPath());
    FileCopy::syncFolder(path());
    FileCopy::syncFolder(m_target);
}

bool SaveAsBuild::ownFile(const QString& file, QString* why) const
{
    const QString copy = path() + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral(".own");
    if (!FileCopy::copyFile(file, copy, why))
        return false;
    if (!renamed(copy, file, why)) {
        ::unlink(QFile::encodeName(copy).constData());
        return false;
    }
    FileCopy::syncFolder(m_target);
    return true;
}

bool SaveAsBuild::setAside(const QString& file, QString* why)
{
    const QString aside = path() + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral(".replaced");
    // The file first: a journal left without its file is no journal of the
    // empty file that takes its place.
    for (const char* tail : {"", "-journal", "-wal", "-shm"}) {
        struct stat info;
        const QString from = file + QLatin1String(tail);
        if (!lstatOf(from, &info))
            continue;
        if (!renamed(from, aside + QLatin1String(tail), why))
            return false;
        m_aside.append({from, aside + QLatin1String(tail)});
    }
    const bool made = FileCopy::makeEmpty(file, why);
    FileCopy::syncFolder(path());
    FileCopy::syncFolder(m_target);
    return made;
}

void SaveAsBuild::restoreAside()
{
    QString why;
    for (auto it = m_aside.crbegin(); it != m_aside.crend(); ++it) {
        if (!renamed(it->second, it->first, &why))
            qWarning().noquote() << "Save As could not put back" << it->first << why;
    }
    if (!m_aside.isEmpty())
        FileCopy::syncFolder(m_target);
    m_aside.clear();
}

bool SaveAsBuild::place(const QStringList& drop, QString* why)
{
    QStringList built = filesUnder(filesPath());
    std::stable_sort(built.begin(), built.end(),
                     [](const QString& a, const QString& b) { return !isPrj(a) && isPrj(b); });
    QSet<QString> folders{m_target};
    const auto syncFolders = [&folders] {
        for (const QString& folder : qAsConst(folders))
            FileCopy::syncFolder(folder);
    };
    bool synced = false;
    for (const QString& relative : qAsConst(built)) {
        const QString to = m_target + QLatin1Char('/') + relative;
        if (isPrj(relative) && !synced) {
            syncFolders();
            synced = true;
        }
        if (!makeParents(m_target, relative, why) || !renamed(filesPath() + QLatin1Char('/') + relative, to, why))
            return false;
        folders << QFileInfo(to).path();
    }
    syncFolders();
    // One project in the folder, named once.
    for (const QString& name : drop) {
        const QString file = m_target + QLatin1Char('/') + name;
        if (!name.contains(QLatin1Char('/')) && isPlainFile(file)
            && ::unlink(QFile::encodeName(file).constData()) != 0) {
            *why = QDir::toNativeSeparators(file) + QStringLiteral(": ") + SystemError::text(errno);
            return false;
        }
    }
    FileCopy::syncFolder(m_target);
    m_aside.clear();
    discard();
    return true;
}

void SaveAsBuild::discard()
{
    // Only what a Save As built there: the build is a plain folder.
    if (isPlainFolder(path()))
        QDir(path()).removeRecursively();
    FileCopy::syncFolder(m_target);
}

SaveAsBuild::Leftover SaveAsBuild::inspect(const QString& folder)
{
    Leftover left;
    const SaveAsBuild build(folder);
    struct stat info;
    if (!lstatOf(build.path(), &info))
        return left;
    const QString shown = QDir::toNativeSeparators(folder);
    const QString buildShown = QDir::toNativeSeparators(build.path());
    if (!S_ISDIR(info.st_mode)) {
        left.words = QObject::tr("%1 is no folder a Save As of this program makes (a link or a file): it is left as "
                                 "it is.")
                         .arg(buildShown);
        return left;
    }
    left.removable = true;
    QString unread;
    bool saved = false;
    if (isPlainFile(build.commitFile())) {
        ProjectDbCheck::recover(build.commitFile());
        saved = ProjectDbCopy::isMarked(build.commitFile(), &unread);
    }
    QStringList words{QObject::tr("A Save As into %1 was cut off.").arg(shown)};
    if (!unread.isEmpty())
        words << QObject::tr("Whether it wrote the databases cannot be told: %1.").arg(unread);
    else if (saved)
        words << QObject::tr("It had written the databases: %1 and %2 hold the project it saved.")
                     .arg(QLatin1String(ProjectFiles::Database), QLatin1String(ProjectFiles::LogDatabase));
    else if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)))
        words << QObject::tr("It had not written the databases: %1 and %2 hold what they held before it.")
                     .arg(QLatin1String(ProjectFiles::Database), QLatin1String(ProjectFiles::LogDatabase));
    else
        words << QObject::tr("It had not written the databases: the folder holds none.");
    const QStringList pending = filesUnder(build.filesPath());
    if (!pending.isEmpty())
        words << QObject::tr("These files of it are not in place: %1 (they are in %2).")
                     .arg(shownList(pending), QDir::toNativeSeparators(build.filesPath()));
    else if (saved)
        words << QObject::tr("All of its files are in place.");
    QStringList more = QDir(build.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString mark = QLatin1String(kCommitFile);
    for (const QString& own : QStringList{QStringLiteral("files"), mark, mark + QStringLiteral("-journal")})
        more.removeAll(own);
    if (!more.isEmpty())
        words << QObject::tr("%1 also holds %2.").arg(buildShown, shownList(more));
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.prj")}, QDir::Files | QDir::Hidden);
    if (names.size() > 1)
        words << QObject::tr("The folder holds more than one project name: %1.").arg(shownList(names));
    if (saved && pending.isEmpty() && names.size() <= 1)
        words << QObject::tr("The project there is whole; only %1 is left.").arg(buildShown);
    else
        words << QObject::tr("Save As into the folder again to make it whole.");
    left.words = words.join(QLatin1Char(' '));
    return left;
}

QString SaveAsBuild::removeQuestion(const QString& folder)
{
    return QObject::tr("Remove %1, what the cut left? Nothing else in the folder changes.")
        .arg(QDir::toNativeSeparators(SaveAsBuild(folder).path()));
}

bool SaveAsBuild::remove(const QString& folder, QString* why)
{
    const SaveAsBuild build(folder);
    if (!isPlainFolder(build.path()) || !QDir(build.path()).removeRecursively()) {
        *why = QObject::tr("%1 could not be removed").arg(QDir::toNativeSeparators(build.path()));
        return false;
    }
    FileCopy::syncFolder(folder);
    return true;
}
