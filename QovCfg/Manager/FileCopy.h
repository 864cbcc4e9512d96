#ifndef FILECOPY_H
#define FILECOPY_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <sys/types.h>

// Files the program makes in a project folder: made 0666 less the umask (a
// folder a group shares is written by the whole group), never through a
// link, their data on disk before they count as made.
class FileCopy
{
public:
    // Copies `from` to the new file `to` (never over one that exists).
    static bool copyFile(const QString& from, const QString& to, QString* why);
    // Copies what is left to read of `in` to `out`; 0 or errno.
    static int copyBytes(int in, int out);
    // The symbolic link `from` of the folder `fromDir` made again as `to` of
    // `toDir`, leading where it leads (never followed, dangling or not); 0
    // or errno.
    static int copyLink(int fromDir, const char* from, int toDir, const char* to);
    // Why an entry of the mode `mode` is neither copied nor carried: what it
    // is (a named pipe, a socket, a device file), in words.
    static QString kindOf(mode_t mode);
    // Makes the new, empty file `file`.
    static bool makeEmpty(const QString& file, QString* why);
    // True when `name` of the folder `at` is the root of a mount, a bind
    // mount of the same filesystem too (the device alone cannot tell).
    static bool isMountRoot(int at, const char* name);
    // `text` put whole as `name` of the folder `dir` (or a path, with
    // AT_FDCWD): written beside it as `name`.new, never through a link,
    // synced, then renamed over it. 0, or errno (`name` as it was).
    static int putWhole(int dir, const QByteArray& name, const QByteArray& text);
    // The names in the folder open as `fd` (left open, read from its
    // start); false with errno kept. With `folders`, only the folders'
    // names, told by the type the listing gives each entry (a look only
    // where it gives none).
    static bool namesIn(int fd, QVector<QByteArray>& names, bool folders = false);
    // The folder's entries (names made, renamed) on disk.
    static bool syncFolder(const QString& folder);
    // Removes the folder `folder` and everything under it, never following
    // a link (a link is removed, not what it leads to) and never entering a
    // folder of another filesystem (a mount is left, and so is its folder).
    // False with `why` when something stays.
    static bool removeFolder(const QString& folder, QString* why);

private:
    FileCopy() = delete;
};

#endif // FILECOPY_H
