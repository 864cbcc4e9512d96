#include "ProjectSession.h"

#include "COM/AppDir.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/ForeignWait.h"
#include "Manager/SaveAsBuild.h"
#include "Manager/SaveAsNames.h"
#include "Manager/dbManager.h"
#include "Manager/logManager.h"
#include "Manager/project.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>

#include <sys/stat.h>

namespace {
const char* const kTitle = "QOVDEF V4.1";

// A folder's device and inode; zeros when it is not there.
QPair<quint64, quint64> folderId(const QString& folder)
{
    struct stat info;
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}
}

ProjectSession::ProjectSession(project* prj, User* user, QObject* parent)
    : QObject(parent),
      m_project(prj),
      m_user(user)
{
    m_releaseWatch.setInterval(1000);
    connect(&m_releaseWatch, &QTimer::timeout, this, &ProjectSession::checkRelease);
}

ProjectSession::~ProjectSession()
{
    m_lock.release();
    if (!ProjectLock::writeRefusal().isEmpty()) {
        ProjectLock::setReadOnly(QString(), QString());
        applyAccess();
    }
}

bool ProjectSession::claimFolder(const QString& folder, ProjectLock& lock, ProjectLock::Owner* owner,
                                 QString* settled)
{
    // A Save As cut off between its two renames left the folder missing:
    // its whole copy goes into place first (through the real folder a link
    // names).
    QString words = QFileInfo::exists(folder) ? QString() : SaveAsBuild::settle(folder);
    if (!lock.take(folder, owner))
        return false;
    // A Save As cut off there: the folder is then one project.
    const QString more = SaveAsBuild::settle(folder);
    words += (words.isEmpty() || more.isEmpty() ? QString() : QStringLiteral(" ")) + more;
    if (settled)
        *settled = words;
    else if (!words.isEmpty())
        qWarning().noquote() << words;
    // Held now: no program of ours writes there, and no other is inside a
    // commit; a journal left is a writer's that was cut off.
    for (const char* file : {"/QovFireSystem.db", "/Log.db"}) {
        ProjectDbCheck::recover(folder + QLatin1String(file));
        ProjectDbCheck::useRollbackJournal(folder + QLatin1String(file));
    }
    return true;
}

QString ProjectSession::errorText(fileManager::errorCode e)
{
    static const char* const texts[] = {nullptr,
                                        QT_TR_NOOP("Directory already exist"),
                                        QT_TR_NOOP("Directory not exist"),
                                        QT_TR_NOOP("Can't make directory"),
                                        QT_TR_NOOP("Can't copy file"),
                                        QT_TR_NOOP("Can't create file"),
                                        QT_TR_NOOP("Can't modify file"),
                                        QT_TR_NOOP("Can't open file")};
    const int code = static_cast<int>(e);
    if (code <= 0 || code >= int(sizeof(texts) / sizeof(texts[0])))
        return QString();
    return tr(texts[code]);
}

// ---------------------------------------------------------------------------
// Opening and closing.

bool ProjectSession::openLast(const QString& folder)
{
    // What a Save As cut off there left is settled before the folder is
    // looked at: between its two renames the folder is missing, and inside
    // an empty folder its files are half out.
    if (!folder.isEmpty())
        tellSettled(SaveAsBuild::settle(folder));
    Claim claimed;
    if (!folder.isEmpty() && QFileInfo(folder + QStringLiteral("/QovFireSystem.db")).isFile()
        && !claim(folder, claimed))
        return false;
    if (!m_project->loadPrj(folder))
        return false;
    adopt(claimed, folder);
    return true;
}

void ProjectSession::reportMissingLast(const QString& folder)
{
    if (folder.isEmpty() || QFileInfo::exists(folder + QStringLiteral("/QovFireSystem.db")))
        return;
    // Said once the window is up; nothing is opened in its place.
    QTimer::singleShot(0, this, [this, folder] {
        m_user->tell(tr("warning"),
                     tr("The last project \"%1\" no longer exists. No project was opened.")
                         .arg(QDir::toNativeSeparators(folder)),
                     true);
    });
}

void ProjectSession::newProject(const QString& name, const QString& note)
{
    m_project->closePrj();
    const QString folder = AppDir::filePath(QStringLiteral("Projects/%1").arg(name));
    // What a Save As cut off there left is settled first (between its two
    // renames that folder is missing): its copy is put in place, not a new
    // project made over it.
    if (fileManager::isValidPrjName(name))
        tellSettled(SaveAsBuild::settle(folder));
    const fileManager::errorCode result = m_project->newPrj(name, note);
    Claim claimed;
    ProjectLock::Owner owner;
    // A project of that name that another program holds: said as for Open,
    // and it may be opened read-only. (Only a probe: nothing is written.)
    if (result == fileManager::DIR_EXIST && ProjectLock::hasLockFile(folder)) {
        ProjectLock probe;
        if (!probe.take(folder, &owner) && owner.error.isEmpty()) {
            if (askReadOnly(folder, owner, claimed))
                openClaimed(folder + QStringLiteral("/%1.prj").arg(name), claimed);
            return;
        }
    }
    // A refused folder leaves the open project as it is, controllers included.
    if (result != fileManager::SUCCESS) {
        m_user->tell(tr("warning"), errorText(result), true);
        return;
    }
    if (!claim(folder, claimed))
        return;
    m_project->m_mapData.clear();
    m_user->leaveProject();
    if (!loadAnew(folder))
        return;
    adopt(claimed, folder);
    fileManager::setLastPrjName(folder);
    m_user->showProject();
}

bool ProjectSession::openProject(const QString& prjFile)
{
    // Asked before anything of the open project is left: "not at all" keeps
    // it open. A folder that is gone is refused by the open itself.
    const QString folder = prjFile.left(prjFile.lastIndexOf(QLatin1Char('/')));
    Claim claimed;
    if (QFileInfo(folder).isDir() && !claim(folder, claimed))
        return false;
    return openClaimed(prjFile, claimed);
}

bool ProjectSession::openClaimed(const QString& prjFile, Claim& claimed)
{
    m_project->closePrj();
    const fileManager::errorCode result = fileManager::openPrj(prjFile);
    if (result != fileManager::SUCCESS) {
        QString why;
        const QString dbFile = prjFile.left(prjFile.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/QovFireSystem.db");
        if (result == fileManager::FILE_OPENFAIL && !ProjectDbCheck::isUsable(dbFile, &why))
            why = QLatin1Char('\n') + tr("The database %1 is left as it is: %2").arg(QDir::toNativeSeparators(dbFile), why);
        m_user->tell(tr("warning"), errorText(result) + why, true);
        return false;
    }
    m_user->leaveProject();
    // A project is known by its folder, whatever its .prj file is called.
    const QString folder = prjFile.left(prjFile.lastIndexOf(QLatin1Char('/')));
    if (!loadAnew(folder))
        return false;
    adopt(claimed, folder);
    // The whole path: a project outside the projects folder is the one
    // reopened, not one of the same name inside it.
    fileManager::setLastPrjName(QFileInfo(folder).absoluteFilePath());
    m_user->showProject();
    return true;
}

bool ProjectSession::loadAnew(const QString& folder)
{
    // Closed, not removed: the managers' handles on the connections stay
    // good, and reach the file as it is opened now.
    for (const QString& connection : {dbManager::projectConnection(), logManager::logConnection()}) {
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::database(connection, false).close();
    }
    if (m_project->loadDb(folder + QStringLiteral("/QovFireSystem.db"), dbManager::projectConnection()))
        return true;
    m_user->tell(tr("warning"), tr("Open database error"), true);
    return false;
}

void ProjectSession::close()
{
    m_project->closePrj();
    // Nothing of it can be changed here any more: another program may write it.
    m_lock.release();
    m_folder.clear();
    m_heldFolder.clear();
    m_releaseWatch.stop();
    m_user->showAccess();
}

void ProjectSession::saveAs(const QString& target)
{
    // Closed here, another program may be writing it: not this window's to copy.
    if (m_folder.isEmpty()) {
        m_user->tell(tr("warning"), tr("No project is open: Save As has nothing to copy."), true);
        return;
    }
    const QString shown = QDir::toNativeSeparators(target);
    const auto replaceOther = [this, &shown](const QString& other) {
        if (other.isEmpty())
            return m_user->askReplaceProject(
                tr("%1 holds a project database that no project file (.prj) there names: it may be another "
                   "project's, sent or copied there. Save As replaces it with this project: the controllers, "
                   "settings and log it holds are lost; the other files and folders there stay, beside the saved "
                   "project.\nReplace the project database in %1?")
                    .arg(shown));
        return m_user->askReplaceProject(
            tr("%1 holds the project \"%2\". Save As replaces it with this project: its controllers, settings "
               "and log there are lost; the other files and folders there stay, beside the saved project.\nReplace "
               "the project \"%2\"?")
                .arg(shown, other));
    };
    const auto ask = [this](fileManager::Question, const QString& text) {
        return m_user->askRemove(tr("Save as project"), text);
    };
    m_savingAs = true;
    const auto saved = qScopeGuard([this] { m_savingAs = false; });
    // A wait for another program's database is said, and the user may stop it.
    const ForeignWait wait(
        [this](const QString& file, bool cancellable) {
            const QString shownFile = QDir::toNativeSeparators(file);
            return m_user->showWait(
                cancellable ? tr("Save As waits for another program to end its write to %1.\nCancel stops the Save "
                                 "As: nothing is changed.")
                                  .arg(shownFile)
                            : tr("Save As waits for another program to end its write to %1, to move it into the "
                                 "saved project.\nCancel leaves it beside the project, and the next open of the "
                                 "project moves it.")
                                  .arg(shownFile));
        },
        [this]() { m_user->endWait(); });
    // Where its lock is now tells, after the Save As, whether the Save As
    // carried the project away from under this window.
    const bool inPlace = m_lock.isHeld() && m_lock.moved().isEmpty();
    const fileManager::errorCode result = m_project->saveAsPrj(target, replaceOther, ask);
    // What a cut-off left there, or a log not copied, goes with the result.
    const QString notes = m_project->notes().isEmpty() ? QString() : QLatin1Char('\n') + m_project->notes();
    switch (result) {
    case fileManager::SUCCESS:
        if (inPlace)
            keepCarried(target);
        m_user->tell(tr("Save as project"),
                     tr("The project was saved to %1; this window keeps working on %2.")
                             .arg(shown, QFileInfo(m_folder).fileName())
                         + notes,
                     false);
        break;
    case fileManager::PRJ_HELD:
        m_user->tell(tr("warning"),
                     ProjectLock::heldText(target, m_project->heldBy()) + QLatin1Char('\n')
                         + tr("Save As does not replace it: nothing was copied."),
                     true);
        break;
    case fileManager::CANCELLED:
        m_user->tell(tr("Save as project"),
                     (m_project->refusal().isEmpty() ? tr("Save As cancelled: nothing was copied.") : m_project->refusal())
                         + notes,
                     false);
        break;
    default:
        m_user->tell(tr("warning"),
                     (m_project->refusal().isEmpty() ? errorText(result) : m_project->refusal()) + notes, true);
        break;
    }
}

// ---------------------------------------------------------------------------
// One program writes a project: the owner lock of the open project, and a
// project another program holds opened read-only.

bool ProjectSession::claim(const QString& folder, Claim& claimed)
{
    claimed.readOnly.clear();
    claimed.watch = false;
    ProjectLock::Owner owner;
    // A folder this user cannot write opens read-only; its lock is left to
    // the users who can write it.
    owner.error = ProjectLock::folderRefusal(folder);
    const bool unwritable = !owner.error.isEmpty();
    QString settled;
    if (!unwritable && claimFolder(folder, claimed.lock, &owner, &settled)) {
        tellSettled(settled);
        return true;
    }
    if (unwritable || owner.folderUnwritable) {
        qWarning().noquote() << owner.error;
        m_user->tell(tr("Project folder read-only"),
                     tr("The project %1 opens read-only here: %2.\nNothing can be changed or uploaded into it here.")
                         .arg(QDir::toNativeSeparators(folder), owner.error),
                     false);
        claimed.readOnly = ProjectLock::readOnlyReason(owner);
        return true;
    }
    return askReadOnly(folder, owner, claimed);
}

bool ProjectSession::askReadOnly(const QString& folder, const ProjectLock::Owner& owner, Claim& claimed)
{
    const QString held = ProjectLock::heldText(folder, owner);
    qWarning().noquote() << held;
    if (!m_user->askOpenReadOnly(owner.error.isEmpty() ? tr("Project in use") : tr("Project not writable"),
                                 held + QLatin1Char('\n')
                                     + tr("Open it read-only (nothing can be changed or uploaded into it here), "
                                          "or do not open it?")))
        return false;
    claimed.readOnly = ProjectLock::readOnlyReason(owner);
    // Held by another program: watched for its release.
    claimed.watch = owner.error.isEmpty();
    return true;
}

void ProjectSession::adopt(Claim& claimed, const QString& folder)
{
    m_lock.swap(claimed.lock);
    claimed.lock.release(); // the lock of the project left
    m_folder = folder;
    m_folderId = folderId(folder);
    ProjectLock::setReadOnly(claimed.readOnly.isEmpty() ? QString() : folder, claimed.readOnly);
    applyAccess();
    m_heldFolder = !claimed.readOnly.isEmpty() && claimed.watch ? folder : QString();
    if (m_heldFolder.isEmpty())
        m_releaseWatch.stop();
    else
        m_releaseWatch.start();
    m_user->showAccess();
    tellOldSaveAs(folder);
}

void ProjectSession::keepCarried(const QString& target)
{
    // Carried as the same files, the lock and the databases this window
    // holds are the ones at its place: nothing to do.
    const QString saved = QFileInfo(target).canonicalFilePath();
    if (saved.isEmpty() || !QFileInfo(m_folder).canonicalFilePath().startsWith(saved + QLatin1Char('/'))
        || !m_lock.isHeld() || m_lock.moved().isEmpty()
        || !QFileInfo(m_folder + QStringLiteral("/QovFireSystem.db")).isFile())
        return;
    Claim claimed;
    ProjectLock::Owner owner;
    QString settled;
    if (!claimFolder(m_folder, claimed.lock, &owner, &settled)) {
        m_user->tell(tr("warning"),
                     ProjectLock::heldText(m_folder, owner) + QLatin1Char('\n')
                         + tr("This window no longer writes it: open it again to write it here."),
                     true);
        return;
    }
    tellSettled(settled);
    m_user->leaveProject();
    if (!loadAnew(m_folder))
        return;
    adopt(claimed, m_folder);
    m_user->showProject();
}

void ProjectSession::tellSettled(const QString& settled)
{
    if (!settled.isEmpty())
        m_user->tell(tr("Save as project"), settled, false);
}

void ProjectSession::tellOldSaveAs(const QString& folder)
{
    static QSet<QString> told;
    struct stat info;
    const QString build = folder + QLatin1Char('/') + QLatin1String(SaveAsNames::OldBuildName);
    if (::lstat(QFile::encodeName(build).constData(), &info) == 0 && !told.contains(build)) {
        told.insert(build);
        m_user->tell(tr("Unfinished Save As"),
                     tr("The folder %1 holds %2, what a Save As of an older version of this program left when it "
                        "was cut off. This program neither puts it in place nor removes it: the project opens as "
                        "its files are. Look at it, then move or delete it yourself.")
                         .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(build)),
                     false);
    }
    if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(SaveAsNames::OldRecordName)).constData(), &info) != 0
        || told.contains(folder))
        return;
    told.insert(folder);
    m_user->tell(tr("Unfinished Save As"),
                 tr("The folder %1 holds what a Save As of an older version of this program left when it was cut "
                    "off: its record %2 and copies named *.saving beside the files they were to replace. This "
                    "program neither puts them in place nor removes them: the project opens as its files are. "
                    "Look at the copies, then move or delete them and the record yourself.")
                     .arg(QDir::toNativeSeparators(folder), QLatin1String(SaveAsNames::OldRecordName)),
                 false);
}

void ProjectSession::applyAccess()
{
    dbManager::applyWriteRefusal(dbManager::projectConnection());
    dbManager::applyWriteRefusal(logManager::logConnection());
}

void ProjectSession::checkRelease()
{
    const QString folder = m_heldFolder;
    if (folder.isEmpty() || ProjectLock::writeRefusal().isEmpty()) {
        m_releaseWatch.stop();
        return;
    }
    // Asked between the user's actions only (a Save As waiting for another
    // program lets the window's events run).
    if (m_savingAs || m_user->isBusy())
        return;
    ProjectLock lock;
    ProjectLock::Owner owner;
    if (!lock.take(folder, &owner)) {
        // Still held, maybe by another program by now: that one is named.
        const QString reason = ProjectLock::readOnlyReason(owner);
        if (owner.error.isEmpty() && reason != ProjectLock::writeRefusal()) {
            ProjectLock::setReadOnly(folder, reason);
            applyAccess();
            m_user->showAccess();
        }
        return;
    }
    m_releaseWatch.stop();
    m_heldFolder.clear();
    // The program that held it has closed it: no refusal names it any more.
    ProjectLock::setReadOnly(folder, tr("The project is open read-only here; open it again to write it."));
    applyAccess();
    m_user->showAccess();
    // Declined: the lock goes with `lock`, for the next program to take.
    if (!m_user->askWriteHere(tr("The project %1 is no longer open in another program.\nWrite it here now? It is "
                                 "read again as it is stored.")
                                  .arg(QDir::toNativeSeparators(folder)))
        || fileManager::getPrjPath() != folder)
        return;
    // Written here as any folder this program comes to write: a commit cut
    // off there is rolled back first.
    QString settled;
    if (!claimFolder(folder, lock, &owner, &settled)) {
        m_user->tell(tr("Project not writable"),
                     ProjectLock::heldText(folder, owner) + QLatin1Char('\n') + tr("It stays read-only here."), true);
        return;
    }
    tellSettled(settled);
    // The other program may have changed it: everything is read again, on
    // connections made anew.
    m_user->leaveProject();
    if (!loadAnew(folder))
        return;
    Claim claimed;
    claimed.lock.swap(lock);
    adopt(claimed, folder);
    m_user->showProject();
}

// ---------------------------------------------------------------------------
// What the window shows of the access.

QString ProjectSession::title() const
{
    QString title = tr(kTitle);
    if (m_folder.isEmpty())
        return title;
    // This window's own project: the shared last-project record may name
    // another program's by now.
    title += QStringLiteral(" - ") + QFileInfo(m_folder).fileName();
    return refusal().isEmpty() ? title : title + tr(" - read-only");
}

QString ProjectSession::refusal() const
{
    return m_folder.isEmpty() ? QString() : ProjectLock::writeRefusal();
}

QString ProjectSession::moved() const
{
    if (m_folder.isEmpty())
        return QString();
    // The lock file follows the folder: it knows where it went.
    if (m_lock.isHeld())
        return m_lock.moved();
    const QPair<quint64, quint64> now = folderId(m_folder);
    if (now == m_folderId && now != QPair<quint64, quint64>())
        return QString();
    return ProjectLock::movedWords(m_folder, QString(), false);
}

QString ProjectSession::uploadRefusal() const
{
    const QString refusal = ProjectLock::writeRefusal();
    if (refusal.isEmpty())
        return QString();
    return tr("To PC stores into the project: nothing was uploaded.") + QLatin1Char('\n') + refusal;
}

qint64 ProjectSession::projectDataVersion()
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection(), false));
    return query.exec(QStringLiteral("PRAGMA data_version")) && query.next() ? query.value(0).toLongLong() : -1;
}

void ProjectSession::noteNodeRead()
{
    if (!ProjectLock::writeRefusal().isEmpty())
        m_nodeDataVersion = projectDataVersion();
}

bool ProjectSession::changedSinceRead() const
{
    return !ProjectLock::writeRefusal().isEmpty() && projectDataVersion() != m_nodeDataVersion;
}
