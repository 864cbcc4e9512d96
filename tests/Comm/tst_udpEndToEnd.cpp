// A network panel's loop, zones and linkage formulas travel over UDP on loopback:
// uploaded from the fake panel into a temporary project, then downloaded
// back; the panel ends with exactly the records it started with.
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/CIOUDP.h"
#include "Comm/transfer.h"
#include "FakeUdpPanel.h"
#include "Manager/devManager.h"
#include "Manager/fileManager.h"
#include "Manager/formulaManager.h"
#include "Manager/zoneManager.h"
#include "TestSupport.h"

#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>

namespace {

// Drives a real transfer engine over a UDP link against a simulated panel and checks both the
// project database and the panel's own records. One setup builds the project, fills the panel and
// opens the link; the tests then share the engine, the panel and the error list. Each test loads
// managers from the database, passes their rows to run() and compares what arrived. Data read from
// the panel reaches the database through the manager given as importer. Tests run in declaration
// order and build on the seeded devices, so each puts back the panel mode, periods and errors it
// changed.
const QString kConn = QStringLiteral("QovCfg");
const int kPanel = 1;
const int kLoop = 1;
const int kDevices = 12;

// The panel's records in the field layout of the define events, as a panel
// of type 241 holds them.
QList<QStringList> panelDevices()
{
    // The first three rows carry the edge cases: a description containing $, # and @, and an empty
    // one. The third field joins a six-digit zone and a three-digit number, so 000012001 is later
    // expected as zone 000012.
    QList<QStringList> devices{
        {"1", "1", "000012001", "1", "Hall $1 #2 @3", "0", "1", "0", "131", "0", "1", "QS-M100 Multisensor"},
        {"1", "2", "000012002", "2", "Kitchen", "0", "0", "0", "136", "0", "1", "QS-H100 Heat Detector"},
        {"1", "3", "000012003", "3", "", "0", "0", "0", "1", "0", "0", ""},
    };
    for (int address = 4; address <= kDevices; ++address) {
        // The address is padded to three digits, so 4 gives 000001004 and 12 gives 000001012.
        devices << QStringList{"1", QString::number(address),
                               QStringLiteral("000001%1").arg(address, 3, 10, QLatin1Char('0')), "13",
                               QStringLiteral("Module %1").arg(address), "0", "0", "0", "0", "0", "1", ""};
    }
    return devices;
}

QList<QStringList> panelFormulas()
{
    // The second field parts the two kinds: the rows with 1 are expected back as alarm formulas,
    // those with 100 as mix formulas. Texts with $ and # check that such characters survive the
    // trip.
    return {
        {"1", "1", "0", "1,3,13 = 7,0,22,e;=Lobby=Alarm 1=0", "2", "0"},
        {"2", "1", "0", "l2,0,13 = 9,1,40,d;=East $wing=Alarm #2=30", "2", "1"},
        {"3", "100", "0", "f1,3,13 = 8,1,13,10s;=D3=Mix=0", "2", "0"},
        {"4", "100", "256", "f5,0,13xk6,2,20 &!= 7,0,22,e;=D4=Mix 2=5", "2", "1"},
    };
}

// The zone count field carries the panel's number of zones.
QList<QStringList> panelZones()
{
    // The third field repeats the number of rows, here 3. When a zone is added, change it in each
    // row along with the expected nMaxZone and the expected zone count.
    return {
        {"1", "000001", "3", "Entrance $A", "1", "0", "2", "0", "1", "0"},
        {"2", "000002", "3", "Stairs #B", "0", "1", "0", "1", "0", "0"},
        {"3", "000105", "3", "", "0", "0", "0", "0", "0", "0"},
    };
}

bool seedLoop()
{
    // Needs the kConn connection to be open already. The first failing insert ends the seeding and
    // returns false; rows inserted before it stay.
    QSqlDatabase conn = QSqlDatabase::database(kConn);
    for (int address = 1; address <= kDevices; ++address) {
        QSqlQuery query(conn);
        query.prepare(QStringLiteral("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, "
                                     "ZoneLocalNo, DeviceType, type) VALUES (?, ?, ?, ?, 3, 0)"));
        // Values bind by position, so this order must follow the column list. The address is bound
        // twice, once for DevOneCode and once for ZoneLocalNo.
        query.addBindValue(kPanel);
        query.addBindValue(kLoop);
        query.addBindValue(address);
        query.addBindValue(address);
        if (!query.exec())
            return false;
    }
    return true;
}

// The rows of a manager as the main window hands them over: in the numeric
// order of their keys.
QList<QVariant> rowsOf(const dbManager& manager)
{
    QStringList keys = manager.m_mapData.keys();
    // The keys are text, and as text "10" would come before "2"; comparing them as integers gives
    // 1, 2, ... 12.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QList<QVariant> rows;
    for (const QString& key : keys)
        rows << manager.m_mapData.value(key);
    return rows;
}

QList<QVariant> formulasOf(const formulaManager& manager, FormulaType type)
{
    // Unlike the rows of rowsOf(), which are variants already, each formula pointer has to be
    // wrapped. A type without formulas gives an empty list.
    QList<QVariant> rows;
    for (const FormulaPtr& formula : manager.m_hashFormula.value(type))
        rows << QVariant::fromValue(formula);
    return rows;
}

// The loop's rows in the project database, one text per row.
QStringList storedDevices()
{
    // Reads the table directly instead of through a manager, so a change in any column shows.
    // Ordering by ID makes two snapshots comparable row by row.
    QSqlQuery query(QSqlDatabase::database(kConn));
    query.exec(QStringLiteral("SELECT * FROM DeviceInfo ORDER BY ID"));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Lets two record lists be compared without regard to the order in which the panel holds them. The
// list is taken by value, so the caller's stays as it was; duplicates are kept and still count.
QList<QStringList> sorted(QList<QStringList> records)
{
    std::sort(records.begin(), records.end(), [](const QStringList& a, const QStringList& b) {
        return a.join(QLatin1Char('|')) < b.join(QLatin1Char('|'));
    });
    return records;
}

} // namespace

class tst_udpEndToEnd : public QObject
{
    Q_OBJECT
private:
    // Held for the life of the test object. As the first member it is destroyed last, so the lock
    // outlives the panel and the link.
    QSharedPointer<QLockFile> m_ports;
    QScopedPointer<TempAppDir> m_app;
    QScopedPointer<FakeUdpPanel> m_panel;
    IOPTR m_link;
    // One engine serves all tests, so its cancel state and periods carry over from one run to the
    // next.
    transfer m_engine;
    // Filled by the handler connected in initTestCase(). run() succeeds only while this is empty,
    // so a test that expects an error has to clear it afterwards.
    QStringList m_errors;

    // One run of the engine as the main window drives it; true when it
    // finished without an error.
    bool run(const QList<QVariant>& rows, eumTreeBranchType branch, bool download,
             dbManager* importer = nullptr, int timeoutMs = 30000)
    {
        m_engine.setIO(m_link);
        m_engine.setPanelInfo(kPanel, Lumox_LPCB);
        m_engine.setSendData(rows, branch, download);
        // Rows that the engine rejects end the run here, before anything is connected or sent.
        if (!m_engine.checkUpdownloadData())
            return false;
        QMetaObject::Connection import;
        if (importer)
            import = connect(&m_engine, &transfer::sigSendAllRecvData, importer, &dbManager::sltRecvAllData);
        // Created after the importer is connected: slots are called in connection order, so with
        // direct calls the importer has handled the data before the spy counts the signal.
        QSignalSpy finished(&m_engine, &transfer::sigSendAllRecvData);
        // A failed run leaves the engine cancelled, and without this reset the wait loop below
        // would stop at once.
        m_engine.setCancelState(false);
        m_engine.send();
        QElapsedTimer clock;
        clock.start();
        // Ends on the finish signal, on cancellation or at the time limit. qWait() keeps the event
        // loop running, which the sockets and timers need in order to progress.
        while (finished.isEmpty() && !m_engine.getCancelState() && clock.elapsed() < timeoutMs)
            QTest::qWait(50);
        // Managers of earlier runs may still be alive. Without this, the zone data of the next run
        // would also go to the device manager. With no importer the connection is empty and this
        // does nothing.
        disconnect(import);
        return !finished.isEmpty() && m_errors.isEmpty();
    }

private slots:
    void initTestCase()
    {
        CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
        CfgEvent::registerMetaTypes();
        m_ports = FakeUdpPanel::lockPorts();
        QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
        m_app.reset(new TempAppDir);
        QVERIFY(m_app->isValid());
        // The project has to exist first, because the database and the system settings below are
        // both located through getPrjPath().
        fileManager files;
        QCOMPARE(files.newPrj(QStringLiteral("Site"), QString()), fileManager::SUCCESS);
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConn);
        conn.setDatabaseName(fileManager::getPrjPath() + QStringLiteral("/QovFireSystem.db"));
        QVERIFY(conn.open());
        QVERIFY(seedLoop());
        config::instance()->initSysSetXml(fileManager::getPrjPath());

        // The records go in before the panel starts, and the panel runs before the link is opened.
        m_panel.reset(new FakeUdpPanel(kPanel));
        for (const QStringList& device : panelDevices())
            m_panel->putRecord(101, device);
        for (const QStringList& zone : panelZones())
            m_panel->putRecord(113, zone);
        for (const QStringList& formula : panelFormulas())
            m_panel->putRecord(109, formula);
        QVERIFY(m_panel->start());

        QSharedPointer<CIOUDP> link(new CIOUDP);
        QVERIFY(link->open(QVariant::fromValue(QHostAddress(QStringLiteral("127.0.0.1")))));
        m_link = link;
        // Messages are collected instead of failing at once, so that the failure tests can compare
        // their exact text.
        connect(&m_engine, &transfer::sigSendErrorMsg, this,
                [this](const QString& msg) { m_errors << msg; });
    }

    void cleanupTestCase()
    {
        m_link.reset();
        m_panel.reset();
        {
            // The inner block makes this handle go out of scope before removeDatabase(), which
            // requires that no copy of the connection is left. The false argument keeps the lookup
            // from opening it.
            QSqlDatabase conn = QSqlDatabase::database(kConn, false);
            conn.close();
        }
        QSqlDatabase::removeDatabase(kConn);
        m_app.reset();
    }

    void uploadThenDownloadBack()
    {
        devManager devices;
        devices.setPanelType(Lumox_LPCB);
        devices.initData(kPanel, kLoop);
        QCOMPARE(devices.m_mapData.size(), kDevices);
        // With download false the data flows from the panel into the project, and the manager acts
        // as importer.
        QVERIFY(run(rowsOf(devices), bran_loop, false, &devices));

        zoneManager zones;
        zones.setPanelType(Lumox_LPCB);
        zones.initData(kPanel, 0);
        QVERIFY(run(rowsOf(zones), bran_zone, false, &zones));

        formulaManager formulas;
        formulas.initData(kPanel, 0);
        // Formula uploads start from no rows. Alarm and mix formulas take separate runs into the
        // same manager.
        QVERIFY(run({}, bran_formula_alarm, false, &formulas));
        QVERIFY(run({}, bran_formula_mix, false, &formulas));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join("; ")));

        // What the project stored, read afresh.
        devManager storedDevices;
        storedDevices.setPanelType(Lumox_LPCB);
        storedDevices.initData(kPanel, kLoop);
        // Comes from a newly loaded manager, so the checks below see what the database holds and
        // not what the importer kept in memory.
        const DevInfoPtr first = storedDevices.m_mapData.value("1").value<DevInfoPtr>();
        QVERIFY(first);
        QCOMPARE(first->strZoneNo, QStringLiteral("000012"));
        QCOMPARE(first->strDescription, QStringLiteral("Hall $1 #2 @3"));
        QCOMPARE(first->nSpec, 1001);
        QCOMPARE(first->strProperty2, QStringLiteral("LED Off"));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 3);
        zoneManager storedZones;
        storedZones.setPanelType(Lumox_LPCB);
        storedZones.initData(kPanel, 0);
        QCOMPARE(storedZones.m_mapData.size(), 3);
        formulaManager storedFormulas;
        storedFormulas.initData(kPanel, 0);
        QCOMPARE(storedFormulas.m_hashFormula.value(FormulaType_Alarm).size(), 2);
        QCOMPARE(storedFormulas.m_hashFormula.value(FormulaType_Mix).size(), 2);

        // Everything goes back into an emptied panel.
        m_panel->clearRecords();
        QVERIFY(run(rowsOf(storedDevices), bran_loop, true));
        QVERIFY(run(rowsOf(storedZones), bran_zone, true));
        QVERIFY(run(formulasOf(storedFormulas, FormulaType_Alarm), bran_formula_alarm, true));
        QVERIFY(run(formulasOf(storedFormulas, FormulaType_Mix), bran_formula_mix, true));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join("; ")));

        QCOMPARE(sorted(m_panel->records(101)), sorted(panelDevices()));
        QCOMPARE(sorted(m_panel->records(113)), sorted(panelZones()));
        QCOMPARE(sorted(m_panel->records(109)), sorted(panelFormulas()));
    }

    void misbehavingPanel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");

        QTest::newRow("refuses the define") << int(FakeUdpPanel::Refuse)
                                            << "The Target Panel is not Exist";
        QTest::newRow("answers as another panel") << int(FakeUdpPanel::WrongPanelId)
                                                  << "Panel id is 2, def selected id is 1";
        // Not even its search answers echo the heartbeat: no panel answered.
        QTest::newRow("answers serials never sent") << int(FakeUdpPanel::WrongSerial)
                                                    << "PanelId:1 not connected";
    }

    // A refusal, a stranger's panel id or answers to serial numbers never
    // sent end the run with their message.
    void misbehavingPanel()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        devManager devices;
        devices.setPanelType(Lumox_LPCB);
        devices.initData(kPanel, kLoop);
        // The mode is set back before the first check, because a failing QVERIFY or QCOMPARE
        // returns from the function and would leave the later tests with a misbehaving panel.
        m_panel->setMode(FakeUdpPanel::Mode(mode));
        const bool finished = run(rowsOf(devices), bran_loop, true);
        m_panel->setMode(FakeUdpPanel::Normal);
        QVERIFY(!finished);
        QCOMPARE(m_errors, QStringList{error});
        QVERIFY(m_engine.getCancelState());
        m_errors.clear();
    }

    // An answer lost inside a page: the other answers of the page come, then
    // nothing; three silent periods end the run, and the project keeps what
    // it had.
    void lostAnswerInsidePageTimesOut()
    {
        devManager devices;
        devices.setPanelType(Lumox_LPCB);
        devices.initData(kPanel, kLoop);
        const QStringList before = storedDevices();
        QStringList changed = panelDevices().first();
        changed[4] = QStringLiteral("Changed on the panel");
        m_panel->putRecord(101, changed); // a partial import would show it
        transfer::Periods periods;
        periods.answer = 500;
        m_engine.setPeriods(periods);
        // One answer is dropped after five have passed, so the fifth device is the one lost. The
        // changed first device does arrive, which is what makes a partial import visible.
        m_panel->dropAnswers(1, 1 + 4); // after the search answer and four devices
        QElapsedTimer clock;
        clock.start();
        // The 20 s limit lies well above the three 500 ms periods, so the engine's own time-out is
        // what should end the run.
        const bool finished = run(rowsOf(devices), bran_loop, false, &devices, 20000);
        m_engine.setPeriods(transfer::Periods());
        m_panel->dropAnswers(0);
        m_panel->putRecord(101, panelDevices().first());
        QVERIFY(!finished);
        QCOMPARE(m_errors, QStringList{QStringLiteral("Communication time out!")});
        // The search (a coarse timer, up to 5% early), then three silent periods.
        QVERIFY(clock.elapsed() >= (CIOUDP::searchWindowMs() + 3 * periods.answer) * 95 / 100);
        QCOMPARE(storedDevices(), before);
        m_errors.clear();
    }

    // A heartbeat of an earlier search, arriving after the panel's answer,
    // does not replace the search verdict: the run goes on.
    void strayHeartbeatDuringSearch()
    {
        devManager devices;
        devices.setPanelType(Lumox_LPCB);
        devices.initData(kPanel, kLoop);
        m_panel->setStraySearchAnswer(true);
        const bool finished = run(rowsOf(devices), bran_loop, true, nullptr, 15000);
        m_panel->setStraySearchAnswer(false);
        QVERIFY2(finished, qPrintable(m_errors.join("; ")));
        // The panel held these twelve devices before the run, so the count also shows that the
        // download replaced records instead of adding to them.
        QCOMPARE(sorted(m_panel->records(101)).size(), kDevices);
    }
};

// Runs the tests with an event loop but no GUI. The include after it brings in the moc output,
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_udpEndToEnd)
#include "tst_udpEndToEnd.moc"
