#ifndef FOREIGNDATABASE_H
#define FOREIGNDATABASE_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <vector>

// Another program's SQLite database in a folder a Save As moves: it moves
// only with its own -journal and -wal (and -shm) and only while no
// connection is inside a write transaction on it. It is waited for through
// SQLite itself: a connection of this program's own takes the write lock
// (BEGIN IMMEDIATE), which waits for a writer in rollback-journal mode and
// in WAL mode alike; held, it keeps any other from starting a write
// transaction, so that no journal is made, committed or deleted by its old
// path while the files move. Nothing is ever written through it.
//
// Where this user may not write the database, SQLite opens it read-only and
// a write lock cannot be had: a read transaction is held instead, which
// keeps a writer in rollback-journal mode from committing meanwhile.
class ForeignDatabase
{
public:
    enum Result {
        Taken,
        Busy,      // still inside a write transaction when the wait ended
        Cancelled, // the user stopped the wait
        Failed     // failure() says why
    };

    // The files SQLite keeps beside a database of that name.
    static const char* const Companions[3];

    // True when `name` in the folder `dir` (its `info`, not following a
    // link) is an SQLite database: a regular file whose size is whole pages
    // and that starts with SQLite's header. The files of a database held
    // here are known without a look into them (HeldFiles).
    static bool isDatabase(int dir, const char* name, const struct stat& info);
    // True when `name` ends with one of the companions of a database
    // `base` that the folder `dir` holds.
    static bool isCompanion(int dir, const QByteArray& name, QByteArray* base = nullptr);

    ForeignDatabase() = default;
    ~ForeignDatabase() { release(); }
    ForeignDatabase(const ForeignDatabase&) = delete;
    ForeignDatabase& operator=(const ForeignDatabase&) = delete;

    // Takes the write lock of the database at `path`, waiting up to `waitMs`
    // for another program's write transaction to end, the thread's event
    // loop running meanwhile (ForeignWait); `cancellable` says whether the
    // user's stop leaves everything as it was. A database missing from its
    // path meanwhile is never made anew. Once taken, the database and the
    // files beside it are held (HeldFiles) until release().
    Result take(const QString& path, int waitMs, bool cancellable = true);
    // The path it was taken by; empty when not held.
    QString path() const { return m_path; }
    QString failure() const { return m_failure; }
    // True when the write lock is held (not a read transaction): no
    // journal is made or removed beside it meanwhile, in either mode, and
    // none of the -wal and -shm that this connection keeps open goes.
    bool holdsWrites() const { return m_writes; }
    void release();

private:
    void holdFiles();

    QString m_connection;
    QString m_path;
    QString m_failure;
    bool m_writes = false;
    // The files held: the database and its companions as they were taken.
    std::vector<struct stat> m_files;
};

#endif // FOREIGNDATABASE_H
