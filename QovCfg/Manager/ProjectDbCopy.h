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
class ProjectDbCopy
{
public:
    struct Files
    {
        QString database;
        QString log; // empty: there is none
    };
    // Both target files must exist (an empty file is an empty database). A
    // source without a log leaves the target's log empty.
    static bool copy(const Files& source, const Files& target, QString* why);

    // A file name as SQLite's URI, opened with `mode` ("ro", "rw"): never
    // made by the open.
    static QString uri(const QString& file, const char* mode);

private:
    ProjectDbCopy() = delete;
};

#endif // PROJECTDBCOPY_H
