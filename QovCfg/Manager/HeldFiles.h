#ifndef HELDFILES_H
#define HELDFILES_H

#include <sys/stat.h>

// The files of other programs' databases whose locks this process holds
// (ForeignDatabase), known by device and inode: a hard link is the same
// file. Linux lets go of every POSIX record lock a process holds on a file
// as soon as the process closes any descriptor of that file, by whatever
// name it was opened; SQLite's locks included. So, while a lock is held,
// nothing in the process may open and close such a file: what looks into a
// folder's files opens them through open() here, which refuses a held one.
class HeldFiles
{
public:
    enum Kind {
        None,
        Database,
        Companion // a -journal, -wal or -shm beside a held database
    };

    // The file `info` is held (again) as `kind`, until as often let go.
    static void hold(const struct stat& info, Kind kind);
    static void letGo(const struct stat& info);
    // What `info` is held as; None when it is not held.
    static Kind kindOf(const struct stat& info);

    // `name` of the folder `at` opened with `flags` (never following a
    // link), or -1 with errno; EBUSY when it is a held file. A held file
    // reached under a name that changed between the look and the open is
    // not closed (which would let go of its locks) but kept open until its
    // lock is let go.
    static int open(int at, const char* name, int flags);

private:
    HeldFiles() = delete;
};

#endif // HELDFILES_H
