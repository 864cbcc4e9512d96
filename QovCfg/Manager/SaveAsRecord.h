#ifndef SAVEASRECORD_H
#define SAVEASRECORD_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a Save As puts into a folder is first built whole in the hidden
// folder `.QovCfg.save-as` inside it (on the target's own disk, in its
// group), then put in place by renames, the .prj last. Its file `state`,
// written once the build is whole, says how the databases come: built there
// too ("whole"), or committed in place by SQLite ("commit" with the target
// database's header stamp from before), and which .prj names go.
//
// A Save As cut off is settled at the next claim of the folder, as SQLite
// settles a journal: a build that was not whole, or whose commit did not
// happen, is removed and the folder holds what it held; otherwise the rest
// is put in place and the folder holds the saved project. Either way the
// words say so.
class SaveAsRecord
{
public:
    static QString folderName();

    explicit SaveAsRecord(const QString& target);
    // The folder the build goes into.
    QString path() const;
    // Makes the building folder; false with `why` when it cannot.
    bool begin(QString* why);
    // The build is whole: how the databases come and the .prj names that
    // go are stored, on disk, before anything is put in place.
    bool seal(bool wholeDatabases, const QStringList& drop, QString* why);
    // Puts everything built in place, removes the names to drop, then the record.
    bool finish(QString* why);
    // The build goes; the folder keeps what it held.
    void discard();

    // A Save As cut off in `folder` settled (run with the folder's lock
    // held, after SQLite's own recovery): the words that say what it left
    // and what was done; empty when there was none.
    static QString settle(const QString& folder);
    // The header fields of a database file that each commit changes.
    static QByteArray stamp(const QString& dbFile);

private:
    enum class State { Unsealed, Whole, Committed, NotCommitted };
    State readState(QStringList* drop) const;
    QString m_target;
};

#endif // SAVEASRECORD_H
