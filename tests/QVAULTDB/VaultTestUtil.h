/*
 * Lets a test open a database file with a password and run statements on it. Each object registers
 * its connection under a fresh UUID, so several can be open side by side, even on one file.
 */
#ifndef VAULTTESTUTIL_H
#define VAULTTESTUTIL_H

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

// One QVAULTDB connection on a file, removed again when it goes out of scope.
class VaultConnection
{
public:
    explicit VaultConnection(const QString &path, const QString &password = QStringLiteral("s3cret"),
                             const QString &options = QString())
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QVAULTDB"), m_name);
        db.setDatabaseName(path);
        db.setPassword(password);
        db.setConnectOptions(options);
        // A failed open does not throw; the test has to ask opened().
        m_opened = db.open();
    }

    ~VaultConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase(), which Qt requires to
            // find no handle or query still using the connection. Those taken from db() and
            // query() must be gone by then too.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    VaultConnection(const VaultConnection &) = delete;
    VaultConnection &operator=(const VaultConnection &) = delete;

    bool opened() const { return m_opened; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QSqlQuery query() const { return QSqlQuery(db()); }

    // Runs a statement that must succeed; returns the error text otherwise.
    QString run(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) ? QString() : q.lastError().text();
    }

private:
    QString m_name;
    bool m_opened = false;
};

#endif // VAULTTESTUTIL_H
