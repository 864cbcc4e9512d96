#ifndef FILEMANAGER_H
#define FILEMANAGER_H

#include "COM/ProjectLock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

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
    // Copies the open project folder into `path`, replacing files of the
    // same name; the open project does not change. Over a project the
    // databases are replaced through SQLite in one transaction (ProjectDbCopy)
    // while the folder is claimed as a writer (ProjectSession::claimFolder),
    // and every other file is replaced whole. Into a new or empty folder the
    // copy is built in a folder of its own beside it and put in place with
    // one rename. Either way a cut-off leaves the target's databases as they
    // were or the new ones. A project there under another name (a .prj file
    // the open project does not have) is replaced only when `replaceOther`,
    // asked with its name, says so (CANCELLED otherwise); its .prj goes.
    // Refused with no open project (DIR_NOTEXIST); when `path` is the
    // project folder or lies inside it (FILE_COPYFAIL), when the project's
    // folder moved or is gone, when `path` is the program's folder or a
    // folder of other files (TARGET_REFUSED; refusal() says why for these),
    // and when another program holds the project in `path` (PRJ_HELD).
    // Folders are compared by what they are (device and inode), not by how
    // the path is spelled.
    errorCode saveAsPrj(const QString& path, const std::function<bool(const QString& other)>& replaceOther = nullptr);
    // Who held the folder that the last saveAsPrj refused with PRJ_HELD.
    ProjectLock::Owner heldBy() const { return m_heldBy; }
    // Why the last saveAsPrj refused its target, or failed; empty when the
    // code says it all.
    QString refusal() const { return m_refusal; }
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
    // Why `path` is never a Save As target; empty when it may be one.
    static QString targetRefusal(const QString& path);
    errorCode copyDir(const QString& from, const QString& to, bool coverFileIfExist);
    errorCode saveAsOver(const QString& target, const QStringList& otherNames);
    errorCode saveAsNew(const QString& target, bool exists);
    // The files of a new project, into `folder`.
    errorCode fillPrj(const QString& folder, const QString& name);
};

#endif // FILEMANAGER_H
