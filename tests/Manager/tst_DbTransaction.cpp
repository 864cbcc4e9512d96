/*
 * Runs nested transactions against a real SQLite file and checks which rows survive and when they
 * become visible. Each test starts with a freshly opened connection named tx and an empty table t,
 * then writes rows at different transaction levels. Rows are read back through tx, which sees
 * pending work, or through a second connection, which sees only committed work. Levels are driven
 * both by direct begin, commit and rollback calls and by Scope objects.
 */
#include "Manager/DbTransaction.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class tst_DbTransaction : public QObject
{
    Q_OBJECT
private:
    // A file on disk is needed because a second connection must open the same data. The directory
    // outlives the single test, so init drops the table left by the previous one.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    QStringList names()
    {
        QStringList list;
        QSqlQuery query(m_db);
        query.exec("select name from t order by rowid");
        while (query.next())
            list << query.value(0).toString();
        return list;
    }
    void insert(const QString& name)
    {
        QSqlQuery query(m_db);
        query.prepare("insert into t (name) values (?)");
        query.addBindValue(name);
        QVERIFY(query.exec());
    }
    // What another connection sees: only committed work.
    QStringList committedNames()
    {
        QStringList list;
        {
            // The block destroys this handle and its query before removeDatabase runs; Qt warns
            // about a connection still in use otherwise.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "reader");
            other.setDatabaseName(m_dir.filePath("t.db"));
            if (other.open()) {
                QSqlQuery query(other);
                query.exec("select name from t order by rowid");
                while (query.next())
                    list << query.value(0).toString();
                other.close();
            }
        }
        QSqlDatabase::removeDatabase("reader");
        return list;
    }

private slots:
    void init()
    {
        m_db = QSqlDatabase::addDatabase("QSQLITE", "tx");
        m_db.setDatabaseName(m_dir.filePath("t.db"));
        QVERIFY(m_db.open());
        QSqlQuery query(m_db);
        QVERIFY(query.exec("drop table if exists t"));
        QVERIFY(query.exec("create table t (name text)"));
    }

    void cleanup()
    {
        m_db.close();
        // The member still refers to the connection, so it is emptied before the name is removed.
        // After scopeOutlivingItsConnection the name is already gone and the removal does nothing.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("tx");
    }

    void oneHelperPerConnection()
    {
        DbTransaction* tx = DbTransaction::of(m_db);
        QVERIFY(tx);
        // A second handle to the same connection must find the same helper, or the two would count
        // levels separately.
        QCOMPARE(DbTransaction::of(QSqlDatabase::database("tx")), tx);
        QVERIFY(!DbTransaction::of(QSqlDatabase()));
    }

    void innerRollbackKeepsOuterWork()
    {
        DbTransaction* tx = DbTransaction::of(m_db);
        QVERIFY(tx->begin());
        insert("outer");
        QVERIFY(tx->begin());
        insert("inner");
        QCOMPARE(tx->depth(), 2);
        QVERIFY(tx->rollback());
        // The inner rollback drops only "inner" and leaves level 1 open, so this row joins the
        // outer work and stays hidden from the reader until the commit.
        insert("after");
        QVERIFY(committedNames().isEmpty());
        QVERIFY(tx->commit());
        QCOMPARE(tx->depth(), 0);
        QCOMPARE(committedNames(), (QStringList {"outer", "after"}));
    }

    void innerCommitIsUndoneByOuterRollback()
    {
        DbTransaction* tx = DbTransaction::of(m_db);
        insert("before");
        QVERIFY(tx->begin());
        insert("outer");
        QVERIFY(tx->begin());
        insert("inner");
        // Closing level 2 publishes nothing: the reader still sees only "before", which was
        // committed on its own ahead of the first begin.
        QVERIFY(tx->commit());
        QVERIFY(committedNames() == QStringList {"before"});
        QVERIFY(tx->rollback());
        QCOMPARE(names(), QStringList {"before"});
        QCOMPARE(tx->depth(), 0);
    }

    void unbalancedEndsAreRefused()
    {
        DbTransaction* tx = DbTransaction::of(m_db);
        QVERIFY(!tx->commit());
        QVERIFY(!tx->rollback());
        QCOMPARE(tx->depth(), 0);
        // Nothing left open: later work is committed at once.
        insert("x");
        QCOMPARE(committedNames(), QStringList {"x"});
    }

    void scopeRollsBackUnlessCommitted()
    {
        {
            DbTransaction::Scope outer(m_db);
            QVERIFY(outer.isOpen());
            insert("kept");
            {
                DbTransaction::Scope inner(m_db);
                insert("dropped");
            }
            {
                // The scope before this one ended without a commit and lost its row, yet the outer
                // level can still open another.
                DbTransaction::Scope inner(m_db);
                insert("inner kept");
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        {
            DbTransaction::Scope abandoned(m_db);
            insert("abandoned");
        }
        QCOMPARE(DbTransaction::of(m_db)->depth(), 0);
        QCOMPARE(committedNames(), (QStringList {"kept", "inner kept"}));
    }

    void scopeOutlivingItsConnection()
    {
        // Heap allocation lets the scope be destroyed after its connection is removed.
        auto* scope = new DbTransaction::Scope(m_db);
        QVERIFY(scope->isOpen());
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("tx");
        QVERIFY(!scope->commit());
        delete scope; // must not touch the removed connection's helper
    }

    // SQLite ends a transaction by itself on some errors (disk full, I/O
    // error); here a ROLLBACK behind the helper's back does the same. No level
    // may then open or commit: it would run outside any transaction and keep
    // its work on its own.
    void transactionEndedByTheDatabase()
    {
        DbTransaction* tx = DbTransaction::of(m_db);
        DbTransaction::Scope outer(m_db);
        QVERIFY(outer.isOpen());
        insert("lost");
        QVERIFY(tx->isIntact());
        // Sent past the helper, so its depth stays 1 while SQLite has no open transaction.
        QSqlQuery(m_db).exec("ROLLBACK");

        QVERIFY(!tx->isIntact());
        DbTransaction::Scope inner(m_db);
        QVERIFY(!inner.isOpen());
        QCOMPARE(tx->depth(), 1);
        QVERIFY(!outer.commit());
        // Rollback succeeds with nothing left to undo, because it has to bring the depth from 1
        // back to 0.
        QVERIFY(outer.rollback());
        QCOMPARE(tx->depth(), 0);
        QVERIFY(names().isEmpty());

        // Once every level is closed the helper works again.
        QVERIFY(tx->isIntact());
        QVERIFY(tx->begin());
        insert("kept");
        QVERIFY(tx->commit());
        QCOMPARE(committedNames(), QStringList{"kept"});
    }

    void closedConnectionOpensNoLevel()
    {
        m_db.close();
        DbTransaction* tx = DbTransaction::of(m_db);
        // A failed begin must leave the depth at 0, so that no level is left waiting for an end.
        QVERIFY(!tx->begin());
        QCOMPARE(tx->depth(), 0);
        DbTransaction::Scope scope(m_db);
        QVERIFY(!scope.isOpen());
        QVERIFY(!scope.commit());
    }
};

QTEST_GUILESS_MAIN(tst_DbTransaction)
#include "tst_DbTransaction.moc"
