#include "fileManager.h"

#include "COM/AppDir.h"
#include "Manager/FileCopy.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/ProjectDbCopy.h"
#include "Manager/ProjectSession.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

QString fileManager::m_strPrjPath;

namespace {
const char* const kDbFile = "QovFireSystem.db";
const char* const kLogDbFile = "Log.db";
const char* const kSysSetFile = "SysSet.xml";
const char* const kCsvFolder = "csvconfig";
const char* const kLastPrjFile = "lastProject.prj";

// Characters a project name may not hold: the name becomes a folder name and
// the dialogs refuse the same set.
const QString& forbiddenNameChars()
{
    static const QString chars = QStringLiteral("`~!@$%^&*|{}:;\"',?/\\");
    return chars;
}

// Absolute path with every symbolic link of its existing part resolved, so
// that two spellings of one folder compare equal even when the tail does not
// exist yet.
QString resolvedPath(const QString& path)
{
    QString head = QDir::cleanPath(QDir(path).absolutePath());
    QString tail;
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        tail = head.mid(slash) + tail;
        head = head.left(slash);
    }
    const QString canonical = QFileInfo(head.isEmpty() ? QStringLiteral("/") : head).canonicalFilePath();
    const QString base = canonical.isEmpty() ? head : canonical;
    return QDir::cleanPath(base + tail);
}

// What a path names, whatever the spelling: the same folder reached through
// a link or a bind mount has the same device and inode.
struct Identity
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool valid = false;
    bool operator==(const Identity& other) const { return valid && other.valid && dev == other.dev && ino == other.ino; }
};

Identity identityOf(const QString& path)
{
    Identity id;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        id.dev = info.st_dev;
        id.ino = info.st_ino;
        id.valid = true;
    }
    return id;
}

// The deepest folder of `path` that exists, every link of it resolved.
QString existingHead(const QString& path)
{
    QString head = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(head) && head.lastIndexOf(QLatin1Char('/')) > 0)
        head = head.left(head.lastIndexOf(QLatin1Char('/')));
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return canonical.isEmpty() ? QStringLiteral("/") : canonical;
}

bool isSame(const QString& path, const QString& folder)
{
    return QFileInfo::exists(path) && identityOf(path) == identityOf(folder);
}

// `path` is `folder` or lies inside it, by identity up every parent.
bool isSameOrInside(const QString& path, const QString& folder)
{
    const Identity wanted = identityOf(folder);
    if (!wanted.valid)
        return false;
    for (QString dir = existingHead(path);; dir = QFileInfo(dir).path()) {
        if (identityOf(dir) == wanted)
            return true;
        if (dir == QLatin1String("/"))
            return false;
    }
}

bool isDatabaseFile(const QString& name)
{
    for (const char* db : {kDbFile, kLogDbFile}) {
        const QString file = QLatin1String(db);
        // Its journals (a super-journal is "<file>-mj...") are SQLite's.
        if (name == file || name.startsWith(file + QLatin1Char('-')))
            return true;
    }
    return false;
}

// The files of a project folder that are copied as they are: all but the
// databases (SQLite copies those) and the folder's lock; `relative` names
// them under `folder`. Links are followed for reading.
bool listFiles(const QString& folder, const QString& relative, QStringList& files, QStringList& dirs)
{
    const QFileInfoList entries =
        QDir(folder + relative).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = relative + entry.fileName();
        if (relative == QLatin1String("/") && (isDatabaseFile(entry.fileName()) || entry.fileName() == ProjectLock::fileName()))
            continue;
        if (entry.fileName().contains(QLatin1String(".unfinished-save-as-")))
            continue;
        if (entry.isDir()) {
            dirs << name;
            if (!listFiles(folder, name + QLatin1Char('/'), files, dirs))
                return false;
        } else if (entry.isFile()) {
            files << name;
        }
    }
    return true;
}

QStringList prjNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.prj")}, QDir::Files | QDir::Hidden);
}
}

bool fileManager::isValidPrjName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (forbiddenNameChars().contains(c) || c.isNull())
            return false;
    }
    return true;
}

fileManager::errorCode fileManager::newPrj(const QString& name, const QString& note)
{
    Q_UNUSED(note)
    if (!isValidPrjName(name))
        return DIR_MKFAIL;

    const QString folder = AppDir::filePath(QStringLiteral("Projects/") + name);
    if (QFileInfo::exists(folder))
        return DIR_EXIST;
    // Hidden, beside its place, so that the rename is one step on one disk.
    const QString building = AppDir::filePath(QStringLiteral("Projects/.") + name + QStringLiteral(".new"));
    QDir(building).removeRecursively(); // left by an attempt that was cut off
    if (!QDir().mkdir(building))
        return DIR_MKFAIL;

    errorCode result = fillPrj(building, name);
    if (result == SUCCESS && !QDir().rename(building, folder)) {
        qDebug() << "newPrj rename" << building << folder;
        result = DIR_MKFAIL;
    }
    if (result != SUCCESS) {
        QDir(building).removeRecursively();
        return result;
    }
    m_strPrjPath = folder;
    return SUCCESS;
}

fileManager::errorCode fileManager::fillPrj(const QString& folder, const QString& name)
{
    const QString templates = AppDir::path();
    for (const char* file : {kDbFile, kLogDbFile, kSysSetFile}) {
        const QString from = templates + QLatin1Char('/') + QLatin1String(file);
        const QString to = folder + QLatin1Char('/') + QLatin1String(file);
        // Made 0666 less the umask, whatever the template's mode: a folder
        // a group shares is written by the whole group.
        QString why;
        if (!FileCopy::copyFile(from, to, &why)) {
            qDebug() << "newPrj copy file" << from << to << why;
            return FILE_COPYFAIL;
        }
    }

    const QString csvFrom = templates + QLatin1Char('/') + QLatin1String(kCsvFolder);
    const QString csvTo = folder + QLatin1Char('/') + QLatin1String(kCsvFolder);
    if (copyDir(csvFrom, csvTo, false) != SUCCESS) {
        qDebug() << "newPrj copy dir" << csvFrom << csvTo;
        return FILE_COPYFAIL;
    }

    QFile marker(folder + QLatin1Char('/') + name + QStringLiteral(".prj"));
    if (!marker.open(QIODevice::ReadWrite))
        return FILE_CREATEFAIL;
    const QByteArray text = QStringLiteral("%1,NQovLumoxCfg_V1.0,1").arg(name).toUtf8();
    const bool written = marker.write(text) == text.size();
    // The data must reach the disk: a full disk may only say so at close.
    const bool flushed = marker.flush();
    marker.close();
    if (!written || !flushed || marker.error() != QFileDevice::NoError)
        return FILE_CREATEFAIL;
    return SUCCESS;
}

fileManager::errorCode fileManager::openPrj(const QString& name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : name.left(slash);
    if (folder.isEmpty()
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(kDbFile)).isFile()
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(kSysSetFile)).isFile())
        return FILE_COPYFAIL;
    // A damaged project database is refused before anything is written into it.
    if (!ProjectDbCheck::isUsable(folder + QLatin1Char('/') + QLatin1String(kDbFile)))
        return FILE_OPENFAIL;
    m_strPrjPath = folder;
    return SUCCESS;
}

QString fileManager::targetRefusal(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The program folder holds the templates every new project starts from,
    // and what the program itself needs beside them: never a copy's place.
    bool program = isSame(path, AppDir::path()) || isSame(path, AppDir::filePath(QStringLiteral("Projects")));
    for (const char* needed : {kCsvFolder, "devico", "log", "Panel_Simulator"})
        program = program || isSameOrInside(path, AppDir::filePath(QLatin1String(needed)));
    if (program)
        return QObject::tr("%1 is the program's folder or a folder the program needs; Save As never writes "
                           "there: nothing was copied.")
            .arg(shown);
    if (!QFileInfo(path).isDir())
        return QFileInfo(QFileInfo(path).path()).isDir()
            ? QString()
            : QObject::tr("The folder %1 is not there to hold %2: nothing was copied.")
                  .arg(QDir::toNativeSeparators(QFileInfo(path).path()), shown);
    // A folder of other files would have those of the same name replaced.
    if (QFileInfo(path + QLatin1Char('/') + QLatin1String(kDbFile)).isFile())
        return QString();
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if ((info.isDir() && !info.isSymLink()) || info.fileName() == ProjectLock::fileName())
            continue;
        return QObject::tr("%1 holds files but no project; Save As copies a project only into an empty folder "
                           "or over a project: nothing was copied.")
            .arg(shown);
    }
    return QString();
}

fileManager::errorCode fileManager::saveAsPrj(const QString& path,
                                              const std::function<bool(const QString& other)>& replaceOther)
{
    m_heldBy = ProjectLock::Owner();
    m_refusal.clear();
    if (m_strPrjPath.isEmpty())
        return DIR_NOTEXIST;
    const QString source = m_strPrjPath;
    if (!QFileInfo(source).isDir() || !QFileInfo(source + QLatin1Char('/') + QLatin1String(kDbFile)).isFile()) {
        m_refusal = QObject::tr("The project's folder %1 moved or is gone: Save As copies the project from its "
                                "folder, so nothing was copied. Open the project at its new place to save it from "
                                "there.")
                        .arg(QDir::toNativeSeparators(source));
        return TARGET_REFUSED;
    }
    // Copying into the project itself would replace files while they are
    // read, and copying into a sub-folder would never end.
    if (path.isEmpty() || isSameOrInside(path, source)) {
        if (!path.isEmpty())
            m_refusal = QObject::tr("%1 is the open project's folder or a folder inside it; a project is not "
                                    "copied into itself: nothing was copied.")
                            .arg(QDir::toNativeSeparators(path));
        return FILE_COPYFAIL;
    }
    // The path as it is: a link to a folder is that folder.
    const QString target = resolvedPath(path);
    m_refusal = targetRefusal(path);
    if (!m_refusal.isEmpty())
        return TARGET_REFUSED;
    if (!QFileInfo(target + QLatin1Char('/') + QLatin1String(kDbFile)).isFile())
        return saveAsNew(target, QFileInfo(target).isDir());

    // Another project there is replaced only when the user says so: one
    // with a .prj file the open project does not have.
    const QStringList mine = prjNames(source);
    QStringList others;
    for (const QString& name : prjNames(target)) {
        if (!mine.contains(name))
            others << name;
    }
    if (!others.isEmpty()) {
        QString name = others.first();
        name.chop(4);
        if (!replaceOther || !replaceOther(name)) {
            if (!replaceOther)
                m_refusal = QObject::tr("%1 holds the project %2: nothing was copied.")
                                .arg(QDir::toNativeSeparators(target), name);
            return CANCELLED;
        }
    }
    return saveAsOver(target, others);
}

fileManager::errorCode fileManager::saveAsOver(const QString& target, const QStringList& otherNames)
{
    // Held as a writer while this writes it: no other program opens it half
    // copied, and a commit cut off there is rolled back first.
    const bool hadLockFile = ProjectLock::hasLockFile(target);
    ProjectLock targetLock;
    if (!ProjectSession::claimFolder(target, targetLock, &m_heldBy))
        return PRJ_HELD;
    // Nothing copied: the lock file this Save As made goes with it.
    auto nothingCopied = [&] {
        targetLock.release();
        if (!hadLockFile)
            QFile::remove(target + QLatin1Char('/') + ProjectLock::fileName());
        return FILE_COPYFAIL;
    };
    const QString source = m_strPrjPath;
    const QString sourceLog = source + QLatin1Char('/') + QLatin1String(kLogDbFile);
    const QString targetLog = target + QLatin1Char('/') + QLatin1String(kLogDbFile);
    const bool hasLog = QFileInfo(sourceLog).isFile();
    QString why;
    if (hasLog && !QFileInfo::exists(targetLog) && !FileCopy::makeEmpty(targetLog, &why)) {
        m_refusal = QObject::tr("Save As could not make %1: %2. Nothing was copied.")
                        .arg(QDir::toNativeSeparators(targetLog), why);
        return nothingCopied();
    }
    const ProjectDbCopy::Files from{source + QLatin1Char('/') + QLatin1String(kDbFile), hasLog ? sourceLog : QString()};
    const ProjectDbCopy::Files to{target + QLatin1Char('/') + QLatin1String(kDbFile),
                                  QFileInfo(targetLog).isFile() ? targetLog : QString()};
    if (!ProjectDbCopy::copy(from, to, &why)) {
        qDebug() << "saveAsPrj databases" << target << why;
        m_refusal = QObject::tr("Save As could not write the databases of %1: %2. The project there is as it "
                                "was: nothing was copied.")
                        .arg(QDir::toNativeSeparators(target), why);
        return nothingCopied();
    }
    // The other files, each whole; the .prj last, so that the name comes
    // with a project that is all there.
    QStringList files;
    QStringList dirs;
    listFiles(source, QStringLiteral("/"), files, dirs);
    std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return !a.endsWith(QLatin1String(".prj")) && b.endsWith(QLatin1String(".prj"));
    });
    auto partly = [&](const QString& file, const QString& cause) {
        qDebug() << "saveAsPrj copy" << file << cause;
        m_refusal = QObject::tr("Save As wrote the databases into %1, but %2 could not be copied: %3. Save As "
                                "again once it can be.")
                        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(file), cause);
        return FILE_COPYFAIL;
    };
    for (const QString& dir : qAsConst(dirs)) {
        if (!QFileInfo(target + dir).isDir() && !QDir().mkdir(target + dir))
            return partly(target + dir, QObject::tr("the folder cannot be made"));
    }
    for (const QString& file : qAsConst(files)) {
        if (!FileCopy::replaceFile(source + file, target + file, &why))
            return partly(target + file, why);
    }
    // One project in the folder, named once: the name of the one replaced goes.
    for (const QString& name : otherNames) {
        if (!QFile::remove(target + QLatin1Char('/') + name))
            return partly(target + QLatin1Char('/') + name, QObject::tr("it cannot be removed"));
    }
    FileCopy::syncFolder(target);
    return SUCCESS;
}

fileManager::errorCode fileManager::saveAsNew(const QString& target, bool exists)
{
    // Built whole in a folder of its own beside the target, then put in
    // place by one rename: a cut-off leaves no project there, or all of it.
    const QString source = m_strPrjPath;
    const QString building = FileCopy::workName(target);
    if (!QDir().mkdir(building)) {
        m_refusal = QObject::tr("Save As cannot make a folder beside %1: nothing was copied.")
                        .arg(QDir::toNativeSeparators(target));
        return FILE_COPYFAIL;
    }
    auto failed = [&](const QString& what, const QString& why) {
        qDebug() << "saveAsPrj" << what << why;
        QDir(building).removeRecursively(); // made by this Save As, all of it
        m_refusal = QObject::tr("Save As could not copy %1 into %2: %3. Nothing was copied.")
                        .arg(what, QDir::toNativeSeparators(target), why);
        return FILE_COPYFAIL;
    };
    const QString sourceLog = source + QLatin1Char('/') + QLatin1String(kLogDbFile);
    const bool hasLog = QFileInfo(sourceLog).isFile();
    const ProjectDbCopy::Files to{building + QLatin1Char('/') + QLatin1String(kDbFile),
                                  hasLog ? building + QLatin1Char('/') + QLatin1String(kLogDbFile) : QString()};
    QString why;
    if (!FileCopy::makeEmpty(to.database, &why) || (hasLog && !FileCopy::makeEmpty(to.log, &why))
        || !ProjectDbCopy::copy({source + QLatin1Char('/') + QLatin1String(kDbFile), hasLog ? sourceLog : QString()},
                                to, &why))
        return failed(QObject::tr("the databases"), why);
    QStringList files;
    QStringList dirs;
    listFiles(source, QStringLiteral("/"), files, dirs);
    for (const QString& dir : qAsConst(dirs)) {
        if (!QDir().mkdir(building + dir))
            return failed(dir.mid(1), QObject::tr("the folder cannot be made"));
    }
    for (const QString& file : qAsConst(files)) {
        if (!FileCopy::copyFile(source + file, building + file, &why))
            return failed(file.mid(1), why);
    }
    FileCopy::syncFolder(building);
    if (::rename(QFile::encodeName(building).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        return failed(QObject::tr("the project"),
                      exists && (error == ENOTEMPTY || error == EEXIST)
                          ? QObject::tr("the folder is not empty (it holds folders or the lock a project "
                                        "had; Save As puts a new project only into an empty folder)")
                          : QString::fromLocal8Bit(std::strerror(error)));
    }
    FileCopy::syncFolder(QFileInfo(target).path());
    return SUCCESS;
}

fileManager::errorCode fileManager::closePrj()
{
    return SUCCESS;
}

namespace {
fileManager::errorCode readLastPrj(QString& record)
{
    QFile file(AppDir::filePath(QLatin1String(kLastPrjFile)));
    if (!file.open(QIODevice::ReadWrite))
        return fileManager::FILE_OPENFAIL;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    record = QString::fromUtf8(bytes);
    return fileManager::SUCCESS;
}
} // namespace

fileManager::errorCode fileManager::getLastPrjName(QString& name)
{
    QString record;
    const errorCode result = readLastPrj(record);
    if (result == SUCCESS)
        name = record.mid(record.lastIndexOf(QLatin1Char('/')) + 1);
    return result;
}

QString fileManager::getLastPrjFolder()
{
    QString record;
    if (readLastPrj(record) != SUCCESS || record.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(record))
        return QDir::cleanPath(record);
    return AppDir::filePath(QStringLiteral("Projects/") + record);
}

fileManager::errorCode fileManager::setLastPrjName(const QString& folder)
{
    QSaveFile file(AppDir::filePath(QLatin1String(kLastPrjFile)));
    if (!file.open(QIODevice::WriteOnly))
        return FILE_OPENFAIL;
    file.write(folder.toUtf8());
    if (!file.commit())
        return FILE_OPENFAIL;
    return SUCCESS;
}

QString fileManager::getPrjPath()
{
    return m_strPrjPath;
}

fileManager::errorCode fileManager::copyDir(const QString& from, const QString& to, bool coverFileIfExist)
{
    QDir target(to);
    if (!target.exists() && !QDir().mkdir(to)) {
        qDebug() << "mkdir failed" << to;
        return DIR_MKFAIL;
    }

    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.filePath();
        const QString dest = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (copyDir(source, dest, coverFileIfExist) != SUCCESS) {
                qDebug() << "copyDir failed" << source << dest
                         << (coverFileIfExist ? "true" : "false");
                return FILE_COPYFAIL;
            }
            continue;
        }
        if (coverFileIfExist && QFileInfo::exists(dest))
            QFile::remove(dest);
        QString why;
        if (!FileCopy::copyFile(source, dest, &why)) {
            qDebug() << "copyDir copy failed" << source << dest << why;
            return FILE_COPYFAIL;
        }
    }
    return SUCCESS;
}
