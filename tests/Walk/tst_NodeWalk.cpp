// The walks over a node without a window: To Panel and To PC of a Lumo8
// loop through the fake panel on a real serial link, cancels in the middle,
// the ends before any link runs, and the export into a workbook. A recording
// host stands in for the window and answers what the walk asks.
#include "Comm/CfgEvent.h"
#include "Comm/IOFactory.h"
#include "Walk/NodeWalk.h"
#include "Walk/WalkHost.h"
#include "Comm/transfer.h"
#include "Manager/devManager.h"
#include "FakeLumo8Panel.h"
#include "FileBytes.h"
#include "FixtureProject.h"
#include "XlsxProbe.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

class RecordingHost : public WalkHost
{
public:
    TreeNode* current = nullptr;
    QList<int> rows;       // the rows "selected" in the node's table
    QVariant address;      // the link dialog's answer; invalid: cancelled
    bool send = true;      // the texts question's answer
    int exportMode = -1;   // the export question's answer: -1 cancel, 0 add, 1 replace
    QStringList asked;     // the questions, in order
    QStringList boxes;     // "title: text"
    QStringList lines;     // the end lines shown
    int holds = 0;         // input held this often
    bool held = false;
    bool progressShown = false;
    int progressMax = 0;
    NodeWalk* walk = nullptr;

    TreeNode* currentNode() const override { return current; }
    void makeCurrent(TreeNode* node) override { current = node; }
    void showNode(TreeNode*) override {}
    QList<int> selectedRows(TreeNode*, int) override { return rows; }
    int shownFormulaType(TreeNode*) override { return FormulaType_Unkown; }
    QString treeCaption(TreeNode* node) override { return QStringLiteral("Loop%1").arg(node->id); }
    QString controllerCaption(TreeNode*) override { return QStringLiteral("10-Lumo8"); }
    QString nodeCaption(TreeNode* node) override { return treeCaption(node); }
    TreeNode* rebuiltNode(TreeNode* node) override { return node; }
    void reloadNode(TreeNode* node) override { node->pManager->initData(node->nPanelId, node->id); }
    bool chooseZonePanel(int*, int*) override
    {
        asked << QStringLiteral("zone");
        return false;
    }
    bool chooseLinkAddress(int, QVariant* link) override
    {
        asked << QStringLiteral("link");
        *link = address;
        return address.isValid();
    }
    bool askSendTexts(const QString&) override
    {
        asked << QStringLiteral("texts");
        return send;
    }
    bool askExportMode(const QString&, bool* replace) override
    {
        asked << QStringLiteral("export");
        *replace = exportMode == 1;
        return exportMode >= 0;
    }
    void showBox(BoxKind, const QString& title, const QString& text) override { boxes << title + ": " + text; }
    void showEndLine(const QString& line) override { lines << line; }
    void holdInput(bool hold) override
    {
        held = hold;
        holds += hold ? 1 : 0;
    }
    // As the progress dialog: a value at the maximum ends the run.
    void progressStart(int min, int max, const QString&, bool) override
    {
        progressMax = max;
        progressValue(min);
    }
    void progressShow(bool) override { progressShown = true; }
    void progressHide() override { progressShown = false; }
    void progressMaximum(int max) override { progressMax = max; }
    void progressValue(int value) override
    {
        if (value == progressMax && walk)
            walk->sltTransFinished();
    }
};

QVariant portOf(const QString& port)
{
    comInfo info;
    info.comPort = port;
    info.baudRate = QSerialPort::Baud9600;
    info.dataBits = QSerialPort::Data8;
    info.parity = QSerialPort::NoParity;
    info.stopBits = QSerialPort::OneStop;
    return QVariant::fromValue(info);
}

// Loop1 of the fixture's Lumo8 controller, 242 devices, as the tree makes it.
std::unique_ptr<TreeNode> lumo8Loop1()
{
    std::unique_ptr<TreeNode> node(new TreeNode);
    node->type = bran_loop;
    node->nPanelType = CONTROLLER_Lumo8;
    node->nPanelId = FixtureProject::Lumo8Id;
    node->id = 1;
    auto* devices = new devManager;
    devices->setPanelType(CONTROLLER_Lumo8);
    devices->initData(node->nPanelId, node->id);
    node->pManager.reset(devices);
    return node;
}

// A walk with its host, engine and links, on a fresh fixture project.
struct Walk
{
    FixtureProject fixture;
    RecordingHost host;
    QSharedPointer<transfer> engine{new transfer};
    IOFactory factory;
    NodeWalk walk{&host, engine, factory};
    std::unique_ptr<TreeNode> node = lumo8Loop1();

    Walk()
    {
        host.current = node.get();
        host.walk = &walk;
    }
};

} // namespace

class tst_NodeWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CfgEvent::registerMetaTypes(); }

    // To Panel sends the selected rows; To PC stores what the panel holds
    // for them. Each ends with its line, input held only while it ran.
    void roundTripThroughTheFakePanel()
    {
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        Walk w;
        QVERIFY(w.fixture.isValid());
        w.host.address = portOf(panel.portName());
        w.host.rows = {3, 1};

        QVERIFY(w.walk.runWalk(w.node.get(), true, QString()));
        w.walk.finishWalk(QString());
        QCOMPARE(w.host.lines, QStringList{"To Panel done: Loop1 sent (2 record(s))."});
        QCOMPARE(w.host.boxes, QStringList());
        QCOMPARE(w.host.asked, QStringList{"link"});
        QCOMPARE(panel.devices().keys(), (QList<QPair<int, int>>{{1, 2}, {1, 4}}));
        QCOMPARE(w.host.holds, 1);
        QVERIFY(!w.host.held);
        QVERIFY(!w.host.progressShown);

        FakeLumo8Panel::Device device = panel.devices().value(qMakePair(1, 2));
        device.note = QStringLiteral("Hall");
        panel.setDevice(device);
        w.host.rows = {1};
        QVERIFY(w.walk.runWalk(w.node.get(), false, QString()));
        w.walk.finishWalk(QString());
        QVERIFY2(w.host.lines.last().startsWith("To PC done: Loop1 read and stored (1 record(s)"),
                 qPrintable(w.host.lines.last()));
        QCOMPARE(TempProject::rows("SELECT Description FROM DeviceInfo WHERE ControllerID = ? AND LoopId = 1 AND "
                                   "DevOneCode = 2 AND type = 0",
                                   {FixtureProject::Lumo8Id}),
                 QStringList{"Hall"});
        QCOMPARE(w.host.holds, 2);
        QVERIFY(!w.host.held);
    }

    // Cut short after three device defines reached the panel, by Cancel or
    // by a panel that refuses the fourth: the line says how many were sent
    // and that the panel may hold part of the loop.
    void cutShortSaysWhatReachedThePanel_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("start");
        QTest::newRow("cancelled") << true << "To Panel cancelled: ";
        QTest::newRow("refused") << false << "To Panel failed: ";
    }

    void cutShortSaysWhatReachedThePanel()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, start);
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        Walk w;
        w.host.address = portOf(panel.portName());
        transfer::Periods quick;
        quick.answer = 300;
        w.engine->setPeriods(quick);
        QObject::connect(w.engine.data(), &transfer::sigSendProcessValues, &w.walk, [&](int answers) {
            if (answers != 3)
                return;
            if (cancel)
                w.walk.sltRecvCanceled();
            else
                panel.setRefuseDefines(true);
        });

        QVERIFY(w.walk.runWalk(w.node.get(), true, QString()));
        w.walk.finishWalk(QString());
        QCOMPARE(panel.devices().size(), 3);
        QCOMPARE(w.host.lines.size(), 1);
        const QString line = w.host.lines.first();
        QVERIFY2(line.startsWith(start)
                     && line.endsWith("3 record(s) of Loop1 were sent before it stopped. The panel may hold part of "
                                      "Loop1."),
                 qPrintable(line));
        QVERIFY(w.engine->getCancelState());
        QVERIFY(!w.host.held);
    }

    // Cancel pressed while the fourth define is on the wire (a Lumo8 frame
    // goes out byte by byte for about a second): the walk awaits its answer
    // for one answer period and counts it when the panel confirms it; when
    // the answer does not come, the line says the panel may hold one more.
    void cancelWhileARecordIsOnTheWire_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("tail");
        QTest::newRow("confirmed") << true
                                   << "4 record(s) of Loop1 were sent before it stopped. The panel may hold part of "
                                      "Loop1.";
        QTest::newRow("answer lost") << false
                                     << "3 record(s) of Loop1 were confirmed before it stopped; one more may have "
                                        "reached the panel. The panel may hold part of Loop1.";
    }

    void cancelWhileARecordIsOnTheWire()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, tail);
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        Walk w;
        w.host.address = portOf(panel.portName());
        transfer::Periods quick;
        quick.answer = 300;
        w.engine->setPeriods(quick);
        bool begun = false;
        panel.holdDefineAnswer(4, [&] {
            // On the panel's thread: Cancel reaches the walk as a click
            // would, once the window's thread is free again.
            QMetaObject::invokeMethod(
                &w.walk,
                [&] {
                    begun = true;
                    w.walk.sltRecvCanceled();
                    if (confirm)
                        panel.releaseHeldAnswer();
                },
                Qt::QueuedConnection);
        });

        QVERIFY(w.walk.runWalk(w.node.get(), true, QString()));
        w.walk.finishWalk(QString());
        QVERIFY(begun);
        QCOMPARE(panel.devices().size(), 4);
        QCOMPARE(w.host.lines, QStringList{"To Panel cancelled: " + tail});
        QVERIFY(w.engine->getCancelState());
        QVERIFY(!w.host.held);
        // Nothing went out after the record in flight.
        QTest::qWait(100);
        QCOMPARE(panel.devices().size(), 4);
        panel.releaseHeldAnswer();
    }

    // Walks that end before anything is sent: no input held, no frame on
    // the line, one line each (and a box where something went wrong).
    void endsBeforeTheRun_data()
    {
        QTest::addColumn<QString>("unread");
        QTest::addColumn<QString>("port"); // "-": the link dialog is cancelled
        QTest::addColumn<bool>("longNote");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("line");
        const QString nothing = QStringLiteral("Nothing was sent.");
        QTest::newRow("unread") << "Loop1 could not be read: disk I/O error" << "" << false << QStringList()
                                << "Error: To Panel: Loop1 could not be read: disk I/O error."
                                << "To Panel failed: Loop1 could not be read: disk I/O error. " + nothing;
        QTest::newRow("link cancelled") << "" << "-" << false << QStringList{"link"} << ""
                                        << "To Panel cancelled: " + nothing;
        QTest::newRow("no such port") << "" << "/nonexistent/ttyQOV" << false << QStringList{"link"}
                                      << "warning: COM open error!"
                                      << "To Panel failed: the link could not be opened. " + nothing;
        QTest::newRow("texts declined") << "" << "" << true << QStringList{"link", "texts"} << ""
                                        << "To Panel cancelled: " + nothing;
    }

    void endsBeforeTheRun()
    {
        QFETCH(QString, unread);
        QFETCH(QString, port);
        QFETCH(bool, longNote);
        QFETCH(QStringList, asked);
        QFETCH(QString, box);
        QFETCH(QString, line);
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        Walk w;
        if (longNote) {
            // Past the 40 codes a Lumo8 device note carries.
            DevInfoPtr dev = w.node->pManager->m_mapData.value("1").value<DevInfoPtr>();
            QVERIFY(dev);
            dev->strDescription = QString(50, QLatin1Char('n'));
        }
        if (port != "-")
            w.host.address = portOf(port.isEmpty() ? panel.portName() : port);
        w.host.send = false;

        QVERIFY(!w.walk.runWalk(w.node.get(), true, unread));
        QCOMPARE(w.host.asked, asked);
        QCOMPARE(w.host.boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(w.host.boxes.first().startsWith(box), qPrintable(w.host.boxes.first()));
        QCOMPARE(w.host.lines, QStringList{line});
        QCOMPARE(w.host.holds, 0);
        QTest::qWait(50);
        QCOMPARE(panel.frames(), QList<QByteArray>());
    }

    // The export writes the node's sheet once at its end; an existing file
    // is asked about first, and a cancel there leaves it as it was.
    void exportIntoAWorkbook()
    {
        Walk w;
        QTemporaryDir dir;
        const QString file = dir.filePath("site.xlsx");
        QVERIFY(w.walk.runExport(w.node.get(), file));
        QCOMPARE(w.host.asked, QStringList());
        QCOMPARE(w.host.boxes, QStringList{"Export Excel: Saved 1 sheet(s) to " + QDir::toNativeSeparators(file) + "."});
        QCOMPARE(w.host.holds, 1);
        QVERIFY(!w.host.held);
        XlsxProbe probe;
        QVERIFY2(probe.read(file), qPrintable(probe.error()));
        QCOMPARE(probe.sheetNames(), QStringList{"Loop1"});

        const QByteArray before = fileBytes(file);
        QVERIFY(!w.walk.runExport(w.node.get(), file));
        QCOMPARE(w.host.asked, QStringList{"export"});
        QCOMPARE(w.host.boxes.size(), 1);
        QCOMPARE(w.host.holds, 1);
        QCOMPARE(fileBytes(file), before);
    }
};

QTEST_GUILESS_MAIN(tst_NodeWalk)
#include "tst_NodeWalk.moc"
