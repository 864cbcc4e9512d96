#ifndef DBTRANSACTION_H
#define DBTRANSACTION_H

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

// The transaction state of one database connection. Every level, the outermost
// included, is an SQLite SAVEPOINT, so transactions nest: a manager that opens
// its own transaction inside an import gets an inner level, and rolling that
// level back undoes only the work done since it began.
//
// There is exactly one helper per connection: it lives as a child of the
// connection's driver object and goes away with the connection.
class DbTransaction : public QObject
{
    Q_OBJECT
public:
    // The helper of the connection `db`; null for an invalid handle.
    static DbTransaction* of(const QSqlDatabase& db);

    // Opens a new level; false (and no level) when the database refuses.
    bool begin();
    // Ends the innermost level keeping its work; at the outermost level the
    // work is committed to the file. False with no level open or when the
    // database refuses (the level then stays open).
    bool commit();
    // Undoes the work of the innermost level and ends it. False with no level open.
    bool rollback();
    // Number of open levels.
    int depth() const { return m_depth; }
    // The database's words for the last statement of this helper it refused.
    QString lastError() const { return m_lastError; }
    // The same refusal's whole message, the driver's words after the
    // database's; the undoing after a refusal leaves it as it was.
    QString lastMessage() const { return m_lastMessage; }
    // While set, no level begins: the connection may not write (its project
    // is open read-only), and `reason` is the refusal's one message.
    void setWriteRefusal(const QString& reason) { m_writeRefusal = reason; }
    QString writeRefusal() const { return m_writeRefusal; }
    // Forgets every level: the connection was closed or pointed at another file.
    void reset()
    {
        m_depth = 0;
        m_lost = false;
    }
    // False once the database ended the transaction on its own: SQLite rolls
    // the whole transaction back on some errors (disk full, I/O error, busy).
    // The open levels then hold nothing; begin and commit are refused until
    // every level has been rolled back.
    bool isIntact();

    // Opens a level for the lifetime of a scope; rolls it back unless commit() ran.
    class Scope
    {
    public:
        explicit Scope(const QSqlDatabase& db);
        ~Scope();
        bool isOpen() const { return m_open; }
        bool commit();
        bool rollback();
        // Why the level did not begin or commit, in the database's words (the
        // read-only project's message when it may not write).
        QString refusal() const;
        // The same refusal's whole message (DbTransaction::lastMessage).
        QString message() const;
        // True when the level did not begin because the project is open read-only.
        bool readOnly() const { return m_tx && !m_open && !m_tx->writeRefusal().isEmpty(); }

        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QPointer<DbTransaction> m_tx; // gone when the connection is removed
        int m_level = 0;
        bool m_open = false;
    };

private:
    explicit DbTransaction(QSqlDatabase db, QObject* driver);
    bool exec(const QString& sql, bool noteRefusal = true);
    QString savepointName(int level) const;

    QString m_connectionName;
    QString m_lastError;
    QString m_lastMessage;
    QString m_writeRefusal;
    int m_depth = 0;
    bool m_lost = false;
};

#endif // DBTRANSACTION_H
