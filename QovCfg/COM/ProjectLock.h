#ifndef PROJECTLOCK_H
#define PROJECTLOCK_H

#include <QDateTime>
#include <QPair>
#include <QString>

#include <utility>

// The owner lock of a project folder: one program at a time writes a
// project. It is an flock() on the hidden file ".QovCfg.lock" in the folder,
// opened without following links and used only when it is a regular file
// with one name (never a way into another file);
// the operating system drops it with the process, so a crash or a kill never
// leaves a project locked, and a lock file left by a dead process is taken
// over at once. The holder keeps its process id and the time it opened the
// project in the file, for the program that finds the project held.
//
// Within one process the lock of a folder is shared: the windows and managers
// of one program are one writer. It is known by its lock file, so a folder
// moved while open here is still this program's own at its new place.
//
// The process-wide read-only state lives here too: a project opened while
// another program holds it is read-only, and every write of a file of its
// folder (the databases through their connections, the settings files) is
// refused with one reason.
class ProjectLock
{
public:
    // Who holds a project, as far as its lock file tells.
    struct Owner
    {
        qint64 pid = 0;  // 0 when not known
        QDateTime since; // when it opened the project; invalid when not known
        QString error;   // the lock could not be tried at all: why
        bool folderUnwritable = false; // no lock file, and none may be made
    };

    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Takes the owner lock of `folder` for this process (the one held before
    // is let go). False when another process holds it, or when the lock file
    // cannot be made; `owner` then says who holds it, or why.
    bool take(const QString& folder, Owner* owner = nullptr);
    // Lets the lock go (the process keeps it while another object holds it).
    void release();
    bool isHeld() const { return !m_key.isEmpty(); }
    // The folder held, its symbolic links resolved; empty when none.
    QString folder() const { return m_key; }
    void swap(ProjectLock& other)
    {
        m_key.swap(other.m_key);
        std::swap(m_id, other.m_id);
    }
    // Why the held folder is written no more: it was moved (where to, when
    // known) or deleted since the lock was taken. Empty when it is in place.
    QString moved() const;
    // The same for the folder of `file` among the locks this process holds
    // (any of them without a file); empty when none moved.
    static QString movedText(const QString& file = QString());
    // The words for `folder` moved to `now` (empty when not known), or deleted.
    static QString movedWords(const QString& folder, const QString& now, bool deleted);

    // The lock file's name in a project folder.
    static QString fileName();
    // False for a folder no program has opened as a project: every program
    // makes the lock file there before it opens the project.
    static bool hasLockFile(const QString& folder);

    // Why files of the project folder cannot be written here (the folder,
    // its databases or its settings file); empty when they can.
    static QString folderRefusal(const QString& folder);

    // "another program (process 1234, open since 2026-12-15 14:02:11)".
    static QString ownerText(const Owner& owner);
    // The box's text: the project `folder` is held by `owner`.
    static QString heldText(const QString& folder, const Owner& owner);

    // The project of this process open read-only: writes of files in
    // `folder` are refused with `reason`. An empty folder ends it.
    static void setReadOnly(const QString& folder, const QString& reason);
    // Why a write of `file` is refused: it lies in the folder of the project
    // open read-only. Empty when it may be written. Without a file: the
    // reason, whenever the open project is read-only.
    static QString writeRefusal(const QString& file = QString());
    // The reason a read-only project gives for every refused write.
    static QString readOnlyReason(const Owner& owner);

private:
    QString m_key;
    QPair<quint64, quint64> m_id; // the lock file's device and inode
};

#endif // PROJECTLOCK_H
