#include "DbTransaction.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char* const kHelperName = "qov_transaction";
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

bool DbTransaction::exec(const QString& sql)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qDebug() << "DbTransaction:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

bool DbTransaction::begin()
{
    if (!exec(QStringLiteral("SAVEPOINT ") + savepointName(m_depth + 1)))
        return false;
    ++m_depth;
    return true;
}

bool DbTransaction::commit()
{
    if (m_depth < 1)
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
    const QString name = savepointName(m_depth);
    // ROLLBACK TO keeps the savepoint open; RELEASE then ends it.
    const bool undone = exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    bool released = exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
    // Releasing the outermost level is a commit and needs the write lock,
    // which another connection's reader can withhold: end the transaction
    // with ROLLBACK instead, so that no level stays open for good.
    if (!released && undone && m_depth == 1)
        released = exec(QStringLiteral("ROLLBACK"));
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
