#ifndef SAVEASPLACE_H
#define SAVEASPLACE_H

#include <QPair>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// What a Save As found at its target when it judged the place: no folder, a
// folder without a project (what it holds at its top), or a project (its
// database and .prj files). Another Save As may save there while this one
// copies (a second window or program, or this one slow after it judged the
// folder new); the place is looked at again right before the copy is put
// in place, under the target's lock where there is a folder to lock, and a
// place that is no longer as judged is never written: a project nobody was
// asked about is never replaced. Two judgments are equal when they found
// the same folder (device and inode) holding the same.
class SaveAsPlace
{
public:
    static SaveAsPlace judge(const QString& target);

    QString target() const { return m_target; }
    bool exists() const { return m_kind != 0; }
    // A project database at the top of the folder.
    bool holdsProject() const { return m_database.first != 0 || m_database.second != 0; }
    // The name the Replace question gives the project there: its first
    // .prj file's, without the suffix; empty for a database no .prj names.
    QString projectName() const;
    // True while the target is as this judged it.
    bool holds() const;
    // Why a Save As that found its place changed did not write there.
    QString changedWords() const;

    bool operator==(const SaveAsPlace& other) const;
    bool operator!=(const SaveAsPlace& other) const { return !(*this == other); }

private:
    QString m_target;
    mode_t m_kind = 0; // the file type; 0 when nothing is there
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    QPair<quint64, quint64> m_database; // its device and inode; 0 without one
    QStringList m_prj;
    // Without a project: the names at its top, but for its lock file and
    // what a Save As builds inside it.
    QStringList m_names;
};

#endif // SAVEASPLACE_H
