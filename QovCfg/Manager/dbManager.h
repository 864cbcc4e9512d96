#ifndef DBMANAGER_H
#define DBMANAGER_H

#include "COM/config.h"
#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/UploadTally.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlError;
class QSqlQuery;
class QSqlRecord;

// Base of every table manager: the rows of one tree node in a row map (key
// text to record), loaded from the project database, edits stored at once,
// an undo list of deep copies and the import of an upload's answers.
class dbManager : public QObject
{
    Q_OBJECT
public:
    explicit dbManager(QObject* parent = nullptr);
    ~dbManager() override;

    // What a write came to: stored, or refused with the store's reason. It
    // reads as true when stored.
    struct WriteResult
    {
        bool stored = true;
        QString reason;         // the store's words; never empty when refused
        QString message;        // the store's whole message, as an edit names it; empty: the reason
        bool readOnly = false;  // refused because the project is open read-only
        explicit operator bool() const { return stored; }
        QString told() const { return message.isEmpty() ? reason : message; }
        static WriteResult refused(const QString& reason, bool readOnly = false)
        {
            WriteResult result;
            result.stored = false;
            result.reason = reason.isEmpty() ? tr("the project refused to store it") : reason;
            result.readOnly = readOnly;
            return result;
        }
    };

    virtual void setPanelType(int type);
    virtual void initData(int panelId, int id);
    virtual QString getKey(const QSqlQuery& query);
    virtual QVariant getVariant(const QSqlQuery& query);
    // Stores one record; the refusal says why it was not.
    virtual WriteResult saveValue(QVariant value);
    virtual bool saveValue(QList<EventPtr> events);
    // Gives the row of `key` its default values and stores them; a refusal
    // leaves the row as it was.
    virtual WriteResult setDefault(const QString& key);
    virtual QVariant deepCopy(QVariant value);
    // What storing the record writes, in a fixed order: two records with
    // the same values are one stored row, whatever texts they hold in
    // memory. Empty for a manager that does not say.
    virtual QVariantList storedValues(const QVariant& record) const;
    // True when the manager says the two records store the same.
    bool storesSame(const QVariant& a, const QVariant& b) const;

    // How long a statement waits for a lock another process holds on a
    // database before it is refused; every connection to a project waits
    // the same, so the window never hangs for long on a busy file.
    static constexpr int BusyTimeoutMs = 2000;
    // The wait of the connections opened from now on: BusyTimeoutMs unless
    // set. A test that holds a lock on purpose sets a short one, so that it
    // does not wait out the user's time-out at every refused statement;
    // 0 or less gives BusyTimeoutMs again.
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int ms);
    static QString busyTimeoutOption();

    // Opens the database file `name` on the connection `connName` (Qt's
    // default connection when empty) and binds it to this manager. On the
    // project connection a file that fails ProjectDbCheck is refused and the
    // connection stays on the file it had.
    bool loadDb(const QString& name, const QString& connName);
    // Removes the connection `connName`; false when there is none.
    static bool releaseDB(const QString& connName);
    // Lets the connection `connName` write its file, or not, as the open
    // project's access says (ProjectLock::writeRefusal): a refused connection
    // begins no transaction and SQLite refuses its every write.
    static void applyWriteRefusal(const QString& connName);

    // Nested transactions on this manager's connection (see DbTransaction).
    bool transaction();
    // A commit the database refuses undoes the level (false): it is never left open.
    bool commit();
    bool rollback();

    // The rows of `sql` by key. A read the store refuses gives no rows and
    // leaves the manager "not read" with the store's reason (readRefusal()):
    // never taken for an empty set.
    QMap<QString, QVariant> handleData(const QString& sql);
    // False after a read of the rows the store refused: nothing may be
    // written or sent from this manager's rows until a read succeeds.
    bool isRead() const { return m_readRefusal.isEmpty(); }
    // Why the last read was refused, in the store's words; empty once read.
    QString readRefusal() const { return m_readRefusal; }
    int getPanelType();

    // What the last upload handed to sltRecvAllData came to: refused (nothing
    // of it stored) with the store's reason, or the number of records stored.
    struct ImportResult
    {
        bool refused = false;
        QString reason; // the store's words; never empty when refused
        int stored = 0; // records stored: devices, formulas, keys, log records...
        UploadTally tally; // of the stored records: kept as stored, changed by the panel
        QStringList notes; // what the import did not take as the panel gave it, and why
    };
    const ImportResult& importResult() const { return m_import; }
    // True when the last upload import was undone (nothing of it stored).
    bool importRefused() const { return m_import.refused; }
    // Why it was undone, in the database's words; empty when it was stored.
    QString importError() const { return m_import.reason; }

    // An upload's answers as this manager's import would take them over its
    // rows, and stored nowhere: each answered record under its row-map key,
    // where a value the answer gives is what the family receives for the
    // stored one, the stored one. False for a manager whose answers are not
    // compared.
    using AnswerRows = QMap<QString, QVariant>;
    virtual bool answerRows(const QList<EventPtr>& events, AnswerRows* rows);
    // The records a download of `sent` leaves on the panel, as answerRows
    // would take the panel's answers for them, under the same keys, in the
    // order sent. False for a manager whose answers are keyed by its own
    // rows (the compare takes those from the row map).
    virtual bool sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows);

    void setCancelState(bool cancel);
    bool getCancelState();

    // Notes a row's former state for Back. Within an undo group (one user
    // action) every note joins the group's one entry. False when nothing was
    // noted (the manager makes no copy of such a value).
    bool insertUndoList(QString key, QVariant oldValue);
    // Notes a database step that Back runs with the rows of the same entry:
    // what an action changed beyond its rows (references moved along). The
    // step returns the store's refusal when it was refused.
    void insertUndoStep(const std::function<WriteResult()>& step);
    // Forgets the newest note: the edit it belongs to was undone.
    void dropLastUndo();
    // Takes back the newest entry, all of its rows and steps or nothing;
    // a refusal keeps the entry.
    WriteResult undo();
    // Takes back the last undo() that was stored (its rows and its entry come
    // back): the transaction it was stored in did not commit.
    void revertUndo();
    bool canUndo() const { return !m_undoList.isEmpty(); }
    int undoCount() const { return m_undoList.size(); }

    // While a group is open (one user action runs), the notes of every
    // manager make one entry of that manager. Groups do not nest: the
    // outermost action opens and closes it.
    static void openUndoGroup();
    static void closeUndoGroup();
    // The open group (the running user action), 0 when none.
    static quint64 undoGroup();

    // Lookups over the project database on the connection "QovCfg".
    static eumControllerType getPanelType(int panelId);
    static QMap<QString, QString> getDevNumMap(int devType, QString zoneNo);
    static QMap<QString, QString> getZoneMapByDevType(int devType);
    static QMap<QString, QString> getAllZoneMap();

    // The project database's connection name.
    static QString projectConnection();
    // The name under which the project connection sees the project's Log.db:
    // attached at the open, so that a change over both files (a controller
    // renumber moving its log) is one transaction, committed by SQLite to
    // both files at once or to neither, even when the process is killed.
    static QString logSchema();
    // Attaches the Log.db beside the project database to the project
    // connection, unless it is attached already. False when it is not there,
    // or cannot be attached now (inside a transaction: SQLite refuses it).
    static bool attachLog();
    // What SQLite said when it last refused to attach a Log.db that is there
    // (a damaged file); no error after an attach that worked.
    static QSqlError logAttachError();
    static bool hasLogSchema();

    // Runs a prepared statement; a failure (of the prepare too) is logged with
    // the statement's own error, and `refusal` (when given) gets the store's
    // reason: the database's words, or the read-only project's message.
    static bool execLogged(QSqlQuery& query, QString* refusal = nullptr);
    // The same, saying what the statement came to.
    static WriteResult execWrite(QSqlQuery& query);
    // Why the level of `tx` did not begin or commit.
    static WriteResult refusalOf(const DbTransaction::Scope& tx);

    // transaction() and commit(), saying why the store refused them.
    WriteResult beginWrite();
    WriteResult commitWrite();

    // While held, tree rebuilds wait and come as one at the last release: an
    // import or a write over several cells rebuilds the tree once, after the
    // view that is writing has finished with its editor.
    void holdResetTree();
    void releaseResetTree();

    QMap<QString, QVariant> m_mapData;
    int m_nPanelId = 0;
    int m_nPanelType = Lumox_LPCB;
    int m_nId = 0;

signals:
    void sigResetTree();
    void sigRefreshUI();
    void sigSendSaveProcess(int value);
    void sigUndoEnabled(bool enabled);

public slots:
    // The one entry of every upload: the manager's saveValue stores the
    // answers, and whatever way it says no, importResult() tells the refusal.
    void sltRecvAllData(QList<EventPtr> events);

protected:
    // Called by handleData once per result, before its first row: a manager
    // that reads columns by name takes their positions here, as a lookup by
    // name for every row costs more than reading the row.
    virtual void takeColumns(const QSqlRecord& record);
    // A key column's value as text, as QVariant::toString() gives it.
    static QString keyText(const QVariant& value);
    // The key of the query's current row (getKey), or a null string for a row
    // the row map skips: its key must be a positive decimal number.
    QString rowKey(const QSqlQuery& query);
    // True for a text that QString::toInt reads as a number from 1 up.
    static bool isPositiveNumber(const QString& text);

    // True when the connection `connName` is open on the file `name`.
    static bool isOpenOn(const QString& connName, const QString& name);

    // What storing one uploaded event came to: not a record, a record
    // stored, an answer taken that stores nothing of this node (a progress
    // step only: another loop's device, a card layout), a refusal.
    enum StoreKind { StoreSkipped, StoreDone, StorePassed, StoreFailed };
    struct StoreResult
    {
        StoreResult(StoreKind kind) : kind(kind) {}
        // A record's write: stored, or failed for the store's reason.
        StoreResult(const WriteResult& write) : kind(write.stored ? StoreDone : StoreFailed), reason(write.reason) {}
        StoreKind kind;
        QString reason; // why it failed, when known
    };
    using StoreFunction = std::function<StoreResult(const EventPtr&)>;

    // The frame every upload import shares: importStore, then a last progress
    // step and sigRefreshUI. False when the import was undone.
    bool importEvents(const QList<EventPtr>& list, const StoreFunction& storeOne);
    // One transaction on m_db; the events in list order until a cancel, each
    // handed to storeOne; a progress step for every stored record, counting on
    // from `progress`; the commit (also after a cancel: what was stored before
    // it stays). The first store that fails ends the import and undoes all of
    // it, row map included: false.
    bool importStore(const QList<EventPtr>& list, const StoreFunction& storeOne, int& progress);

    // Sets one row of the row map. Inside an import of a manager whose
    // imports change the map through here only (notesImportRows), the row's
    // old value is noted first: an undone import then puts back the rows it
    // set instead of a copy of the whole map taken before it.
    void putRow(const QString& key, const QVariant& value);
    // Notes how a read of this manager's rows ended: read, or refused with
    // the query's error (never an empty reason).
    void noteRead(const QSqlQuery& query, bool ok);
    // A writer that replaces the whole set asks first: refused while the set
    // was not read.
    WriteResult refusedUnread() const;
    // This manager's rows come from `other`'s read: so does its refusal.
    void takeReadOf(const dbManager& other) { m_readRefusal = other.m_readRefusal; }

    // True for a manager whose imports change the row map through putRow only.
    virtual bool notesImportRows() const { return false; }
    // False for a manager whose upload replaces a whole set (a log, a formula
    // type): a cancel then keeps nothing of it, not the part before it.
    virtual bool keepsImportPartOnCancel() const { return true; }
    // The running upload is refused: nothing of it is stored, for `reason`.
    void refuseImport(const QString& reason = QString());
    // An upload stored outside importStore (a settings file): its count.
    void setImportStored(int count) { m_import.stored = count; }
    void setUploadTally(const UploadTally& tally) { m_import.tally = tally; }
    // A line for the walk's end notes; dropped with an import that is undone.
    void addImportNote(const QString& note) { m_import.notes << note; }

    // Asks the tree to rebuild: at once, or inside an import once at its end,
    // so that an upload that sets several slots rebuilds the tree once.
    void requestResetTree();

    QSqlDatabase m_db;
    bool m_bCancel = false;

    // One note of an undo entry: a row's former state, or a database step.
    struct UndoNote
    {
        QString key;
        QVariant value;
        std::function<WriteResult()> step;
    };
    // What one user action changed, in the order it changed it.
    using UndoEntry = QList<UndoNote>;
    QList<UndoEntry> m_undoList;

private:
    // What the last stored undo() replaced, for revertUndo().
    struct Replaced
    {
        QString key;
        bool hadValue = false;
        QVariant value;
    };
    struct Undone
    {
        bool valid = false;
        UndoEntry entry;
        QVector<Replaced> replaced;     // in the order undo() set them
    } m_undone;
    void putBackUndone(const QVector<Replaced>& replaced);
    // Adds a note to the open group's entry, or as an entry of its own.
    void note(const UndoNote& note);
    quint64 m_nUndoGroup = 0;   // the group the newest entry belongs to
    // A row map entry as an import found it before setting it.
    struct NotedRow
    {
        QString key;
        QVariant value;
        bool existed = false;
    };
    void putBack(const QVector<NotedRow>& noted);
    QVector<NotedRow>* m_pImportRows = nullptr; // the running import's, if it notes rows
    int m_nResetHold = 0;       // holds running: resets wait for their end
    bool m_bResetPending = false;
    ImportResult m_import;
    QString m_readRefusal;
};

#endif // DBMANAGER_H
