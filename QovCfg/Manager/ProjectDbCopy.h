#ifndef PROJECTDBCOPY_H
#define PROJECTDBCOPY_H

#include <QString>

// The databases of a project written into another folder's through SQLite:
// one connection on the target's QovFireSystem.db with the target's Log.db
// attached and the source's files attached read-only; every table, index,
// view and trigger of both target files is replaced from the source (rows
// and user_version too) in one transaction. SQLite commits the two files
// together, and a transaction cut off is rolled back by SQLite at the next
// open that may write them: the target holds its old databases or the new.
// A mark file, attached too, gets the table `saved` in the same
// transaction: after a cut, that table is there exactly when the target's
// files hold the copy.
class ProjectDbCopy
{
public:
    struct Files
    {
        QString database;
        QString log; // empty: there is none
    };
    // Both target files and `mark` (when given) must exist (an empty file
    // is an empty database). A source without a log leaves the target's log
    // empty.
    static bool copy(const Files& source, const Files& target, const QString& mark, QString* why);
    // True when the mark file `mark` says its copy was committed; false with
    // `why` set when it cannot be read.
    static bool isMarked(const QString& mark, QString* why);

    // A file name as SQLite's URI, opened with `mode` ("ro", "rw"): never
    // made by the open.
    static QString uri(const QString& file, const char* mode);

private:
    ProjectDbCopy() = delete;
};

#endif // PROJECTDBCOPY_H
