#ifndef SAVEASRECORD_H
#define SAVEASRECORD_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// What a Save As put in its copy of the source's entries (files, links,
// folders), as it put it there, in a record it leaves in the copy
// (SaveAsNames::Record): the next Save As over that folder knows by it an
// entry nobody changed since for the copy's own, and replaces it without
// keeping it beside (SaveAsCarry). A file is known by its inode, size and
// modification and change times (in nanoseconds) as they were right after
// the copy (where its change time is not kept, by the sum of its bytes);
// a link by its text; a folder by being one. The record names the
// folder it was written for (the target's real path) and the project folder
// the copy was made from, and ends with a sum of its text: read in another
// folder, or missing, unreadable or damaged, it knows no entry, and each
// counts as a user's.
class SaveAsRecord
{
public:
    // Writes the record of `own` (paths relative to `folder`, the build;
    // the project's databases left out) into `folder`, for the target
    // `target`, copied from the project folder `source`: through a temporary name, synced, renamed. `renamedTop`:
    // the top entries are renamed once more to be put in place (into an
    // existing empty folder), which changes their change time: the top
    // files are known by the sum of their bytes instead. 0 or errno;
    // without a record the copy is whole all the same.
    static int write(const QString& folder, const QString& target, const QString& source, const QStringList& own,
                     bool renamedTop);
    // The record in the folder open as `fd`, as written for `target`; an
    // empty one (knowing nothing) otherwise.
    static SaveAsRecord read(int fd, const QString& target);
    // The project folder the copy at `target` was made from, as its record
    // says; empty where no record there tells.
    static QString sourceOf(const QString& target);

    // True when `relative`, found as `info` (not followed) under `name` in
    // the folder open as `at`, is as the record has it.
    bool isUnchanged(const QString& relative, int at, const char* name, const struct stat& info) const;
    // The same, and for a folder, all it holds too, at any depth: every
    // entry in it known to the record and unchanged.
    bool isUnchangedTree(const QString& relative, int at, const char* name, const struct stat& info) const;
    // True when the entry `name` of `at` (`info`) is the same in kind and
    // bytes as `otherName` of `otherAt` (`other`): two files of the same
    // bytes, two links of the same text.
    static bool isSame(int at, const char* name, const struct stat& info, int otherAt, const char* otherName,
                       const struct stat& other);

private:
    struct Entry
    {
        char kind = 0; // 'f', 'l' or 'd'
        QByteArray size;
        QByteArray modified;
        QByteArray changed; // or "sha256:" and the sum of its bytes
        QByteArray inode;
        QByteArray text;    // a link's
    };
    QHash<QString, Entry> m_entries;
    QString m_source;
};

#endif // SAVEASRECORD_H
