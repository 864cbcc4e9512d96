#include "SaveAsBuild.h"

#include "COM/SystemError.h"
#include "Manager/FileCopy.h"
#include "Manager/ForeignDatabase.h"
#include "Manager/SaveAsCarry.h"
#include "Manager/SaveAsLinks.h"
#include "Manager/SaveAsNames.h"
#include "Manager/SaveAsPlace.h"
#include "Manager/SaveAsRecord.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>


namespace {
const char* const kMark = SaveAsNames::Mark;
const char* const kInside = SaveAsNames::Inside;
const char* const kBeside = ".QovCfg-";
const char* const kMarkHead = "QovCfg Save As build 2";
const char* const kMade = SaveAsNames::Made;
const char* const kBuilt = SaveAsNames::Built;
const char* const kReplaced = SaveAsNames::Replaced;
const char* const kGone = SaveAsNames::Gone;
// The state a replaced folder's mark gives it.
const char* const kStateReplaced = "replaced";
const int kIdSize = SaveAsNames::IdSize;
// Rounds over a replaced folder a program keeps writing into: each moves
// what arrived and tries to remove the folder.
const int kReplacedRounds = 8;
// A mark holds the copy's own paths: a bound all the same.
const qint64 kMarkLimit = 16 << 20;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString failure(const QString& path, int error)
{
    return shown(path) + QStringLiteral(": ") + SystemError::text(error);
}

bool isFolder(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isThere(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0;
}

QString newId()
{
    QString id;
    for (int i = 0; i < kIdSize / 8; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

// What a build's mark says. Valid only in a folder named for it: the build's
// own (its id in the name) or its target (the target's name).
struct Mark
{
    bool valid = false;
    QString id;
    QString target;
    bool replaces = false;
    QByteArray state;
    QSet<QString> own;
};

Mark readMark(const QString& folder)
{
    Mark mark;
    if (!isFolder(folder))
        return mark;
    QFile file(folder + QLatin1Char('/') + QLatin1String(kMark));
    struct stat info;
    if (::lstat(encoded(file.fileName()).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > kMarkLimit || !file.open(QIODevice::ReadOnly))
        return mark;
    const QList<QByteArray> lines = file.read(kMarkLimit).split('\n');
    if (lines.value(0) != kMarkHead)
        return mark;
    for (const QByteArray& line : lines) {
        const int space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "id")
            mark.id = QString::fromLatin1(value);
        else if (key == "target")
            mark.target = QFile::decodeName(QByteArray::fromPercentEncoding(value));
        else if (key == "replaces")
            mark.replaces = value == "yes";
        else if (key == "state")
            mark.state = value;
        else if (key == "own")
            mark.own.insert(QFile::decodeName(QByteArray::fromPercentEncoding(value)));
    }
    const QString name = QFileInfo(folder).fileName();
    mark.valid = SaveAsNames::isId(mark.id) && !mark.target.isEmpty()
        && (name == mark.target
            || (name.endsWith(QLatin1Char('-') + mark.id)
                && (name.startsWith(QLatin1Char('.') + mark.target + QLatin1String(kBeside))
                    || name.startsWith(QLatin1String(kInside)))));
    return mark;
}

// True while `folder` holds the valid mark of the same build as `mark`.
bool stillMarked(const QString& folder, const Mark& mark)
{
    const Mark again = readMark(folder);
    return again.valid && again.id == mark.id;
}

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = encoded(from);
    const QByteArray b = encoded(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A filesystem that cannot refuse by itself: the name is looked at first.
    if (isThere(to))
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

// The folder is not where another program's Save As is at work: its lock
// is free and now held by `lock` (a folder without a lock file gets one),
// or it cannot be locked at all (nobody holds it either).
bool isIdle(const QString& folder, ProjectLock& lock)
{
    ProjectLock::Owner owner;
    return lock.take(folder, &owner) || !owner.error.isEmpty();
}

// Every folder under `folder`, then the folder itself, on disk.
void syncTree(const QString& folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        FileCopy::syncFolder(it.next());
    FileCopy::syncFolder(folder);
}

bool isPrj(const QString& name)
{
    return name.endsWith(QLatin1String(".prj"));
}

QStringList allNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The entries of the build `from` renamed into `to`, never over a name
// there; a folder of the same name there (an empty folder the target
// held) gets the entries of the build's. The .prj files come last.
int moveOut(const QString& from, const QString& to, bool top)
{
    QStringList names = allNames(from);
    names.removeAll(QLatin1String(kMark));
    names.removeAll(ProjectLock::fileName());
    std::stable_partition(names.begin(), names.end(), [](const QString& name) { return !isPrj(name); });
    bool prjSynced = false;
    for (const QString& name : qAsConst(names)) {
        if (top && isPrj(name) && !prjSynced) {
            // Every other file is in place on disk before the project is named.
            syncTree(to);
            prjSynced = true;
        }
        const QString source = from + QLatin1Char('/') + name;
        const QString place = to + QLatin1Char('/') + name;
        int error = renameNoReplace(source, place);
        // A record an earlier copy left there is this one's to replace.
        if (error == EEXIST && name == QLatin1String(SaveAsNames::Record))
            error = ::rename(encoded(source).constData(), encoded(place).constData()) == 0 ? 0 : errno;
        if (error == EEXIST && isFolder(source) && isFolder(place)) {
            error = moveOut(source, place, false);
            if (!error && ::rmdir(encoded(source).constData()) != 0)
                error = errno;
        }
        if (error)
            return error;
    }
    return 0;
}

// A build (renamed to its private name already) removed, its mark last: a
// removal cut off leaves it marked, for the next claim to finish.
bool removeBuild(const QString& build, QString* why)
{
    for (const QString& name : allNames(build)) {
        if (name == QLatin1String(kMark))
            continue;
        const QString path = build + QLatin1Char('/') + name;
        if (isFolder(path)) {
            if (!FileCopy::removeFolder(path, why))
                return false;
        } else if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT) {
            *why = failure(path, errno);
            return false;
        }
    }
    FileCopy::syncFolder(build);
    ::unlink(encoded(build + QLatin1Char('/') + QLatin1String(kMark)).constData());
    if (::rmdir(encoded(build).constData()) != 0 && errno != ENOENT) {
        *why = failure(build, errno);
        return false;
    }
    return true;
}

// A marked build goes as a whole: first out of its reserved name.
bool retire(const QString& build, const QString& gone, QString* why)
{
    const int error = renameNoReplace(build, gone);
    if (error) {
        *why = failure(build, error);
        return false;
    }
    FileCopy::syncFolder(QFileInfo(gone).path());
    return removeBuild(gone, why);
}

// A folder made for a build but cut before its name as a build was on disk,
// no longer at work (the lock of `held`, the build or the folder it is
// built in, free; a build beside takes its own at once): holding nothing
// but its lock file and (part of) its mark, it goes; marked, it goes as a
// whole. True when a build of some content went (worth telling).
bool removeUnnamed(const QString& folder, const QString& gone, const QString& held)
{
    ProjectLock lock;
    if (!isIdle(held, lock))
        return false;
    bool onlyMark = true;
    for (const QString& name : allNames(folder))
        onlyMark = onlyMark && (name.startsWith(QLatin1String(kMark)) || name == ProjectLock::fileName());
    if (onlyMark) {
        for (const QString& name : allNames(folder))
            ::unlink(encoded(folder + QLatin1Char('/') + name).constData());
        ::rmdir(encoded(folder).constData());
        return false;
    }
    QString why;
    return readMark(folder).valid && retire(folder, gone, &why);
}

// A mark's text: the build `id`, its target's name, whether it replaces a
// folder there, and its state.
QByteArray markText(const QString& id, const QString& target, bool replaces, const char* state)
{
    return QByteArray(kMarkHead) + "\nid " + id.toLatin1() + "\ntarget "
        + encoded(QFileInfo(target).fileName()).toPercentEncoding() + "\nreplaces " + (replaces ? "yes" : "no")
        + "\nstate " + state + '\n';
}

// `text` put whole as the mark of `folder`: written beside it, synced, then
// renamed over it. 0, or errno (the mark as it was).
int putMark(const QString& folder, const QByteArray& text)
{
    const QString mark = folder + QLatin1Char('/') + QLatin1String(kMark);
    if (const int error = FileCopy::putWhole(AT_FDCWD, encoded(mark), text))
        return error;
    FileCopy::syncFolder(folder);
    return 0;
}

// The replaced folder `folder` (under its name as going) marked as such,
// for a claim after a later Save As: its mark then names it no more from
// the target.
void markReplaced(const QString& folder, const QString& id, const QString& target)
{
    putMark(folder, markText(id, target, false, kStateReplaced));
}

// The replaced folder `folder` of `target` (its build's id `id`, the
// copy's own paths `own`; `placed`: what was carried into it already): what
// it holds beside its project moves into the target, then its project's own
// files go by name and it goes by rmdir. A program whose working folder it
// is may write on into it: what arrives is moved too, round after round.
// False where something stays: `notes` says what and where, and the next
// claim finishes it.
bool drainReplaced(const QString& target, const QString& folder, const QString& id, const QSet<QString>& own,
                   SaveAsCarry::Placed placed, QStringList* notes)
{
    QStringList kept;
    QString entry;
    QString why;
    QString left;
    for (int round = 1; left.isEmpty(); ++round) {
        if (!SaveAsCarry::move(folder, target, own, &kept, &entry, &why, &placed)) {
            left = QObject::tr("%1 stays in %2, beside the saved project (%3); the next open of %4 moves it into "
                               "the project.")
                       .arg(shown(entry), shown(folder), why, shown(target));
            break;
        }
        FileCopy::syncFolder(target);
        const int error = SaveAsCarry::clear(folder, true, &entry, &why);
        if (!error) {
            *notes << kept;
            return true;
        }
        if (error != ENOTEMPTY)
            left = QObject::tr("The project it replaced is left at %1 (%2: %3); the next open of %4 removes it.")
                       .arg(shown(folder), shown(entry), why, shown(target));
        else if (round == kReplacedRounds)
            left = QObject::tr("Files were still being written into %1, the folder of the project it replaced (a "
                               "program may have it as its working folder): they are kept there, and the next open "
                               "of %2 moves them into the project.")
                       .arg(shown(folder), shown(target));
    }
    *notes << kept << left;
    if (folder.endsWith(QLatin1String(kGone) + id))
        markReplaced(folder, id, target);
    return false;
}

// The replaced folder `aside` of `target` (the build `mark` in place) goes
// as drainReplaced has it, first out of its name; then the target's mark.
bool finishReplace(const QString& target, const QString& aside, const QString& gone, const Mark& mark,
                   const SaveAsCarry::Placed& placed, QStringList* notes)
{
    const QString going = renameNoReplace(aside, gone) == 0 ? gone : aside;
    if (!drainReplaced(target, going, mark.id, mark.own, placed, notes))
        return false;
    FileCopy::syncFolder(QFileInfo(target).path());
    ::unlink(encoded(target + QLatin1Char('/') + QLatin1String(kMark)).constData());
    FileCopy::syncFolder(target);
    return true;
}

bool isMember(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(count, 0));
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    for (int i = 0; i < got; ++i) {
        if (groups.at(i) == gid)
            return true;
    }
    return false;
}

bool isMountPoint(const QString& folder, const struct stat& info, const struct stat& parent)
{
    return info.st_dev != parent.st_dev || FileCopy::isMountRoot(AT_FDCWD, encoded(folder).constData());
}

// The folders named `prefix` + kind + id in `parent`: kind -> id -> path.
QMap<QString, QMap<QString, QString>> reservedIn(const QString& parent, const QString& prefix)
{
    QMap<QString, QMap<QString, QString>> found;
    const QString start = QFileInfo(prefix).fileName();
    for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(start))
            continue;
        const QString rest = name.mid(start.size());
        for (const char* kind : {kMade, kBuilt, kReplaced, kGone}) {
            const QString id = rest.mid(int(std::strlen(kind)));
            if (rest.startsWith(QLatin1String(kind)) && SaveAsNames::isId(id))
                found[QLatin1String(kind)].insert(id, parent + QLatin1Char('/') + name);
        }
    }
    return found;
}
} // namespace

QString SaveAsBuild::besidePrefix(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(kBeside);
}

QString SaveAsBuild::besideName(const QString& target, const QString& id)
{
    return besidePrefix(target) + QLatin1String(kBuilt) + id;
}

QString SaveAsBuild::replacedName(const QString& target, const QString& id)
{
    return besidePrefix(target) + QLatin1String(kReplaced) + id;
}

QString SaveAsBuild::insideName(const QString& target, const QString& id)
{
    return target + QLatin1Char('/') + QLatin1String(kInside) + QLatin1String(kBuilt) + id;
}

QString SaveAsBuild::realPlace(const QString& path)
{
    QString place = QDir::cleanPath(QDir(path).absolutePath());
    // A link is followed even where what it names is missing.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(place);
        if (info.exists())
            return info.canonicalFilePath();
        if (!info.isSymLink())
            break;
        place = QDir::cleanPath(info.symLinkTarget());
    }
    const QFileInfo info(place);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    return parent.isEmpty() ? place : QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
}

SaveAsBuild::SaveAsBuild(const QString& target, Place place)
    : m_target(target),
      m_place(place)
{
}

SaveAsBuild::~SaveAsBuild()
{
    discard();
}

bool SaveAsBuild::begin(QString* why)
{
    struct stat target;
    m_over = m_place == Beside && ::lstat(encoded(m_target).constData(), &target) == 0 && S_ISDIR(target.st_mode);
    if (m_over) {
        m_mode = target.st_mode & 07777;
        m_uid = target.st_uid;
        m_gid = target.st_gid;
    }
    m_id = newId();
    // Made under a name of its own, and named as a build only once its mark
    // is in it: a cut before leaves nothing in anyone's way.
    const QString made = m_place == Beside ? besidePrefix(m_target) + QLatin1String(kMade) + m_id
                                           : m_target + QLatin1Char('/') + QLatin1String(kInside)
            + QLatin1String(kMade) + m_id;
    const QString build = m_place == Beside ? besideName(m_target, m_id) : insideName(m_target, m_id);
    const QByteArray path = encoded(made);
    if (::mkdir(path.constData(), 0777) != 0) {
        *why = failure(made, errno);
        return false;
    }
    m_path = made;
    // Its lock first, before anything else: another program's claim of the
    // target leaves a folder made beside it alone while its lock is held,
    // and one that took the lock first removes it.
    ProjectLock::Owner owner;
    if (m_place == Beside && !m_lock.take(made, &owner)) {
        if (!owner.error.isEmpty() && ::rmdir(path.constData()) != 0 && errno == ENOENT)
            *why = removedWords();
        else if (owner.error.isEmpty())
            *why = QObject::tr("another program took the folder %1 that Save As had just made for its copy (as a "
                               "copy a cut Save As left)")
                       .arg(shown(made));
        else
            *why = owner.error;
        return false;
    }
    m_begun = true;
    // The folder's group first: what is made inside takes it.
    if (m_over && ::chown(path.constData(), m_uid, m_gid) != 0)
        (void)!::chown(path.constData(), uid_t(-1), m_gid);
    if (m_over && ::chmod(path.constData(), m_mode) != 0) {
        *why = failure(made, errno);
        return false;
    }
    if (!writeMark("building", why))
        return false;
    const int error = renameNoReplace(made, build);
    if (error) {
        *why = failure(build, error);
        return false;
    }
    // Its name reaches the disk with the next sync of the folder that holds
    // it (at finish): until then a cut may leave it under its private name,
    // marked, which the next claim removes as well.
    m_path = build;
    return true;
}

bool SaveAsBuild::isLost() const
{
    struct stat info;
    return m_begun && ::lstat(encoded(m_path).constData(), &info) != 0 && errno == ENOENT;
}

QString SaveAsBuild::removedWords() const
{
    return QObject::tr("another program removed the copy Save As was building at %1").arg(shown(m_path));
}

void SaveAsBuild::takeModeFrom(const QString& relative) const
{
    if (!m_over)
        return;
    struct stat model;
    struct stat mine;
    const QByteArray path = encoded(m_path + QLatin1Char('/') + relative);
    if (::lstat(encoded(m_target + QLatin1Char('/') + relative).constData(), &model) != 0
        || ::lstat(path.constData(), &mine) != 0 || (model.st_mode & S_IFMT) != (mine.st_mode & S_IFMT)
        || !(S_ISDIR(model.st_mode) || S_ISREG(model.st_mode)))
        return;
    if (::chown(path.constData(), model.st_uid, model.st_gid) != 0)
        (void)!::chown(path.constData(), uid_t(-1), model.st_gid);
    // A file never gets set-id bits from a model.
    ::chmod(path.constData(), model.st_mode & (S_ISDIR(model.st_mode) ? 07777 : 0777));
}

bool SaveAsBuild::writeMark(const char* state, QString* why) const
{
    QByteArray text = markText(m_id, m_target, m_over, state);
    if (std::strcmp(state, "built") == 0) {
        for (const QString& own : m_own)
            text += "own " + encoded(own).toPercentEncoding("/") + '\n';
    }
    if (const int error = putMark(m_path, text)) {
        *why = failure(m_path + QLatin1Char('/') + QLatin1String(kMark), error);
        return false;
    }
    return true;
}

bool SaveAsBuild::finish(QString* why)
{
    // What the copy holds as it holds it, for the next Save As over it: a
    // copy without it is whole all the same.
    if (const int error = SaveAsRecord::write(m_path, m_target, m_source, m_own, m_place == Inside))
        qWarning().noquote() << "Save As could not write its record in" << m_path << SystemError::text(error);
    syncTree(m_path);
    if (!writeMark("built", why))
        return false;
    FileCopy::syncFolder(QFileInfo(m_path).path());
    return true;
}

bool SaveAsBuild::isAsJudged(QString* why)
{
    m_placeChanged = m_judged && !m_judged->holds();
    if (m_placeChanged)
        *why = m_judged->changedWords();
    return !m_placeChanged;
}

bool SaveAsBuild::put(QString* why, QString* notes)
{
    // Over a project, the place is looked at under the locks of the
    // databases there, right before the switch.
    if (!m_over && !isAsJudged(why))
        return false;
    bool done = false;
    if (m_place == Inside) {
        done = placeInside(why);
    } else if (m_over) {
        done = switchOver(why, notes);
    } else {
        const int error = renameNoReplace(m_path, m_target);
        if ((error == EEXIST || error == ENOTEMPTY) && !isAsJudged(why)) {
            // Another Save As put its copy there since the look above.
        } else if (error) {
            *why = failure(m_target, error);
        } else {
            FileCopy::syncFolder(QFileInfo(m_target).path());
            ::unlink(encoded(m_target + QLatin1Char('/') + QLatin1String(kMark)).constData());
            FileCopy::syncFolder(m_target);
            done = true;
        }
    }
    if (done)
        m_begun = false;
    return done;
}

bool SaveAsBuild::switchOver(QString* why, QString* notes)
{
    const QByteArray build = encoded(m_path);
    const QByteArray target = encoded(m_target);
    QString replaced = m_path;
    // No other program inside a write transaction on a database there, and
    // none starting one until it is moved: its journal's path changes with
    // the switch.
    QString entry;
    if (!SaveAsCarry::check(m_target, &entry, why, &m_databases)) {
        *why = shown(entry) + QStringLiteral(": ") + *why;
        m_databases.clear();
        return false;
    }
    if (!isAsJudged(why)) {
        m_databases.clear();
        return false;
    }
    // Each such database (and what SQLite keeps beside it) gets a second
    // name in the copy, under its write lock: its path names the same file
    // before and after the switch. Where that cannot be, it moves first.
    QStringList held;
    QStringList writeLocked;
    for (const auto& database : m_databases) {
        held << database->path().mid(m_target.size() + 1);
        if (database->holdsWrites())
            writeLocked << held.last();
    }
    const QStringList linked = SaveAsLinks::link(m_target, m_path, writeLocked);
    if (::renameat2(AT_FDCWD, build.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
            *why = failure(m_target, error);
            return false;
        }
        // No exchange on this filesystem: two renames. Between them the
        // target is missing, and the next claim of it puts the whole build
        // in its place (the mark says it replaces a folder, and the name
        // beside holds the same id).
        replaced = replacedName(m_target, m_id);
        if (const int aside = renameNoReplace(m_target, replaced)) {
            *why = failure(m_target, aside);
            return false;
        }
        if (::rename(build.constData(), target.constData()) != 0) {
            *why = failure(m_target, errno);
            if (::rename(encoded(replaced).constData(), target.constData()) != 0) {
                // Neither in place: the whole build stays for the next claim
                // of the target to put there.
                leaveForNextClaim(replaced, why);
            }
            return false;
        }
    }
    // A program that entered the folder since the look above would now
    // write its databases by their old names, in the replaced folder: while
    // every name still stands and the locks are held, the switch is undone.
    if (!nobodyWorksInside(replaced, held, why)) {
        m_databases.clear();
        return false;
    }
    // Other programs' databases first, under the locks held since before
    // the switch: what could not be linked is back at its path right away,
    // before anything else. The old names of the files SQLite keeps beside
    // a linked one go while no connection may remove them; the database's
    // own only once the locks are let go: a program whose lookup of its
    // path began before the switch still finds it meanwhile.
    QStringList said;
    SaveAsLinks::dropOldCompanions(replaced, m_target, linked);
    const QSet<QString> own(m_own.begin(), m_own.end());
    // The databases linked are in place; those moved are as they went.
    SaveAsCarry::Placed carried;
    carried.databases = QSet<QString>(linked.begin(), linked.end());
    carried.sinceSwitch = true;
    for (const QString& database : linked)
        held.removeAll(database);
    SaveAsCarry::moveHeld(replaced, m_target, own, held, &said, &carried);
    m_databases.clear();
    FileCopy::syncFolder(QFileInfo(m_target).path());
    SaveAsLinks::dropOld(replaced, m_target, linked);
    // The target holds the saved project now. What the replaced folder held
    // beside its project (also what was written there meanwhile) moves into
    // it; then the replaced project goes, as the user asked. Until then, the
    // mark in the target names it.
    Mark mark;
    mark.id = m_id;
    mark.own = own;
    finishReplace(m_target, replaced, besidePrefix(m_target) + QLatin1String(kGone) + m_id, mark, carried, &said);
    *notes = said.join(QLatin1Char(' '));
    return true;
}

void SaveAsBuild::leaveForNextClaim(const QString& replaced, QString* why)
{
    m_begun = false;
    *why += QLatin1Char(' ')
        + QObject::tr("(the project there is at %1 now; the next open of %2 puts the copy in place)")
              .arg(shown(replaced), shown(m_target));
}

bool SaveAsBuild::nobodyWorksInside(const QString& replaced, const QStringList& held, QString* why)
{
    QString entry;
    if (SaveAsCarry::nobodyWorksInside(replaced, m_target, held, &entry, why))
        return true;
    *why = shown(entry.isEmpty() ? m_target : m_target + QLatin1Char('/') + entry) + QStringLiteral(": ") + *why;
    const QByteArray build = encoded(m_path);
    const QByteArray target = encoded(m_target);
    int undone = 0;
    if (replaced == m_path) {
        undone = ::renameat2(AT_FDCWD, build.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0
            ? 0 : errno;
    } else {
        undone = renameNoReplace(m_target, m_path);
        if (!undone && ::rename(encoded(replaced).constData(), target.constData()) != 0) {
            leaveForNextClaim(replaced, why);
            return false;
        }
    }
    if (undone) {
        // The copy stays in place: the Save As goes on, the words kept.
        qWarning().noquote() << "Save As could not undo its switch of" << m_target << SystemError::text(undone);
        why->clear();
        return true;
    }
    FileCopy::syncFolder(QFileInfo(m_target).path());
    return false;
}

bool SaveAsBuild::placeInside(QString* why)
{
    const int error = moveOut(m_path, m_target, true);
    if (error) {
        *why = failure(m_target, error);
        return false;
    }
    syncTree(m_target);
    QString left;
    if (!retire(m_path, m_target + QLatin1Char('/') + QLatin1String(kInside) + QLatin1String(kGone) + m_id, &left))
        qWarning().noquote() << "Save As could not remove its emptied build" << m_path << left;
    FileCopy::syncFolder(m_target);
    return true;
}

void SaveAsBuild::discard()
{
    m_databases.clear();
    if (m_begun) {
        QString why;
        const QString gone = m_place == Inside
            ? m_target + QLatin1Char('/') + QLatin1String(kInside) + QLatin1String(kGone) + m_id
            : besidePrefix(m_target) + QLatin1String(kGone) + m_id;
        if (!retire(m_path, gone, &why))
            qWarning().noquote() << "Save As could not remove its build" << m_path << why;
        m_begun = false;
    }
    m_lock.release();
}

QString SaveAsBuild::switchRefusal(const QString& target)
{
    const QString parent = QFileInfo(target).path();
    struct stat info;
    struct stat above;
    if (::lstat(encoded(target).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || ::stat(encoded(parent).constData(), &above) != 0)
        return QString();
    QString reason;
    QString instead;
    if (isMountPoint(target, info, above)) {
        reason = QObject::tr("it is a mount point (another disk or folder is mounted there), which cannot be "
                             "switched for a new copy");
        instead = QObject::tr("Save As into a new folder inside it, or into another folder.");
    } else if (::access(encoded(parent).constData(), W_OK | X_OK) != 0) {
        reason = QObject::tr("this user may not write the folder %1 that holds it (%2)")
                     .arg(shown(parent), SystemError::text(errno));
        instead = QObject::tr("Save As into a folder this user may write, or have the owner of %1 let this user "
                              "write it.")
                      .arg(shown(parent));
    } else if ((above.st_mode & S_ISVTX) && ::geteuid() != 0 && info.st_uid != ::geteuid()
               && above.st_uid != ::geteuid()) {
        reason = QObject::tr("only its owner may rename it in %1").arg(shown(parent));
        instead = QObject::tr("Save As into a folder of this user's own, or have its owner save there.");
    } else {
        // The copy takes the folder's group: this user must be of it.
        const gid_t made = (above.st_mode & S_ISGID) ? above.st_gid : ::getegid();
        if (::geteuid() != 0 && info.st_gid != made && !isMember(info.st_gid)) {
            const group* named = ::getgrgid(info.st_gid);
            reason = QObject::tr("its copy could not keep the folder's group %1, of which this user is no member")
                         .arg(named ? QString::fromLocal8Bit(named->gr_name) : QString::number(info.st_gid));
            instead = QObject::tr("Save As into another folder, or have a member of that group save there.");
        }
    }
    if (reason.isEmpty())
        return QString();
    return QObject::tr("Save As cannot replace the project in %1: %2. Nothing was copied. %3")
        .arg(shown(target), reason, instead);
}

QString SaveAsBuild::settle(const QString& given)
{
    const QString target = realPlace(given);
    const QString parent = QFileInfo(target).path();
    const QString prefix = besidePrefix(target);
    QStringList said;
    QMap<QString, QMap<QString, QString>> beside = reservedIn(parent, prefix);
    // Made but cut before it was named a build, or before that name was on disk.
    const QMap<QString, QString> made = beside.value(QLatin1String(kMade));
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (removeUnnamed(it.value(), prefix + QLatin1String(kGone) + it.key(), it.value()))
            said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                        .arg(shown(target), shown(it.value()));
    }
    QMap<QString, QString> builds = beside.value(QLatin1String(kBuilt));
    const QMap<QString, QString> replaced = beside.value(QLatin1String(kReplaced));
    // The target renamed aside and the whole copy not yet in its place: the
    // copy goes there.
    if (!isThere(target)) {
        for (auto it = builds.begin(); it != builds.end(); ++it) {
            const Mark mark = readMark(it.value());
            ProjectLock lock;
            if (mark.valid && mark.state == "built" && (!mark.replaces || replaced.contains(it.key()))
                && isIdle(it.value(), lock) && renameNoReplace(it.value(), target) == 0) {
                FileCopy::syncFolder(parent);
                said << QObject::tr("A Save As into %1 was cut off with its copy whole: the copy is put in place.")
                            .arg(shown(target));
                builds.erase(it);
                break;
            }
        }
    }
    // A copy never put in place.
    for (auto it = builds.begin(); it != builds.end(); ++it) {
        ProjectLock lock;
        QString why;
        if (readMark(it.value()).valid && isIdle(it.value(), lock)) {
            if (retire(it.value(), prefix + QLatin1String(kGone) + it.key(), &why))
                said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                            .arg(shown(target), shown(it.value()));
        }
    }
    // The copy switched in: what the replaced folder held beside its
    // project moves in, then it goes, then the mark.
    const Mark switched = readMark(target);
    const QMap<QString, QString> gone = beside.value(QLatin1String(kGone));
    if (switched.valid) {
        ProjectLock lock;
        // The mark read again under the lock: a Save As at work there until
        // now has finished (its mark gone), or not.
        if (isIdle(target, lock) && stillMarked(target, switched)) {
            QString aside = replaced.value(switched.id);
            if (aside.isEmpty() && builds.contains(switched.id) && !readMark(builds.value(switched.id)).valid)
                aside = builds.value(switched.id);
            const QString going = prefix + QLatin1String(kGone) + switched.id;
            if (aside.isEmpty() && gone.contains(switched.id))
                aside = going;
            if (aside.isEmpty()) {
                ::unlink(encoded(target + QLatin1Char('/') + QLatin1String(kMark)).constData());
                FileCopy::syncFolder(target);
            } else {
                QStringList notes;
                // Cut before the old names of a database linked into the copy went.
                SaveAsLinks::dropSecondNames(aside, target);
                if (finishReplace(target, aside, going, switched, SaveAsCarry::Placed(), &notes))
                    said << QObject::tr("The project a Save As replaced in %1, left at %2, is removed.")
                                .arg(shown(target), shown(aside));
                said << notes;
            }
        }
    }
    // Builds cut while they went; a replaced folder that still held what a
    // program wrote there when a later Save As switched in.
    for (auto it = gone.begin(); it != gone.end(); ++it) {
        QString why;
        if (!isFolder(it.value()))
            continue;
        const Mark mark = readMark(it.value());
        if (mark.valid && mark.state == kStateReplaced) {
            ProjectLock lock;
            QStringList notes;
            if ((!switched.valid || switched.id != it.key()) && isFolder(target) && isIdle(target, lock)
                && drainReplaced(target, it.value(), it.key(), QSet<QString>(), SaveAsCarry::Placed(), &notes))
                notes.prepend(QObject::tr("What was written into %1 after a Save As replaced the project in %2 is "
                                          "moved into it.")
                                  .arg(shown(it.value()), shown(target)));
            said << notes;
        } else if (mark.valid || allNames(it.value()).isEmpty()) {
            removeBuild(it.value(), &why);
        }
    }
    if (!isFolder(target))
        return said.join(QLatin1Char(' '));
    // A build inside an empty folder: put in place when it was whole.
    const QMap<QString, QMap<QString, QString>> inside =
        reservedIn(target, target + QLatin1Char('/') + QLatin1String(kInside));
    const QMap<QString, QString> madeInside = inside.value(QLatin1String(kMade));
    for (auto it = madeInside.cbegin(); it != madeInside.cend(); ++it) {
        if (removeUnnamed(it.value(), target + QLatin1Char('/') + QLatin1String(kInside) + QLatin1String(kGone) + it.key(),
                          target))
            said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                        .arg(shown(target), shown(it.value()));
    }
    for (const QString& going : inside.value(QLatin1String(kGone))) {
        QString why;
        if (readMark(going).valid || allNames(going).isEmpty())
            removeBuild(going, &why);
    }
    const QMap<QString, QString> within = inside.value(QLatin1String(kBuilt));
    ProjectLock targetLock;
    for (auto it = within.begin(); it != within.end(); ++it) {
        if (!readMark(it.value()).valid || !isIdle(target, targetLock))
            continue;
        // Read again under the lock: a Save As at work there until now has
        // finished (its build gone), or not.
        const Mark mark = readMark(it.value());
        if (!mark.valid)
            continue;
        const QString going = target + QLatin1Char('/') + QLatin1String(kInside) + QLatin1String(kGone) + it.key();
        QString why;
        if (mark.state == "built") {
            // Its entries were being renamed out: the rest follow.
            if (moveOut(it.value(), target, true) == 0) {
                syncTree(target);
                retire(it.value(), going, &why);
                said << QObject::tr("A Save As into %1 was cut off with its copy whole: the copy is put in place.")
                            .arg(shown(target));
            }
        } else if (retire(it.value(), going, &why)) {
            said << QObject::tr("The unfinished copy a Save As into %1 left at %2 is removed.")
                        .arg(shown(target), shown(it.value()));
        }
        FileCopy::syncFolder(target);
    }
    return said.join(QLatin1Char(' '));
}
