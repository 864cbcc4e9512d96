#ifndef SAVEASCARRY_H
#define SAVEASCARRY_H

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ForeignDatabase;

// What a folder a Save As replaces holds beside the project it replaces (a
// user's notes, workbooks, folders and links, another program's database)
// stays the very same files: once the copy is switched in, they are moved
// from the replaced folder into it by rename (one disk), never copied, so
// that inode, owner, mode, times and what was last written into them stay,
// also what was written into the target while the Save As ran. The
// replaced project's own identity and state stay behind and go with it:
// its .prj files, its databases with SQLite's files beside them, its lock
// file and what a Save As (of this or an older version) keeps there.
//
// Where the copy holds an entry of the same path (its own, or one written
// anew into it meanwhile), the replaced folder's is kept beside it, whole,
// under a name that says so; so is an earlier one where the replaced
// folder's was written again after it moved. A file every project holds
// is the exception: the copy's own settings and device table take its
// place; so is an entry of a path the copy holds that is the earlier
// copy's own, unchanged since by the record that copy left (SaveAsRecord),
// or the same in kind and bytes as the copy's: it goes, nothing kept
// beside. Folders of the same name are merged. Nothing else is removed but
// by its name (clear). Another program's SQLite database moves only with its
// -journal/-wal/-shm and only while no connection of it is inside a write
// transaction (ForeignDatabase); one whose lock the Save As held over the
// switch moves first.
class SaveAsCarry
{
public:
    // What the moves of one Save As placed in the copy, kept over its calls
    // of move().
    struct Placed
    {
        // Every path moved.
        QSet<QString> paths;
        // The other programs' databases the Save As carried: moved, or linked
        // or moved under the locks it held over the switch.
        QSet<QString> databases;
        // These moves began at the switch: an entry of the copy at a path
        // none of them placed came there otherwise (written into the copy).
        // Not so for the next claim after a cut, which knows nothing of the
        // moves before it.
        bool sinceSwitch = false;
    };

    // Looks, before anything is written, at what `target` holds beside its
    // project for what could not be moved: a named pipe, a socket or a
    // device; a mount; a folder it cannot read; a folder of another user
    // this user may not rename; another user's entry in a folder whose
    // sticky bit keeps it there; a database another program is inside a
    // write transaction on (waited for briefly); a database in a folder
    // another process works inside (FolderUsers). False with `entry` (its
    // path) and `why`. Every file is looked at before any lock is taken.
    // With `held`, the databases' locks are kept there (and the check is
    // made again right before the switch): no write transaction starts on
    // them while the folders switch and they move, so that none commits or
    // deletes its journal by a path that leads elsewhere meanwhile.
    static bool check(const QString& target, QString* entry, QString* why,
                      std::vector<std::unique_ptr<ForeignDatabase>>* held = nullptr);
    // True unless another process works inside `folder` while it holds a
    // database, or the databases `held` (relative paths, their locks held
    // here): looked at right after a switch, for a
    // process that entered the folder since check(). A look only: nothing
    // is locked, and no file of a database held here is opened. False with
    // `entry` (relative to `folder`) and `why`, which name the folder as
    // `shownAs` (the target the user chose).
    static bool nobodyWorksInside(const QString& folder, const QString& shownAs, const QStringList& held,
                                  QString* entry, QString* why);
    // Moves what `from` holds beside the replaced project into `to`, pass
    // after pass until one moves nothing. `own`: the paths (relative to
    // the folder) the copy holds as its own. `notes` gets where an entry
    // kept beside another of its path went. `placed` (kept over the calls
    // of one Save As) gets the paths moved: one moved before and written
    // again in `from` since takes its name, the earlier kept beside. What
    // is made in `from` under the name of a database the copy holds (one
    // `placed` names as carried, or a folder holding one) never takes its
    // path: it is kept beside, whole, and said to be what was made there.
    // False with `entry` and `why` when something stays in `from`.
    static bool move(const QString& from, const QString& to, const QSet<QString>& own, QStringList* notes,
                     QString* entry, QString* why, Placed* placed = nullptr);
    // Moves first, before any other entry, what of `from` holds the
    // databases `held` (relative paths) whose locks this Save As holds, so
    // that each is missing from its path no longer than the switch takes:
    // a program that opens it anew for each commit never finds its path
    // empty and makes a new database there. What could not move is left to
    // move(). `placed` gets what moved, as move() has it.
    static void moveHeld(const QString& from, const QString& to, const QSet<QString>& own,
                         const QStringList& held, QStringList* notes, Placed* placed);
    // Clears the replaced folder `folder` once what it held beside its
    // project moved: with `byName`, the project's own entries (at the top),
    // a file every project holds that the copy holds its own of, and what a
    // Save As made there (an older version's leftovers anywhere) are removed,
    // each by its name; the folders the merge emptied, then the folder
    // itself, go by rmdir. Nothing else is removed: an entry written there
    // meanwhile keeps the folder. 0; ENOTEMPTY while something else is in
    // it; another error with `entry` and `why`.
    static int clear(const QString& folder, bool byName, QString* entry, QString* why);
    // True for an entry at the top of a project folder that belongs to the
    // project there (its identity and state) or to a Save As: never moved.
    static bool isProjectsOwn(const QString& name, bool isFolder);
    // True for what an older version's cut Save As left, at any depth.
    static bool isOldLeftover(const QString& name);

private:
    SaveAsCarry() = delete;
};

#endif // SAVEASCARRY_H
