#ifndef FOLDERUSERS_H
#define FOLDERUSERS_H

#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

// The other processes working inside a folder: their working folder (or
// their root) is the folder or one below it, as the system's own tools that
// refuse a busy folder find them. Such a process names files by paths
// relative to its folder, which a switch of folders would lead elsewhere.
// The system's process table is read within bounds; a process this user
// may not look into (another user's, for a user other than root) is not
// seen.
class FolderUsers
{
public:
    // A folder by device and inode.
    using Identity = QPair<quint64, quint64>;

    struct User
    {
        qint64 pid = 0;
        QString name;     // the program's name, as the system keeps it
        Identity folder;  // which of the folders it works in
    };

    // The processes other than this one that work in one of `folders`; at
    // most `most` of them.
    static QVector<User> inside(const QSet<Identity>& folders, int most = 3);
    // "python3 (process 1234)", for a user's words.
    static QString named(const User& user);

private:
    FolderUsers() = delete;
};

#endif // FOLDERUSERS_H
