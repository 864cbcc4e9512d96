#include "fileManager.h"

#include "COM/ProjectFiles.h"
#include "COM/SystemError.h"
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
#include <unistd.h>

QString fileManager::m_strPrjPath;

namespace {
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
    for (const char* db : {ProjectFiles::Database, ProjectFiles::LogDatabase}) {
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
        if (entry.fileName().contains(QLatin1String(".unfinished-save-as-")) || entry.fileName() == SaveAsBuild::folderName())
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
    for (const char* file : {ProjectFiles::Database, ProjectFiles::LogDatabase, ProjectFiles::SystemSettings}) {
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
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)).isFile()
        || !QFileInfo(folder + QLatin1Char('/') + QLatin1String(ProjectFiles::SystemSettings)).isFile())
        return FILE_COPYFAIL;
    // A damaged project database is refused before anything is written into it.
    if (!ProjectDbCheck::isUsable(folder + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)))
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
    if (QFileInfo(path + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)).isFile())
        return QString();
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // What a Save As cut off there left is told once the folder is claimed.
        if ((info.isDir() && !info.isSymLink()) || info.fileName() == ProjectLock::fileName()
            || it.filePath().contains(QLatin1Char('/') + SaveAsBuild::folderName() + QLatin1Char('/')))
            continue;
        return QObject::tr("%1 holds files but no project; Save As copies a project only into an empty folder "
                           "or over a project: nothing was copied.")
            .arg(shown);
    }
    return QString();
}

fileManager::errorCode fileManager::saveAsPrj(const QString& path,
                                              const std::function<bool(const QString& other)>& replaceOther,
                                              const Ask& ask)
{
    m_heldBy = ProjectLock::Owner();
    m_refusal.clear();
    m_notes.clear();
    if (m_strPrjPath.isEmpty())
        return DIR_NOTEXIST;
    const QString source = m_strPrjPath;
    if (!QFileInfo(source).isDir() || !QFileInfo(source + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)).isFile()) {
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
    m_refusal = linkRefusal(target);
    if (!m_refusal.isEmpty())
        return TARGET_REFUSED;
    offerLeftovers(target, ask);

    // Another project there is replaced only when the user says so: one
    // with a .prj file the open project does not have.
    QStringList others;
    if (QFileInfo(target + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)).isFile()) {
        const QStringList mine = prjNames(source);
        for (const QString& name : prjNames(target)) {
            if (!mine.contains(name))
                others << name;
        }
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
    // An existing folder is written into as it is: its owner, group, mode
    // and mount stay.
    const bool made = !QFileInfo(target).isDir();
    if (made && ::mkdir(QFile::encodeName(target).constData(), 0777) != 0) {
        m_refusal = QObject::tr("Save As cannot make the folder %1: %2. Nothing was copied.")
                        .arg(QDir::toNativeSeparators(target), SystemError::text(errno));
        return DIR_MKFAIL;
    }
    return saveInto(target, others, made, ask);
}

fileManager::errorCode fileManager::saveInto(const QString& target, const QStringList& otherNames, bool madeFolder,
                                             const Ask& ask)
{
    // Held as a writer while this writes it: no other program opens it half
    // copied, and a commit cut off there is rolled back first.
    const bool hadLockFile = ProjectLock::hasLockFile(target);
    ProjectLock targetLock;
    SaveAsBuild::Leftover left;
    if (!ProjectSession::claimFolder(target, targetLock, &m_heldBy, &left)) {
        if (madeFolder)
            QDir().rmdir(target);
        return PRJ_HELD;
    }
    SaveAsBuild build(target);
    bool begun = false;
    QStringList made;
    // Nothing copied: what this Save As made goes with it.
    auto nothingCopied = [&](errorCode code) {
        build.restoreAside();
        for (const QString& file : qAsConst(made))
            ::unlink(QFile::encodeName(file).constData());
        if (begun)
            build.discard();
        targetLock.release();
        if (!hadLockFile)
            QFile::remove(target + QLatin1Char('/') + ProjectLock::fileName());
        if (madeFolder)
            QDir().rmdir(target);
        return code;
    };
    if (!clearLeftover(target, left, ask))
        return nothingCopied(left.removable ? CANCELLED : TARGET_REFUSED);
    const QString shown = QDir::toNativeSeparators(target);
    QString why;
    auto failed = [&](const QString& what) {
        qDebug() << "saveAsPrj" << target << what << why;
        m_refusal = QObject::tr("Save As could not copy %1 into %2: %3. Nothing was copied.").arg(what, shown, why);
        return nothingCopied(FILE_COPYFAIL);
    };
    const QString source = m_strPrjPath;
    begun = build.begin(&why);
    if (!begun)
        return failed(QObject::tr("the project"));
    QStringList files;
    QStringList dirs;
    listFiles(source, QStringLiteral("/"), files, dirs);
    for (const QString& dir : qAsConst(dirs)) {
        if (!QDir().mkdir(build.filesPath() + dir))
            return failed(dir.mid(1));
    }
    for (const QString& file : qAsConst(files)) {
        if (!FileCopy::copyFile(source + file, build.filesPath() + file, &why))
            return failed(file.mid(1));
    }
    build.sync();
    if (!prepareDatabases(build, made, &why))
        return failed(QObject::tr("the databases"));
    if (!commitDatabases(build, &why)) {
        // A target SQLite cannot write as it is is replaced whole, on the user's word.
        const QString fault = databaseFault(target);
        if (fault.isEmpty())
            return failed(QObject::tr("the databases"));
        if (!ask || !ask(ReplaceDamaged, QObject::tr("Save As cannot write the databases of %1: %2.\nIt can replace "
                                                     "the project there whole with this project; what its databases "
                                                     "held is lost.\nReplace it?")
                                             .arg(shown, fault))) {
            m_refusal = QObject::tr("Save As cannot write the databases of %1: %2. The project there is as it "
                                    "was: nothing was copied.")
                            .arg(shown, fault);
            return nothingCopied(CANCELLED);
        }
        for (const char* name : {ProjectFiles::Database, ProjectFiles::LogDatabase}) {
            const QString file = target + QLatin1Char('/') + QLatin1String(name);
            if (QFileInfo::exists(file) && !build.setAside(file, &why))
                return failed(QObject::tr("the databases"));
        }
        if (!commitDatabases(build, &why))
            return failed(QObject::tr("the databases"));
    }
    if (!build.place(otherNames, &why)) {
        qDebug() << "saveAsPrj put in place" << target << why;
        m_refusal = QObject::tr("Save As wrote the databases of %1, but could not put its other files in place: %2. "
                                "They are kept in %3; Save As into the folder again to make the project whole.")
                        .arg(shown, why, QDir::toNativeSeparators(build.filesPath()));
        return FILE_COPYFAIL;
    }
    if (madeFolder)
        FileCopy::syncFolder(QFileInfo(target).path());
    return SUCCESS;
}

bool fileManager::clearLeftover(const QString& target, const SaveAsBuild::Leftover& left, const Ask& ask)
{
    if (left.words.isEmpty())
        return true;
    QString why;
    if (left.removable && ask
        && ask(RemoveUnfinished, left.words + QLatin1Char('\n') + SaveAsBuild::removeQuestion(target))
        && SaveAsBuild::remove(target, &why)) {
        note(QObject::tr("What a Save As cut off earlier left in %1 is removed.").arg(QDir::toNativeSeparators(target)));
        return true;
    }
    const QString build = QDir::toNativeSeparators(SaveAsBuild(target).path());
    m_refusal = left.words + QLatin1Char(' ')
        + (why.isEmpty() ? QObject::tr("Save As builds its copy in %1, so it copies nothing while that is there: "
                                       "nothing was copied.")
                               .arg(build)
                         : QObject::tr("%1: nothing was copied.").arg(why));
    return false;
}

bool fileManager::prepareDatabases(const SaveAsBuild& build, QStringList& made, QString* why) const
{
    const QString target = QFileInfo(build.path()).path();
    const bool hasLog = QFileInfo(m_strPrjPath + QLatin1Char('/') + QLatin1String(ProjectFiles::LogDatabase)).isFile();
    for (const char* name : {ProjectFiles::Database, ProjectFiles::LogDatabase}) {
        const QString file = target + QLatin1Char('/') + QLatin1String(name);
        struct stat info;
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0) {
            // A log of a new name waits for its first commit as an empty file.
            if (QLatin1String(name) == QLatin1String(ProjectFiles::LogDatabase) && !hasLog)
                continue;
            if (!FileCopy::makeEmpty(file, why))
                return false;
            made << file;
        } else if (S_ISREG(info.st_mode) && info.st_nlink > 1 && !build.ownFile(file, why)) {
            // Its other names (a snapshot made of hard links) keep what they hold.
            return false;
        }
    }
    if (!made.isEmpty())
        FileCopy::syncFolder(target);
    return true;
}

bool fileManager::commitDatabases(const SaveAsBuild& build, QString* why)
{
    const QString target = QFileInfo(build.path()).path();
    const QString targetLog = target + QLatin1Char('/') + QLatin1String(ProjectFiles::LogDatabase);
    return copyDatabases({target + QLatin1Char('/') + QLatin1String(ProjectFiles::Database),
                          QFileInfo(targetLog).isFile() ? targetLog : QString()},
                         build.commitFile(), why);
}

bool fileManager::copyDatabases(const ProjectDbCopy::Files& to, const QString& mark, QString* why)
{
    const QString sourceLog = m_strPrjPath + QLatin1Char('/') + QLatin1String(ProjectFiles::LogDatabase);
    const ProjectDbCopy::Files from{m_strPrjPath + QLatin1Char('/') + QLatin1String(ProjectFiles::Database),
                                    QFileInfo(sourceLog).isFile() ? sourceLog : QString()};
    if (ProjectDbCopy::copy(from, to, mark, why))
        return true;
    // A log that cannot be read whole does not keep the controllers from
    // being copied: the copy gets an empty log, and the user is told.
    const QString damage = from.log.isEmpty() ? QString() : ProjectDbCheck::damage(from.log);
    if (damage.isEmpty() || !ProjectDbCopy::copy({from.database, QString()}, to, mark, why))
        return false;
    note(QObject::tr("The log %1 could not be read whole (%2), so the copy's log is empty; its controllers, "
                     "settings and files are all there.")
             .arg(QDir::toNativeSeparators(from.log), damage));
    return true;
}

QString fileManager::databaseFault(const QString& target) const
{
    QString encoding;
    ProjectDbCheck::damage(m_strPrjPath + QLatin1Char('/') + QLatin1String(ProjectFiles::Database), &encoding);
    for (const char* name : {ProjectFiles::Database, ProjectFiles::LogDatabase}) {
        const QString file = target + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(file))
            continue;
        QString its;
        const QString damage = ProjectDbCheck::damage(file, &its);
        if (!damage.isEmpty())
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), damage);
        if (its != encoding)
            return QObject::tr("%1 holds its text as %2, this project as %3")
                .arg(QDir::toNativeSeparators(file), its, encoding);
    }
    return QString();
}

QString fileManager::linkRefusal(const QString& target) const
{
    // Every name Save As writes under the target, and every folder on the
    // way (the lock file refuses a link itself, as the holder's words).
    QStringList names{SaveAsBuild::folderName()};
    for (const char* db : {ProjectFiles::Database, ProjectFiles::LogDatabase}) {
        for (const char* tail : {"", "-journal", "-wal", "-shm"})
            names << QLatin1String(db) + QLatin1String(tail);
    }
    QStringList files;
    QStringList dirs;
    listFiles(m_strPrjPath, QStringLiteral("/"), files, dirs);
    for (const QString& name : qAsConst(files) + dirs)
        names << name.mid(1);
    for (const QString& name : qAsConst(names)) {
        const QString place = target + QLatin1Char('/') + name;
        struct stat info;
        if (::lstat(QFile::encodeName(place).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            continue;
        return QObject::tr("%1 is a link to %2; Save As writes nothing through a link: nothing was copied. Put the "
                           "file or folder itself in its place, or save into another folder.")
            .arg(QDir::toNativeSeparators(place), QDir::toNativeSeparators(QFileInfo(place).symLinkTarget()));
    }
    return QString();
}

void fileManager::offerLeftovers(const QString& target, const Ask& ask)
{
    QStringList left;
    const QString mark = QStringLiteral(".unfinished-save-as-");
    const QString parent = QFileInfo(target).path();
    for (const QString& name : QDir(parent).entryList({QLatin1Char('.') + QFileInfo(target).fileName() + mark + QLatin1Char('*')},
                                                      QDir::AllEntries | QDir::Hidden | QDir::System))
        left << parent + QLatin1Char('/') + name;
    if (QFileInfo(target).isDir()) {
        QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith(QLatin1Char('.')) && it.fileName().contains(mark))
                left << path;
        }
    }
    if (left.isEmpty())
        return;
    QStringList shown;
    for (const QString& path : qAsConst(left))
        shown << QDir::toNativeSeparators(path);
    const QString what = QObject::tr("A Save As cut off earlier left copies it never put in place: %1.")
                             .arg(shown.join(QStringLiteral(", ")));
    if (!ask || !ask(RemoveLeftovers, what + QLatin1Char('\n') + QObject::tr("Remove them?"))) {
        note(what + QLatin1Char(' ') + QObject::tr("They are kept."));
        return;
    }
    for (const QString& path : qAsConst(left)) {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            QDir(path).removeRecursively();
        else
            ::unlink(QFile::encodeName(path).constData());
    }
    note(what + QLatin1Char(' ') + QObject::tr("They are removed."));
}

void fileManager::note(const QString& words)
{
    if (words.isEmpty())
        return;
    if (!m_notes.isEmpty())
        m_notes += QLatin1Char('\n');
    m_notes += words;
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
