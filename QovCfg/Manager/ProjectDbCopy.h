#ifndef PROJECTDBCOPY_H
#define PROJECTDBCOPY_H

#include <QString>

// A project's database copied whole into a new file of a Save As's build:
// the committed file, byte for byte, read through SQLite's own handle under
// a read transaction of a read-only connection on the source (no writer
// commits meanwhile; a journal a cut writer left refuses the read), so the
// copy holds every table, index, view and trigger, the user version and the
// text encoding as the source has them. A file in WAL mode is written by
// SQLite instead (VACUUM INTO), its last commits being outside the file.
// The new file is made first (0666 less the umask, never through a link),
// synced once written, then read back by SQLite's quick check over every
// page: a copy SQLite cannot read whole fails.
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
