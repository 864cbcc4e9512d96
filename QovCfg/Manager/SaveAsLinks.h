#ifndef SAVEASLINKS_H
#define SAVEASLINKS_H

#include <QString>
#include <QStringList>

// Another program's SQLite database in a folder a Save As switches keeps
// its path at every moment: right before the switch, under its write lock,
// the database and the files SQLite keeps beside it get a second name in
// the copy (a hard link: the very file, whose locks, SQLite's included, are
// the file's under either name), so that its path names the same file
// before and after the exchange, and a program opening it then finds its
// own data. Afterwards the old names in the replaced folder go, each only
// once it is seen to name the same file as the new one. Where a disk has
// no hard links (or a name cannot be had), the database is left to move
// after the switch (SaveAsCarry::moveHeld).
class SaveAsLinks
{
public:
    // The databases `databases` (paths relative to `target`) of `target`,
    // their write locks held, each given a second name in `build` with
    // all of its companions there, or none; the folders of the user's that
    // hold one are made in the build with the owner, group and mode of the
    // target's. The databases linked are returned.
    static QStringList link(const QString& target, const QString& build, const QStringList& databases);
    // After the switch, the databases' write locks still held: the names of
    // the companions of the `linked` databases in `replaced` that name the
    // same file as in `target` are removed (held, no connection removes
    // one in `target` meanwhile, which would leave the old name stale).
    static void dropOldCompanions(const QString& replaced, const QString& target, const QStringList& linked);
    // Then the databases' own names there, where they name the same file.
    static void dropOld(const QString& replaced, const QString& target, const QStringList& linked);
    // What a Save As cut off before those left in `replaced`: every name
    // that names the same file as the same path in `target`, and the
    // companions of such a database, the same files or stale.
    static void dropSecondNames(const QString& replaced, const QString& target);

private:
    SaveAsLinks() = delete;
};

#endif // SAVEASLINKS_H
