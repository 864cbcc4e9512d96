#include "Manager/project.h"
#include "BuildPaths.h"
#include "Manager/logManager.h"
#include "LockHolder.h"
#include "HelperProcess.h"
#include "TestSupport.h"
#include "Manager/dbManager.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {
QSqlDatabase projectDb()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

void exec(const QString& sql)
{
    QSqlQuery query(projectDb());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

QString scalar(const QString& sql)
{
    QSqlQuery query(projectDb());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

bool tableExists(const QString& name)
{
    return scalar(QStringLiteral("select count(*) from sqlite_master where name='%1'").arg(name)) == "1";
}

PanelInfo panel(int id, const QString& name, eumControllerType type = Lumox_LPCB)
{
    PanelInfo info;
    info.id = id;
    info.name = name;
    info.description = name + " desc";
    info.type = type;
    info.machineType = Lumox_Repeater;
    return info;
}

// Rows of one controller in every table that follows it.
void seedController(int id)
{
    exec(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode) values (%1, 1, 1)").arg(id));
    exec(QStringLiteral("insert into DeviceInfo (ControllerID, DevOneCode, type) values (%1, 1, 3)").arg(id));
    exec(QStringLiteral("insert into PanelInfo (controllerId, panelNo, panelType) values (%1, 1, 6)").arg(id));
    exec(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo) values (%1, 1, 1)").arg(id));
    exec(QStringLiteral("insert into FormulaEx (ControllerId, FormulaId, Content) values (%1, 1, 'x%1')").arg(id));
    for (const char* prefix : {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_", "GroupInfo_"}) {
        exec(QStringLiteral("create table %1%2 (Id integer, owner integer)").arg(QLatin1String(prefix)).arg(id));
        exec(QStringLiteral("insert into %1%2 values (1, %2)").arg(QLatin1String(prefix)).arg(id));
    }
}

// The log of controller `id` gets `records` records that name the
// controller `owner` (as a panel reports itself).
void seedLog(int id, int records, int owner)
{
    logManager logs;
    QVERIFY(logs.newDbTable(id));
    QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
    for (int i = 1; i <= records; ++i) {
        query.prepare(QStringLiteral("insert into LogInfo_%1 (LogId, RecordType, ControllerId, Content) "
                                     "values (?, 1, ?, ?)").arg(id));
        query.addBindValue(i);
        query.addBindValue(owner);
        query.addBindValue(QStringLiteral("record %1 of %2").arg(i).arg(owner));
        QVERIFY(query.exec());
    }
}

// The records of a table of Log.db, read on its own connection: "none"
// when there is no such table.
QString logIn(const QString& table)
{
    QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
    if (!query.exec(QStringLiteral("select group_concat(Content, ';') from (select Content from %1 order by LogId)")
                        .arg(table))
        || !query.next())
        return QStringLiteral("none");
    return query.value(0).toString();
}

// The records of the log table of `id`.
QString logOf(int id)
{
    return logIn(QStringLiteral("LogInfo_%1").arg(id));
}

// The record count the log page of every event shows for controller `id`.
int shownLogCount(int id)
{
    logManager logs;
    logs.initData(id, 0);
    return logs.m_hashLogNum.value(LOGTYPE_ALLEVENTS, -1);
}

// The user_version of the project's Log.db.
int logVersion()
{
    QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
    return query.exec("PRAGMA user_version") && query.next() ? query.value(0).toInt() : -1;
}

// Marks the project's Log.db as one an older program wrote.
void olderLogDb()
{
    QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
    QVERIFY(query.exec("PRAGMA user_version = 1"));
}

// A second connection reading `file` with a read transaction open: no
// commit into that file is possible while it reads.
struct Reader
{
    explicit Reader(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        QSqlQuery query(db);
        reading = db.open() && query.exec(QStringLiteral("BEGIN"))
            && query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next();
    }
    ~Reader()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("reader"), false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }
    bool reading = false;
};

QString rowsOf(int id)
{
    return scalar(QStringLiteral(
        "select (select count(*) from DeviceInfo where ControllerID=%1) || '/' || "
        "(select count(*) from PanelInfo where controllerId=%1) || '/' || "
        "(select count(*) from KeyInfo where ControllerID=%1) || '/' || "
        "(select count(*) from FormulaEx where ControllerId=%1) || '/' || "
        "(select count(*) from ControllerInfo where ControllerID=%1)").arg(id));
}
}

class tst_project : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;
    project* m_prj = nullptr;

    // Controller 3 still has its rows and its log (`log`), none under 7;
    // the renumber to 7 made again moves both.
    bool unmovedThenMoved(const QString& log)
    {
        [&] {
            QCOMPARE(m_prj->m_mapData.keys(), QStringList{"3"});
            QCOMPARE(rowsOf(3), QStringLiteral("2/1/1/1/1"));
            QCOMPARE(logOf(3), log);
            QCOMPARE(logOf(7), QString("none"));
            DbTransaction::Scope again(projectDb());
            QVERIFY(m_prj->reName(3, panel(7, "seven")));
            QVERIFY(again.commit());
            QCOMPARE(rowsOf(7), QStringLiteral("2/1/1/1/1"));
            QCOMPARE(logOf(7), log);
            QCOMPARE(logOf(3), QString("none"));
        }();
        return !QTest::currentTestFailed();
    }

private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        m_prj = new project;
        QCOMPARE(m_prj->newPrj("site", QString()), fileManager::SUCCESS);
        QVERIFY(m_prj->loadDb(m_app->filePath("Projects/site/QovFireSystem.db"), dbManager::projectConnection()));
        m_prj->initData(0, 0);
    }

    void cleanup()
    {
        delete m_prj;
        m_prj = nullptr;
        dbManager::releaseDB(dbManager::projectConnection());
        delete m_app;
        m_app = nullptr;
    }

    void lastProjectReopens()
    {
        project other;
        QVERIFY(!other.loadLastPrj()); // none remembered yet
        QCOMPARE(fileManager::setLastPrjName("gone"), fileManager::SUCCESS);
        QVERIFY(!other.loadLastPrj());

        QCOMPARE(fileManager::setLastPrjName("site"), fileManager::SUCCESS);
        exec("insert into ControllerInfo (ControllerID, ControllerName) values (2, 'two')");
        dbManager::releaseDB(dbManager::projectConnection());
        QVERIFY(other.loadLastPrj());
        QCOMPARE(other.getPrjPath(), m_app->filePath("Projects/site"));
        other.initData(0, 0);
        QCOMPARE(other.m_mapData.keys(), QStringList {"2"});
        QCOMPARE(other.m_mapData.value("2").value<PanelInfo>().name, QStringLiteral("two"));
    }

    void loadReadsControllersAndSettings()
    {
        exec("insert into ControllerInfo values (10, 'ten', 'd10', 22, 1)");
        exec("insert into ControllerInfo values (2, 'two', 'd2', 160, 0)");
        exec("insert into ControllerInfo values (0, 'zero', '', 241, 0)");
        exec("update ControllerInfo set ControllerName = ControllerName"); // no change
        QFile settings(m_app->filePath("Projects/site/SysSet.xml"));
        QVERIFY(settings.open(QIODevice::ReadWrite));
        QByteArray xml = settings.readAll().replace("projectName=\"\"", "projectName=\"Site One\"");
        settings.resize(0);
        settings.write(xml);
        settings.close();

        m_prj->initData(0, 0);
        QCOMPARE(m_prj->m_mapData.keys(), (QStringList {"10", "2"}));
        const PanelInfo ten = m_prj->m_mapData.value("10").value<PanelInfo>();
        QCOMPARE(int(ten.type), 22);
        QCOMPARE(int(ten.machineType), 1);
        QCOMPARE(ten.id, 10);
        QCOMPARE(ten.description, QStringLiteral("d10"));
        QCOMPARE(config::instance()->getSysSetXmlInfo().strProjectName, QStringLiteral("Site One"));

        QObject owner;
        project copy(m_prj, &owner);
        QCOMPARE(copy.m_mapData.keys(), m_prj->m_mapData.keys());
        QCOMPARE(copy.getPanelType(), 241);
        QVERIFY(!copy.parent()); // its owner frees it, not a Qt parent
    }

    void addPanel()
    {
        QVERIFY(m_prj->addPanel(panel(5, "Nord Ä")));
        QCOMPARE(scalar("select ControllerName || '|' || ControllerType || '|' || MachineType from ControllerInfo where ControllerID=5"),
                 QStringLiteral("Nord Ä|241|1"));
        QVERIFY(!m_prj->addPanel(panel(5, "again")));
        QCOMPARE(m_prj->m_mapData.value("5").value<PanelInfo>().name, QStringLiteral("Nord Ä"));
        QCOMPARE(scalar("select count(*) from ControllerInfo"), QStringLiteral("1"));

        // A row the map does not know of makes the insert fail: the map stays as it was.
        exec("insert into ControllerInfo (ControllerID) values (6)");
        QVERIFY(!m_prj->addPanel(panel(6, "six")));
        QVERIFY(!m_prj->m_mapData.contains("6"));
    }

    // A deleted controller's rows go; of its own tables those holding rows
    // (formulas, group masks, its log) are kept apart and empty ones go, so
    // that a controller added later under its id starts from nothing of it.
    // A second delete of the id keeps its own set beside the first.
    void deletedControllerLeavesNothingToTheNextOfItsId()
    {
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        QVERIFY(m_prj->addPanel(panel(4, "four")));
        seedController(3);
        seedController(4);
        seedLog(3, 3, 3);
        exec("delete from GroupInfo_3");
        const QString log = logOf(3);
        QString kept;
        QVERIFY(m_prj->delPanel(3, &kept));
        QVERIFY(!m_prj->m_mapData.contains("3"));
        QVERIFY(!m_prj->delPanel(3));
        QCOMPARE(rowsOf(3), QStringLiteral("0/0/0/0/0"));

        // Added again, and a new id as the control: both start empty.
        QString none;
        QVERIFY(m_prj->addPanel(panel(3, "again"), &none));
        QCOMPARE(none, QString());
        QVERIFY(m_prj->addPanel(panel(9, "nine")));
        QCOMPARE(shownLogCount(3), 0);
        QCOMPARE(shownLogCount(9), 0);
        for (const char* prefix : {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_", "GroupInfo_"}) {
            QVERIFY2(!tableExists(QLatin1String(prefix) + "3"), prefix);
            QCOMPARE(scalar(QStringLiteral("select owner from ") + QLatin1String(prefix) + "4"), QStringLiteral("4"));
        }
        QCOMPARE(rowsOf(4), QStringLiteral("2/1/1/1/1"));

        // Nothing of it is lost, and the delete said where it is.
        QCOMPARE(scalar("select owner from FormulaInfo_3_kept1"), QStringLiteral("3"));
        QVERIFY(!tableExists("GroupInfo_3_kept1")); // it held nothing
        QCOMPARE(logIn("LogInfo_3_kept1"), log);
        QCOMPARE(kept, QString("Controller 3 left 1 row(s) of FormulaInfo_3, now under FormulaInfo_3_kept1, 1 row(s) of "
                               "FormulaInItems_3, now under FormulaInItems_3_kept1, 1 row(s) of FormulaOutItems_3, now "
                               "under FormulaOutItems_3_kept1, 3 log record(s) in Log.db, now under LogInfo_3_kept1; "
                               "it is kept apart and shown for no controller."));

        seedLog(3, 2, 3);
        QVERIFY(m_prj->delPanel(3));
        QCOMPARE(logIn("LogInfo_3_kept2"), QString("record 1 of 3;record 2 of 3"));
        QCOMPARE(logIn("LogInfo_3_kept1"), log);
        QCOMPARE(scalar("select owner from FormulaInfo_3_kept1"), QStringLiteral("3"));
    }

    void renameKeepsTablesWhenIdStays()
    {
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        seedController(3);
        QVERIFY(m_prj->reName(3, panel(3, "renamed", CONTROLLER_VelaN)));
        QCOMPARE(scalar("select ControllerName || ControllerType from ControllerInfo where ControllerID=3"),
                 QStringLiteral("renamed22"));
        QCOMPARE(m_prj->m_mapData.value("3").value<PanelInfo>().name, QStringLiteral("renamed"));
        QCOMPARE(rowsOf(3), QStringLiteral("2/1/1/1/1"));
        QVERIFY(tableExists("FormulaInfo_3"));
    }

    void renumberMovesEverything()
    {
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        QVERIFY(m_prj->addPanel(panel(4, "four")));
        seedController(3);
        seedController(4);
        // Left by a controller 7 an older program deleted: kept apart, not dropped.
        exec("create table FormulaInfo_7 (Id integer, owner integer)");
        exec("insert into FormulaInfo_7 values (9, 77)");

        QVERIFY(m_prj->reName(3, panel(7, "seven")));
        QCOMPARE(m_prj->m_mapData.keys(), (QStringList {"4", "7"}));
        QCOMPARE(rowsOf(3), QStringLiteral("0/0/0/0/0"));
        QCOMPARE(rowsOf(7), QStringLiteral("2/1/1/1/1"));
        QCOMPARE(rowsOf(4), QStringLiteral("2/1/1/1/1"));
        QCOMPARE(scalar("select Content from FormulaEx where ControllerId=7"), QStringLiteral("x3"));
        for (const char* prefix : {"FormulaInfo_", "FormulaInItems_", "FormulaOutItems_"}) {
            QVERIFY(!tableExists(QLatin1String(prefix) + "3"));
            QCOMPARE(scalar(QStringLiteral("select group_concat(owner) from ") + QLatin1String(prefix) + "7"),
                     QStringLiteral("3"));
        }
        // The group masks go with the id: nothing of controller 3 is left
        // for a controller added later with it.
        QVERIFY(!tableExists("GroupInfo_3"));
        QVERIFY(tableExists("GroupInfo_7"));
        QCOMPARE(scalar("select Id || '/' || owner from FormulaInfo_7_kept1"), QStringLiteral("9/77"));
        QVERIFY(!m_prj->reName(3, panel(8, "missing")));
    }

    void renumberOntoAnotherControllerChangesNothing()
    {
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        QVERIFY(m_prj->addPanel(panel(4, "four")));
        seedController(3);
        seedController(4);
        QVERIFY(!m_prj->reName(3, panel(4, "clash")));
        QCOMPARE(rowsOf(3), QStringLiteral("2/1/1/1/1"));
        QCOMPARE(rowsOf(4), QStringLiteral("2/1/1/1/1"));
        QCOMPARE(m_prj->m_mapData.value("4").value<PanelInfo>().name, QStringLiteral("four"));
        QCOMPARE(m_prj->m_mapData.value("3").value<PanelInfo>().name, QStringLiteral("three"));
        QCOMPARE(scalar("select owner from FormulaInfo_4"), QStringLiteral("4"));
    }

    // The controller and its log move as one outcome: a commit refused on
    // either file (another connection reading it) keeps both where they
    // were, and the same renumber once the reader is gone moves both.
    void renumberRefusedAtCommitKeepsTheLogWithTheController_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("the project file read") << "QovFireSystem.db";
        QTest::newRow("Log.db read") << "Log.db";
    }

    void renumberRefusedAtCommitKeepsTheLogWithTheController()
    {
        QFETCH(QString, file);
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        seedController(3);
        seedLog(3, 4, 3);
        const QString log = logOf(3);
        QCOMPARE(log, QString("record 1 of 3;record 2 of 3;record 3 of 3;record 4 of 3"));
        {
            Reader reader(m_app->filePath("Projects/site/" + file));
            QVERIFY(reader.reading);
            // The edit action's transaction around the renumber, as the tree menu runs it.
            DbTransaction::Scope action(projectDb());
            QVERIFY(action.isOpen());
            QVERIFY(m_prj->reName(3, panel(7, "seven")));
            QVERIFY(!action.commit());
            QVERIFY2(action.refusal().contains("locked"), qPrintable(action.refusal()));
            QVERIFY(action.rollback());
            m_prj->initData(0, 0);
        }
        QVERIFY(unmovedThenMoved(log));
    }

    // What an older program's delete left under a free id (its log, its
    // formulas) follows one rule whether Add Panel or a renumber takes the
    // id: it is kept apart, said once, and the controller starts without it;
    // nothing is dropped, nothing refused.
    void leftoversUnderAFreeIdFollowOneRule_data()
    {
        QTest::addColumn<bool>("renumber");
        QTest::newRow("Add Panel") << false;
        QTest::newRow("renumber") << true;
    }

    void leftoversUnderAFreeIdFollowOneRule()
    {
        QFETCH(bool, renumber);
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        seedController(3);
        seedLog(3, 2, 3);
        seedLog(5, 25, 5);
        exec("create table FormulaInfo_5 (Id integer, owner integer)");
        exec("insert into FormulaInfo_5 values (1, 5)");
        const QString left = logOf(5);
        QString kept;
        QVERIFY(renumber ? m_prj->reName(3, panel(5, "five"), &kept) : m_prj->addPanel(panel(5, "five"), &kept));
        const QString said = "The id 5 held what a controller no longer in the project left: 1 row(s) of FormulaInfo_5, "
                             "now under FormulaInfo_5_kept1, 25 log record(s) in Log.db, now under LogInfo_5_kept1. It "
                             "is kept apart and shown for no controller; ";
        QCOMPARE(shownLogCount(5), renumber ? 2 : 0);
        QCOMPARE(logOf(5), renumber ? QString("record 1 of 3;record 2 of 3") : QString(""));
        QCOMPARE(scalar("select group_concat(owner) from FormulaInfo_5"), renumber ? QString("3") : QString("<none>"));
        QCOMPARE(logIn("LogInfo_5_kept1"), left);
        QCOMPARE(scalar("select owner from FormulaInfo_5_kept1"), QStringLiteral("5"));
        QCOMPARE(kept, said + (renumber ? "controller 3 takes the id 5 without it." : "controller 5 starts without it."));
    }

    // A second program killed inside the renumber's commit, after one
    // database file was written and before the other: the next read puts
    // both files back as they were, and the renumber made again moves the
    // controller with every log record.
    void killBetweenTheTwoFilesLosesNoLogRecord()
    {
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        seedController(3);
        seedLog(3, 4, 3);
        const QString log = logOf(3);
        const QString folder = m_app->filePath("Projects/site");

        QProcess other;
        other.start(BuildPaths::renumber(), {folder, "3", "7", "stop"});
        const QByteArray said = firstLineOf(other);
        QVERIFY2(said == "between\n", qPrintable(QString::fromLocal8Bit(said + other.readAllStandardError())));
        other.kill();
        QVERIFY(other.waitForFinished(10000));
        // Cut off inside one commit over both files: their journals and the
        // journal that ties them together are left behind.
        const QStringList left = QDir(folder).entryList({"*-journal", "*-mj*"}, QDir::Files);
        QVERIFY2(left.filter("-mj").size() == 1 && left.contains("Log.db-journal")
                     && left.contains("QovFireSystem.db-journal"),
                 qPrintable(left.join(' ')));

        m_prj->initData(0, 0);
        QVERIFY(unmovedThenMoved(log));
        QVERIFY(QDir(folder).entryList({"*-journal", "*-mj*"}, QDir::Files).isEmpty());
    }

    // The open puts back a log that a renumber of an older program left
    // under another id, and says so; a log table that may be another
    // controller's stays where it is. Nothing that holds records is dropped.
    void openPutsBackALogLeftUnderAnotherId_data()
    {
        QTest::addColumn<bool>("older");   // Log.db as an older program wrote it
        QTest::addColumn<int>("ownLog");   // records in the log table of controller 3; -1: no table
        QTest::addColumn<QList<int>>("owners"); // the controllers the records under id 7 name
        QTest::addColumn<QString>("told");
        const QString back = "The log of controller 3 (%1 record(s)) lay under the id 7 in Log.db, left there by a "
                             "renumber that did not end; it is the log of controller 3 again.";
        QTest::newRow("no log of its own") << true << -1 << QList<int>{3, 3} << back.arg(2);
        QTest::newRow("an empty log of its own") << true << 0 << QList<int>{3, 3, 3} << back.arg(3);
        QTest::newRow("a log of its own") << true << 1 << QList<int>{3} << QString();
        QTest::newRow("records of no controller") << true << -1 << QList<int>{9} << QString();
        QTest::newRow("records of two controllers") << true << -1 << QList<int>{3, 4} << QString();
        // This program's renumber moves the log with the controller: a log
        // of no controller is another's, whatever its records name.
        QTest::newRow("Log.db of this program") << false << -1 << QList<int>{3, 3} << QString();
    }

    void openPutsBackALogLeftUnderAnotherId()
    {
        QFETCH(bool, older);
        QFETCH(int, ownLog);
        QFETCH(QList<int>, owners);
        QFETCH(QString, told);
        QVERIFY(m_prj->addPanel(panel(3, "three")));
        QVERIFY(m_prj->addPanel(panel(4, "four")));
        if (ownLog >= 0)
            seedLog(3, ownLog, 3);
        {
            logManager logs;
            QVERIFY(logs.newDbTable(7));
        }
        QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
        for (int owner : owners)
            QVERIFY(query.exec(QString("insert into LogInfo_7 (ControllerId, Content) values (%1, 'of %1')").arg(owner)));
        const QString under7 = logOf(7);
        const QString own = logOf(3);
        if (older)
            olderLogDb();

        QCOMPARE(m_prj->reconcileLogs(), told);
        if (told.isEmpty()) {
            QCOMPARE(logOf(7), under7);
            QCOMPARE(logOf(3), own);
        } else {
            QCOMPARE(logOf(3), under7);
            QCOMPARE(logOf(7), QString("none"));
        }
        // Looked at once: the Log.db is this program's from now on.
        QCOMPARE(logVersion(), project::logVersion());
        QCOMPARE(m_prj->reconcileLogs(), QString());
    }

    // Renumber 1 -> 7, add 1, delete 7, open again: the log of the deleted
    // 7 is no log of the new 1, and the open speaks of no cut-off renumber.
    // Control: without the delete the log stays with 7.
    void openLeavesADeletedControllersLogApart_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("7 deleted") << true;
        QTest::newRow("7 kept") << false;
    }

    void openLeavesADeletedControllersLogApart()
    {
        QFETCH(bool, deleted);
        QVERIFY(m_prj->addPanel(panel(1, "one")));
        seedLog(1, 3, 1);
        const QString log = logOf(1);
        QVERIFY(m_prj->reName(1, panel(7, "seven")));
        QVERIFY(m_prj->addPanel(panel(1, "new one")));
        if (deleted)
            QVERIFY(m_prj->delPanel(7));
        dbManager::releaseDB(dbManager::projectConnection());
        QVERIFY(m_prj->loadDb(m_app->filePath("Projects/site/QovFireSystem.db"), dbManager::projectConnection()));
        m_prj->initData(0, 0);

        QCOMPARE(m_prj->reconcileLogs(), QString());
        QCOMPARE(shownLogCount(1), 0);
        QCOMPARE(logOf(7), deleted ? QString("none") : log);
        QCOMPARE(logIn("LogInfo_7_kept1"), deleted ? log : QString("none"));
    }

    void duplicateDevices()
    {
        const char* devices[] = {
            // controller, loop, address, zone, number, type
            "1, 1, 10, '000001', 5, 3", "2, 3, 4, '000001', 5, 3",   // duplicates on two controllers
            "1, 1, 11, '000001', 12, 3", "1, 1, 12, '000001', 1, 23", // 000001123 twice as text, not duplicates
            "1, 2, 1, '000000', 7, 3", "1, 2, 2, '000000', 7, 3",     // no zone
            "1, 2, 3, '000002', 0, 3", "1, 2, 4, '000002', 0, 3",     // no number
            "1, 2, 5, '000003', 9, 0", "1, 2, 6, '000003', 9, 0",     // no type
            "1, 1, 200, '000004', 1000, 2", "1, 12, 1000, '000004', 1000, 2"};
        for (const char* row : devices)
            exec(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType) "
                                "values (%1)").arg(QLatin1String(row)));
        const QList<project::repeatedInfo> list = m_prj->checkRepeatDev();
        QStringList rows;
        for (const project::repeatedInfo& info : list)
            rows << QStringList {info.devicenumber, info.devicetype, info.panelId, info.loopId, info.oneCode}.join(' ');
        QCOMPARE(rows, (QStringList {
            "000001005 03 001 01 010", "000001005 03 002 03 004",
            "0000041000 02 001 01 200", "0000041000 02 001 12 1000"}));
    }

    // A check the store would not let read (another process holds the lock)
    // finds nothing and says why: it is not a project without duplicates.
    void refusedDuplicateCheckSaysWhy()
    {
        exec("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType) values "
             "(1, 1, 10, '000001', 5, 3), (1, 1, 11, '000001', 5, 3)");
        QString refusal;
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              m_app->filePath("Projects/site/QovFireSystem.db"));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(m_prj->checkRepeatDev(&refusal).isEmpty());
            QVERIFY2(refusal.contains("database is locked"), qPrintable(refusal));
        }
        refusal.clear();
        QCOMPARE(m_prj->checkRepeatDev(&refusal).size(), 2);
        QVERIFY(refusal.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_project)
#include "tst_project.moc"
