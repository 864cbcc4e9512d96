#include "DbTransaction.h"

#include "Manager/SqliteLibrary.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char* const kHelperName = "qov_transaction";

using AutocommitFunction = int (*)(void*);

// True when the connection has no transaction open; false also when that
// cannot be told (another driver, no SQLite library found).
bool inAutocommit(const QSqlDatabase& db)
{
    void* connection = SqliteLibrary::handle(db);
    if (!connection)
        return false;
    static const auto function = reinterpret_cast<AutocommitFunction>(SqliteLibrary::symbol("sqlite3_get_autocommit"));
    return function && function(connection) != 0;
}
}

DbTransaction::DbTransaction(QSqlDatabase db, QObject* driver)
    : QObject(driver)
    , m_connectionName(db.connectionName())
{
    setObjectName(QLatin1String(kHelperName));
}

DbTransaction* DbTransaction::of(const QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    if (!db.isValid() || !driver)
        return nullptr;
    auto* helper = driver->findChild<DbTransaction*>(QLatin1String(kHelperName),
                                                     Qt::FindDirectChildrenOnly);
    if (!helper)
        helper = new DbTransaction(db, driver);
    return helper;
}

QString DbTransaction::savepointName(int level) const
{
    // Formatted from an integer only.
    return QStringLiteral("qov_level_%1").arg(level);
}

bool DbTransaction::exec(const QString& sql, bool noteRefusal)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qDebug() << "DbTransaction:" << sql << query.lastError().text();
        // Undoing after a refusal may fail as well; the refusal itself says why.
        if (noteRefusal)
            m_lastMessage = query.lastError().text();
        m_lastError = query.lastError().databaseText();
        return false;
    }
    return true;
}

bool DbTransaction::isIntact()
{
    if (m_depth > 0 && !m_lost && inAutocommit(QSqlDatabase::database(m_connectionName, false))) {
        m_lost = true;
        qWarning().noquote() << "DbTransaction: the database ended the transaction of" << m_connectionName
                             << "on its own; its work is undone";
        m_lastError = tr("the database ended the transaction on its own");
        m_lastMessage = m_lastError;
    }
    return !m_lost;
}

bool DbTransaction::begin()
{
    // A level inside a transaction the database already ended would run
    // outside any transaction and commit on its own.
    if (!isIntact())
        return false;
    // Every edit and every import begins here: a connection that may not
    // write refuses them all with one reason, before any statement runs.
    if (!m_writeRefusal.isEmpty()) {
        m_lastError = m_writeRefusal;
        m_lastMessage = m_writeRefusal;
        return false;
    }
    if (!exec(QStringLiteral("SAVEPOINT ") + savepointName(m_depth + 1)))
        return false;
    ++m_depth;
    return true;
}

bool DbTransaction::commit()
{
    if (m_depth < 1 || !isIntact())
        return false;
    if (!exec(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_depth)))
        return false;
    --m_depth;
    return true;
}

bool DbTransaction::rollback()
{
    if (m_depth < 1)
        return false;
    if (!isIntact()) {
        // Nothing left to undo: the database rolled everything back.
        if (--m_depth == 0)
            m_lost = false;
        return true;
    }
    const QString name = savepointName(m_depth);
    // ROLLBACK TO keeps the savepoint open; RELEASE then ends it.
    const bool undone = exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, false);
    bool released = exec(QStringLiteral("RELEASE SAVEPOINT ") + name, false);
    // Releasing the outermost level is a commit and needs the write lock,
    // which another connection's reader can withhold: end the transaction
    // with ROLLBACK instead, so that no level stays open for good.
    if (!released && undone && m_depth == 1)
        released = exec(QStringLiteral("ROLLBACK"), false);
    if (released || !undone)
        --m_depth;
    return undone && released;
}

DbTransaction::Scope::Scope(const QSqlDatabase& db)
    : m_tx(DbTransaction::of(db))
{
    if (m_tx && m_tx->begin()) {
        m_open = true;
        m_level = m_tx->depth();
    }
}

DbTransaction::Scope::~Scope()
{
    rollback();
}

bool DbTransaction::Scope::commit()
{
    if (!m_open || !m_tx || m_tx->depth() != m_level)
        return false;
    m_open = !m_tx->commit();
    return !m_open;
}

bool DbTransaction::Scope::rollback()
{
    if (!m_open || !m_tx)
        return false;
    m_open = false;
    // Inner levels left open by mistake are undone with this one.
    while (m_tx->depth() > m_level)
        m_tx->rollback();
    return m_tx->depth() == m_level && m_tx->rollback();
}

QString DbTransaction::Scope::refusal() const
{
    if (!m_tx)
        return tr("the project database is not open");
    return m_tx->lastError().isEmpty() ? tr("the database refused the transaction") : m_tx->lastError();
}

QString DbTransaction::Scope::message() const
{
    return m_tx ? m_tx->lastMessage() : QString();
}
