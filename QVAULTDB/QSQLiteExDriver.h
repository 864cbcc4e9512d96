#ifndef QSQLITEEXDRIVER_H
#define QSQLITEEXDRIVER_H

#include <QSqlDriver>

struct sqlite3;
class QSQLiteExDriverPrivate;

// Qt SQL driver for SQLite databases keyed with the connection password.
// Apart from the key step it behaves as an ordinary SQLite driver.
class QSQLiteExDriver : public QSqlDriver
{
    Q_OBJECT
    Q_DECLARE_PRIVATE(QSQLiteExDriver)
    friend class QSQLiteExResultPrivate;

public:
    explicit QSQLiteExDriver(QObject *parent = nullptr);
    // Adopts a connection opened by the caller; no options, no key step.
    explicit QSQLiteExDriver(sqlite3 *connection, QObject *parent = nullptr);
    ~QSQLiteExDriver() override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString &tableName) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;
    bool hasFeature(DriverFeature f) const override;
    void close() override;
    QSqlResult *createResult() const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connOpts) override;
    bool subscribeToNotification(const QString &name) override;
    bool unsubscribeFromNotification(const QString &name) override;
    QStringList subscribedToNotifications() const override;

private Q_SLOTS:
    void handleNotification(const QString &tableName, qint64 rowid);

private:
    bool runTransactionStatement(const QString &statement, const char *failureText);
    bool failOpen(const char *failureText, int errorCode = 0);
    // The result of the first read under the key: SQLITE_OK for the right key.
    int keyCheckResult();
    void enlargePageCache();
};

#endif // QSQLITEEXDRIVER_H
