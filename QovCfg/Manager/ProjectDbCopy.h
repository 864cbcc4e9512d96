#ifndef PROJECTDBCOPY_H
#define PROJECTDBCOPY_H

#include <QString>

// A project's database written whole into a new file of a Save As's build by
// SQLite itself (VACUUM INTO, from a read-only connection on the source):
// every table, index, view and trigger with its rows, the user version and
// the text encoding as the source has them. The new file is made first
// (0666 less the umask, never through a link) and synced once written;
// SQLite does not sync what VACUUM INTO writes.
class ProjectDbCopy
{
public:
    // False with `why` (a full disk named as one); `to` is then gone.
    static bool copy(const QString& from, const QString& to, QString* why);

    // A file name as SQLite's URI, opened with `mode` ("ro", "rw"): never
    // made by the open.
    static QString uri(const QString& file, const char* mode);

private:
    ProjectDbCopy() = delete;
};

#endif // PROJECTDBCOPY_H
