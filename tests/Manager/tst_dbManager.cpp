/*
 * Exercises dbManager on a temporary project database: commits and rollbacks at nested levels,
 * waiting for locks, switching connections, turning rows into keyed maps, undo, import and the
 * static lookups. init() creates the project with devices 1 to 3 of loop 1, described d1 to d3,
 * and cleanup() deletes it, so a test starts from the same rows. DeviceTable overrides the hooks
 * for key, record, store and copy; KeyedByText overrides those for loading. The managers, the
 * exec() helper and DbTransaction::of() meet on the project connection, so a level opened through
 * one of them also covers statements run by the others.
 */
#include "Manager/DbTransaction.h"
#include "BuildPaths.h"
#include "Manager/dbManager.h"
#include "LockHolder.h"
#include "TempAppDb.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// A small manager over the devices of loop 1 of controller 1, with undo.
class DeviceTable : public dbManager
{
public:
    // Looking the connection up by name gives another handle to the same connection, so the table
    // and the exec() helper work inside the same transaction. init() must have run before a table
    // is built.
    DeviceTable() { m_db = QSqlDatabase::database(projectConnection()); }

    // The same text as the key saveValue() inserts under, so a stored record replaces the loaded
    // one in the map instead of standing beside it.
    QString getKey(const QSqlQuery& query) override { return query.value("DevOneCode").toString(); }
    QVariant getVariant(const QSqlQuery& query) override
    {
        DevInfoPtr info(new DeviceInfo());
        info->nPanelId = query.value("ControllerID").toInt();
        info->nLoopId = query.value("LoopId").toInt();
        info->nOneCode = query.value("DevOneCode").toInt();
        info->strDescription = query.value("Description").toString();
        return QVariant::fromValue(info);
    }
    WriteResult saveValue(QVariant value) override
    {
        const DevInfoPtr info = value.value<DevInfoPtr>();
        m_mapData.insert(QString::number(info->nOneCode), value);
        QSqlQuery query(m_db);
        // The four values are bound by position: the new description first, then controller, loop
        // and address, which together pick the row.
        query.prepare("update DeviceInfo set Description = ? where ControllerID = ? and LoopId = ? and DevOneCode = ?");
        query.addBindValue(info->strDescription);
        query.addBindValue(info->nPanelId);
        query.addBindValue(info->nLoopId);
        query.addBindValue(info->nOneCode);
        return query.exec() ? WriteResult() : WriteResult::refused(query.lastError().text());
    }
    // An import that stores each event's text as a description inside its
    // own transaction, as managers do; "bad" is rolled back alone.
    bool saveValue(QList<EventPtr> events) override
    {
        // The outer level spans the whole import and the one inside the loop a single event. With
        // three events the depth goes 1, 2, 1, 2, 1, 2, 1 and back to 0.
        transaction();
        int n = 0;
        for (const EventPtr& event : events) {
            Q_UNUSED(event)
            if (m_bCancel)
                break;
            transaction();
            DevInfoPtr info(new DeviceInfo());
            info->nPanelId = 1;
            info->nLoopId = 1;
            // Counts up before use, so the first event writes address 1. The event itself is not
            // read, which is why the tests can pass null pointers.
            info->nOneCode = ++n;
            info->strDescription = QStringLiteral("imported %1").arg(n);
            saveValue(QVariant::fromValue(info));
            if (n == 2)
                rollback();
            else
                commit();
            // Sent after a rollback too: three events give three signals although just two
            // descriptions are stored.
            emit sigSendSaveProcess(n);
        }
        // A cancel leaves the loop before the event's own level is opened, so here the outer level
        // is the one left to close.
        commit();
        emit sigRefreshUI();
        return true;
    }
    // Undo needs a record of its own. A plain copy of the variant would share the pointer, and a
    // later change in place would alter the recorded value as well.
    QVariant deepCopy(QVariant value) override
    {
        return QVariant::fromValue(value.value<DevInfoPtr>()->clone());
    }
    QString description(int oneCode)
    {
        QSqlQuery query(m_db);
        query.prepare("select Description from DeviceInfo where ControllerID=1 and LoopId=1 and DevOneCode=?");
        query.addBindValue(oneCode);
        return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("<none>");
    }
};

// Loads the same rows with any key text the test puts in column Description.
class KeyedByText : public dbManager
{
public:
    KeyedByText() { m_db = QSqlDatabase::database(projectConnection()); }
    QString getKey(const QSqlQuery& query) override { return query.value("Description").toString(); }
    // The value is the address alone, which lets rowKeys() tell which row a key came from.
    QVariant getVariant(const QSqlQuery& query) override { return query.value("DevOneCode"); }
};

void exec(const QString& sql)
{
    // A failed QVERIFY2 marks the running test as failed but returns from this helper alone; the
    // calling test goes on with its next line.
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    QVERIFY2(query.exec(sql), qPrintable(sql));
}
}

class tst_dbManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;

private slots:
    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
        // Both %1 marks take the code, so code 2 gives address 2 with description 'd2'.
        for (int code = 1; code <= 3; ++code)
            exec(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, Description) "
                                "values (1, 1, %1, 'd%1')").arg(code));
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    // A commit the database refuses (another connection is reading the
    // file) must not leave its level open: every later edit would stay out
    // of the file for good.
    void refusedCommitLeavesNoOpenLevel()
    {
        QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
        // SQLite's connect options are read when the connection opens, hence the close and reopen.
        // With a timeout of 0 the commit below is refused at once instead of waiting for the
        // reader.
        db.close();
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QVERIFY(db.open());
        DeviceTable table;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "reader");
            other.setDatabaseName(db.databaseName());
            QVERIFY(other.open());
            QSqlQuery read(other);
            QVERIFY(read.exec("select name from sqlite_master"));
            QVERIFY(read.next()); // holds the file's read lock
            QVERIFY(table.transaction());
            // The update itself goes through beside a reader, because SQLite needs the file to
            // itself only when the change is committed. That makes commit() the step that fails.
            exec("update DeviceInfo set Description = 'refused' where DevOneCode = 1");
            QVERIFY(!table.commit());
            read.finish();
        }
        // The block above has ended by now, so the query and the handle of "reader" are gone; Qt
        // warns about removing a connection that is still in use.
        QSqlDatabase::removeDatabase("reader");
        QCOMPARE(DbTransaction::of(db)->depth(), 0);
        QSqlQuery query(db);
        QVERIFY(query.exec("select Description from DeviceInfo where DevOneCode = 1"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QString("d1"));
    }

    // A statement under another process's lock waits as long as its
    // connection was opened to wait (the user's 2 s, or a test's shorter
    // time), then is refused with the store's words.
    void lockWaitIsTheSetTimeout()
    {
        QCOMPARE(dbManager::busyTimeoutMs(), int(dbManager::BusyTimeoutMs));
        const QString file = m_app->filePath("QovFireSystem.db");
        // Set before loadDb(), because a connection keeps the wait it was opened with. Going back
        // to 0 below restores the default for later connections and leaves "waiting" at 400 ms.
        dbManager::setBusyTimeoutMs(400);
        {
            dbManager manager;
            QVERIFY(manager.loadDb(file, "waiting"));
        }
        dbManager::setBusyTimeoutMs(0);
        QCOMPARE(dbManager::busyTimeoutMs(), int(dbManager::BusyTimeoutMs));
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QSqlQuery query(QSqlDatabase::database("waiting"));
            QElapsedTimer waited;
            waited.start();
            QVERIFY(!query.exec("select count(*) from DeviceInfo"));
            const qint64 ms = waited.elapsed();
            // The lower bound allows 40 ms below the set 400 for coarse sleeps and timers; the
            // upper one shows that the default wait was not used.
            QVERIFY2(ms >= 360 && ms < dbManager::BusyTimeoutMs, qPrintable(QString::number(ms)));
            QVERIFY2(query.lastError().text().contains("database is locked"), qPrintable(query.lastError().text()));
        }
        QVERIFY(dbManager::releaseDB("waiting"));
    }

    void connections()
    {
        dbManager manager;
        // The open file again keeps the connection as it is, open levels included.
        DbTransaction* tx = DbTransaction::of(QSqlDatabase::database(dbManager::projectConnection()));
        // Left open across loadDb(): a depth still at 1 afterwards shows that the connection was
        // not closed and opened again.
        QVERIFY(tx->begin());
        QVERIFY(manager.loadDb(m_app->filePath("QovFireSystem.db"), dbManager::projectConnection()));
        QCOMPARE(tx->depth(), 1);
        QVERIFY(tx->commit());
        // A file that is no project database is refused there; the connection
        // stays on the project.
        QVERIFY(!manager.loadDb(m_app->filePath("Log.db"), dbManager::projectConnection()));
        QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(query.exec("select * from DeviceInfo"));
        // A second project file on an existing connection replaces the first.
        const QString second = m_app->filePath("second.db");
        QVERIFY(QFile::copy(m_app->filePath("QovFireSystem.db"), second));
        QVERIFY(manager.loadDb(second, dbManager::projectConnection()));
        QCOMPARE(QSqlDatabase::database(dbManager::projectConnection()).databaseName(), second);
        // An empty name means Qt's default connection.
        QVERIFY(manager.loadDb(m_app->filePath("QovFireSystem.db"), QString()));
        QVERIFY(QSqlDatabase::database().isOpen());
        QVERIFY(dbManager::releaseDB(QLatin1String(QSqlDatabase::defaultConnection)));
        QVERIFY(!dbManager::releaseDB(QLatin1String(QSqlDatabase::defaultConnection)));
        // A folder is no database file.
        QVERIFY(!manager.loadDb(m_app->path(), QStringLiteral("broken")));
        // The load failed, yet its connection stays registered under the name, so releasing it
        // succeeds.
        QVERIFY(dbManager::releaseDB(QStringLiteral("broken")));
    }

    // Text becomes a key when the whole of it reads as a positive int. "0", "-3", "", "abc" and
    // "12a" drop out, and so does 2147483648, one above the largest 32-bit int.
    void rowKeys()
    {
        exec("delete from DeviceInfo");
        int code = 0;
        for (const char* key : {"1", "2", "10", "007", "0", "-3", "", "abc", "999999999", "1234567890", "2147483648",
                                "12a"})
            exec(QStringLiteral("insert into DeviceInfo (DevOneCode, Description) values (%1, '%2')")
                     .arg(++code).arg(QLatin1String(key)));
        KeyedByText manager;
        const QMap<QString, QVariant> rows = manager.handleData("select * from DeviceInfo order by DevOneCode");
        // Keys keep their spelling and sort as text, so "10" comes before "2" and "007" before
        // "1". "007" was the fourth key inserted, hence address 4.
        QCOMPARE(rows.keys(), (QStringList {"007", "1", "10", "1234567890", "2", "999999999"}));
        QCOMPARE(rows.value("007").toInt(), 4);
        QVERIFY(manager.handleData("select * from NoSuchTable").isEmpty());
        // Without a key reader no row has a key.
        dbManager base;
        QVERIFY(base.handleData("select * from DeviceInfo").isEmpty());
    }

    void undoRestoresRowAndMapInReverseOrder()
    {
        DeviceTable table;
        table.m_mapData = table.handleData("select * from DeviceInfo order by DevOneCode");
        QSignalSpy enabled(&table, &dbManager::sigUndoEnabled);
        QSignalSpy refreshed(&table, &dbManager::sigRefreshUI);
        const DevInfoPtr shown = table.m_mapData.value("2").value<DevInfoPtr>();

        // A view records the value, changes the shared record in place and stores it.
        for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
            // Recording comes before the change, since the copy is taken at that moment: the list
            // then holds "d2" and "first", and undo() hands them back last one first.
            table.insertUndoList("2", table.m_mapData.value("2"));
            shown->strDescription = text;
            QVERIFY(table.saveValue(table.m_mapData.value("2")));
        }
        QCOMPARE(table.description(2), QStringLiteral("second"));
        QCOMPARE(enabled.count(), 2);

        table.undo();
        QCOMPARE(table.description(2), QStringLiteral("first"));
        QCOMPARE(table.m_mapData.value("2").value<DevInfoPtr>()->strDescription, QStringLiteral("first"));
        // The signal tells whether an entry is left: true after the first undo, false after the
        // second.
        QCOMPARE(enabled.takeLast().at(0).toBool(), true);
        table.undo();
        QCOMPARE(table.description(2), QStringLiteral("d2"));
        QCOMPARE(table.m_mapData.value("2").value<DevInfoPtr>()->strDescription, QStringLiteral("d2"));
        QCOMPARE(enabled.takeLast().at(0).toBool(), false);
        QCOMPARE(refreshed.count(), 2);
        // The view's record was not touched by the undo copies.
        QCOMPARE(shown->strDescription, QStringLiteral("second"));
        // With the list empty undo() does nothing, not even a refresh, so the count stays at 2.
        table.undo();
        QCOMPARE(refreshed.count(), 2);
    }

    // Without a deepCopy() override there is nothing separate to restore, so no entry is kept and
    // no signal is sent.
    void undoNeedsADeepCopy()
    {
        dbManager base;
        QSignalSpy enabled(&base, &dbManager::sigUndoEnabled);
        base.insertUndoList("1", QVariant(5));
        QVERIFY(!base.canUndo());
        QCOMPARE(enabled.count(), 0);
    }

    void importThroughSlotNestsTransactions()
    {
        DeviceTable table;
        QSignalSpy progress(&table, &dbManager::sigSendSaveProcess);
        QSignalSpy refreshed(&table, &dbManager::sigRefreshUI);
        QList<EventPtr> events;
        for (int i = 0; i < 3; ++i)
            events << EventPtr();
        table.sltRecvAllData(events);
        QCOMPARE(progress.count(), 3);
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(DbTransaction::of(QSqlDatabase::database(dbManager::projectConnection()))->depth(), 0);
        QCOMPARE(table.description(1), QStringLiteral("imported 1"));
        QCOMPARE(table.description(2), QStringLiteral("d2")); // its own level was rolled back
        QCOMPARE(table.description(3), QStringLiteral("imported 3"));

        table.setCancelState(true);
        QVERIFY(table.getCancelState());
        table.sltRecvAllData(events);
        // Cancelled before its first event, the second run adds no progress signal to the three of
        // the first.
        QCOMPARE(progress.count(), 3);
    }

    void outerRollbackUndoesWholeImport()
    {
        DeviceTable table;
        QVERIFY(table.transaction());
        // The import's own commit closes just the inner level, so the rollback below still takes
        // its row back. After that no level is open and commit() is refused.
        table.saveValue(QList<EventPtr> {EventPtr()});
        QVERIFY(table.rollback());
        QCOMPARE(table.description(1), QStringLiteral("d1"));
        QVERIFY(!table.commit());
    }

    void lookups()
    {
        exec("delete from DeviceInfo");
        exec("insert into ControllerInfo (ControllerID, ControllerType) values (4, 22)");
        const char* devices[] = {
            // controller, zone, local number, type, description
            "1,'000001',7,3,'seven'", "2,'000001',7,3,'seven again'", "1,'000001',12,3,'twelve'",
            "1,'000001',0,3,'no number'", "1,'000002',5,3,'other zone'", "1,'000001',8,2,'other type'"};
        int code = 0;
        for (const char* row : devices)
            exec(QStringLiteral("insert into DeviceInfo (ControllerID, ZoneNo, ZoneLocalNo, DeviceType, Description, DevOneCode) "
                                "values (%1, %2)").arg(QLatin1String(row)).arg(++code));
        QCOMPARE(dbManager::getPanelType(4), CONTROLLER_VelaN);
        QCOMPARE(dbManager::getPanelType(5), UNKOWN);

        // Of the six devices, type 3 in zone 000001 leaves the numbers 7, 7, 12 and 0. The two
        // sevens share one key, 0 is dropped, and keys are padded to three digits.
        const QMap<QString, QString> numbers = dbManager::getDevNumMap(3, "000001");
        QCOMPARE(numbers.keys(), (QStringList {"007", "012"}));
        QCOMPARE(dbManager::getDevNumMap(3, "1"), numbers);
        QVERIFY(dbManager::getDevNumMap(3, "").isEmpty());
        QVERIFY(dbManager::getDevNumMap(3, "zone").isEmpty());
        exec("insert into DeviceInfo (ZoneNo, ZoneLocalNo, DeviceType, DevOneCode) values ('000000', 4, 3, 99)");
        QCOMPARE(dbManager::getDevNumMap(3, "000000").keys(), QStringList {"004"});

        for (int id = 1; id <= 3; ++id)
            exec(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description) values (%1, '%2', 'Zone %1')")
                     .arg(id).arg(id, 6, 10, QLatin1Char('0')));
        SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        // Three zones exist, so an empty map comes from the limit and not from a lack of rows. The
        // limit of 2 further down lists the first two.
        for (int limit : {0, -1}) { // a negative limit from a broken settings file lists nothing
            settings.nMaxZone = limit;
            config::instance()->setSysSetXmlInfo(settings);
            QVERIFY(dbManager::getAllZoneMap().isEmpty());
        }
        settings.nMaxZone = 2;
        config::instance()->setSysSetXmlInfo(settings);
        QCOMPARE(dbManager::getAllZoneMap().keys(), (QStringList {"000001", "000002"}));
        // Zone 000000 holds a type 3 device as well, but it has no ZoneInfo row and is not listed.
        QCOMPARE(dbManager::getZoneMapByDevType(3).keys(), (QStringList {"000001", "000002"}));
    }
};

// These tests need no windows, so a main without a GUI application is enough. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_dbManager)
#include "tst_dbManager.moc"
