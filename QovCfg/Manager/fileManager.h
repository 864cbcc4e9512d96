#ifndef FILEMANAGER_H
#define FILEMANAGER_H

#include "COM/ProjectLock.h"
#include "Manager/SaveAsBuild.h"
#include "Manager/SaveAsPlace.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Project folders: a project is <appDir>/Projects/<name>/ made from the
// templates beside the program. Also remembers the last project's name.
class fileManager
{
public:
    enum errorCode {
        SUCCESS = 0,
        DIR_EXIST = 1,
        DIR_NOTEXIST = 2,
        DIR_MKFAIL = 3,
        FILE_COPYFAIL = 4,
        FILE_CREATEFAIL = 5,
        FILE_CANNOTMODIFY = 6,
        FILE_OPENFAIL = 7,
        PRJ_HELD = 8,       // another program holds the project (heldBy() says which)
        TARGET_REFUSED = 9, // Save As into a folder it never writes (refusal() says why)
        CANCELLED = 10      // the user chose not to replace the project there
    };

    virtual ~fileManager() = default;

    // A new project folder from the templates; `note` is not used (the note
    // comes from the settings file). A name that would not be one plain folder
    // name is refused with DIR_MKFAIL. The folder is built under a temporary
    // name beside its place and renamed into place when whole: a failure
    // leaves no folder behind.
    errorCode newPrj(const QString& name, const QString& note);
    // `name` is the path of a chosen .prj file; its folder becomes the project
    // folder when it holds the database and the settings file (else
    // FILE_COPYFAIL, the code the main window expects for it) and the
    // database passes ProjectDbCheck (else FILE_OPENFAIL).
    static errorCode openPrj(const QString& name);
    // The question a Save As may ask besides replacing another project.
    enum Question {
        RemoveLeftovers // copies an older version's cut Save As left there: remove them?
    };
    using Ask = std::function<bool(Question, const QString& text)>;
    // Copies the open project folder into `path`; the open project does not
    // change. The copy is built whole (SaveAsBuild): over a project, in a
    // folder beside it, switched for it in one step, and the replaced
    // project removed (what its folder held beside the project, a user's
    // files, links and folders, another program's database, is moved into
    // the copy after the switch, the very files, also what was written
    // there meanwhile: what could not be moved, a special file, a mount,
    // another user's folder this user may not write, a database another
    // program stays inside a transaction on, refuses the Save As before
    // anything is written, refusal() naming it); into a new folder, beside
    // it and renamed into place;
    // into an existing empty folder (which keeps its owner, group, mode and
    // mount), inside it and renamed out, the .prj last. The databases are
    // written by SQLite into new files (ProjectDbCopy); nothing is written
    // into the target before the copy is whole, so nothing is written
    // through a link there. What a Save As cut off there left is settled
    // first, before the place is judged (completed or removed by its mark,
    // said in notes()). A project
    // there under another name (a .prj file the open project does not
    // have) is replaced only when `replaceOther`, asked with its name, says
    // so (CANCELLED otherwise); so is a project database no .prj file there
    // names, asked with an empty name. A log that cannot be read whole gives the
    // copy an empty log, and notes() says so. A wait for another program's
    // database runs the thread's events (ForeignWait); the user's stop of it
    // before the switch ends the Save As CANCELLED, nothing changed.
    // Refused with no open project (DIR_NOTEXIST); when `path` is the
    // project folder or lies inside it (FILE_COPYFAIL), when the project's
    // folder moved or is gone, when `path` is the program's folder or a
    // folder of other files, or a project the copy cannot be switched for
    // (a mount point, a parent this user may not write: TARGET_REFUSED;
    // refusal() says why for these), and when another program holds the
    // project in `path` (PRJ_HELD). Folders are compared by what they are
    // (device and inode), not by how the path is spelled.
    errorCode saveAsPrj(const QString& path, const std::function<bool(const QString& other)>& replaceOther = nullptr,
                        const Ask& ask = nullptr);
    // Who held the folder that the last saveAsPrj refused with PRJ_HELD.
    ProjectLock::Owner heldBy() const { return m_heldBy; }
    // Why the last saveAsPrj refused its target, or failed; empty when the
    // code says it all.
    QString refusal() const { return m_refusal; }
    // What the last saveAsPrj tells beside its result: what a cut Save As
    // left there and what became of it, a log that could not be copied.
    QString notes() const { return m_notes; }
    errorCode closePrj();

    // The last project: the record holds the whole path of its folder. The
    // name is the folder's last part; an older record holding a bare name
    // means the folder of that name in the projects folder.
    static errorCode getLastPrjName(QString& name);
    static errorCode setLastPrjName(const QString& folder);
    // The last project's folder; empty without a record.
    static QString getLastPrjFolder();

    static QString getPrjPath();

    // True when `name` can be a project folder name.
    static bool isValidPrjName(const QString& name);

protected:
    // The folder of the open project, without a trailing slash.
    static QString m_strPrjPath;

private:
    ProjectLock::Owner m_heldBy;
    QString m_refusal;
    QString m_notes;
    void note(const QString& words);
    // Why `path` is never a Save As target; empty when it may be one.
    static QString targetRefusal(const QString& path);
    errorCode copyDir(const QString& from, const QString& to, bool coverFileIfExist);
    // The entries of the open project's folder a Save As copies as they are.
    struct SourceEntries;
    static bool listSource(const QString& folder, const QString& relative, SourceEntries& entries);
    // One try of saveAsPrj; `asked`: the place the user said to replace
    // after another Save As saved there (no question for it again). Where
    // the place changed since it was judged, m_changed says what is there.
    errorCode saveOnce(const QString& path, const std::function<bool(const QString& other)>& replaceOther,
                       const Ask& ask, const SaveAsPlace* asked);
    std::unique_ptr<SaveAsPlace> m_changed;
    // Places that keep changing are asked about this often, then refused.
    static const int kAskRounds = 3;
    errorCode saveInto(const SaveAsPlace& judged, SaveAsBuild::Place place, const SourceEntries& source);
    // The source's databases written into the build.
    bool copyDatabases(const SaveAsBuild& build, QString* why);
    // Copies a Save As cut off earlier left beside or inside `target`: told,
    // and removed when the user says so.
    void offerLeftovers(const QString& target, const Ask& ask);
    // The files of a new project, into `folder`.
    errorCode fillPrj(const QString& folder, const QString& name);
};

#endif // FILEMANAGER_H
