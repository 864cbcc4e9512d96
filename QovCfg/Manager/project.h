#ifndef PROJECT_H
#define PROJECT_H

#include "Manager/ControllerColumns.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"

#include <QList>
#include <QString>

// The open project: the controller table ControllerInfo with the project
// folder operations. Adding, renumbering and removing a controller also
// handles its rows in the other tables.
class project : public fileManager, public dbManager
{
public:
    struct repeatedInfo
    {
        QString devicenumber;
        QString devicetype;
        QString panelId;
        QString loopId;
        QString oneCode;
    };

    explicit project(QObject* parent = nullptr);
    // A copy for the tree's root node: connection, rows and ids; no undo list.
    project(project* other, QObject* parent = nullptr);

    // Reopens the project named in lastProject.prj; false when there is none
    // or its database does not open.
    bool loadLastPrj();
    // As loadLastPrj for the project folder `folder` (the last project as the
    // caller read it once: another program may record another one meanwhile).
    bool loadPrj(const QString& folder);
    // Why loadLastPrj found the last project's database unusable (the file
    // and its damage); empty when it opened or there was none to open.
    QString loadError() const { return m_strLoadError; }
    // The one text that says the last project's database was refused.
    static QString lastProjectRefused(const QString& dbFile, const QString& why);

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;

    // An id names one controller over time. What a controller no longer in
    // the project left under an id (its log in Log.db, its formula and group
    // tables) is never taken by another: a table that holds rows is kept
    // apart under a name no controller reads (<table>_kept<n>), an empty one
    // goes. `kept`, when given, gets one line that says what was kept apart;
    // it stays empty when nothing held rows.

    // Refused, changing nothing, when the id is taken or the row cannot be
    // stored. What the id held is kept apart first: the new controller starts
    // from nothing.
    WriteResult addPanel(PanelInfo info, QString* kept = nullptr);
    // Removes the controller with its devices, slots, keys and extended
    // formulas; its log, formula and group tables are kept apart. A damaged
    // Log.db (logDamage()) refuses it, unless `withoutDamagedLog`: then the
    // log is left there as it is, the user having chosen so.
    WriteResult delPanel(int id, QString* kept = nullptr, bool withoutDamagedLog = false);
    // Why the project's Log.db, which is there, cannot be read with the
    // project: SQLite finds it damaged or no database (its words). Empty
    // when it is read with the project, when there is none, or when it is
    // refused for another cause (another program holding it).
    QString logDamage() const;
    // Renames and renumbers a controller; a new id moves everything keyed by
    // the id along (its rows, its formula and group tables, its log in
    // Log.db), in one transaction over both files, after what the new id held
    // was kept apart. False, changing nothing, when any of it cannot move.
    WriteResult reName(int nPanelId, PanelInfo newInfo, QString* kept = nullptr);
    // The open's look at Log.db. A damaged one is told (logDamage()), and
    // left as it is. Otherwise it puts right what a renumber of an older
    // program that never ended left in
    // Log.db: a log table of no controller whose records all name a
    // controller of the project without log records of its own becomes that
    // controller's log again. It looks only at a Log.db an older program
    // wrote (its user version below logVersion()) and marks it once looked
    // at. Nothing that holds records is dropped. What was found and done, one
    // line each; empty when all is in order.
    QString reconcileLogs();
    // The Log.db version from which on every log move is in the project's
    // own transaction and no controller's log is left under its id.
    static int logVersion();
    // Devices that share zone, device number and device type. A read the
    // store refused gives none and puts its reason into `refusal`: it is not
    // a project without repeated devices.
    QList<repeatedInfo> checkRepeatDev(QString* refusal = nullptr);

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    // Moves everything keyed by the controller id `from` to `to`: the rows
    // of the shared tables and the per-controller tables by their names.
    WriteResult moveControllerRows(int from, int to);
    // Keeps apart what the id `id` holds (see above), inside the running
    // transaction of the project connection; `kept` gets a part per table.
    // A damaged Log.db refuses it, unless `withoutDamagedLog`.
    WriteResult setAside(int id, QStringList* kept, bool withoutDamagedLog = false);
    // Log.db joined to the project connection: `attached` false when the
    // project has no Log.db; refused when there is one that cannot join
    // (`damaged` says when SQLite finds it damaged).
    WriteResult logReady(bool* attached, bool* damaged = nullptr);

private:
    ControllerColumns m_columns;
    QString m_strLoadError;
    bool m_bLogDamageTold = false;
};

#endif // PROJECT_H
