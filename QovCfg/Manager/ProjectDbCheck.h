#ifndef PROJECTDBCHECK_H
#define PROJECTDBCHECK_H

#include <QSqlDatabase>
#include <QString>

// Tells whether a file is a project database the program can open before
// it opens it: a foreign file, or one whose schema or tables cannot be read,
// is refused, not opened as an empty project and then written into. Only
// what the open needs is read (the header, the schema, the first page of
// each table), each read a statement of its own: the cost does not grow
// with the file and no read lock outlasts a read. Damage further in is told
// by SQLite when the program reads or writes there, in the same words.
class ProjectDbCheck
{
public:
    // The user_version of the project database template.
    static constexpr int Version = 1;

    // True when `file` carries the template's user_version and holds every
    // table the managers use, each readable. Otherwise false, with the
    // reason in `why` and in the message log.
    static bool isUsable(const QString& file, QString* why = nullptr);

    // The reason an open, readable file is no sound project database; empty
    // when it is one.
    static QString problemOfOpen(QSqlDatabase db);

    // A writer cut off inside a commit leaves its journal beside the file;
    // only a connection that may write the file lets SQLite roll it back.
    // Opens `file` so once and reads, where a journal is there (else it does
    // nothing). A file that is no database stays as it is. Run only while
    // the folder's lock is held.
    static void recover(const QString& file);
    // True when a journal is beside `file`.
    static bool hasJournal(const QString& file);
    // A file another tool left in WAL mode is put back into rollback-journal
    // mode, which the program's commits over its two files rely on (SQLite
    // commits attached WAL files one by one). Run only while the folder's
    // lock is held; a link is left as it is.
    static void useRollbackJournal(const QString& file);
    // What keeps SQLite from reading any database `file` whole (the open's
    // error, or the damage its quick check finds); empty when it reads it.
    // `encoding` gets the file's text encoding.
    static QString damage(const QString& file, QString* encoding = nullptr);

private:
    ProjectDbCheck() = delete;
    static QString problemOf(const QString& file);
};

#endif // PROJECTDBCHECK_H
