/*
 * Exports one controller from a small project database into a second database and checks which
 * rows arrive, which progress numbers are sent and that the source file keeps its bytes. Init
 * builds a project with controllers 3 and 4, whose row counts differ so that a mix-up shows. An
 * export opens the target, names the source, sets the panel and then saves, in that order; copy
 * does this in one go. The results are read from the target through its connection name, which
 * outlives the exporter and is released in cleanup.
 */
#include "SwitchDB/switchDBManager.h"
#include "Manager/dbManager.h"
#include "TempProject.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Name of the Qt connection, not of a file. The exporter opens the target under it, and column and
// cleanup find it again by the same name.
const char* const kTarget = "Tovrin";

// A failed check leaves only this helper: the test is marked as failed, but its caller carries on.
void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

QStringList column(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(kTarget));
    QStringList values;
    // The marker keeps a failed query apart from one without rows, which gives an empty list.
    if (!query.exec(sql))
        return {"<failed>"};
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// SHA-256 over the whole file, so that even a change which leaves the rows alone would show.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class tst_switchDBManager : public QObject
{
    Q_OBJECT
private:
    // Owned by the test: created in init and deleted in cleanup.
    TempAppDir* m_app = nullptr;
    QString m_source;

    // Returns the progress numbers of one export. The negative results name the step that failed,
    // opening the target or saving, and cannot be taken for progress.
    QList<int> copy(int panelId)
    {
        switchDBManager exporter;
        // Has to be connected before save, as the signals are sent while it runs.
        QSignalSpy progress(&exporter, &switchDBManager::sigSendSaveProcess);
        if (!exporter.createTargetDb(switchDBManager::simulatorDbPath(), kTarget))
            return {-1};
        exporter.invokeSourceDb(m_source);
        exporter.setPanelId(panelId);
        if (!exporter.save())
            return {-2};
        return intArgs(progress);
    }

private slots:
    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        m_source = m_app->filePath("QovFireSystem.db");
        {
            // Controllers 3 and 4; only 3 has a group table.
            dbManager project;
            QVERIFY(project.loadDb(m_source, dbManager::projectConnection()));
            // This handle and the manager end with the block, before the connection is released
            // below. Qt warns when a connection is removed while handles to it are still alive.
            const QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
            exec(db, "insert into ControllerInfo (ControllerID, ControllerName) values (3, 'Three'), (4, 'Four')");
            // Two devices for controller 3 and one for controller 4; the keys in the next line are
            // spread the other way round.
            exec(db, "insert into DeviceInfo (ControllerID, LoopId, DevOneCode) values (3, 1, 1), (3, 1, 2), (4, 1, 1)");
            exec(db, "insert into KeyInfo (ControllerID, PanelNo, KeyNo) values (3, 1, 1), (4, 1, 1), (4, 1, 2)");
            exec(db, "insert into ZoneInfo (id, ControllerId, ZoneNo) values (1, 3, '000001'), (2, 4, '000002')");
            // The column is declared INTEGER, but 'ffff' and '0fe0' do not read as numbers, so
            // SQLite keeps them as text and the copy can be compared as text.
            exec(db, "CREATE TABLE GroupInfo_3 (panelid INTEGER PRIMARY KEY, groupdata INTEGER)");
            exec(db, "insert into GroupInfo_3 values (1, 'ffff'), (2, '0fe0')");
        }
        dbManager::releaseDB(dbManager::projectConnection());
    }

    void cleanup()
    {
        // The tests open their target under the same name, so it is released here for the next
        // one.
        dbManager::releaseDB(kTarget);
        delete m_app;
        m_app = nullptr;
    }

    void copiesOneControllerThenAnother()
    {
        const QByteArray sourceBefore = fileHash(m_source);
        QCOMPARE(copy(3), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(column("select ControllerName from ControllerInfo"), QStringList{"Three"});
        QCOMPARE(column("select DevOneCode from DeviceInfo where ControllerID = 3 order by DevOneCode"),
                 (QStringList{"1", "2"}));
        // Counted without a condition: 2 means that the device of controller 4 was left out.
        QCOMPARE(column("select count(*) from DeviceInfo"), QStringList{"2"});
        QCOMPARE(column("select count(*) from KeyInfo"), QStringList{"1"});
        // The table GroupInfo_3 arrives as GroupInfo, without the controller number in its name.
        QCOMPARE(column("select groupdata from GroupInfo order by panelid"), (QStringList{"ffff", "0fe0"}));
        // Zones are not picked by controller: the zone of controller 4 comes along too.
        QCOMPARE(column("select ZoneNo from ZoneInfo order by id"), (QStringList{"000001", "000002"}));
        QCOMPARE(column("select count(*) from sqlite_master where name = 'db_source_qov'"), QStringList{"0"});

        // The second export goes to the same target and has to replace the first one's rows, not
        // add to them.
        QCOMPARE(copy(4), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(column("select ControllerName from ControllerInfo"), QStringList{"Four"});
        QCOMPARE(column("select count(*) from DeviceInfo"), QStringList{"1"});
        QCOMPARE(column("select KeyNo from KeyInfo order by KeyNo"), (QStringList{"1", "2"}));
        // Controller 4 has no group table, so the one left by controller 3 must be gone.
        QCOMPARE(column("select count(*) from sqlite_master where name = 'GroupInfo'"), QStringList{"0"});
        QCOMPARE(column("select count(*) from ZoneInfo"), QStringList{"2"});

        QCOMPARE(fileHash(m_source), sourceBefore);
    }

    void staleTargetTableIsDroppedWhenTheSourceLacksIt()
    {
        const QByteArray sourceBefore = fileHash(m_source);
        QCOMPARE(copy(3), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        // Uses its own exporter instead of copy, because the stale table has to be created after
        // the target is opened and before save.
        switchDBManager again;
        QVERIFY(again.createTargetDb(switchDBManager::simulatorDbPath(), kTarget));
        // Has one column x, unlike the group table in the source, so it could not have come from
        // an export.
        exec(QSqlDatabase::database(kTarget), "CREATE TABLE GroupInfo (x)");
        again.invokeSourceDb(m_source);
        again.setPanelId(4);
        QVERIFY(again.save());
        QCOMPARE(column("select count(*) from sqlite_master where name = 'GroupInfo'"), QStringList{"0"});
        QCOMPARE(fileHash(m_source), sourceBefore);
    }

    void refusesWithoutPaths()
    {
        switchDBManager exporter;
        QSignalSpy progress(&exporter, &switchDBManager::sigSendSaveProcess);
        QVERIFY(!exporter.save());
        exporter.invokeSourceDb(m_source);
        // With a source but no target, save still refuses, and it does so before sending any
        // progress.
        QVERIFY(!exporter.save());
        QCOMPARE(progress.count(), 0);
        QCOMPARE(exporter.getSaveCount(), 7);
        // A folder cannot be opened as the target, not even after a target
        // that could.
        QVERIFY(exporter.createTargetDb(switchDBManager::simulatorDbPath(), kTarget));
        // The failed call must also forget the target opened just before, or the next save would
        // write there.
        QVERIFY(!exporter.createTargetDb(m_app->path(), kTarget));
        QVERIFY(!exporter.save());
        QCOMPARE(progress.count(), 0);
    }

    void missingSourceIsNotCreated()
    {
        const QString missing = m_app->filePath("Projects/none/QovFireSystem.db");
        switchDBManager exporter;
        QVERIFY(exporter.createTargetDb(switchDBManager::simulatorDbPath(), kTarget));
        exporter.invokeSourceDb(missing);
        QVERIFY(exporter.save());
        // SQLite usually creates a database file that does not exist when it opens one. Saving
        // from a missing source succeeds, but it must not leave such a file behind.
        QVERIFY(!QFile::exists(missing));
        // With nothing to copy, the target ends up without tables.
        QCOMPARE(column("select count(*) from sqlite_master"), QStringList{"0"});
    }
};

QTEST_GUILESS_MAIN(tst_switchDBManager)
#include "tst_switchDBManager.moc"
