#ifndef SAVEASCARRY_H
#define SAVEASCARRY_H

#include <QString>

// What a folder a Save As replaces holds beside the project it replaces (a
// user's notes, workbooks, folders and links of its own) is carried into
// the build at the same relative path, so that switching the folders loses
// none of it. The replaced project's own identity and state stay behind:
// its .prj files, its databases with SQLite's files beside them, its lock
// file and what a Save As (of this or an older version) keeps there. Where
// the build holds an entry of the same path, the build's wins.
//
// Nothing is written into the target and no link is followed: a file is
// carried as a second name of the same file (a hard link), copied with its
// mode, group and times only where the system refuses that link; a
// symbolic link is made again as the same link; a folder is made with its
// mode and group, its entries carried in turn. Removing the build unlinks
// those names only, and a carried file is never opened for writing.
class SaveAsCarry
{
public:
    // Carries the entries of `target` into `build`. False with `entry` (the
    // path in the target of what could not be carried: a named pipe, a
    // socket or a device; a mount; what could not be read or made) and
    // `why`; the build then holds part of them and goes as a whole.
    static bool carry(const QString& target, const QString& build, QString* entry, QString* why);
    // True for an entry at the top of a project folder that belongs to the
    // project there (its identity and state) or to a Save As: never carried.
    static bool isProjectsOwn(const QString& name, bool isFolder);
    // True for what an older version's cut Save As left, at any depth.
    static bool isOldLeftover(const QString& name);

private:
    SaveAsCarry() = delete;
};

#endif // SAVEASCARRY_H
