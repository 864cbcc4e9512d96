#include "fileManager.h"

#include "COM/ProjectFiles.h"
#include "COM/SystemError.h"
#include "COM/AppDir.h"
#include "Manager/FileCopy.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/ProjectDbCopy.h"
#include "Manager/ProjectSession.h"
#include "Manager/SaveAsCarry.h"
#include "Manager/SaveAsNames.h"
#include "Manager/SaveAsRecord.h"
#include "Manager/ForeignWait.h"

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
#include <dirent.h>
#include <fcntl.h>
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

} // namespace

// The entries of a project folder copied as they are, by their names
// relative to it ("/csvconfig/x.csv"): all but the databases and SQLite's
// files beside them (SQLite copies the databases), the folder's lock and
// what a Save As keeps there. A link is made again as a link, never
// followed. A named pipe, a socket or a device refuses the copy: `refused`
// names the first (its path) and `why` says what it is.
struct fileManager::SourceEntries
{
    QStringList dirs;
    QStringList files;
    QStringList links;
    QString refused;
    QString why;

    bool refuse(const QString& path, const QString& words)
    {
        refused = path;
        why = words;
        return false;
    }
};

bool fileManager::listSource(const QString& folder, const QString& relative, SourceEntries& entries)
{
    const QString here = folder + relative;
    DIR* dir = ::opendir(QFile::encodeName(here).constData());
    if (!dir)
        return entries.refuse(here, SystemError::text(errno));
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error)
        return entries.refuse(here, SystemError::text(error));
    names.sort();
    const bool top = relative == QLatin1String("/");
    for (const QString& fileName : qAsConst(names)) {
        if (top && (ProjectFiles::isDatabaseOrSqliteFile(fileName) || fileName == ProjectLock::fileName()))
            continue;
        // What a Save As (of this or an older version) keeps in a folder is none of the project's.
        if (SaveAsCarry::isOldLeftover(fileName) || fileName == QLatin1String(SaveAsNames::OldBuildName)
            || fileName == SaveAsNames::markName() || (top && SaveAsNames::isInsideName(fileName)))
            continue;
        const QString name = relative + fileName;
        struct stat info;
        if (::lstat(QFile::encodeName(folder + name).constData(), &info) != 0) {
            if (errno == ENOENT)
                continue;
            return entries.refuse(folder + name, SystemError::text(errno));
        }
        if (S_ISLNK(info.st_mode)) {
            entries.links << name;
        } else if (S_ISREG(info.st_mode)) {
            entries.files << name;
        } else if (S_ISDIR(info.st_mode)) {
            entries.dirs << name;
            if (!listSource(folder, name + QLatin1Char('/'), entries))
                return false;
        } else {
            return entries.refuse(folder + name, FileCopy::kindOf(info.st_mode));
        }
    }
    return true;
}

namespace {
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
        // A Save As's own build inside it (one another program is at work on).
        if ((info.isDir() && !info.isSymLink()) || info.fileName() == ProjectLock::fileName()
            || SaveAsNames::isInsideName(it.filePath().mid(path.size() + 1).section(QLatin1Char('/'), 0, 0)))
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
    m_notes.clear();
    // The place asked about: saved over only while it is the same.
    std::unique_ptr<SaveAsPlace> asked;
    for (int round = 1;; ++round) {
        m_changed.reset();
        const errorCode code = saveOnce(path, replaceOther, ask, asked.get());
        if (!m_changed)
            return code;
        // Another Save As saved there after this one judged the place: its
        // project is replaced only when the user says so, asked anew.
        m_refusal = m_changed->changedWords();
        if (!m_changed->holdsProject() || round == kAskRounds)
            return TARGET_REFUSED;
        const QString name = m_changed->projectName();
        if (!replaceOther || !replaceOther(name)) {
            if (replaceOther)
                m_refusal.clear();
            return CANCELLED;
        }
        asked = std::move(m_changed);
    }
}

fileManager::errorCode fileManager::saveOnce(const QString& path,
                                             const std::function<bool(const QString& other)>& replaceOther,
                                             const Ask& ask, const SaveAsPlace* asked)
{
    m_heldBy = ProjectLock::Owner();
    m_refusal.clear();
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
    // The source as it is: what cannot be copied refuses before anything is written.
    SourceEntries entries;
    if (!listSource(source, QStringLiteral("/"), entries)) {
        m_refusal = QObject::tr("Save As could not copy %1 of the project into %2: %3. Nothing was copied.")
                        .arg(QDir::toNativeSeparators(entries.refused), QDir::toNativeSeparators(path), entries.why);
        return FILE_COPYFAIL;
    }
    // The path as it is: a link to a folder is that folder, also where a
    // cut left that folder missing.
    const QString target = SaveAsBuild::realPlace(path);
    // What an earlier Save As cut off there left is completed or removed
    // first, by its mark: the place is then judged as this one finds it.
    // (Only what carries the mark of a build of this program is touched.)
    note(SaveAsBuild::settle(target));
    m_refusal = targetRefusal(path);
    if (!m_refusal.isEmpty())
        return TARGET_REFUSED;
    offerLeftovers(target, ask);

    // What is there now: the copy is put in place only while it stays so.
    const SaveAsPlace judged = SaveAsPlace::judge(target);
    if (asked && judged != *asked) {
        m_changed.reset(new SaveAsPlace(judged));
        return CANCELLED;
    }
    // Another project there is replaced only when the user says so: one
    // with a .prj file the open project does not have, or a database no
    // .prj names (sent or copied there, maybe of another project).
    const bool over = QFileInfo(target + QLatin1Char('/') + QLatin1String(ProjectFiles::Database)).isFile();
    QStringList others;
    bool unnamed = false;
    if (over) {
        const QStringList mine = prjNames(source);
        const QStringList theirs = prjNames(target);
        for (const QString& name : theirs) {
            if (!mine.contains(name))
                others << name;
        }
        unnamed = theirs.isEmpty();
        // A project of the same name is this one's earlier copy only where
        // its record does not say it was copied from another project folder
        // (another window's Save As of a project of the same name).
        const QString copiedFrom = SaveAsRecord::sourceOf(target);
        if (others.isEmpty() && !unnamed && !copiedFrom.isEmpty() && copiedFrom != SaveAsBuild::realPlace(source))
            others = theirs;
    }
    if ((!others.isEmpty() || unnamed) && !asked) {
        QString name = others.value(0);
        name.chop(4);
        if (!replaceOther || !replaceOther(name)) {
            if (!replaceOther)
                m_refusal = unnamed ? QObject::tr("%1 holds a project database that no project file (.prj) there "
                                                  "names: nothing was copied.")
                                          .arg(QDir::toNativeSeparators(target))
                                    : QObject::tr("%1 holds the project %2: nothing was copied.")
                                          .arg(QDir::toNativeSeparators(target), name);
            return CANCELLED;
        }
    }
    // Over a project the copy is switched for the folder: refused before
    // anything is written where that cannot be done.
    if (over) {
        m_refusal = SaveAsBuild::switchRefusal(target);
        if (!m_refusal.isEmpty())
            return TARGET_REFUSED;
        // What the folder holds beside its project moves into the copy once
        // it is switched in: what could not is found now.
        QString entry;
        QString why;
        if (!SaveAsCarry::check(target, &entry, &why)) {
            if (ForeignWait::stopped())
                return CANCELLED;
            m_refusal = QObject::tr("Save As could not keep %1, which %2 holds beside its project, in the copy: %3. "
                                    "Nothing was copied.")
                            .arg(QDir::toNativeSeparators(entry), QDir::toNativeSeparators(target), why);
            return TARGET_REFUSED;
        }
    }
    // An existing empty folder is written into as it is: its owner, group,
    // mode and mount stay. A new one is built beside and renamed into place.
    const bool exists = QFileInfo(target).isDir();
    const QString writes = exists && !over ? target : QFileInfo(target).path();
    if (::access(QFile::encodeName(writes).constData(), W_OK | X_OK) != 0) {
        m_refusal = QObject::tr("Save As cannot write the folder %1: %2. Nothing was copied. Save As into a folder "
                                "this user may write.")
                        .arg(QDir::toNativeSeparators(writes), SystemError::text(errno));
        return exists ? TARGET_REFUSED : DIR_MKFAIL;
    }
    return saveInto(judged, exists && !over ? SaveAsBuild::Inside : SaveAsBuild::Beside, entries);
}

fileManager::errorCode fileManager::saveInto(const SaveAsPlace& judged, SaveAsBuild::Place place,
                                             const SourceEntries& entries)
{
    const QString target = judged.target();
    // An existing target is held as a writer while the copy is built: no
    // other program opens it or saves there meanwhile. Nothing is written
    // inside it (but its lock file) until the copy is put in place.
    const bool exists = QFileInfo(target).isDir();
    const bool hadLockFile = exists && ProjectLock::hasLockFile(target);
    ProjectLock targetLock;
    if (exists && !targetLock.take(target, &m_heldBy))
        return PRJ_HELD;
    SaveAsBuild build(target, place);
    build.setJudged(&judged);
    const QString shown = QDir::toNativeSeparators(target);
    QString why;
    // Nothing copied: what this Save As made goes with it.
    auto failed = [&](const QString& what) {
        qDebug() << "saveAsPrj" << target << what << why;
        // Whatever step failed, a build another program removed is said as such.
        if (build.isLost())
            why = build.removedWords();
        m_refusal = QObject::tr("Save As could not copy %1 into %2: %3. Nothing was copied.").arg(what, shown, why);
        build.discard();
        targetLock.release();
        if (exists && !hadLockFile)
            ::unlink(QFile::encodeName(target + QLatin1Char('/') + ProjectLock::fileName()).constData());
        return FILE_COPYFAIL;
    };
    // Another Save As saved there since the place was judged: saveAsPrj
    // asks or refuses.
    auto changed = [&]() {
        failed(QString());
        m_changed.reset(new SaveAsPlace(SaveAsPlace::judge(target)));
        return CANCELLED;
    };
    // Looked at again under its lock.
    if (!judged.holds())
        return changed();
    if (!build.begin(&why))
        return failed(QObject::tr("the project"));
    const QString source = m_strPrjPath;
    // Every folder of the project, empty ones too.
    for (const QString& dir : entries.dirs) {
        if (::mkdir(QFile::encodeName(build.path() + dir).constData(), 0777) != 0) {
            why = SystemError::text(errno);
            return failed(dir.mid(1));
        }
        build.takeModeFrom(dir.mid(1));
    }
    for (const QString& file : entries.files) {
        if (!FileCopy::copyFile(source + file, build.path() + file, &why))
            return failed(file.mid(1));
        build.takeModeFrom(file.mid(1));
    }
    for (const QString& link : entries.links) {
        if (const int error = FileCopy::copyLink(AT_FDCWD, QFile::encodeName(source + link).constData(), AT_FDCWD,
                                                 QFile::encodeName(build.path() + link).constData())) {
            why = SystemError::text(error);
            return failed(link.mid(1));
        }
    }
    if (!copyDatabases(build, &why))
        return failed(QObject::tr("the databases"));
    // Where the replaced folder holds the same paths, the copy's win.
    QStringList own{QLatin1String(ProjectFiles::Database), QLatin1String(ProjectFiles::LogDatabase)};
    for (const QString& path : entries.dirs + entries.files + entries.links)
        own << path.mid(1);
    build.setOwn(own);
    build.setSource(SaveAsBuild::realPlace(source));
    if (!build.finish(&why))
        return failed(QObject::tr("the project"));
    QString notes;
    if (!build.put(&why, &notes)) {
        if (build.placeChanged())
            return changed();
        if (ForeignWait::stopped()) {
            // The user stopped a wait for another program: nothing changed.
            failed(QString());
            m_refusal.clear();
            return CANCELLED;
        }
        const errorCode code = failed(QObject::tr("the project"));
        m_refusal = QObject::tr("Save As could not put its copy in place in %1: %2. Nothing was copied.")
                        .arg(shown, why);
        return code;
    }
    note(notes);
    return SUCCESS;
}

bool fileManager::copyDatabases(const SaveAsBuild& build, QString* why)
{
    const QString from = m_strPrjPath + QLatin1Char('/');
    const QString to = build.path() + QLatin1Char('/');
    const QString database = QLatin1String(ProjectFiles::Database);
    const QString log = QLatin1String(ProjectFiles::LogDatabase);
    if (!ProjectDbCopy::copy(from + database, to + database, why))
        return false;
    build.takeModeFrom(database);
    // A project without a log gets one at its first write.
    if (!QFileInfo(from + log).isFile())
        return true;
    if (!ProjectDbCopy::copy(from + log, to + log, why)) {
        // A log that cannot be read whole does not keep the controllers from
        // being copied: the copy gets an empty log, and the user is told.
        const QString damage = ProjectDbCheck::damage(from + log);
        if (damage.isEmpty() || !FileCopy::makeEmpty(to + log, why))
            return false;
        note(QObject::tr("The log %1 could not be read whole (%2), so the copy's log is empty; its controllers, "
                         "settings and files are all there.")
                 .arg(QDir::toNativeSeparators(from + log), damage));
    }
    build.takeModeFrom(log);
    return true;
}

void fileManager::offerLeftovers(const QString& target, const Ask& ask)
{
    QStringList left;
    const QString mark = QStringLiteral(".unfinished-save-as-");
    const QString parent = QFileInfo(target).path();
    for (const QString& name : QDir(parent).entryList({QLatin1Char('.') + QFileInfo(target).fileName() + mark + QLatin1Char('*')},
                                                      QDir::AllEntries | QDir::Hidden | QDir::System))
        left << parent + QLatin1Char('/') + name;
    // Those inside a project go with it when the copy replaces the folder.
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
