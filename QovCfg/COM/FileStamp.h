#ifndef FILESTAMP_H
#define FILESTAMP_H

#include <QString>
#include <QtGlobal>

// What tells one state of a file from another without reading it: whether it
// exists, its identity, size and times (to the nanosecond where the system
// keeps them). A file rewritten in place or replaced by another gets a new
// stamp; equal stamps mean nothing was written in between.
struct FileStamp
{
    bool exists = false;
    quint64 node = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static FileStamp of(const QString& path);

    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && node == other.node && size == other.size
            && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

#endif // FILESTAMP_H
