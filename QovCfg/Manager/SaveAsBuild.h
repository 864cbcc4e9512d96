#ifndef SAVEASBUILD_H
#define SAVEASBUILD_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a Save As writes into a folder besides the databases is built whole
// under `files/` in the hidden folder `.QovCfg.save-as` inside it (on the
// target's own disk, in its group), and renamed into place once the
// databases hold the copy, the .prj last. The databases are written in place
// by SQLite in one transaction that also makes a table in the build's
// `commit.db` (ProjectDbCopy): SQLite commits the three files as one, so
// after a cut that table says whether the databases hold the saved project.
// Nothing else records the Save As.
//
// What a cut left is neither put in place nor removed by the next claim of
// the folder: inspect() says what is there, and remove() takes the build
// away on the user's word only.
class SaveAsBuild
{
public:
    static QString folderName();

    explicit SaveAsBuild(const QString& target);
    QString path() const;
    // Where the project's files are built, under their names in the project.
    QString filesPath() const;
    // The mark of the databases' commit.
    QString commitFile() const;

    // Makes the build folder and its empty commit mark; false with `why`.
    bool begin(QString* why);
    // The build's folders on disk (its files are synced as they are copied).
    void sync() const;
    // `file` in the target gets a file of its own holding the same bytes,
    // renamed over its name: its other names (hard links) keep what they
    // hold, and a cut leaves the target as it was.
    bool ownFile(const QString& file, QString* why) const;
    // `file` in the target and its journals go into the build; an empty
    // file takes its place. restoreAside() puts them back.
    bool setAside(const QString& file, QString* why);
    void restoreAside();
    // Puts the built files in place, the .prj last, removes the .prj names
    // `drop`, then the build. False with `why` when something could not be
    // put in place; the rest stays in the build.
    bool place(const QStringList& drop, QString* why);
    // The build goes: this Save As wrote nothing into the target.
    void discard();

    // What a Save As cut off left in `folder`, in words. Run with the
    // folder's lock held, after SQLite's recovery of its databases; nothing
    // changes but SQLite's recovery of the commit mark.
    struct Leftover
    {
        QString words;          // empty: nothing is left
        bool removable = false; // a plain folder, as a Save As makes it
    };
    static Leftover inspect(const QString& folder);
    // The question that goes with a removable leftover.
    static QString removeQuestion(const QString& folder);
    // What a cut left, removed on the user's word: the build folder only.
    static bool remove(const QString& folder, QString* why);

private:
    QString m_target;
    // Files of the target set aside into the build: (in the target, in the build).
    QList<QPair<QString, QString>> m_aside;
};

#endif // SAVEASBUILD_H
