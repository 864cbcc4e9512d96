#ifndef PROJECTSESSION_H
#define PROJECTSESSION_H

#include "COM/ProjectLock.h"
#include "Manager/SaveAsBuild.h"
#include "Manager/fileManager.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

class project;

// The life of the window's project: the owner lock, the claim of a folder,
// read-only and its release, opening, closing and Save As. It shows nothing
// itself: what it asks or tells goes through User, which the window
// implements.
//
// Every way this program comes to write a folder (an open, "Write Here"
// after a release, a Save As into it) goes through claimFolder: the folder's
// lock, then SQLite lets roll back what a writer cut off inside a commit
// left there, before anything reads the databases; what a Save As cut off
// there left is settled by its mark (SaveAsBuild::settle) and told in one
// line, without a question.
class ProjectSession : public QObject
{
    Q_OBJECT
public:
    // The window's side: the questions, the boxes and the views.
    class User
    {
    public:
        virtual ~User() = default;
        // A box titled `title`: "Open Read-Only" (true) or "Do Not Open".
        virtual bool askOpenReadOnly(const QString& title, const QString& text) = 0;
        // The project was let go by the other program: "Write Here" (true)
        // or "Stay Read-Only".
        virtual bool askWriteHere(const QString& text) = 0;
        // Save As would replace another project: "Replace" (true) or "No".
        virtual bool askReplaceProject(const QString& text) = 0;
        // Copies an older version's cut Save As left, in a box titled
        // `title`: "Remove" (true) or "Keep".
        virtual bool askRemove(const QString& title, const QString& text) = 0;
        // A Save As waits for another program's database: `text` says on
        // what, shown until endWait(), the window answering meanwhile. False
        // once the user cancelled.
        virtual bool showWait(const QString& text) = 0;
        virtual void endWait() = 0;
        // One box: a warning, or information.
        virtual void tell(const QString& title, const QString& text, bool warning) = 0;
        // No question now: the user is in the middle of something.
        virtual bool isBusy() = 0;
        // The views let go of the project: its connection changes next.
        virtual void leaveProject() = 0;
        // The project just opened (New, Open, Write Here) is shown.
        virtual void showProject() = 0;
        // The project open, or its access, changed: title and status line.
        virtual void showAccess() = 0;
    };

    ProjectSession(project* prj, User* user, QObject* parent = nullptr);
    // The lock goes with the session; a read-only state must not outlive it.
    ~ProjectSession() override;

    // Takes `folder` for writing into `lock`: its owner lock, then its
    // databases opened once so that SQLite rolls back a commit cut off
    // there, and put in rollback-journal mode. What a Save As cut off there
    // left is settled: `settled` gets the line that says what became of it
    // (empty when nothing was left). False when another program holds it
    // or it cannot be written: `owner` says who or why, and no lock is held.
    static bool claimFolder(const QString& folder, ProjectLock& lock, ProjectLock::Owner* owner,
                            QString* settled = nullptr);

    // The project of `folder`, opened at start (the last project, its record
    // read once). False when it is not opened (the user declined or it does
    // not open).
    bool openLast(const QString& folder);
    // A recorded last project that is gone is said once the window is up.
    void reportMissingLast(const QString& folder);

    // The menu's commands, after their dialogs: each ends with what it did
    // told, or with the open project as it was.
    void newProject(const QString& name, const QString& note);
    bool openProject(const QString& prjFile);
    void saveAs(const QString& target);
    // No project is open here any more; its lock goes.
    void close();

    // The folder of the project this window writes (or reads when it is
    // read-only); empty when none is open.
    QString folder() const { return m_folder; }
    // The window's title: the project and what its store does with writes.
    QString title() const;
    // Why writes of the open project are refused here; empty when they are not.
    QString refusal() const;
    // The open project's folder was moved (where to, when known) or deleted
    // since it was opened: the words that say so, and what can still be done
    // (Save As from what this window holds, or an open at the new place).
    // Empty when it is where it was, or when no project is open.
    QString moved() const;
    // Why To PC is refused (it stores into a read-only project); empty when it is not.
    QString uploadRefusal() const;
    // The current node was read now; changedSinceRead() compares with it.
    void noteNodeRead();
    // In a read-only project: another program committed since the node was read.
    bool changedSinceRead() const;
    // The text of a project file error; empty for success and unknown codes.
    static QString errorText(fileManager::errorCode e);

public slots:
    // A project open read-only while another program held it: once that
    // program let it go, the user is offered to write it here.
    void checkRelease();

private:
    // What the claim of a folder came to: its lock, or the reason writes are
    // refused, and whether the release of the other program is watched.
    struct Claim
    {
        ProjectLock lock;
        QString readOnly;
        bool watch = false;
    };
    // The claim of the project in `folder` for opening it: writable, or
    // read-only as the user chose. False: not to be opened.
    bool claim(const QString& folder, Claim& claim);
    bool askReadOnly(const QString& folder, const ProjectLock::Owner& owner, Claim& claim);
    // The project of `folder` is open: its claim becomes the session's.
    void adopt(Claim& claim, const QString& folder);
    bool openClaimed(const QString& prjFile, Claim& claim);
    // Each open makes its connections anew: a file once opened read-only
    // stays read-only on its connection.
    bool loadAnew(const QString& folder);
    void applyAccess();
    // PRAGMA data_version of the project connection: it changes whenever
    // another connection commits to the file.
    static qint64 projectDataVersion();
    // A Save As into `target`, a folder that holds this window's project,
    // carried that project into the copy: as copies where the disk makes no
    // hard links, so that the lock and the databases this window holds are
    // the replaced ones, gone. The project at its place, which holds what
    // this window held, is claimed and opened again: the window keeps it,
    // writable.
    void keepCarried(const QString& target);
    // What became of a Save As cut off in the claimed folder, in one line.
    void tellSettled(const QString& settled);
    // A folder where an older version of the program left the record of a
    // Save As cut off is told once: nothing of it is put in place or removed.
    void tellOldSaveAs(const QString& folder);

    project* m_project;
    User* m_user;
    // The owner lock of the open project; not held when it is read-only.
    ProjectLock m_lock;
    QString m_folder;
    // The folder's device and inode when it was opened: a project open
    // read-only holds no lock file to follow it by.
    QPair<quint64, quint64> m_folderId;
    qint64 m_nodeDataVersion = 0;
    // The read-only project another program held, watched for its release.
    QTimer m_releaseWatch;
    QString m_heldFolder;
    // A Save As is under way (its waits run the window's events).
    bool m_savingAs = false;
};

#endif // PROJECTSESSION_H
