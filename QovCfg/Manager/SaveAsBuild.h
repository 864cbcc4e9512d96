#ifndef SAVEASBUILD_H
#define SAVEASBUILD_H

#include "COM/ProjectLock.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include <sys/types.h>

class ForeignDatabase;
class SaveAsPlace;

// The folder a Save As builds its whole copy in, and the one step that puts
// it in place. Nothing is written into the target folder before that step:
//   - over a project, the build is a folder beside the target (same parent,
//     so the same disk) under a reserved name; the two folders are then
//     exchanged at once (renameat2 RENAME_EXCHANGE). Where the filesystem
//     cannot exchange, the target is renamed aside to a second reserved name
//     and the build into its place. What the replaced folder held beside its
//     project is then moved into the copy (SaveAsCarry), also what is
//     written there meanwhile; its project's own files go by name, and the
//     replaced folder by rmdir once empty (a folder files still arrive in
//     stays, marked as replaced, for the next claim).
//   - into a new folder, the build beside is renamed into place.
//   - into an existing empty folder (which keeps its owner, group, mode and
//     mount), the build is a hidden folder inside it whose entries are
//     renamed out, the .prj last.
// The names of what it makes are SaveAsNames'.
// A build is made under a private name and renamed to its reserved one only
// once its mark is in it; it goes as a whole: renamed to a private name
// first, its mark removed last. The mark names the build by a random id of
// its own, kept in the mark and in the build's folder name, and by the name
// of its target (never by device numbers, which change when a disk is
// mounted again). settle(), at every claim of the place, recognises by it
// what a cut left and completes or removes it without asking. A folder
// without that mark is never removed.
class SaveAsBuild
{
public:
    enum Place {
        Beside, // over a project, or into a new folder
        Inside  // into an existing empty folder
    };

    // What the reserved names beside a target start with.
    static QString besidePrefix(const QString& target);
    // The reserved names of a target's build and of the project it
    // replaces, for the build of `id`.
    static QString besideName(const QString& target, const QString& id);
    static QString replacedName(const QString& target, const QString& id);
    static QString insideName(const QString& target, const QString& id);
    // The real folder `path` names, its links followed (a link whose folder
    // is missing too, when a cut left it so): every claim of a place
    // settles it through the same folder.
    static QString realPlace(const QString& path);

    SaveAsBuild(const QString& target, Place place);
    ~SaveAsBuild();
    SaveAsBuild(const SaveAsBuild&) = delete;
    SaveAsBuild& operator=(const SaveAsBuild&) = delete;

    QString path() const { return m_path; }
    QString id() const { return m_id; }
    // True when the build replaces a folder there (a project), once begun.
    bool replaces() const { return m_over; }

    // Makes the build folder with its mark. Beside a target, the build's own
    // lock is taken right after the folder is made, before anything else,
    // so that no other program's claim takes it for a leftover; beside a
    // target that exists, the folder takes the target's mode and group (and
    // owner where this user may). False with `why`.
    bool begin(QString* why);
    // True when the build, once begun, is no longer there: another program
    // removed it. removedWords() says so.
    bool isLost() const;
    QString removedWords() const;
    // A folder or file of the build takes the mode and group of the one of
    // the same name in the target, where there is one.
    void takeModeFrom(const QString& relative) const;
    // The paths (relative to the folder) of what the copy holds: where the
    // replaced folder holds an entry of the same path, the copy's takes its
    // place and the replaced folder's is kept beside it (SaveAsCarry).
    void setOwn(const QStringList& relative) { m_own = relative; }
    // The project folder the copy is made from, kept in its record.
    void setSource(const QString& source) { m_source = source; }
    // The build's folders on disk, its mark saying it is whole; with it, the
    // record of what it holds as it holds it (SaveAsRecord), which stays in
    // the copy for the next Save As over it.
    bool finish(QString* why);
    // The build put in place; false with `why`: the target is as it was,
    // and discard() takes the build away (but where the two renames could
    // neither finish nor be undone: the whole build then stays for the next
    // claim to put in place). `notes` gets what became of the replaced
    // folder's entries where it is worth saying, and what could not be
    // finished (then finished by the next claim).
    bool put(QString* why, QString* notes);
    // The build goes, its mark last: this Save As changed nothing.
    void discard();
    // What the Save As judged the target to be: put() looks again right
    // before it writes there and refuses where the place is no longer so.
    void setJudged(const SaveAsPlace* judged) { m_judged = judged; }
    // True when put() refused as the place changed (another Save As saved there).
    bool placeChanged() const { return m_placeChanged; }

    // Why a Save As cannot put a build in place of `target` (a project over
    // which a build beside is switched): a mount point, a parent folder this
    // user may not write or rename in, a group the copy could not keep.
    // Empty when it can; the words say what would work.
    static QString switchRefusal(const QString& target);
    // What a Save As cut off at `target` (resolved by realPlace) left beside
    // it or inside it, recognised by its mark: a build never put in place is
    // removed; a whole build whose target was already renamed aside, or
    // whose entries were being renamed out into an empty folder, is put in
    // place; the replaced project the mark in the target names has what it
    // held beside its project moved into the target, then goes, then that
    // mark. One line, or empty. Leftovers another program holds (their lock
    // taken) are left alone.
    static QString settle(const QString& target);

private:
    bool writeMark(const char* state, QString* why) const;
    bool switchOver(QString* why, QString* notes);
    bool placeInside(QString* why);
    bool isAsJudged(QString* why);
    // Right after the switch: true where no process works inside the
    // replaced folder `replaced` (holding the databases `held`, relative);
    // else the switch is undone (false, `why`).
    bool nobodyWorksInside(const QString& replaced, const QStringList& held, QString* why);
    // The target renamed aside and the build not in its place, neither
    // undone: the whole build stays for the next claim, and `why` says so.
    void leaveForNextClaim(const QString& replaced, QString* why);

    QString m_target;
    QString m_path;
    QString m_id;
    QStringList m_own;
    QString m_source;
    Place m_place;
    bool m_begun = false;
    // The target's folder when a project there is replaced.
    bool m_over = false;
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    // Held while the build is beside the target.
    ProjectLock m_lock;
    // The locks of other programs' databases in the target, held from right
    // before the switch until they are moved.
    std::vector<std::unique_ptr<ForeignDatabase>> m_databases;
    const SaveAsPlace* m_judged = nullptr;
    bool m_placeChanged = false;
};

#endif // SAVEASBUILD_H
