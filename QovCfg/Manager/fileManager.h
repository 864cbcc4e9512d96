#ifndef FILEMANAGER_H
#define FILEMANAGER_H

#include "COM/ProjectLock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
        PRJ_HELD = 8,      // another program holds the project (heldBy() says which)
        TARGET_REFUSED = 9 // Save As into a folder it never writes (refusal() says why)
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
    // Copies the open project folder into `path`, replacing files of the same
    // name. Every file is copied under a temporary name first and put in
    // place only once all copies are whole (SaveAsRecord): a failure leaves
    // `path` as it was. Refused with no open project (DIR_NOTEXIST), when
    // `path` is the project folder or lies inside it (FILE_COPYFAIL), when it
    // is the program's folder or a folder of other files (TARGET_REFUSED), and
    // when another program holds the project in `path` or a Save As cut off
    // there cannot be completed (PRJ_HELD): the target is claimed as a writer
    // (ProjectSession::claimFolder) for as long as the copies replace its
    // files, so that no program opens them half copied.
    errorCode saveAsPrj(const QString& path);
    // Who held the folder that the last saveAsPrj refused with PRJ_HELD.
    ProjectLock::Owner heldBy() const { return m_heldBy; }
    // Why the last saveAsPrj refused its target with TARGET_REFUSED.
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
    // The files of `from` with their places under `to`, creating the missing
    // folders of `to` (listed in `madeFolders`, outermost first).
    static bool listCopies(const QString& from, const QString& to, QList<QPair<QString, QString>>& files,
                           QStringList& madeFolders);
    // The files of a new project, into `folder`.
    errorCode fillPrj(const QString& folder, const QString& name);
};

#endif // FILEMANAGER_H
