#ifndef FILECOPY_H
#define FILECOPY_H

#include <QString>

// Files the program makes in a project folder: made 0666 less the umask (a
// folder a group shares is written by the whole group), never through a
// link, their data on disk before they count as made.
class FileCopy
{
public:
    // Copies `from` to the new file `to` (never over one that exists).
    static bool copyFile(const QString& from, const QString& to, QString* why);
    // Puts a whole copy of `from` in the place of `to`, which may exist: the
    // copy is made under a name of its own beside `to` and renamed over it,
    // so that `to` is the old file or the new one, never a part of either.
    static bool replaceFile(const QString& from, const QString& to, QString* why);
    // Makes the new, empty file `file`.
    static bool makeEmpty(const QString& file, QString* why);
    // The folder's entries (names made, renamed) on disk.
    static bool syncFolder(const QString& folder);
    // A name beside `path` for what this program builds in its place, unique
    // to this call: hidden, and saying what it is.
    static QString workName(const QString& path);

private:
    FileCopy() = delete;
};

#endif // FILECOPY_H
