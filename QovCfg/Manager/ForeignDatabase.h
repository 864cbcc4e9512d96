#ifndef FOREIGNDATABASE_H
#define FOREIGNDATABASE_H

#include <QByteArray>

#include <sys/stat.h>

// Another program's SQLite database in a folder a Save As moves: it moves
// only with its own -journal and -wal (and -shm) and only while no
// connection is inside a write transaction on it. Held, the lock keeps any
// from starting one (SQLite's own RESERVED byte), so that no journal is
// made, committed or deleted by its old path while the files move.
class ForeignDatabase
{
public:
    // The files SQLite keeps beside a database of that name.
    static const char* const Companions[3];

    // True when `name` in the folder `dir` (its `info`, not following a
    // link) is an SQLite database: a regular file whose size is whole pages
    // and that starts with SQLite's header.
    static bool isDatabase(int dir, const char* name, const struct stat& info);
    // True when `name` ends with one of the companions of a database
    // `base` that the folder `dir` holds.
    static bool isCompanion(int dir, const QByteArray& name, QByteArray* base = nullptr);

    ForeignDatabase() = default;
    ~ForeignDatabase() { release(); }
    ForeignDatabase(const ForeignDatabase&) = delete;
    ForeignDatabase& operator=(const ForeignDatabase&) = delete;

    // Takes the lock of `name` in `dir`, waiting up to `waitMs` for a
    // transaction to end; 0, or EBUSY (still inside one) or errno.
    int take(int dir, const char* name, int waitMs);
    void release();

private:
    int m_fd = -1;
};

#endif // FOREIGNDATABASE_H
