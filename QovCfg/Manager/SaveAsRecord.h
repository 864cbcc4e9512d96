#ifndef SAVEASRECORD_H
#define SAVEASRECORD_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The record by which a Save As into a folder is one outcome. Every file is
// copied beside its place first, under a name tied to this Save As (`<file>.
// <token>.saving`); once all copies are whole the record names them, and the
// renames that put them in place follow. A Save As cut off between its renames
// is completed by whatever comes to write the folder next (ProjectSession::
// claimFolder), with only the copies its own record made. Copies of a Save As
// cut off before its record (strays) are removed, never taken.
class SaveAsRecord
{
public:
    // The record's name in a folder.
    static QString fileName();
    // True for a name the program uses for its copies and records: never a
    // project's content, never copied along.
    static bool isWorkName(const QString& name);
    // A folder that holds a record left by a Save As cut off.
    static bool isPending(const QString& folder);

    explicit SaveAsRecord(const QString& folder);
    // Where the copy of `relative` (a name relative to the folder) is made.
    QString copyOf(const QString& relative) const;
    // Writes the record: `relatives` are put in place from their copies.
    bool write(const QStringList& relatives, QString* why);
    // Lets the record go once every copy is in place.
    bool remove();

    // What completing a folder's record came to.
    struct Outcome
    {
        bool refused = false; // nothing was put in place: `text` says why
        int placed = 0;       // copies put in place
        QString text;         // for the user; empty when there was nothing to say
    };
    // Completes the Save As the record of `folder` names (run with the
    // folder's lock held), then removes strays. A record that is too large,
    // is no regular file, or names a place outside the folder or through a
    // link is damaged: refused, nothing is renamed.
    static Outcome complete(const QString& folder);
    // Removes the copies no record names (a Save As cut off while copying).
    static void removeStrays(const QString& folder);

    // Copies the file `from` to the new file `to` (never over one that
    // exists, never through a link), made 0666 less the umask as every file
    // the program makes, its data on disk once it returns true.
    static bool copyFile(const QString& from, const QString& to, QString* why);

private:
    QString m_folder;
    QString m_token;
};

#endif // SAVEASRECORD_H
