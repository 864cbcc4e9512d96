// Journeys through the main window against the fake panels: the user picks
// a node, presses To Panel or To PC, answers the link dialog, and the panel
// or the project ends up holding the records.
#include "FakeLumo8Panel.h"
#include "BuildPaths.h"
#include "FakeVelaNPanel.h"
#include "FileSizeLimit.h"
#include "FakeUdpPanel.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "ParityTapPort.h"
#include "Screenshot.h"
#include "SmallDisk.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "WireNeeds.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/transfer.h"
#include "Dialog/progressDlg.h"
#include "Manager/devManager.h"
#include "Manager/formulaManager.h"
#include "Manager/logManager.h"
#include "Manager/zoneManager.h"
#include "COM/config.h"
#include "UI/InputBlocker.h"
#include "Manager/dbManager.h"
#include "Comm/CIOUDP.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const QVariantMap kLoopback = {{"comboBox", "127.0.0.1"}};

QString zoneText(const QString& zoneNo)
{
    zoneManager zones;
    zones.initData(0, 0);
    for (const QVariant& value : qAsConst(zones.m_mapData)) {
        const ZoneInfoPtr zone = value.value<ZoneInfoPtr>();
        if (zone && zone->strZoneId == zoneNo)
            return zone->strDescription;
    }
    return QStringLiteral("<none>");
}

// The Lumo8 loop as the panel keeps it, one text per device.
QStringList lumo8Loop(const FakeLumo8Panel& panel)
{
    QStringList rows;
    const auto devices = panel.devices();
    for (const FakeLumo8Panel::Device& d : devices)
        rows << QStringList{QString::number(d.loop), QString::number(d.address), QString::fromLatin1(d.code.toHex()),
                            QString::number(d.devType), QString::number(d.property), QString::number(d.online),
                            d.note}
                    .join(QLatin1Char('|'));
    return rows;
}

// Every row of a table for controller 1, all columns, in id order.
QStringList controllerRows(const QString& table, const QString& controllerColumn)
{
    return TempProject::rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = 1 ORDER BY id").arg(table, controllerColumn));
}

QStringList loopDevice(int loop, int address, const QString& note)
{
    return {QString::number(loop), QString::number(address),
            QStringLiteral("000009%1").arg(address, 3, 10, QLatin1Char('0')), "3", note, "0", "0", "0", "1", "0", "1", ""};
}

// The journeys over pseudo-terminals only need no UDP port: ctest runs them
// as a test of their own (QOV_JOURNEYS=serial) beside the port-holding tests.
const QStringList kSerialJourneys = {"serialUploadsRefusedStoreNothing", "serialControllerWithoutFormulas",
                                     "zoneUploadsAfterRenumbers", "zoneDownloadsAfterRenumbers",
                                     "serialPanelRoundTrip", "zonesPastTheFamilyAreNotAsked",
                                     "cancelCountsTheZoneInFlight", "windowAnswersDuringSerialRecords",
                                     "wireKeepsEachBytesPause", "velaNFormulaBytesRoundTrip",
                                     "velaNFormulaTextWithoutByteForm", "lumo8FormulaTextWithoutWholeBytes"};

bool serialHalf()
{
    return qgetenv("QOV_JOURNEYS") == "serial";
}

// A zone walk through the window to the family's fake serial panel, which
// starts holding `zones` (number -> name); the window shows the fixture.
struct SerialZoneJourney
{
    SerialZoneJourney(bool velaN, const QMap<int, QString>& zones)
        : velaN(velaN)
        , velaNPanel(velaN ? FixtureProject::VelaId : FixtureProject::Lumo8Id)
        , lumo8Panel(velaN ? FixtureProject::VelaId : FixtureProject::Lumo8Id)
        , started(startPanel(zones))
    {
    }

    bool isValid() const { return started && w.fixture.isValid(); }

    // The zones of 1-Main shown, their first n rows selected.
    bool selectZones(int rows)
    {
        if (!clickItem(w.tree, {"1-Main"}) || !clickItem(w.tree, {"Zone"}))
            return false;
        w.selectFirstRows(rows);
        return true;
    }

    // To Panel or To PC, the panel type and the link dialog answered for
    // the family's panel.
    void press(const char* button)
    {
        w.driver.fillDialog({{"comboBox_PanelType", velaN ? "2-Vela" : "10-Lumo8"}}, "OK");
        w.press(button, {{"comboBox", velaN ? velaNPanel.portName() : lumo8Panel.portName()}});
    }

    QList<QByteArray> frames() const { return velaN ? velaNPanel.frames() : lumo8Panel.frames(); }
    QList<ByteArrivals::Byte> arrivals() const { return velaN ? velaNPanel.arrivals() : lumo8Panel.arrivals(); }

    void holdDefineAnswer(int n, std::function<void()> begun)
    {
        if (velaN)
            velaNPanel.holdDefineAnswer(n, std::move(begun));
        else
            lumo8Panel.holdDefineAnswer(n, std::move(begun));
    }

    void releaseHeldAnswer()
    {
        if (velaN)
            velaNPanel.releaseHeldAnswer();
        else
            lumo8Panel.releaseHeldAnswer();
    }

    // The numbers of the zones the panel holds.
    QList<int> heldZones() const
    {
        if (!velaN)
            return lumo8Panel.zones().keys();
        QList<int> held;
        for (int zone = 0; zone < 256; ++zone) {
            if (!velaNPanel.zoneName(zone).isEmpty())
                held << zone;
        }
        return held;
    }

    const bool velaN;
    FakeVelaNPanel velaNPanel;
    FakeLumo8Panel lumo8Panel;
    const bool started;
    TransferWindow w;

private:
    bool startPanel(const QMap<int, QString>& zones)
    {
        if (velaN ? !velaNPanel.start() : !lumo8Panel.isValid())
            return false;
        for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
            if (velaN) {
                velaNPanel.setZoneName(it.key(), it.value().toLatin1().leftJustified(8, ' '));
            } else {
                FakeLumo8Panel::Zone zone;
                zone.zone = it.key();
                zone.note = it.value();
                lumo8Panel.setZone(zone);
            }
        }
        return true;
    }
};

} // namespace

class tst_transferJourneys : public QObject
{
    Q_OBJECT
private:
    QSharedPointer<QLockFile> m_ports;

private slots:
    void initTestCase()
    {
        dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
        CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
        if (!serialHalf()) {
            m_ports = FakeUdpPanel::lockPorts();
            QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
        }
        CGlobal::instance()->setNetMode(false);
    }

    // Each journey runs in one half: the serial ones beside the tests that
    // hold the UDP ports, every other one while holding them.
    void init()
    {
        const bool serial = kSerialJourneys.contains(QLatin1String(QTest::currentTestFunction()));
        if (serial != serialHalf())
            QSKIP("run by the other half of the journeys");
    }

    // A network panel on loopback: a loop goes to the panel, zones and
    // formulas come into the project, the loops node is rebuilt from the
    // panel's cards.
    void networkPanel()
    {
        FakeUdpPanel panel(1);
        panel.putRecord(113, {"1", "000001", "3", "Entrance $A", "1", "0", "2", "0", "1", "0"});
        panel.putRecord(113, {"2", "000002", "3", "Stairs #B", "0", "1", "0", "1", "0", "0"});
        panel.putRecord(113, {"3", "000003", "3", "Plant", "0", "0", "0", "0", "0", "0"});
        panel.putRecord(109, {"1", "1", "0", "1,3,13 = 7,0,22,e;=Lobby=Alarm 1=0", "2", "0"});
        panel.putRecord(109, {"2", "1", "0", "l2,0,13 = 9,1,40,d;=East $wing=Alarm #2=30", "2", "1"});
        panel.putRecord(109, {"3", "100", "0", "f1,3,13 = 8,1,13,10s;=D3=Mix=0", "2", "0"});
        panel.setCards({106}, 2); // one single loop card
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());

        // To Panel: the whole of loop 1.
        QVERIFY(clickItem(w.tree, {"1-Main", "Loop", "Loop1"}));
        w.press("btnDownload", kLoopback);
        QVERIFY(w.driver.boxes().isEmpty());
        const QList<QStringList> devices = panel.records(101);
        QCOMPARE(devices.size(), 242);
        QCOMPARE(devices.at(0).mid(0, 5), QStringList({"1", "1", "000001001", "1", "Entrance"}));
        QCOMPARE(devices.at(1).mid(0, 5), QStringList({"1", "2", "000001002", "4", "Call point"}));
        QCOMPARE(devices.at(241).value(1), QString("242"));

        // To PC of the zones, the target panel chosen first.
        QVERIFY(clickItem(w.tree, {"Zone"}));
        w.selectFirstRows(3);
        w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        w.press("btnUpload", kLoopback);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(zoneText("000001"), QString("Entrance $A"));
        QCOMPARE(zoneText("000002"), QString("Stairs #B"));
        QCOMPARE(zoneText("000003"), QString("Plant"));

        // To PC of the formulas: the type the formula page shows, Alarm, then Mix.
        QVERIFY(clickItem(w.tree, {"1-Main", "C&E"}));
        w.press("btnUpload", kLoopback);
        QVERIFY(w.driver.boxes().isEmpty());
        {
            formulaManager stored;
            stored.initData(FixtureProject::MainId, 0);
            QCOMPARE(stored.m_hashFormula.value(FormulaType_Alarm).size(), 2);
            QCOMPARE(stored.m_hashFormula.value(FormulaType_Mix).size(), 0);
        }
        QCoreApplication::processEvents();
        QTest::mouseClick(w.window.findChild<QRadioButton*>("radioButton_Mix"), Qt::LeftButton);
        w.press("btnUpload", kLoopback);
        QVERIFY(w.driver.boxes().isEmpty());
        {
            formulaManager stored;
            stored.initData(FixtureProject::MainId, 0);
            QCOMPARE(stored.m_hashFormula.value(FormulaType_Alarm).size(), 2);
            QCOMPARE(stored.m_hashFormula.value(FormulaType_Mix).size(), 1);
        }

        // To PC of the loops node: the panel's one card replaces the three;
        // the loop left is uploaded again.
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList({"Loop1", "Loop2", "Loop5"}));
        QVERIFY(clickItem(w.tree, {"1-Main", "Loop"}));
        w.press("btnUpload", kLoopback);
        QVERIFY(w.driver.boxes().isEmpty());
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList({"Loop1"}));
        QVERIFY(progressDialog()->isHidden());
        saveScreenshot(&w.window, "MainWindow_afterUpload");
    }

    // To PC of a loops node is one whole: when the database refuses the
    // second loop, neither the card layout nor the first loop is stored,
    // and the window shows the project as it was.
    void loopsUploadFailingAtSecondLoop()
    {
        FakeUdpPanel panel(1);
        panel.setCards({106, 106}, 2); // two single loop cards: Loop1, Loop3
        for (int address = 1; address <= 242; ++address) {
            panel.putRecord(101, loopDevice(1, address, QStringLiteral("Up %1").arg(address)));
            panel.putRecord(101, loopDevice(3, address, QStringLiteral("Third %1").arg(address)));
        }
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QSqlQuery refuse(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(refuse.exec("CREATE TRIGGER refuse_loop3 BEFORE UPDATE ON DeviceInfo WHEN NEW.LoopId = 3 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const QStringList devicesBefore = controllerRows("DeviceInfo", "ControllerID");
        const QStringList cardsBefore = controllerRows("PanelInfo", "controllerId");

        QVERIFY(clickItem(w.tree, {"1-Main", "Loop"}));
        w.press("btnUpload", kLoopback);

        bool thirdAsked = false; // the walk reached the second loop
        for (const QString& text : panel.receivedTexts())
            thirdAsked = thirdAsked || text.contains("#1#1#3$");
        QVERIFY2(thirdAsked, qPrintable(panel.receivedTexts().join('\n')));
        QCOMPARE(controllerRows("DeviceInfo", "ControllerID"), devicesBefore);
        QCOMPARE(controllerRows("PanelInfo", "controllerId"), cardsBefore);
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList({"Loop1", "Loop2", "Loop5"}));
        TreeNode* shown = w.window.getCurNode();
        QVERIFY(shown);
        QCOMPARE(shown->type, bran_loops);
        QCOMPARE(shown->children.size(), 3);
        const DevInfoPtr first = shown->children.first()->pManager->m_mapData.value("1").value<DevInfoPtr>();
        QCOMPARE(first->strDescription, QString("Entrance"));
        // The user is told that nothing was stored, and why.
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).title, QString("Note"));
        QVERIFY2(w.driver.boxes().at(0).text.startsWith("Nothing of Loop is stored: answer ")
                     && w.driver.boxes().at(0).text.contains("(refused)"),
                 qPrintable(w.driver.boxes().at(0).text));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC failed: nothing of Loop is stored: answer "),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));

        // Without the refusal the same upload stores both loops.
        QVERIFY(refuse.exec("DROP TRIGGER refuse_loop3"));
        w.press("btnUpload", kLoopback);
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList({"Loop1", "Loop3"}));
        devManager third;
        third.initData(1, 3);
        QCOMPARE(third.m_mapData.value("2").value<DevInfoPtr>()->strDescription, QString("Third 2"));
    }

    // To PC of a loop with the project on a full disk: nothing is stored,
    // the table shows what the project holds and the user is told why.
    void loopUploadOnFullDisk()
    {
        SmallDisk disk(1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        FakeUdpPanel panel(1);
        for (int address = 1; address <= 242; ++address)
            panel.putRecord(101, loopDevice(1, address, QStringLiteral("Up %1").arg(address)));
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        // The project database moves onto the small disk, under the window's managers.
        const QString file = disk.filePath("QovFireSystem.db");
        QVERIFY(QFile::copy(w.fixture.filePath("QovFireSystem.db"), file));
        {
            QSqlDatabase conn = QSqlDatabase::database(dbManager::projectConnection());
            conn.close();
            conn.setDatabaseName(file);
            QVERIFY(conn.open());
        }
        const QStringList devicesBefore = controllerRows("DeviceInfo", "ControllerID");
        QVERIFY(disk.fillLeaving(8 * 1024));

        QVERIFY(clickItem(w.tree, {"1-Main", "Loop", "Loop1"}));
        w.press("btnUpload", kLoopback);
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).title, QString("Note"));
        QVERIFY2(w.driver.boxes().at(0).text.startsWith("Nothing of Loop1 is stored: ")
                     && w.driver.boxes().at(0).text.contains("database or disk is full"),
                 qPrintable(w.driver.boxes().at(0).text));
        disk.makeRoom();
        QCOMPARE(controllerRows("DeviceInfo", "ControllerID"), devicesBefore);
        QAbstractItemModel* shown = w.view->model();
        int column = 0;
        while (column < shown->columnCount()
               && !shown->headerData(column, Qt::Horizontal).toString().contains("Description"))
            ++column;
        QCOMPARE(shown->index(0, column).data().toString(), QString("Entrance"));
        QVERIFY(progressDialog()->isHidden());

        // With room again the same upload is stored, without a word.
        w.press("btnUpload", kLoopback);
        QCOMPARE(w.driver.boxes().size(), 1);
        devManager stored;
        stored.initData(1, 1);
        QCOMPARE(stored.m_mapData.value("2").value<DevInfoPtr>()->strDescription, QString("Up 2"));
    }

    void uploadsUnderLockStoreNothing_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("records");
        // The page shows the alarm formulas: the two alarm formulas are
        // stored, the mix one is not asked for.
        QTest::newRow("C&E") << QStringList{"1-Main", "C&E"} << 2;
        QTest::newRow("key panel") << QStringList{"1-Main", "ZCP", "ZCP1"} << 60;
        // The rows asked for; counted from the store (-1).
        QTest::newRow("repeaters") << QStringList{"1-Main", "Repeater"} << -1;
    }

    // To PC while another process holds the project's lock: the end line and
    // the box say that nothing of the node is stored and why, and the file
    // is as it was. With the lock gone the count is the records stored, not
    // the answers (card answers and heartbeats store nothing).
    void uploadsUnderLockStoreNothing()
    {
        QFETCH(QStringList, path);
        QFETCH(int, records);
        FakeUdpPanel panel(1);
        panel.putRecord(109, {"1", "1", "0", "1,3,13 = 7,0,22,e;=Lobby=Alarm 1=0", "2", "0"});
        panel.putRecord(109, {"2", "1", "0", "l2,0,13 = 9,1,40,d;=East wing=Alarm 2=30", "2", "1"});
        panel.putRecord(109, {"3", "100", "0", "f1,3,13 = 8,1,13,10s;=D3=Mix=0", "2", "0"});
        // The panel answers every key, LED and repeater it is asked for.
        for (int key = 1; key <= 20; ++key)
            panel.putRecord(103, {"1", QString::number(key), "1", "0", "000001", "000001", "1", "3"});
        for (int led = 1; led <= 40; ++led)
            panel.putRecord(104, {"1", QString::number(led), "1", "0", "000001", "000001", "1", "3", "1"});
        for (int address = 1; address <= 99; ++address)
            panel.putRecord(106, {"1", QString::number(address), "000001001", "Up", "1"});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        const QString file = w.fixture.filePath("QovFireSystem.db");
        QVERIFY(clickItem(w.tree, path));
        const QString caption = path.last();
        const QByteArray before = fileBytes(file);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            w.press("btnUpload", kLoopback);
            const QString line = w.window.statusBar()->currentMessage();
            QVERIFY2(line.startsWith(QString("To PC failed: nothing of %1 is stored: ").arg(caption))
                         && line.contains("database is locked"),
                     qPrintable(line));
            bool told = false;
            for (const ModalDriver::Box& box : w.driver.boxes())
                told = told || box.text.startsWith(QString("Nothing of %1 is stored: ").arg(caption));
            QVERIFY2(told, qPrintable(w.driver.boxes().value(0).text));
        }
        QCOMPARE(fileBytes(file), before);
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));

        QVERIFY(clickItem(w.tree, path));
        w.driver.clear();
        w.press("btnUpload", kLoopback);
        if (records < 0) {
            QSqlQuery count(QSqlDatabase::database(dbManager::projectConnection()));
            QVERIFY(count.exec("SELECT COUNT(*) FROM DeviceInfo WHERE ControllerID = 1 AND type = 3 "
                               "AND Description = 'Up'") && count.next());
            records = count.value(0).toInt();
            QVERIFY(records > 0);
        }
        const QString line = w.window.statusBar()->currentMessage();
        QVERIFY2(line == QString("To PC done: %1 read and stored (%2 record(s)).").arg(caption).arg(records)
                     || line.startsWith(QString("To PC done: %1 read and stored (%2 record(s): ").arg(caption).arg(records)),
                 qPrintable(line));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
    }

    void serialUploadsRefusedStoreNothing_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("sizeLimit"); // else another process's lock
        QTest::addColumn<QString>("storedCount"); // the records stored, counted
        QTest::newRow("VelaN log, file size limit")
            << QStringList{"2-Vela", "Log"} << true << "SELECT COUNT(*) FROM LogInfo_2";
        QTest::newRow("VelaN extended formulas, lock")
            << QStringList{"2-Vela", "C&E"} << false << "SELECT COUNT(*) FROM FormulaEx WHERE ControllerId = 2";
    }

    // To PC from a VelaN panel on its serial link while the store refuses:
    // the end line and the box say nothing of the node is stored and why,
    // and both databases are as they were. Without the fault the count is
    // the records stored.
    void serialUploadsRefusedStoreNothing()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, sizeLimit);
        QFETCH(QString, storedCount);
        FakeVelaNPanel panel(FixtureProject::VelaId);
        panel.setLogCount(500); // a full log: the fifty pages a VelaN upload asks for
        panel.setFormulas({{1, QByteArray::fromHex("010c0103f40104020105")},
                           {3, QByteArray::fromHex("f302010cf601010101f4010201011e")}});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        const QVariantMap port = {{"comboBox", panel.portName()}};
        const QString file = w.fixture.filePath("QovFireSystem.db");
        const QString logFile = QSqlDatabase::database(logManager::logConnection(), false).databaseName();
        QVERIFY(QFileInfo::exists(logFile));
        const bool logNode = path.last() == "Log";
        QVERIFY(clickItem(w.tree, path));
        const QString caption = path.last();
        const QByteArray before = fileBytes(file);
        const QByteArray logBefore = fileBytes(logFile);
        {
            std::unique_ptr<LockHolder> holder;
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit) {
                // Room for the serial port's small lock file, none for a page
                // of the database or its journal.
                limit.reset(new FileSizeLimit(256));
            } else {
                holder.reset(new LockHolder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file));
                QVERIFY2(holder->isLocked(), qPrintable(holder->errorText()));
            }
            w.press("btnUpload", port);
        }
        const QString line = w.window.statusBar()->currentMessage();
        QVERIFY2(line.startsWith(QString("To PC failed: nothing of %1 is stored: ").arg(caption))
                     && line.size() > QString("To PC failed: nothing of %1 is stored: .").arg(caption).size(),
                 qPrintable(line));
        if (!sizeLimit)
            QVERIFY2(line.contains("database is locked"), qPrintable(line));
        bool told = false;
        for (const ModalDriver::Box& box : w.driver.boxes()) {
            if (!box.text.startsWith(QString("Nothing of %1 is stored: ").arg(caption)))
                continue;
            told = true;
            QCOMPARE(box.icon, int(QMessageBox::Warning)); // a refusal, not a note
        }
        QVERIFY2(told, qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(fileBytes(logFile), logBefore);
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));

        QVERIFY(clickItem(w.tree, path));
        w.driver.clear();
        w.press("btnUpload", port);
        QSqlQuery count(QSqlDatabase::database(logNode ? logManager::logConnection() : dbManager::projectConnection()));
        QVERIFY(count.exec(storedCount) && count.next());
        const int records = count.value(0).toInt();
        QVERIFY(records > 0);
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To PC done: %1 read and stored (%2 record(s)).").arg(caption).arg(records));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
    }

    // A whole VelaN controller whose C&E holds no formulas: the rest goes to
    // the panel and the walk ends "done", naming the C&E; the one box says
    // the panel keeps its formulas (the family clears them only ahead of
    // new ones), with an information icon as it refuses nothing.
    void serialControllerWithoutFormulas()
    {
        FakeVelaNPanel panel(FixtureProject::VelaId);
        const QByteArray held = QByteArray::fromHex("010c0103f40104020105");
        panel.setFormulas({{1, held}});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QSqlQuery del(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(del.exec("DELETE FROM FormulaEx WHERE ControllerId = 2"));
        // A small controller: a VelaN frame takes its time on the line.
        QVERIFY(del.exec("DELETE FROM DeviceInfo WHERE ControllerID = 2 AND DevOneCode > 2"));
        QVERIFY(del.exec("DELETE FROM KeyInfo WHERE ControllerID = 2 AND KeyNo > 2"));
        QVERIFY(clickItem(w.tree, {"2-Vela"}));
        w.press("btnDownload", {{"comboBox", panel.portName()}});

        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To Panel done: 2-Vela sent (6 record(s)); nothing to send for C&E."));
        QCOMPARE(w.driver.boxTexts(),
                 QStringList{"Note: C&E of 2-Vela: no formulas to send. This panel clears its formulas only when new "
                             "ones are sent, so it keeps the formulas it holds."});
        QCOMPARE(w.driver.boxes().at(0).icon, int(QMessageBox::Information));
        // The panel got the rest and kept its formula; nothing cleared it.
        int repeaters = 0;
        for (const QByteArray& frame : panel.frames()) {
            QVERIFY2(uchar(frame.size() > 3 ? frame.at(3) : 0) != 0xD2, frame.toHex().constData());
            repeaters += uchar(frame.size() > 3 ? frame.at(3) : 0) == 0xDA;
        }
        QCOMPARE(repeaters, 2);
        QCOMPARE(panel.formulas().size(), 1);
        QCOMPARE(panel.formulas().at(0).bytes, held);
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    // The C&E node alone with nothing of the shown kind, in each family: a
    // serial panel is sent nothing and keeps its formulas, a network panel
    // has that type cleared; both end "done" with no error box.
    void emptyFormulaNode_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("boxes");
        const QString kept = "Note: C&E of %1: no formulas to send. This panel clears its formulas only when new ones "
                             "are sent, so it keeps the formulas it holds.";
        const QString nothing = "To Panel done: C&E holds nothing to send; the panel keeps what it holds.";
        QTest::newRow("VelaN") << int(CONTROLLER_VelaN) << "2-Vela" << nothing << QStringList{kept.arg("2-Vela")};
        QTest::newRow("Lumo8") << int(CONTROLLER_Lumo8) << "10-Lumo8" << nothing << QStringList{kept.arg("10-Lumo8")};
        QTest::newRow("network, fault formulas") << int(Lumox_LPCB) << "1-Main"
                                                 << "To Panel done: C&E sent (0 record(s))." << QStringList{};
    }
    void emptyFormulaNode()
    {
        QFETCH(int, family);
        QFETCH(QString, controller);
        QFETCH(QString, line);
        QFETCH(QStringList, boxes);
        FakeVelaNPanel vela(FixtureProject::VelaId);
        FakeLumo8Panel lumo8(FixtureProject::Lumo8Id);
        FakeUdpPanel network(FixtureProject::MainId);
        QVariantMap link = kLoopback;
        if (family == CONTROLLER_VelaN) {
            vela.setFormulas({{1, QByteArray::fromHex("010c0103f40104020105")}});
            QVERIFY(vela.start());
            link = {{"comboBox", vela.portName()}};
        } else if (family == CONTROLLER_Lumo8) {
            QVERIFY(lumo8.isValid());
            lumo8.setFormulas({FakeLumo8Panel::Formula{QByteArray::fromHex("0102")}});
            link = {{"comboBox", lumo8.portName()}};
        } else {
            QVERIFY(network.start());
        }
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QSqlQuery del(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(del.exec("DELETE FROM FormulaEx"));
        QVERIFY(clickItem(w.tree, {controller, "C&E"}));
        if (family == Lumox_LPCB) {
            // The page shows the fault formulas, of which there are none.
            QCoreApplication::processEvents();
            QTest::mouseClick(w.window.findChild<QRadioButton*>("radioButton_Fault"), Qt::LeftButton);
        }
        w.press("btnDownload", link);
        QCOMPARE(w.window.statusBar()->currentMessage(), line);
        QCOMPARE(w.driver.boxTexts(), boxes);
        if (family == CONTROLLER_VelaN) {
            QCOMPARE(vela.frames(), QList<QByteArray>());
            QCOMPARE(vela.formulas().size(), 1);
        } else if (family == CONTROLLER_Lumo8) {
            QCOMPARE(lumo8.frames(), QList<QByteArray>());
            QCOMPARE(lumo8.formulas().size(), 1);
        } else {
            bool cleared = false;
            for (const QString& text : network.receivedTexts())
                cleared = cleared || text.contains("111#3$");
            QVERIFY2(cleared, qPrintable(network.receivedTexts().join('\n')));
        }
        if (!boxes.isEmpty())
            QCOMPARE(w.driver.boxes().at(0).icon, int(QMessageBox::Information));
    }

    void zoneUploadsAfterRenumbers_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::newRow("VelaN") << true;
        QTest::newRow("Lumo8") << false;
    }

    // A serial panel answers a zone by its number: after renumbers the
    // answer for zone 000045 goes to the row numbered so (id 2), the one for
    // 000002 to row 5, and no row whose id is such a number is touched.
    void zoneUploadsAfterRenumbers()
    {
        QFETCH(bool, velaN);
        const QStringList names{"One", "Two", "Three", "Four", "Stair"};
        const QList<int> numbers{1, 45, 3, 4, 2}; // of the rows 1 to 5, after the renumbers
        QMap<int, QString> zones;
        for (int i = 0; i < numbers.size(); ++i)
            zones.insert(numbers.at(i), names.at(i));
        SerialZoneJourney journey(velaN, zones);
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(sql.exec("update ZoneInfo set ZoneNo = '000045' where id = 2"));
        QVERIFY(sql.exec("update ZoneInfo set ZoneNo = '000002' where id = 5"));
        const QStringList otherRows = controllerRows("ZoneInfo", "id >= 6 and 1");
        QVERIFY(!otherRows.isEmpty());
        QVERIFY(journey.selectZones(5));
        journey.press("btnUpload");
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (5 record(s): "),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QSqlQuery stored(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(stored.exec("select ZoneNo, Description from ZoneInfo where id <= 5 order by id"));
        QStringList rows;
        while (stored.next())
            rows << stored.value(0).toString() + "|" + stored.value(1).toString();
        QCOMPARE(rows, (QStringList{"000001|One", "000045|Two", "000003|Three", "000004|Four", "000002|Stair"}));
        QCOMPARE(controllerRows("ZoneInfo", "id >= 6 and 1"), otherRows);
        QCOMPARE(zoneText("000045"), QString("Two"));
    }

    void zoneDownloadsAfterRenumbers_data() { zoneUploadsAfterRenumbers_data(); }

    // A serial panel files a zone define under the number it carries: after
    // renumbers each zone reaches the panel under its number, never under its
    // row id, and a zone numbered past the family's zones is not sent. The
    // end line counts what was sent.
    void zoneDownloadsAfterRenumbers()
    {
        QFETCH(bool, velaN);
        SerialZoneJourney journey(velaN, {});
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        const QStringList names{"One", "Two", "Three", "Four", "Stair", "Far"};
        const QStringList numbers{"000001", "000045", "000003", "000004", "000002",
                                  velaN ? "000061" : "001000"}; // of the rows 1 to 6
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(sql.exec(QString("update ZoneInfo set ZoneNo = '%1', Description = '%2' where id = %3")
                                  .arg(numbers.at(i), names.at(i))
                                  .arg(i + 1)),
                     qPrintable(sql.lastError().text()));
        QVERIFY(journey.selectZones(6));
        journey.press("btnDownload");
        // The zone past the family's zones is named, not sent.
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).text,
                 QString("Zone: %1 not sent, the panel takes zones 000001 to %2")
                     .arg(velaN ? "000061" : "001000", velaN ? "000060" : "000999"));

        QMap<int, QString> held; // the panel's zones by number
        if (velaN) {
            for (int zone = 0; zone < 256; ++zone) {
                const QByteArray name = journey.velaNPanel.zoneName(zone);
                if (!name.isEmpty())
                    held.insert(zone, QString::fromLatin1(name).trimmed());
            }
        } else {
            const QMap<int, FakeLumo8Panel::Zone> zones = journey.lumo8Panel.zones();
            for (auto it = zones.cbegin(); it != zones.cend(); ++it)
                held.insert(it.key(), it.value().note);
        }
        const QMap<int, QString> expected{{1, "One"}, {45, "Two"}, {3, "Three"}, {4, "Four"}, {2, "Stair"}};
        QCOMPARE(held, expected);
        QCOMPARE(w.window.statusBar()->currentMessage(), QString("To Panel done: Zone sent (5 record(s))."));
    }

    void zonesPastTheFamilyAreNotAsked_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::addColumn<QStringList>("far"); // the numbers of rows 4 and 5
        QTest::newRow("VelaN") << true << QStringList{"000061", "000255"};
        QTest::newRow("Lumo8") << false << QStringList{"006747", "001000"};
    }

    // To PC of zones through a serial panel asks only for the zones its
    // family holds: a number past them would address another zone of the
    // panel (Lumo8: the marker byte runs past 0x9F). The end note names the
    // zones not asked for; their rows stay as they are.
    void zonesPastTheFamilyAreNotAsked()
    {
        QFETCH(bool, velaN);
        QFETCH(QStringList, far);
        SerialZoneJourney journey(velaN, {{1, "Z1"}, {2, "Z2"}, {3, "Z3"}});
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(sql.exec(QString("update ZoneInfo set ZoneNo = '%1' where id = 4").arg(far.at(0))));
        QVERIFY(sql.exec(QString("update ZoneInfo set ZoneNo = '%1' where id = 5").arg(far.at(1))));
        const QStringList farRows = TempProject::rows("SELECT * FROM ZoneInfo WHERE id IN (4, 5) ORDER BY id");
        QVERIFY(journey.selectZones(5));
        journey.press("btnUpload");

        QList<int> asked;
        for (const QByteArray& frame : journey.frames()) {
            const auto at = [&frame](int i) { return i < frame.size() ? uchar(frame.at(i)) : 0; };
            if (velaN && at(3) == 0xD7)
                asked << at(5);
            else if (!velaN && at(1) == 0x15 && at(2) >= 0x90)
                asked << (at(2) - 0x90) * 256 + at(3) + 1;
        }
        QCOMPARE(asked, QList<int>({1, 2, 3}));
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).text, QString("Zone: %1, %2 not asked for, the panel holds zones 000001 to %3")
                                                  .arg(far.at(0), far.at(1), velaN ? "000060" : "000999"));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (3 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(TempProject::rows("SELECT * FROM ZoneInfo WHERE id IN (4, 5) ORDER BY id"), farRows);
        QCOMPARE(zoneText("000002"), QString("Z2"));
    }

    void cancelCountsTheZoneInFlight_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::addColumn<bool>("confirm"); // the panel answers the define in flight
        QTest::newRow("VelaN") << true << true;
        QTest::newRow("Lumo8") << false << true;
        QTest::newRow("Lumo8, answer lost") << false << false;
    }

    // Cancel pressed on the progress dialog while the fourth zone define is
    // on the wire: the panel confirms it, and the end line counts the four
    // zones the panel holds; without its answer the line and the note say
    // the panel may hold it. The note names the zones the cancel left
    // unsent, apart from the one past the family's zones.
    void cancelCountsTheZoneInFlight()
    {
        QFETCH(bool, velaN);
        QFETCH(bool, confirm);
        SerialZoneJourney journey(velaN, {});
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        transfer::Periods quick;
        quick.answer = 300;
        w.window.getTransfer()->setPeriods(quick);
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        const QString far = velaN ? "000061" : "001000";
        QVERIFY(sql.exec(QString("update ZoneInfo set Description = 'Z' || id where id <= 8")));
        QVERIFY(sql.exec(QString("update ZoneInfo set ZoneNo = '%1' where id = 3").arg(far)));
        QVERIFY(journey.selectZones(8));
        bool clicked = false;
        const auto cancelThenConfirm = [&] {
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    QPushButton* cancel = progressDialog()->findChild<QPushButton*>("btnCanccel");
                    QVERIFY(cancel && cancel->isVisible());
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    clicked = true;
                    if (confirm)
                        journey.releaseHeldAnswer();
                },
                Qt::QueuedConnection);
        };
        journey.holdDefineAnswer(4, cancelThenConfirm);
        journey.press("btnDownload");

        QVERIFY(clicked);
        QCOMPARE(journey.heldZones(), QList<int>({1, 2, 4, 5}));
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 confirm ? QString("To Panel cancelled: 4 record(s) of Zone were sent before it stopped. The panel "
                                   "may hold part of Zone.")
                         : QString("To Panel cancelled: 3 record(s) of Zone were confirmed before it stopped; one "
                                   "more may have reached the panel. The panel may hold part of Zone."));
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).text,
                 QString("Zone: %1 not sent, the panel takes zones 000001 to %2\n%3"
                         "Zone: 000006, 000007, 000008 not sent, To Panel was cancelled")
                     .arg(far, velaN ? "000060" : "000999",
                          confirm ? "" : "Zone: 000005 may have reached the panel before To Panel was cancelled\n"));
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    void windowAnswersDuringSerialRecords_data() { zoneUploadsAfterRenumbers_data(); }

    // A zone To Panel to a serial panel, watched by a 20 ms timer from the
    // first frame on the line: the window's thread never stops for the
    // bytes of a record. Cancel pressed as the third define begins is taken
    // at once while the define is still on the wire; the progress display
    // stays up saying what it waits for, and the panel's answer ends the
    // walk with the three zones counted.
    void windowAnswersDuringSerialRecords()
    {
        QFETCH(bool, velaN);
        SerialZoneJourney journey(velaN, {});
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        // Names both families take whole: no texts question.
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(sql.exec("update ZoneInfo set Description = 'Z' || id where id <= 5"));
        QVERIFY(journey.selectZones(5));
        const auto framesIn = [&] { return journey.frames().size(); };

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = -1;
        qint64 longest = 0;
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (lastTick >= 0)
                longest = qMax(longest, now - lastTick);
            lastTick = framesIn() > 0 ? now : -1;
        });
        watch.start(20);

        std::atomic<qint64> begunAt{-1};
        qint64 takenAt = -1;
        QString waiting;
        bool shown = false;
        int reached = -1, shownWhileWaiting = -1, lowest = -1;
        const auto cancelAsTheDefineBegins = [&] {
            begunAt = clock.elapsed();
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    const QProgressBar* bar = progressDialog()->findChild<QProgressBar*>("progressBar");
                    reached = bar->value();
                    lowest = bar->minimum();
                    QTest::mouseClick(progressDialog()->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
                    takenAt = clock.elapsed();
                    shown = progressDialog()->isVisible();
                    waiting = progressDialog()->findChild<QLabel*>("label")->text();
                    shownWhileWaiting = bar->value();
                    QTimer::singleShot(300, [&] { journey.releaseHeldAnswer(); });
                },
                Qt::QueuedConnection);
        };
        journey.holdDefineAnswer(3, cancelAsTheDefineBegins);
        journey.press("btnDownload");
        watch.stop();

        // The link's steps are at most 50 ms apart, so the window answers
        // within 100 ms; the bound leaves room for a loaded or sanitized run
        // and still fails a pacing that sleeps (350 ms at least per frame).
        const qint64 bound = 250;
        QVERIFY(takenAt >= 0);
        QVERIFY2(takenAt - begunAt < bound, qPrintable(QString("Cancel taken after %1 ms").arg(takenAt - begunAt)));
        QVERIFY2(longest < bound, qPrintable(QString("the window stopped for %1 ms").arg(longest)));
        QVERIFY(shown);
        QCOMPARE(waiting, QString("Cancelling: waiting up to 3 s for the panel to answer the record on the wire. "
                                  "Cancel again to stop at once."));
        // The bar keeps the two records confirmed while it waits for the third.
        QVERIFY2(reached > lowest, qPrintable(QString("%1 of %2").arg(reached).arg(lowest)));
        QCOMPARE(shownWhileWaiting, reached);
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To Panel cancelled: 3 record(s) of Zone were sent before it stopped. The panel may hold "
                         "part of Zone."));
        QVERIFY(journey.heldZones().contains(3));
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    void wireKeepsEachBytesPause_data() { zoneUploadsAfterRenumbers_data(); }

    // A zone To Panel and To PC through the program's own serial port: the
    // far side of the pseudo-terminal gets the bytes in the order written,
    // none sooner than its family's pause after the byte before it, each
    // written with the parity its place in the frame asks for. A loaded
    // machine may stretch a pause, never shorten it.
    void wireKeepsEachBytesPause()
    {
        QFETCH(bool, velaN);
        ParityTapPort::install();
        const auto restore = qScopeGuard([] { ParityTapPort::uninstall(); });
        SerialZoneJourney journey(velaN, {{1, "Z1"}, {2, "Z2"}});
        QVERIFY(journey.isValid());
        TransferWindow& w = journey.w;
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(sql.exec("update ZoneInfo set Description = 'Z' || id where id <= 2"));
        QVERIFY(journey.selectZones(2));
        journey.press("btnDownload");
        QCOMPARE(w.window.statusBar()->currentMessage(), QString("To Panel done: Zone sent (2 record(s))."));
        QVERIFY(journey.selectZones(2));
        journey.press("btnUpload");
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (2 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));

        const QList<QByteArray> frames = journey.frames();
        const QList<ByteArrivals::Byte> arrivals = journey.arrivals();
        const QList<ParityTapPort::Written> written = ParityTapPort::written();
        QByteArray arrived, sent;
        QString parities;
        for (const ByteArrivals::Byte& byte : arrivals)
            arrived.append(char(byte.value));
        for (const ParityTapPort::Written& byte : written) {
            sent.append(char(byte.value));
            parities += byte.parity;
        }
        QCOMPARE(arrived.toHex(' '), sent.toHex(' '));
        QCOMPARE(frames.join().toHex(' '), arrived.toHex(' '));
        const QList<WireNeed> needs = WireNeed::of(velaN, frames);
        QString needed;
        for (const WireNeed& need : needs)
            needed += need.parity;
        QCOMPARE(parities, needed);
        // A byte's arrival is known to lie between its write and its read
        // here; the gap is judged at its widest, so that a late read of the
        // byte before never shortens it.
        QStringList early;
        for (int i = 1; i < arrivals.size(); ++i) {
            const double gapMs = (arrivals.at(i).ns - arrivals.at(i - 1).ns) / 1e6;
            const double widestMs = (arrivals.at(i).ns - written.at(i - 1).ns) / 1e6;
            if (widestMs < needs.at(i).pauseMs)
                early << QString("byte %1 (%2) %3 ms after the one before, needs %4 ms")
                             .arg(i)
                             .arg(arrivals.at(i).value, 2, 16, QLatin1Char('0'))
                             .arg(gapMs, 0, 'f', 2)
                             .arg(needs.at(i).pauseMs);
        }
        QVERIFY2(early.isEmpty(), qPrintable(early.join("; ")));
    }

    void networkAnswerJudgedWhole_data()
    {
        QTest::addColumn<QStringList>("answered"); // the panel's numbers of rows 1 to 3
        QTest::addColumn<QStringList>("stored");   // the rows' numbers after the upload
        QTest::addColumn<QString>("note");
        QTest::newRow("a move and a take") << QStringList{"000002", "000777", "000003"}
                                           << QStringList{"000002", "000777", "000003"} << QString();
        QTest::newRow("a swap") << QStringList{"000002", "000001", "000003"}
                                << QStringList{"000002", "000001", "000003"} << QString();
        QTest::newRow("a swap while a third claims")
            << QStringList{"000002", "000001", "000001"} << QStringList{"000001", "000002", "000003"}
            << "Zone row 1 keeps 000001: the panel numbers it 000002, which zone row 2 has.\n"
               "Zone row 2 keeps 000002: the panel numbers it 000001, which zone row 1 has.\n"
               "Zone row 3 keeps 000003: the panel numbers it 000001, which zone row 1 has.";
        QTest::newRow("two take a freed number")
            << QStringList{"000777", "000001", "000001"} << QStringList{"000777", "000002", "000003"}
            << "Zone row 2 keeps 000002: the panel numbers it 000001, as it numbers zone row 3.\n"
               "Zone row 3 keeps 000003: the panel numbers it 000001, as it numbers zone row 2.";
        QTest::newRow("a hidden row's number") << QStringList{"000001", "000009", "000003"}
                                               << QStringList{"000001", "000002", "000003"}
                                               << "Zone row 2 keeps 000002: the panel numbers it 000009, which "
                                                  "hidden zone row 9 has.";
    }

    // A network panel's answer is judged as a whole: a number is refused
    // only when two zones, hidden ones included, would hold it once the
    // whole answer is in, and the note gives the true reason.
    void networkAnswerJudgedWhole()
    {
        QFETCH(QStringList, answered);
        QFETCH(QStringList, stored);
        QFETCH(QString, note);
        FakeUdpPanel panel(1);
        const QStringList names{"Entrance", "Stairs", "Plant", "Roof", "Yard"};
        for (int row = 1; row <= 5; ++row)
            panel.putRecord(113, {QString::number(row), row <= 3 ? answered.at(row - 1) : QString("00000%1").arg(row),
                                  "5", names.at(row - 1), "0", "0", "0", "0", "0", "0"});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 5;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(clickItem(w.tree, {"Zone"}));
        w.selectFirstRows(1);
        w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        w.press("btnUpload", kLoopback);

        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (5 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(TempProject::rows("SELECT ZoneNo FROM ZoneInfo WHERE id <= 3 ORDER BY id"), stored);
        QCOMPARE(TempProject::rows("SELECT Description FROM ZoneInfo WHERE id <= 3 ORDER BY id"), names.mid(0, 3));
        QCOMPARE(TempProject::rows("SELECT CAST(ZoneNo AS int) FROM ZoneInfo GROUP BY 1 HAVING count(*) > 1"),
                 QStringList());
        QCOMPARE(w.driver.boxes().size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty())
            QCOMPARE(w.driver.boxes().at(0).text, note);
    }

    void laterRecordRaisesTheCount_data()
    {
        QTest::addColumn<int>("raisedAt"); // the first record that gives the raised count
        QTest::addColumn<QString>("answered"); // the panel's number of rows 1 and 110
        QTest::addColumn<QString>("note");
        const QString shared = "Zone row 1 keeps 000001: the panel numbers it 000777, as it numbers zone row 110.\n"
                               "Zone row 110 keeps 000110: the panel numbers it 000777, as it numbers zone row 1.";
        const QString held = "Zone row 1 keeps 000001: the panel numbers it 000110, which zone row 110 has.";
        // The second record raises the count after the first was judged,
        // before the rows it raises are answered; the last one after them.
        const QList<QPair<int, const char*>> raises = {
            {1, "raised by the first record"}, {2, "raised by the second record"}, {110, "raised by the last record"}};
        for (const auto& raise : raises) {
            QTest::newRow(qPrintable(QString("%1, both 000777").arg(raise.second))) << raise.first << "000777" << shared;
            QTest::newRow(qPrintable(QString("%1, both 000110").arg(raise.second))) << raise.first << "000110" << held;
        }
    }

    // The rows a zone count of the answer raises are judged with the rest
    // of the answer, whichever record raises the count: no number is held
    // twice, and a row not stored as answered has its note.
    void laterRecordRaisesTheCount()
    {
        QFETCH(int, raisedAt);
        QFETCH(QString, answered);
        QFETCH(QString, note);
        FakeUdpPanel panel(1);
        for (int row = 1; row <= 110; ++row) {
            const QString number = row == 1 || row == 110 ? answered : QString("%1").arg(row, 6, 10, QLatin1Char('0'));
            panel.putRecord(113, {QString::number(row), number, row >= raisedAt ? "120" : "100",
                                  QString("Z%1").arg(row), "0", "0", "0", "0", "0", "0"});
        }
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 100;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(clickItem(w.tree, {"Zone"}));
        w.selectFirstRows(1);
        w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        w.press("btnUpload", kLoopback);

        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (110 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 120);
        QCOMPARE(TempProject::rows("SELECT ZoneNo, Description FROM ZoneInfo WHERE id IN (1, 110) ORDER BY id"),
                 QStringList({"000001|Z1", "000110|Z110"}));
        QCOMPARE(TempProject::rows("SELECT CAST(ZoneNo AS int) FROM ZoneInfo GROUP BY 1 HAVING count(*) > 1"),
                 QStringList());
        QCOMPARE(w.driver.boxTexts(), QStringList{"Note: " + note});
    }

    void answerForNoRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("why");
        QTest::newRow("row 0") << 0 << "the panel answers for zone row 0, which no zone can have";
        QTest::newRow("row -1") << -1 << "the panel answers for zone row -1, which no zone can have";
        QTest::newRow("row 150") << 150 << "zone row 150 is not stored";
    }

    // A network panel's answer for a row that cannot exist refuses the
    // upload and says why; nothing of it is stored.
    void answerForNoRow()
    {
        QFETCH(int, row);
        QFETCH(QString, why);
        FakeUdpPanel panel(1);
        for (int r = 1; r <= 5; ++r)
            panel.putRecord(113, {QString::number(r), QString("00000%1").arg(r), "5", QString("Up%1").arg(r), "0", "0",
                                  "0", "0", "0", "0"});
        panel.putRecordAt(113, 6, {QString::number(row), "000009", "5", "Stray", "0", "0", "0", "0", "0", "0"});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 5;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        const QStringList before = TempProject::rows("SELECT * FROM ZoneInfo ORDER BY id");
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(clickItem(w.tree, {"Zone"}));
        w.selectFirstRows(1);
        w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        w.press("btnUpload", kLoopback);

        const QString line = w.window.statusBar()->currentMessage();
        QVERIFY2(line.startsWith("To PC failed: nothing of Zone is stored: ") && line.contains(why), qPrintable(line));
        QCOMPARE(w.driver.boxes().size(), 1);
        QVERIFY2(w.driver.boxes().at(0).text.contains(why), qPrintable(w.driver.boxes().at(0).text));
        QCOMPARE(TempProject::rows("SELECT * FROM ZoneInfo ORDER BY id"), before);
    }

    // A network panel's zone numbers never give two zones one number, the
    // hidden ones included: an answer whose number another zone has, or
    // that is no zone number, keeps the row's own, and the end note says so.
    void networkZoneNumbersStayOne()
    {
        FakeUdpPanel panel(1);
        panel.putRecord(113, {"1", "000008", "5", "Entrance", "0", "0", "0", "0", "0", "0"});
        panel.putRecord(113, {"2", "0x0002", "5", "Stairs", "0", "0", "0", "0", "0", "0"});
        panel.putRecord(113, {"3", "000004", "5", "Plant", "0", "0", "0", "0", "0", "0"});
        panel.putRecord(113, {"4", "000004", "5", "Roof", "0", "0", "0", "0", "0", "0"});
        panel.putRecord(113, {"5", "000777", "5", "Yard", "0", "0", "0", "0", "0", "0"});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 100;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(clickItem(w.tree, {"Zone"}));
        QCOMPARE(w.view->model()->rowCount(), 100);
        w.selectFirstRows(1);
        w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        w.press("btnUpload", kLoopback);

        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (5 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 5);
        QCOMPARE(TempProject::rows("SELECT ZoneNo, Description FROM ZoneInfo WHERE id <= 5 ORDER BY id"),
                 QStringList({"000001|Entrance", "000002|Stairs", "000003|Plant", "000004|Roof", "000777|Yard"}));
        QCOMPARE(TempProject::rows("SELECT CAST(ZoneNo AS int) FROM ZoneInfo GROUP BY 1 HAVING count(*) > 1"),
                 QStringList());
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).icon, int(QMessageBox::Information));
        QCOMPARE(w.driver.boxes().at(0).text,
                 QString("Zone row 1 keeps 000001: the panel numbers it 000008, which hidden zone row 8 has.\n"
                         "Zone row 2 keeps 000002: the panel's number \"0x0002\" is no zone number.\n"
                         "Zone row 3 keeps 000003: the panel numbers it 000004, which zone row 4 has."));
    }

    // A network panel announces 100 zones where the project has 5, while
    // another program holds the project's lock: the upload is refused with
    // the reason, nothing is stored, the zone quantity stays. Without the
    // lock the zones come in by their row ids, renumbered ones included.
    void networkZoneCountUnderLock()
    {
        FakeUdpPanel panel(1);
        panel.putRecord(113, {"1", "000001", "100", "Entrance", "1", "0", "2", "0", "1", "0"});
        panel.putRecord(113, {"2", "000045", "100", "Stairs", "0", "1", "0", "1", "0", "0"});
        panel.putRecord(113, {"3", "000003", "100", "Plant", "0", "0", "0", "0", "0", "0"});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(sql.exec("update ZoneInfo set ZoneNo = '000045' where id = 2"));
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 5;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(clickItem(w.tree, {"Zone"}));
        QCOMPARE(w.view->model()->rowCount(), 5);
        const QString file = w.fixture.filePath("QovFireSystem.db");
        const QByteArray before = fileBytes(file);
        const auto upload = [&w] {
            w.selectFirstRows(1);
            w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
            w.press("btnUpload", kLoopback);
        };
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            upload();
            const QString line = w.window.statusBar()->currentMessage();
            QVERIFY2(line.startsWith("To PC failed: nothing of Zone is stored: ") && line.contains("database is locked"),
                     qPrintable(line));
        }
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 5);
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));

        w.driver.clear();
        QVERIFY(clickItem(w.tree, {"Zone"}));
        upload();
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Zone read and stored (3 record(s)"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 100);
        QCOMPARE(zoneText("000045"), QString("Stairs"));
        QCOMPARE(zoneText("000003"), QString("Plant"));
        QSqlQuery count(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(count.exec("select count(*) from ZoneInfo where id between 1 and 100") && count.next());
        QCOMPARE(count.value(0).toInt(), 100);
    }

    // A panel that refuses: its reason in a "Note" box, and the walk ends.
    void refusingPanel()
    {
        FakeUdpPanel panel(1);
        panel.setMode(FakeUdpPanel::Refuse);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(clickItem(w.tree, {"1-Main", "Loop"}));
        w.press("btnDownload", kLoopback);
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).title, QString("Note"));
        QCOMPARE(w.driver.boxes().at(0).text, QString("The Target Panel is not Exist"));
        QCOMPARE(w.driver.boxes().at(0).icon, int(QMessageBox::Warning));
        // Refused at the card data: no loop was sent.
        for (const QString& text : panel.receivedTexts())
            QVERIFY2(!text.contains("#101#"), qPrintable(text));
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    // A VelaN formula whose bytes no text gives back (one item with a delay
    // byte and no effect part, as a cut define left it) comes into the
    // project as those bytes, marked and said, and goes back byte for byte;
    // a formula a text does give back is stored as that text: a wildcard
    // item as the formula page writes it, and an answer of more than 127
    // bytes whole.
    void velaNFormulaBytesRoundTrip()
    {
        FakeVelaNPanel panel(FixtureProject::VelaId);
        const QByteArray odd = QByteArray::fromHex("f301010000f4");
        const QByteArray plain = QByteArray::fromHex("010c0103f40104020105");
        const QByteArray wildcard = QByteArray::fromHex("f102aa03f40101010100");
        // 24 effects: 125 formula bytes, an answer length byte of 130.
        const QByteArray effects24 = QByteArray::fromHex("010c0103f4") + QByteArray::fromHex("0104020105").repeated(24);
        panel.setFormulas({{1, odd}, {3, plain}, {3, wildcard}, {3, effects24}});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        const QVariantMap port = {{"comboBox", panel.portName()}};
        QVERIFY(clickItem(w.tree, {"2-Vela", "C&E"}));

        w.press("btnUpload", port);
        QCOMPARE(w.window.statusBar()->currentMessage(), QString("To PC done: C&E read and stored (4 record(s))."));
        QCOMPARE(w.driver.boxTexts(),
                 QStringList{"Note: Formula 1: the panel holds bytes that no formula text gives; they are kept as the "
                             "panel sent them (Panel bytes: F3 01 01 00 00 F4) and go back to it as they are"});
        QCOMPARE(TempProject::rows("SELECT FormulaId, Content FROM FormulaEx WHERE ControllerId = 2 ORDER BY FormulaId"),
                 (QStringList{"1|Panel bytes: F3 01 01 00 00 F4", "2|G00101203=G0020040105",
                              "3|S***00203=G0010010100",
                              "4|G00101203=" + QString("G0020040105 ").repeated(24).trimmed()}));

        // The formula page lists them as they are kept; the kept bytes say on
        // the page what they are and how to replace them.
        QTableWidget* listed = w.window.findChild<QTableWidget*>("tableWidget");
        QVERIFY(listed && listed->rowCount() == 4);
        QCOMPARE(listed->item(0, 0)->text(), QString("Panel bytes: F3 01 01 00 00 F4"));
        const QLabel* note = w.window.findChild<QLabel*>("labelHeldBytes");
        QVERIFY(note && note->isVisible());
        QVERIFY2(note->text().startsWith("Kept as the panel holds it") && note->text().contains("To replace them"),
                 qPrintable(note->text()));
        listed->setCurrentCell(2, 0);
        QVERIFY(!note->isVisible());
        const QTableWidget* conditions = w.window.findChild<QTableWidget*>("tableWidgetCondition");
        QCOMPARE(conditions->item(0, 0)->text(), QString("S***00203"));

        // The compare takes the kept bytes for the panel's own: all agree.
        w.driver.clear();
        w.driver.fillDialog(port, "OK");
        w.driver.chooseMenu("Compare with Panel");
        w.button("btnUpload")->showMenu();
        const QWidget* compared = w.window.findChild<QWidget*>("PanelCompareWindow");
        QVERIFY(compared);
        QCOMPARE(compared->findChild<QLabel*>("labelSummary")->text(), QString("C&E: all 4 formulas agree"));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));

        panel.setFormulas({});
        w.driver.clear();
        w.press("btnDownload", port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(w.window.statusBar()->currentMessage(), QString("To Panel done: C&E sent (4 record(s))."));
        QList<QByteArray> held;
        for (const FakeVelaNPanel::Formula& formula : panel.formulas())
            held << formula.bytes;
        QCOMPARE(held, (QList<QByteArray>{odd, plain, wildcard, effects24}));
    }

    // A VelaN formula whose text its define would send empty or cut is
    // named and not sent; the others go. With none to send the panel keeps
    // what it holds: nothing clears it.
    void velaNFormulaTextWithoutByteForm_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QByteArray>>("held");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("clears");
        const QByteArray before = QByteArray::fromHex("010c0103f40104020105");
        const QString refused = "Formula 1: item S0010010 has 8 characters, a condition item has 9";
        QTest::newRow("alone") << QStringList{"S0010010=S0020010"} << QList<QByteArray>{before}
                               << "To Panel done: nothing of C&E was sent; not sent, as the panel cannot hold their "
                                  "text whole: Formula 1. The panel keeps what it holds."
                               << "Note: C&E of 2-Vela: not sent, as this panel cannot hold their text whole (nothing "
                                  "was sent, so the panel keeps the formulas it holds):\n" + refused << 0;
        QTest::newRow("beside a whole one")
            << QStringList{"S0010010=S0020010", "G00201501=G0030010105", "S00100100"}
            << QList<QByteArray>{QByteArray::fromHex("010f0201f40101030105")}
            << "To Panel done: C&E sent (1 record(s)); not sent, as the panel cannot hold their text whole: Formula "
               "1, Formula 3."
            << "Note: C&E of 2-Vela: not sent, as this panel cannot hold their text whole (the panel holds only the "
               "formulas sent):\n" + refused + "\nFormula 3: it has no \"=\" between its conditions and its effects" << 1;
        // The define's one length byte: 49 effects (250 bytes) would wrap it,
        // 48 (245) go whole.
        const QString condition = "G00101203=";
        const QString effect = "G0020040105";
        QTest::newRow("past the frame beside one that fills it")
            << QStringList{condition + effect.repeated(49), condition + effect.repeated(48)}
            << QList<QByteArray>{QByteArray::fromHex("010c0103f4") + QByteArray::fromHex("0104020105").repeated(48)}
            << "To Panel done: C&E sent (1 record(s)); not sent, as the panel cannot hold their text whole: Formula 1."
            << "Note: C&E of 2-Vela: not sent, as this panel cannot hold their text whole (the panel holds only the "
               "formulas sent):\nFormula 1: it needs 250 bytes, a formula frame holds 249" << 1;
    }
    void velaNFormulaTextWithoutByteForm()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<QByteArray>, held);
        QFETCH(QString, line);
        QFETCH(QString, box);
        QFETCH(int, clears);
        FakeVelaNPanel panel(FixtureProject::VelaId);
        panel.setFormulas({{1, QByteArray::fromHex("010c0103f40104020105")}});
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(TempProject::exec("DELETE FROM FormulaEx WHERE ControllerId = 2"));
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(TempProject::exec("INSERT INTO FormulaEx (ControllerId, FormulaId, Content) VALUES (2, ?, ?)",
                                      {i + 1, texts.at(i)}));
        QVERIFY(clickItem(w.tree, {"2-Vela", "C&E"}));
        w.press("btnDownload", {{"comboBox", panel.portName()}});

        QCOMPARE(w.window.statusBar()->currentMessage(), line);
        QCOMPARE(w.driver.boxTexts(), QStringList{box});
        QCOMPARE(w.driver.boxes().at(0).icon, int(QMessageBox::Warning));
        QList<QByteArray> bytes;
        for (const FakeVelaNPanel::Formula& formula : panel.formulas())
            bytes << formula.bytes;
        QCOMPARE(bytes, held);
        // No formula frame went out empty: the clear that opens a download
        // is the only one, and only ahead of a formula sent.
        int cleared = 0;
        for (const QByteArray& frame : panel.frames())
            cleared += frame.size() == 16 && uchar(frame.at(3)) == 0xD2
                && frame.mid(5, 10) == QByteArray::fromHex("00000000f40000000000");
        QCOMPARE(cleared, clears);
        // The project keeps its texts.
        QCOMPARE(TempProject::rows("SELECT Content FROM FormulaEx WHERE ControllerId = 2 ORDER BY FormulaId"), texts);
    }

    // A Lumo8 panel stores a formula two characters to a byte: a text of one
    // character or of an odd number of characters is named and kept back; an
    // even one beside them goes whole.
    void lumo8FormulaTextWithoutWholeBytes()
    {
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        const QStringList texts = {"5", "0010120=", "00101203="};
        QVERIFY(TempProject::exec("DELETE FROM FormulaEx WHERE ControllerId = ?", {FixtureProject::Lumo8Id}));
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(TempProject::exec("INSERT INTO FormulaEx (ControllerId, FormulaId, Content) VALUES (?, ?, ?)",
                                      {FixtureProject::Lumo8Id, i + 1, texts.at(i)}));
        QVERIFY(clickItem(w.tree, {"10-Lumo8", "C&E"}));
        w.press("btnDownload", {{"comboBox", panel.portName()}});

        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To Panel done: C&E sent (1 record(s)); not sent, as the panel cannot hold their text whole: "
                         "Formula 1, Formula 2."));
        QCOMPARE(w.driver.boxTexts(),
                 QStringList{"Note: C&E of 10-Lumo8: not sent, as this panel cannot hold their text whole (the panel "
                             "holds only the formulas sent):\nFormula 1: it has only one character\nFormula 2: the "
                             "panel stores a formula two characters to a byte (a sign such as \"=\" a byte of its "
                             "own) and this one has 7 characters besides the \"=\", an odd number: its last one would "
                             "be lost; one with an even number goes whole, such as one pattern on each side of \"=\""});
        QCOMPARE(panel.formulas(), QList<FakeLumo8Panel::Formula>{{FakeLumo8Panel::hexData("00101203eb")}});
        QCOMPARE(TempProject::rows("SELECT Content FROM FormulaEx WHERE ControllerId = 10 ORDER BY FormulaId"), texts);
    }

    // A network panel that stops answering is waited for until it answers
    // or the user cancels: meanwhile the progress dialog says so and for how
    // long, it shows the progress again once answers come back, and Cancel
    // still ends the walk.
    void silentNetworkPanelIsSaid()
    {
        FakeUdpPanel panel(FixtureProject::MainId);
        panel.dropAnswers(2, 4); // after the search and three repeaters: one define and its first resend
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        transfer::Periods quick;
        quick.answer = 500;
        quick.afterHeart = 500;
        // Longer than the search window: the silence said is the define's.
        quick.silenceNotice = 600;
        quick.silenceTick = 100;
        w.window.getTransfer()->setPeriods(quick);
        QVERIFY(clickItem(w.tree, {"1-Main", "Repeater"}));
        const QLabel* label = progressDialog()->findChild<QLabel*>("label");
        QVERIFY(label);
        const QString waiting = "No answer from the panel for %1 s; still waiting. Cancel stops the transfer.";
        QStringList shown; // the label's texts in order, each change once
        bool resumed = false;
        QElapsedTimer silent;
        qint64 saidAfter = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString text = label->text();
            if (!shown.isEmpty() && shown.last() == text)
                return;
            shown << text;
            if (!resumed && text == waiting.arg(1)) {
                // The panel answers the resend under way, then falls silent for good.
                resumed = true;
                panel.dropAnswers(1000000, 1);
            } else if (resumed && !silent.isValid()) {
                silent.start();
            } else if (silent.isValid() && text == waiting.arg(1) && saidAfter < 0) {
                saidAfter = silent.elapsed();
            } else if (silent.isValid() && text == waiting.arg(2)) {
                watch.stop();
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        QTest::mouseClick(progressDialog()->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
                    },
                    Qt::QueuedConnection);
            }
        });
        watch.start(20);
        w.press("btnDownload", kLoopback);
        watch.stop();

        QVERIFY2(silent.isValid(), qPrintable(shown.join('\n')));
        QVERIFY2(saidAfter >= 0 && saidAfter < 3000, qPrintable(QString::number(saidAfter)));
        // The progress text, the waiting words, the progress text again.
        const int first = shown.indexOf(waiting.arg(1));
        QVERIFY(first > 0);
        QCOMPARE(shown.at(first + 1), shown.at(first - 1));
        QVERIFY2(shown.at(first - 1).startsWith("Downloading "), qPrintable(shown.at(first - 1)));
        QVERIFY(shown.contains(waiting.arg(2)));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To Panel cancelled: "),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    // A network panel that answers the search and then stops: its silence
    // is counted from that answer, during the rest of the search window
    // and on through the first define, never started again when the search
    // ends.
    void panelSilentSinceItsSearchAnswer()
    {
        const int window = 2000;
        CIOUDP::setSearchWindowMs(window);
        const auto restore = qScopeGuard([] { CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs); });
        FakeUdpPanel panel(FixtureProject::MainId);
        panel.dropAnswers(1000000, 1); // the search's answer goes out, nothing after it
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        transfer::Periods quick;
        quick.answer = 500;
        quick.afterHeart = 500;
        quick.silenceNotice = 300;
        quick.silenceTick = 100;
        w.window.getTransfer()->setPeriods(quick);
        QVERIFY(clickItem(w.tree, {"1-Main", "Repeater"}));
        const QLabel* label = progressDialog()->findChild<QLabel*>("label");
        QVERIFY(label);
        const QRegularExpression waiting("^No answer from the panel for (\\d+) s; still waiting\\. "
                                         "Cancel stops the transfer\\.$");
        QElapsedTimer clock;
        QList<QPair<int, qint64>> said; // each silence shown, with when since the press
        QStringList afterFirst;         // every text shown from the first silence on
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString text = label->text();
            const QRegularExpressionMatch match = waiting.match(text);
            if (!said.isEmpty() && afterFirst.last() != text)
                afterFirst << text;
            if (!match.hasMatch() || (!said.isEmpty() && said.last().first == match.captured(1).toInt()))
                return;
            if (said.isEmpty())
                afterFirst << text;
            said << qMakePair(match.captured(1).toInt(), clock.elapsed());
            if (said.last().first == 3) {
                watch.stop();
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        QTest::mouseClick(progressDialog()->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
                    },
                    Qt::QueuedConnection);
            }
        });
        watch.start(20);
        clock.start();
        w.press("btnDownload", kLoopback);
        watch.stop();

        QString seen;
        for (const auto& s : said)
            seen += QString("%1 s at %2 ms\n").arg(s.first).arg(s.second);
        QVERIFY2(!said.isEmpty() && said.last().first == 3, qPrintable(seen));
        // Said while the search still ran, and 3 s three seconds after the
        // answer, not three seconds after the search ended.
        QVERIFY2(said.first().second < window, qPrintable(seen));
        QVERIFY2(said.last().second >= 3000 && said.last().second < 3000 + window / 2, qPrintable(seen));
        // One count throughout: the words never gave way to the progress text.
        for (const QString& text : afterFirst)
            QVERIFY2(waiting.match(text).hasMatch(), qPrintable(afterFirst.join('\n')));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To Panel cancelled"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QVERIFY(!InputBlocker::isBlocked(&w.window));
    }

    void serialPanelRoundTrip()
    {
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        const QList<std::tuple<int, QByteArray, int, int, QString>> seeded = {
            {1, QByteArray::fromHex("012007"), 25, 0, "Hall"},
            {2, QByteArray::fromHex("012008"), 3, 129, "Stair B, level 2"},
            {3, QByteArray::fromHex("101001"), 41, 0, ""},
        };
        for (const auto& s : seeded) {
            FakeLumo8Panel::Device device;
            device.loop = 1;
            device.address = std::get<0>(s);
            device.code = std::get<1>(s);
            device.devType = std::get<2>(s);
            device.property = std::get<3>(s);
            device.online = 1;
            device.note = std::get<4>(s);
            panel.setDevice(device);
        }
        const QStringList before = lumo8Loop(panel);
        TransferWindow w;
        const QVariantMap port = {{"comboBox", panel.portName()}};

        QVERIFY(clickItem(w.tree, {"10-Lumo8", "Loop", "Loop1"}));
        w.selectFirstRows(3);
        w.press("btnUpload", port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        {
            devManager stored;
            stored.setPanelType(CONTROLLER_Lumo8);
            stored.initData(FixtureProject::Lumo8Id, 1);
            const DevInfoPtr hall = stored.m_mapData.value("1").value<DevInfoPtr>();
            QVERIFY(hall);
            QCOMPARE(hall->strDescription, QString("Hall"));
            QCOMPARE(hall->nDeviceType, 25);
        }

        panel.clearData();
        w.press("btnDownload", port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(lumo8Loop(panel), before);
    }
};

QTEST_MAIN(tst_transferJourneys)
#include "tst_transferJourneys.moc"
