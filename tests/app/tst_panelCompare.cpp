// Compare with Panel through the main window against the fake panels: what
// the panel holds beside what the project holds, read as To PC reads and
// stored nowhere.
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "FakeVelaNPanel.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "ReadOnlyWindow.h"
#include "Screenshot.h"
#include "TestWindow.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "VelaNKeyTiles.h"
#include "ViewTexts.h"
#include "XlsxProbe.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/CIOUDP.h"
#include "Comm/transfer.h"
#include "Dialog/progressDlg.h"
#include "Manager/dbManager.h"
#include "Manager/formulaExManager.h"
#include "UI/InputBlocker.h"
#include "UI/Model/zoneModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QVariantMap kLoopback = {{"comboBox", "127.0.0.1"}};

// The compare window's rows, one text per row: node|row|field|project|panel.
QStringList differenceRows(QWidget* window)
{
    return rowLines(window->findChild<QTableWidget*>("tableDifferences"));
}

// How many rows a "not read" row names: "Address 3, Address 4 and 7 more"
// names nine; -1 when a name does not begin with `name`.
int namedCount(const QString& names, const QString& name)
{
    const QRegularExpression more(" and (\\d+) more$");
    const QRegularExpressionMatch match = more.match(names);
    const QString listed = QString(names).remove(more);
    int count = match.hasMatch() ? match.captured(1).toInt() : 0;
    for (const QString& one : listed.split(", ")) {
        if (!one.startsWith(name))
            return -1;
        ++count;
    }
    return count;
}

QString rectText(const QRect& rect)
{
    return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QWidget* compareWindow(MainWindow& window)
{
    return window.findChild<QWidget*>("PanelCompareWindow");
}

QString summaryOf(MainWindow& window)
{
    QWidget* shown = compareWindow(window);
    return shown ? shown->findChild<QLabel*>("labelSummary")->text() : QString("<no window>");
}

// The caption of a column of the table shown.
QString shownCaption(const TransferWindow& w, int column)
{
    return w.view->model()->headerData(column, Qt::Horizontal).toString();
}

// Chooses Compare with Panel from the To PC button's menu with the link
// dialog answered: the compare runs inside the choice.
void chooseCompare(MainWindow& window, ModalDriver& driver, const QVariantMap& link)
{
    driver.fillDialog(link, "OK");
    driver.chooseMenu("Compare with Panel");
    window.findChild<QToolButton*>("btnUpload")->showMenu();
}

void compare(TransferWindow& w, const QVariantMap& link)
{
    chooseCompare(w.window, w.driver, link);
}

// Every key and device row of the project (a repeater is a device row), and
// the serial families' formulas (an upload stores them anew).
QStringList keyDeviceAndFormulaRows()
{
    return TempProject::rows("SELECT 'KeyInfo', * FROM KeyInfo ORDER BY rowid")
        + TempProject::rows("SELECT 'DeviceInfo', * FROM DeviceInfo ORDER BY rowid")
        + TempProject::rows("SELECT 'FormulaEx', ControllerId, FormulaId, Content FROM FormulaEx "
                            "ORDER BY ControllerId, FormulaId");
}

// Network panel 1 on loopback beside the fixture project in the window.
// begin() starts the panel after To Panel of a node when given (the panel
// then holds what the project holds) and notes the project folder's bytes.
struct NetworkCompare
{
    FakeUdpPanel panel{1};
    TransferWindow w;
    QMap<QString, QByteArray> files;

    bool begin(const QStringList& sent = {})
    {
        if (!panel.start() || !w.fixture.isValid())
            return false;
        if (!sent.isEmpty()) {
            if (!clickItem(w.tree, sent))
                return false;
            w.press("btnDownload", kLoopback);
            if (!w.driver.boxes().isEmpty())
                return false;
        }
        files = folderBytes(w.fixture.folder());
        return true;
    }
    // Compare of the node shown; the zones' panel choice answered first.
    void compare(bool zones = false)
    {
        if (zones)
            w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        chooseCompare(w.window, w.driver, kLoopback);
    }
    QWidget* shown() { return compareWindow(w.window); }
    QStringList rows() { return differenceRows(shown()); }
    QString summary() { return summaryOf(w.window); }
    QString boxes() { return w.driver.boxTexts().join('\n'); }
    bool unchanged() const { return folderBytes(w.fixture.folder()) == files; }
};

// The panel's records of one define type, each changed by `change`.
void changeRecords(FakeUdpPanel& panel, int defineType, const std::function<void(QStringList&)>& change)
{
    for (QStringList fields : panel.records(defineType)) {
        change(fields);
        panel.putRecord(defineType, fields);
    }
}

// A serial panel of the fixture's VelaN or Lumo8 controller, on its own
// pseudo-terminal, and the port entry that picks it in the link dialog.
struct SerialPanel
{
    explicit SerialPanel(bool isVelaN)
        : velaN(isVelaN),
          panelId(isVelaN ? FixtureProject::VelaId : FixtureProject::Lumo8Id),
          controller(isVelaN ? "2-Vela" : "10-Lumo8"),
          velaNPanel(panelId),
          lumo8Panel(panelId)
    {
    }
    bool start() { return velaN ? velaNPanel.start() : lumo8Panel.isValid(); }
    QVariantMap port() const
    {
        return {{"comboBox", velaN ? velaNPanel.portName() : lumo8Panel.portName()}};
    }

    const bool velaN;
    const int panelId;
    const QString controller;
    FakeVelaNPanel velaNPanel;
    FakeLumo8Panel lumo8Panel;
};

} // namespace

class tst_panelCompare : public QObject
{
    Q_OBJECT
private:
    QSharedPointer<QLockFile> m_ports;

private slots:
    void initTestCase()
    {
        dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
        CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
        m_ports = FakeUdpPanel::lockPorts();
        QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
        CGlobal::instance()->setNetMode(false);
    }

    // A network panel's loop: the panel To Panel filled agrees; a changed
    // type and text are each shown once, named as the loop table names
    // them. The window filters and copies; the project's files stay as they
    // were.
    void networkLoop()
    {
        NetworkCompare c;
        c.panel.setCards({106}, 2);
        QVERIFY(c.begin({"1-Main", "Loop", "Loop1"}));
        QCOMPARE(c.panel.records(101).size(), 242);

        // On a laptop's screen the window opens beside the tree and below
        // the button row it came from, both left in sight.
        c.w.window.resize(1366, 728);
        QTest::qWait(0);
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        const auto global = [](QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
        const QRect placed = c.shown()->frameGeometry();
        QVERIFY2(!placed.intersects(global(c.w.tree)), qPrintable(rectText(placed)));
        QVERIFY2(!placed.intersects(global(c.w.window.findChild<QWidget*>("widgetTitle"))), qPrintable(rectText(placed)));
        QVERIFY2(c.w.window.frameGeometry().contains(placed), qPrintable(rectText(placed)));
        QVERIFY2(placed.width() >= 800 && placed.height() >= 450, qPrintable(rectText(placed)));
        QCOMPARE(c.rows(), QStringList());
        QCOMPARE(c.summary(), QString("Loop1: all 242 devices agree"));
        QCOMPARE(c.w.window.statusBar()->currentMessage(),
                 QString("Compare with Panel done: Loop1: all 242 devices agree. Nothing was changed."));

        // The panel's address 2 of another type, address 7 with another note.
        const QString typeCaption = shownCaption(c.w, 5);
        const QString noteCaption = shownCaption(c.w, 10);
        changeRecords(c.panel, 101, [](QStringList& fields) {
            if (fields.at(1) == "2")
                fields[3] = "3";
            if (fields.at(1) == "7")
                fields[4] = "Changed";
        });
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        const QStringList rows = c.rows();
        // Another type reads the same packed properties otherwise: its LED
        // setting is shown as it reads.
        QVERIFY2(rows.size() == 3, qPrintable(rows.join('\n')));
        QVERIFY2(rows.at(0).startsWith("Loop1|Address 2|" + typeCaption + "|04-") && rows.at(0).contains("|03-"),
                 qPrintable(rows.at(0)));
        QCOMPARE(rows.at(1), "Loop1|Address 2|" + shownCaption(c.w, 7) + "|N/A|LED On");
        QCOMPARE(rows.at(2), "Loop1|Address 7|" + noteCaption + "||Changed");
        QCOMPARE(c.summary(), QString("Loop1: 240 of 242 devices agree; 2 differ"));
        QVERIFY(c.unchanged());

        // Copy of the selected rows, as tab-separated lines.
        auto* table = c.shown()->findChild<QTableWidget*>("tableDifferences");
        table->selectRow(2);
        QTest::mouseClick(c.shown()->findChild<QPushButton*>("btnCopy"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), "Loop1\tAddress 7\t" + noteCaption + "\t\tChanged\n");
        QCOMPARE(c.shown()->findChild<QComboBox*>("comboNode")->count(), 2);
        // The README shows this one.
        saveScreenshot(c.shown(), "PanelCompareWindow");
        QVERIFY(c.shown()->frameGeometry().width() <= 1366);
        QVERIFY(c.shown()->frameGeometry().height() <= 768);
    }

    // The differences go to a workbook: a new one holds the sheet
    // "Differences" alone, with the window's header and rows; an existing
    // one gets the sheet added beside its own (or written over, once there)
    // or is replaced, as the user chooses.
    void exportDifferences()
    {
        NetworkCompare c;
        c.panel.setCards({106}, 2);
        QVERIFY(c.begin({"1-Main", "Loop", "Loop1"}));
        changeRecords(c.panel, 101, [](QStringList& fields) {
            if (fields.at(1) == "7")
                fields[4] = "Changed";
        });
        c.compare();
        const QStringList rows = c.rows();
        QCOMPARE(rows.size(), 1);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString file = out.filePath("differences.xlsx");
        const QStringList header{"Node", "Row", "Field", "Project", "Panel"};
        const auto exportTo = [&](int answer) {
            c.w.driver.clear();
            c.w.driver.answerFile(file);
            if (answer >= 0)
                c.w.driver.answerBox(answer);
            QTest::mouseClick(c.shown()->findChild<QPushButton*>("btnExport"), Qt::LeftButton);
            return c.w.driver.boxes().value(c.w.driver.boxes().size() - 1).text;
        };
        const auto sheetRows = [&](const XlsxProbe& book) {
            return QStringList{book.row("Differences", 1, 5).join('|'), book.row("Differences", 2, 5).join('|')};
        };

        QCOMPARE(exportTo(-1), "Saved the differences to " + QDir::toNativeSeparators(file) + ".");
        XlsxProbe book;
        QVERIFY2(book.read(file), qPrintable(book.error()));
        QCOMPARE(book.sheetNames(), QStringList{"Differences"});
        QCOMPARE(sheetRows(book), (QStringList{header.join('|'), rows.at(0)}));
        QCOMPARE(book.lastRow("Differences"), 2);

        QString error;
        QVERIFY2(XlsxProbe::writeSample(file, &error), qPrintable(error));
        for (int round = 0; round < 2; ++round) {
            QVERIFY(exportTo(QMessageBox::Yes).startsWith("Saved the differences"));
            QVERIFY2(book.read(file), qPrintable(book.error()));
            QCOMPARE(book.sheetNames(), (QStringList{"Devices", "Second", "Third", "Differences"}));
            QCOMPARE(book.text("Second", "B2"), QString("two"));
            QCOMPARE(sheetRows(book), (QStringList{header.join('|'), rows.at(0)}));
        }
        QVERIFY(exportTo(QMessageBox::No).startsWith("Saved the differences"));
        QVERIFY2(book.read(file), qPrintable(book.error()));
        QCOMPARE(book.sheetNames(), QStringList{"Differences"});
        // Cancel at the question leaves the workbook as it was.
        const QByteArray before = fileBytes(file);
        c.w.driver.clear();
        c.w.driver.answerFile(file);
        c.w.driver.answerBox(QMessageBox::Cancel);
        QTest::mouseClick(c.shown()->findChild<QPushButton*>("btnExport"), Qt::LeftButton);
        QCOMPARE(c.w.driver.boxes().size(), 1);
        QCOMPARE(fileBytes(file), before);
        QVERIFY(c.unchanged());
    }

    // A network panel's zones: a zone renumbered and renamed on the panel is
    // a difference of those two fields of that zone.
    void networkZones()
    {
        NetworkCompare c;
        QVERIFY(c.begin());
        QVERIFY(clickItem(c.w.tree, {"Zone"}));
        c.w.selectFirstRows(3);
        c.w.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        c.w.press("btnDownload", kLoopback);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.panel.records(113).size(), 3);
        c.files = folderBytes(c.w.fixture.folder());

        c.w.selectFirstRows(3);
        c.compare(true);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.summary(), QString("Zone: all 3 zones agree"));

        changeRecords(c.panel, 113, [](QStringList& fields) {
            if (fields.at(0) == "2") {
                fields[1] = "000077";
                fields[3] = "Upstairs";
            }
        });
        c.w.selectFirstRows(3);
        c.compare(true);
        QCOMPARE(c.rows(),
                 QStringList({"Zone|Zone 000002|" + shownCaption(c.w, zoneModel::ColZoneNo) + "|000002|000077",
                              "Zone|Zone 000002|" + shownCaption(c.w, zoneModel::ColName) + "|First floor|Upstairs"}));
        QCOMPARE(c.summary(), QString("Zone: 2 of 3 zones agree; 1 differ"));

        // A panel of two zones lacks the project's zone 3; one of 101 holds a
        // zone row the project (100 zones) has not.
        const QList<QStringList> zones = c.panel.records(113);
        c.panel.clearRecords();
        for (const QStringList& fields : zones) {
            if (fields.at(0) != "3")
                c.panel.putRecord(113, fields);
        }
        c.w.selectFirstRows(3);
        c.compare(true);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.rows().mid(2), QStringList({"Zone|Zone 000003|Record|in the project|not on the panel"}));
        QCOMPARE(c.summary(), QString("Zone: 1 of 3 zones agree; 1 differ; 1 only in the project"));
        for (int id = 3; id <= 101; ++id) {
            QStringList fields = zones.first();
            fields[0] = QString::number(id);
            fields[1] = QString("%1").arg(id, 6, 10, QLatin1Char('0'));
            c.panel.putRecord(113, fields);
        }
        c.w.selectFirstRows(1);
        c.compare(true);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.rows(), QStringList({"Zone|Zone 000101|Record|not in the project|on the panel"}));
        QCOMPARE(c.summary(), QString("Zone: 1 of 1 zone agree; 0 differ; 1 only on the panel"));
        QVERIFY(c.unchanged());
    }

    // The formulas of the type the C&E page shows and a key panel: the panel
    // To Panel filled agrees; a formula's code and a key's device type
    // changed on the panel are the one difference each, named as the
    // formula list and the key editor name them.
    void networkFormulasAndKeys()
    {
        NetworkCompare c;
        QVERIFY(c.begin({"1-Main", "C&E"}));
        QCOMPARE(c.panel.records(109).size(), 1);
        QVERIFY(clickItem(c.w.tree, {"1-Main", "ZCP", "ZCP1"}));
        c.w.press("btnDownload", kLoopback);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.panel.records(103).size(), 20);
        c.files = folderBytes(c.w.fixture.folder());

        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.summary(), QString("ZCP1: all 60 keys and LEDs agree"));
        QVERIFY(clickItem(c.w.tree, {"1-Main", "C&E"}));
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.summary(), QString("C&E Alarm: the one formula agrees"));

        // Another cause, the trailer (description, title, lifetime) kept.
        changeRecords(c.panel, 109, [](QStringList& fields) {
            fields[3] = "1,3,13 = 7,0,22,e;=" + fields.at(3).section('=', -3);
        });
        c.compare();
        QStringList rows = c.rows();
        QVERIFY2(rows.size() == 1 && rows.at(0).startsWith("C&E Alarm|Formula 1|Matrix|"), qPrintable(rows.join('\n')));
        QCOMPARE(c.summary(), QString("C&E Alarm: 0 of 1 formula agree; 1 differ"));

        changeRecords(c.panel, 103, [](QStringList& fields) {
            if (fields.at(1) == "3")
                fields[7] = "7";
        });
        QVERIFY(clickItem(c.w.tree, {"1-Main", "ZCP", "ZCP1"}));
        c.compare();
        rows = c.rows();
        QVERIFY2(rows.size() == 1 && rows.at(0).startsWith("ZCP1|Key 3|Device Type|") && rows.at(0).endsWith("|07"),
                 qPrintable(rows.join('\n')));
        QCOMPARE(c.summary(), QString("ZCP1: 59 of 60 keys and LEDs agree; 1 differ"));

        // Function and status read as the key editor offers them, for a key
        // and for an LED (whose lists differ), never as bare numbers.
        changeRecords(c.panel, 103, [](QStringList& fields) {
            if (fields.at(1) == "5") {
                fields[2] = QString::number(HK_ACTION);
                fields[3] = QString::number(HKACTION_ISOLATE);
            }
        });
        changeRecords(c.panel, 104, [](QStringList& fields) {
            if (fields.at(1) == "5") {
                fields[2] = QString::number(HK_ZONE);
                fields[3] = QString::number(HKACTION_ZONETEST);
            }
        });
        c.compare();
        rows = c.rows();
        QCOMPARE(rows.mid(1), QStringList({"ZCP1|Key 5|Function|UNDEFINE|Key Action",
                                           "ZCP1|Key 5|Status||Disable/Enable",
                                           "ZCP1|LED 5|Function|UNDEFINE|Zone Indication", "ZCP1|LED 5|Status||Test"}));
        QVERIFY(c.unchanged());
    }

    // The card layout and the key panel count, as To PC would take them: a
    // panel that holds the project's layout agrees; another card in a slot
    // and another count are the one difference each, named as the Loop and
    // ZCP tables name the slot, the card and the count.
    void networkCardLayout()
    {
        // To Panel fills the panel: the compare of either node reads its
        // loops or key panels too.
        NetworkCompare c;
        QVERIFY(c.begin({"1-Main", "Loop"}));
        QCOMPARE(c.panel.cardSlots(), (QList<int>{6, 7, 106, 99, 99}));
        QVERIFY(clickItem(c.w.tree, {"1-Main", "ZCP"}));
        c.w.press("btnDownload", kLoopback);
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.panel.zcbCount(), 2);
        c.files = folderBytes(c.w.fixture.folder());
        const auto nodeRows = [&c](const QString& node) {
            QStringList own;
            for (const QString& row : c.rows()) {
                if (row.startsWith(node + '|'))
                    own << row;
            }
            return own;
        };
        QVERIFY(clickItem(c.w.tree, {"1-Main", "Loop"}));
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(nodeRows("Loop"), QStringList());
        QVERIFY2(c.summary().startsWith("Loop: all 5 slots agree\n"), qPrintable(c.summary()));
        QVERIFY(clickItem(c.w.tree, {"1-Main", "ZCP"}));
        c.compare();
        QCOMPARE(nodeRows("ZCP"), QStringList());
        QVERIFY2(c.summary().startsWith("ZCP: the one key panel count agrees\n"), qPrintable(c.summary()));

        // A DACR card where the project has its network card; a third key panel.
        c.panel.setCards({6, 10, 106}, 3);
        c.compare();
        QCOMPARE(nodeRows("ZCP"), QStringList{"ZCP|ZCP|Qty|2|3"});
        QVERIFY(clickItem(c.w.tree, {"1-Main", "Loop"}));
        c.compare();
        QCOMPARE(nodeRows("Loop"), QStringList{"Loop|L3/L4|BoardType|Network Card|DACR Card"});
        QVERIFY2(c.summary().startsWith("Loop: 4 of 5 slots agree; 1 differ\n"), qPrintable(c.summary()));
        QVERIFY(c.unchanged());
    }

    // A panel's repeaters, network and VelaN: a note changed on the panel
    // is the one difference; the texts a VelaN panel cuts agree.
    void repeaters_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::newRow("network") << false;
        QTest::newRow("VelaN") << true;
    }

    void repeaters()
    {
        QFETCH(bool, velaN);
        FakeUdpPanel network(1);
        FakeVelaNPanel panel(FixtureProject::VelaId);
        QVERIFY(velaN ? panel.start() : network.start());
        const QVariantMap port = velaN ? QVariantMap{{"comboBox", panel.portName()}} : kLoopback;
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {velaN ? "2-Vela" : "1-Main", "Repeater"}));
        const int count = w.view->model()->rowCount();
        QCOMPARE(count, velaN ? 10 : 64);
        w.driver.answerBox(QMessageBox::Ok); // texts the panel cuts, if any
        w.press("btnDownload", port);
        w.driver.clear();
        const QString noteCaption = shownCaption(w, 5);
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        compare(w, port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(summaryOf(w.window), QString("Repeater: all %1 repeaters agree").arg(count));

        if (velaN) {
            panel.setRepeaterNote(1, QByteArray("Hall 9  "));
        } else {
            changeRecords(network, 106, [](QStringList& fields) {
                if (fields.at(1) == "1")
                    fields[3] = "Hall 9";
            });
        }
        compare(w, port);
        const QStringList rows = differenceRows(compareWindow(w.window));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.at(0).startsWith("Repeater|Address 1|" + noteCaption + "|") && rows.at(0).endsWith("|Hall 9"),
                 qPrintable(rows.at(0)));
        QCOMPARE(summaryOf(w.window), QString("Repeater: %1 of %2 repeaters agree; 1 differ").arg(count - 1).arg(count));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // Repeaters a network panel leaves unused, answered with an empty code
    // where To Panel sent zeros, are the records the project holds: two To
    // PCs keep every row as it was and change none, and a compare after
    // them agrees.
    void unusedRepeatersAnsweredEmpty()
    {
        NetworkCompare c;
        QVERIFY(c.begin({"1-Main", "Repeater"}));
        int unused = 0;
        changeRecords(c.panel, 106, [&unused](QStringList& fields) {
            if (fields.at(2) == "0000000000") {
                fields[2] = QString();
                ++unused;
            }
        });
        QVERIFY(unused > 0);
        const QString rowsSql = "SELECT * FROM DeviceInfo WHERE ControllerID = 1 AND type = 3 ORDER BY DevOneCode";
        const QStringList before = TempProject::rows(rowsSql);
        for (int upload = 0; upload < 2; ++upload) {
            c.w.press("btnUpload", kLoopback);
            QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
            QCOMPARE(c.w.window.statusBar()->currentMessage(),
                     QString("To PC done: Repeater read and stored (64 record(s): 64 kept as stored, 0 changed by "
                             "the panel)."));
        }
        QCOMPARE(TempProject::rows(rowsSql), before);
        c.files = folderBytes(c.w.fixture.folder());
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        QCOMPARE(c.rows(), QStringList());
        QCOMPARE(c.summary(), QString("Repeater: all 64 repeaters agree"));
        QVERIFY(c.unchanged());
    }

    // A VelaN key panel against a panel whose keys each start one device
    // (loop 1, address 1) where the project's silence: each key differs in
    // the fields a VelaN key's frame carries, its function named as the
    // VelaN key editor names it; a VelaN key has no status and no LEDs.
    void velaNKeys()
    {
        FakeVelaNPanel panel(FixtureProject::VelaId);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {"2-Vela", "ZCP", "ZCP1"}));
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        compare(w, {{"comboBox", panel.portName()}});
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        const QStringList rows = differenceRows(compareWindow(w.window));
        // Read as the key editor writes a device key: the zone it does not
        // carry stays the project's.
        QCOMPARE(rows.mid(0, 2),
                 QStringList({"ZCP1|Key 1|Function|Silence|Start One Device", "ZCP1|Key 1|Index|000|1001"}));
        for (const QString& row : rows)
            QVERIFY2(!row.contains("|Status|") && !row.contains("|LED ") && !row.contains("|Zone|"), qPrintable(row));
        QVERIFY2(summaryOf(w.window).startsWith("ZCP1: 0 of 64 keys agree; "), qPrintable(summaryOf(w.window)));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // A VelaN key panel holds 64 keys: the key editor shows 64, To Panel
    // sends 64 and Compare compares 64. A key the project holds beyond them
    // (row 65, defined) is kept and named by each in the same words, never
    // sent, and the compare names it as not read, never as missing on the
    // panel. Compare right after To Panel agrees on every key: those left as
    // seeded and a zone, a device and a silence key set in the editor.
    void velaNKeyRoundTrip()
    {
        FakeVelaNPanel panel(FixtureProject::VelaId);
        QVERIFY(panel.start());
        const QVariantMap port{{"comboBox", panel.portName()}};
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        {
            QSqlQuery insert(QSqlDatabase::database(dbManager::projectConnection()));
            QVERIFY(insert.prepare("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type, KeyType, ZoneNo) "
                                   "values (?, 1, 65, ?, ?, '000007')"));
            insert.addBindValue(int(FixtureProject::VelaId));
            insert.addBindValue(int(KEY));
            insert.addBindValue(int(HK_ZONE));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(clickItem(w.tree, {"2-Vela", "ZCP", "ZCP1"}));
        QCOMPARE(w.tree->getCurTreeNode()->pManager->m_mapData.size(), 65);
        // The key editor's tiles, once the page is shown from the event loop.
        const auto tiles = [&w] {
            int shown = 0;
            for (QWidget* tile : w.window.findChildren<QWidget*>(QRegularExpression("^pbLabelKey_\\d+$")))
                shown += tile->isVisible() ? 1 : 0;
            return shown;
        };
        QTRY_COMPARE(tiles(), 64);
        QVERIFY(defineThreeVelaNKeys(w.window));

        const QString sentWords = "ZCP1: key 65 not sent, the panel takes keys 1 to 64";
        const QString askedWords = "ZCP1: key 65 not asked for, the panel holds keys 1 to 64";
        w.press("btnDownload", port);
        QCOMPARE(w.driver.boxTexts(), QStringList{"Note: " + sentWords});
        QList<int> oneTo64;
        for (int key = 1; key <= 64; ++key)
            oneTo64 << key;
        QCOMPARE(panel.keys(), oneTo64);
        // Address, zone or loop, kind: as the key editor set them (a zone or
        // silence key has no device, whatever its hidden boxes showed), and
        // seeded.
        QCOMPARE(panel.key(1).toHex(' '), QByteArray("00 07 01"));
        QCOMPARE(panel.key(2).toHex(' '), QByteArray("05 01 02"));
        QCOMPARE(panel.key(3).toHex(' '), QByteArray("00 00 03"));
        QCOMPARE(panel.key(4).toHex(' '), QByteArray("00 00 03"));
        w.driver.clear();

        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        compare(w, port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(summaryOf(w.window), "ZCP1: all 64 keys agree; 1 not read\n" + askedWords);
        QCOMPARE(differenceRows(compareWindow(w.window)),
                 QStringList{"ZCP1|Key 65|Not read|in the project|not asked for, the panel holds keys 1 to 64"});
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 "Compare with Panel done: ZCP1: all 64 keys agree; 1 not read; " + askedWords
                     + ". Nothing was changed.");
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // VelaN zones past what the panel holds (000061 on) are named as not
    // read, in the words To PC says of them, and counted neither as agreeing
    // nor as missing; the zones the panel holds are compared.
    void velaNZonesPastHeld_data()
    {
        QTest::addColumn<int>("first"); // zone numbers selected
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("line");
        QTest::newRow("000055 to 000065") << 55 << 65 << "Zone: all 6 zones agree; 5 not read";
        QTest::newRow("000061 to 000065") << 61 << 65 << "Zone: 5 zones not read";
    }

    void velaNZonesPastHeld()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, line);
        FakeVelaNPanel panel(FixtureProject::VelaId);
        QVERIFY(panel.start());
        const QVariantMap port{{"comboBox", panel.portName()}};
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {"Zone"}));
        const auto select = [&] {
            w.view->clearSelection();
            const QItemSelection rows(w.view->model()->index(first - 1, 0), w.view->model()->index(last - 1, 0));
            w.view->selectionModel()->select(rows, QItemSelectionModel::Select);
            w.driver.fillDialog({{"comboBox_PanelType", "2-Vela"}}, "OK");
        };
        QStringList unread;
        for (int zone = 61; zone <= last; ++zone)
            unread << QString("%1").arg(zone, 6, 10, QLatin1Char('0'));
        const QString note = "Zone: " + unread.join(", ") + " not asked for, the panel holds zones 000001 to 000060";
        // The panel holds the zones it can; its names go cut.
        select();
        w.driver.answerBox(QMessageBox::Ok);
        w.press("btnDownload", port);
        w.driver.clear();

        select();
        compare(w, port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(summaryOf(w.window), line + "\n" + note);
        QStringList zones;
        for (const QString& number : unread)
            zones << "Zone " + number;
        QCOMPARE(differenceRows(compareWindow(w.window)),
                 QStringList{"Zone|" + zones.join(", ")
                             + "|Not read|in the project|not asked for, the panel holds zones 000001 to 000060"});

        // To PC of the same selection says the same of them.
        select();
        w.press("btnUpload", port);
        QVERIFY2(w.driver.boxTexts().contains("Note: " + note), qPrintable(w.driver.boxTexts().join('\n')));
    }

    // A whole network controller compared, then compared again and cut
    // short while a loop is read, by Cancel or by a panel that refuses its
    // requests: every node of the walk is still named, in the summary, the
    // node filter and the status line; the nodes the read did not reach say
    // so and why, and count nothing as agreeing or missing.
    void wholeControllerCutShort_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Cancel") << true;
        QTest::newRow("refused answers") << false;
    }

    void wholeControllerCutShort()
    {
        QFETCH(bool, cancel);
        NetworkCompare c;
        QVERIFY(c.begin({"1-Main"}));
        QVERIFY(clickItem(c.w.tree, {"1-Main"}));
        c.compare();
        QVERIFY2(c.w.driver.boxes().isEmpty(), qPrintable(c.boxes()));
        auto* filter = c.shown()->findChild<QComboBox*>("comboNode");
        QStringList nodes;
        for (int i = 1; i < filter->count(); ++i)
            nodes << filter->itemText(i);
        QVERIFY2(nodes.contains("Loop2") && nodes.contains("Net Group") && nodes.contains("C&E Mix"),
                 qPrintable(nodes.join(", ")));
        QCOMPARE(c.summary().split('\n').size(), nodes.size());

        // Once Loop2 is asked for, the panel falls silent and Cancel
        // follows, or it refuses every request.
        bool cut = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* label = progressDialog()->findChild<QLabel*>("label");
            if (cut || !label || label->text() != "Uploading Loop2")
                return;
            cut = true;
            c.panel.setMode(cancel ? FakeUdpPanel::Silent : FakeUdpPanel::Refuse);
            if (cancel)
                QTimer::singleShot(400, progressDialog(), [] {
                    if (auto* button = progressDialog()->findChild<QPushButton*>("btnCanccel"))
                        QTest::mouseClick(button, Qt::LeftButton);
                });
        });
        watch.start();
        QVERIFY(clickItem(c.w.tree, {"1-Main"}));
        c.compare();
        watch.stop();
        QVERIFY(cut);
        QCOMPARE(c.w.driver.boxes().size(), cancel ? 0 : 1);
        QStringList reached;
        for (int i = 1; i < filter->count(); ++i)
            reached << filter->itemText(i);
        QCOMPARE(reached, nodes);
        const QStringList summary = c.summary().split('\n');
        QCOMPARE(summary.size(), nodes.size());
        const int loop2 = nodes.indexOf("Loop2");
        const QRegularExpression partly("^Loop2: \\d+ of 242 devices read (before .*); the rest not compared");
        const QRegularExpressionMatch match = partly.match(summary.at(loop2));
        QVERIFY2(match.hasMatch(), qPrintable(summary.at(loop2)));
        const QString before = match.captured(1);
        if (cancel)
            QCOMPARE(before, QString("before Cancel"));
        else
            QCOMPARE(before, "before the read stopped (" + c.w.driver.boxes().at(0).text + ")");
        const QString status = c.w.window.statusBar()->currentMessage();
        QVERIFY2(status.startsWith(cancel ? "Compare with Panel cancelled: " : "Compare with Panel failed: "),
                 qPrintable(status));
        for (int i = loop2 + 1; i < nodes.size(); ++i) {
            QVERIFY2(summary.at(i).startsWith(nodes.at(i) + ": not reached " + before + "; "),
                     qPrintable(summary.at(i)));
            QVERIFY2(!summary.at(i).contains("agree") && !summary.at(i).contains("only"), qPrintable(summary.at(i)));
            QVERIFY2(status.contains(summary.at(i)), qPrintable(nodes.at(i)));
        }
        QCOMPARE(summary.at(nodes.indexOf("Loop5")), "Loop5: not reached " + before + "; its 242 devices not read");
        QCOMPARE(summary.at(nodes.indexOf("Net Group")), "Net Group: not reached " + before + "; not read");
        // The rows not read are named as such, never as missing.
        for (const QString& row : c.rows()) {
            QVERIFY2(!row.contains("not on the panel") && !row.contains("not in the project"), qPrintable(row));
            QVERIFY2(row.contains("|Not read|in the project|not r"), qPrintable(row));
        }
        filter->setCurrentText("Loop5");
        const QStringList loop5 = c.rows();
        QCOMPARE(loop5.size(), 1);
        QVERIFY2(loop5.at(0).startsWith("Loop5|Address 1, Address 2, ")
                     && loop5.at(0).endsWith(" and 232 more|Not read|in the project|not reached " + before),
                 qPrintable(loop5.at(0)));
        QVERIFY(c.unchanged());
    }

    // A read cut short, by Cancel or by a panel that falls silent, says how
    // much of the loop was read and leaves the rest uncompared: never "all
    // agree" for what was not read. Each family: a network panel's whole
    // loop, a serial panel's first 20 devices.
    void readCutShort_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("cancel");
        const QList<QPair<int, const char*>> families{
            {Lumox_LPCB, "network"}, {CONTROLLER_VelaN, "VelaN"}, {CONTROLLER_Lumo8, "Lumo8"}};
        for (const auto& family : families) {
            QTest::addRow("%s, Cancel", family.second) << family.first << true;
            QTest::addRow("%s, silent panel", family.second) << family.first << false;
        }
    }

    void readCutShort()
    {
        QFETCH(int, family);
        QFETCH(bool, cancel);
        FakeUdpPanel network(1);
        FakeVelaNPanel velaN(FixtureProject::VelaId);
        FakeLumo8Panel lumo8(FixtureProject::Lumo8Id);
        QVariantMap link = kLoopback;
        QString controller = "1-Main";
        int devices = 242;
        if (family == Lumox_LPCB) {
            network.setCards({106}, 2);
            QVERIFY(network.start());
        } else if (family == CONTROLLER_VelaN) {
            QVERIFY(velaN.start());
            link = {{"comboBox", velaN.portName()}};
            controller = "2-Vela";
            devices = 12;
        } else {
            QVERIFY(lumo8.isValid());
            link = {{"comboBox", lumo8.portName()}};
            controller = "10-Lumo8";
            devices = 12;
        }
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {controller, "Loop", "Loop1"}));
        if (devices < 242)
            w.selectFirstRows(devices);
        w.press("btnDownload", link);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        if (family == Lumox_LPCB) {
            QCOMPARE(network.records(101).size(), 242);
            // The search, the heartbeat and the card layout, then 120 devices.
            network.dropAnswers(1000, 3 + 120);
        } else if (family == CONTROLLER_VelaN) {
            velaN.setSilentAfter(8);
        } else {
            lumo8.setSilentAfter(8);
        }
        if (cancel) {
            QTimer::singleShot(1500, progressDialog(), [] {
                if (auto* button = progressDialog()->findChild<QPushButton*>("btnCanccel"))
                    QTest::mouseClick(button, Qt::LeftButton);
            });
        } else {
            transfer::Periods quick;
            quick.answer = 300;
            w.window.getTransfer()->setPeriods(quick);
        }
        if (devices < 242)
            w.selectFirstRows(devices);
        compare(w, link);
        QCOMPARE(w.driver.boxes().size(), cancel ? 0 : 1);
        const QString summary = summaryOf(w.window);
        const QString of = QString("^Loop1: (\\d+) of %1 devices read before ").arg(devices);
        const QRegularExpression said(of
                                      + (cancel ? "Cancel; the rest not compared"
                                                : "the read stopped \\(Communication time out!\\); the rest not "
                                                  "compared"));
        const QRegularExpressionMatch match = said.match(summary);
        QVERIFY2(match.hasMatch(), qPrintable(summary));
        const int read = match.captured(1).toInt();
        QVERIFY2(read > 0 && read < devices, qPrintable(summary));
        QVERIFY2(summary.endsWith(QString("; of those read, %1 agree, 0 differ").arg(read)), qPrintable(summary));
        QVERIFY(w.window.statusBar()->currentMessage().startsWith(cancel ? "Compare with Panel cancelled: Loop1: "
                                                                         : "Compare with Panel failed: "));
        // The rows not read are named, not counted: the first ten and how
        // many more.
        const QStringList rows = differenceRows(compareWindow(w.window));
        QCOMPARE(rows.size(), 1);
        const QStringList cells = rows.value(0).split('|');
        QCOMPARE(cells.mid(2), (QStringList{"Not read", "in the project",
                                            cancel ? "not read before Cancel"
                                                   : "not read before the read stopped (Communication time out!)"}));
        QCOMPARE(cells.at(0), QString("Loop1"));
        QCOMPARE(namedCount(cells.at(1), "Address "), devices - read);
        QVERIFY(!InputBlocker::isBlocked(&w.window));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // A panel of another family or id than the node's is refused before
    // anything is read, in words: a network panel's first answer names its
    // id; on a serial line a panel answers only at its own address and in
    // its own family's frames, so the first request goes unanswered and
    // the compare ends after that one answer period (no resend, no further
    // request). Nothing is compared, shown or stored.
    void otherPanelRefused_data()
    {
        QTest::addColumn<int>("family");    // of the panel on the link
        QTest::addColumn<int>("panelId");   // the panel's id or address
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("words"); // %1: the port
        QTest::newRow("network, id 7") << int(Lumox_LPCB) << 7 << "1-Main"
                                       << "The panel that answered is a Lumo4-EN panel with id 7; Loop1 is of the "
                                          "Lumo4-EN panel with id 1.";
        const QString silent = "No panel answered on %1 within 0.3 s: Loop1 is of the %2 panel at address %3, and a "
                               "panel of another family or address does not answer.";
        QTest::newRow("VelaN, address 7") << int(CONTROLLER_VelaN) << 7 << "2-Vela"
                                          << silent.arg("%1", "Vela", QString::number(FixtureProject::VelaId));
        QTest::newRow("Lumo8, address 7") << int(CONTROLLER_Lumo8) << 7 << "10-Lumo8"
                                          << silent.arg("%1", "Lumo8", QString::number(FixtureProject::Lumo8Id));
        QTest::newRow("Lumo8 panel, VelaN node") << int(CONTROLLER_Lumo8) << int(FixtureProject::VelaId) << "2-Vela"
                                                 << silent.arg("%1", "Vela", QString::number(FixtureProject::VelaId));
    }

    void otherPanelRefused()
    {
        QFETCH(int, family);
        QFETCH(int, panelId);
        QFETCH(QString, controller);
        QFETCH(QString, words);
        FakeUdpPanel network(panelId);
        FakeVelaNPanel velaN(panelId);
        FakeLumo8Panel lumo8(panelId);
        QString port;
        if (family == Lumox_LPCB) {
            QVERIFY(network.start());
        } else if (family == CONTROLLER_VelaN) {
            QVERIFY(velaN.start());
            port = velaN.portName();
        } else {
            QVERIFY(lumo8.isValid());
            port = lumo8.portName();
        }
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        transfer::Periods quick;
        quick.answer = 300;
        w.window.getTransfer()->setPeriods(quick);
        QVERIFY(clickItem(w.tree, {controller, "Loop", "Loop1"}));
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        compare(w, port.isEmpty() ? kLoopback : QVariantMap{{"comboBox", port}});
        words = words.arg(port);
        QCOMPARE(w.driver.boxTexts(), QStringList{"Note: " + words});
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 "Compare with Panel failed: " + words + " Nothing was read or compared; nothing was changed.");
        QVERIFY(!compareWindow(w.window));
        // The first request (7 bytes in a VelaN frame, 4 in a Lumo8 one) went
        // out once and at most once again: not the whole time-out's three
        // sends, nor another request.
        const int bytes = family == CONTROLLER_VelaN ? velaN.arrivals().size() : lumo8.arrivals().size();
        const int request = controller == "2-Vela" ? 7 : 4;
        if (family != Lumox_LPCB)
            QVERIFY2(bytes >= request && bytes <= 2 * request, qPrintable(QString::number(bytes)));
        QVERIFY(!InputBlocker::isBlocked(&w.window));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // A project another program holds, opened read-only: Compare with Panel
    // reads and shows, and writes nothing.
    void readOnlyProject()
    {
        FakeUdpPanel panel(1);
        QVERIFY(panel.start());
        ReadOnlyWindow held;
        QVERIFY(held.isValid());
        held.driver.clear();
        panel.putRecord(113, {"1", "000001", "3", "Ground floor", "0", "0", "0", "0", "0", "0"});
        QVERIFY(held.window->clickItem({"Zone"}));
        held.window->window.findChild<QTableView*>("tableView")->selectRow(0);
        held.driver.fillDialog({{"comboBox_PanelType", "1-Main"}}, "OK");
        chooseCompare(held.window->window, held.driver, kLoopback);
        QVERIFY2(held.driver.boxes().isEmpty(), qPrintable(held.driver.boxTexts().join('\n')));
        QVERIFY(compareWindow(held.window->window) && compareWindow(held.window->window)->isVisible());
        const QString summary = summaryOf(held.window->window);
        QVERIFY2(summary.startsWith("Zone: "), qPrintable(summary));
        QVERIFY(held.unchanged());
    }

    // The serial families over their ports: a loop and the zones the panel
    // was given agree; a device type and a zone name changed on the panel
    // are the one difference each.
    void serialFamilies_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::newRow("VelaN") << true;
        QTest::newRow("Lumo8") << false;
    }

    void serialFamilies()
    {
        QFETCH(bool, velaN);
        SerialPanel panel(velaN);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());

        QVERIFY(clickItem(w.tree, {panel.controller, "Loop", "Loop1"}));
        w.selectFirstRows(4);
        w.press("btnDownload", panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        const QString typeCaption = shownCaption(w, 5);
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());
        w.selectFirstRows(4);
        compare(w, panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(summaryOf(w.window), QString("Loop1: all 4 devices agree"));

        if (velaN) {
            FakeVelaNPanel::Device device = panel.velaNPanel.device(1, 3);
            device.type = 4;
            panel.velaNPanel.setDevice(1, 3, device);
        } else {
            FakeLumo8Panel::Device device = panel.lumo8Panel.devices().value({1, 3});
            device.devType = 4;
            panel.lumo8Panel.setDevice(device);
        }
        w.selectFirstRows(4);
        compare(w, panel.port());
        const QStringList rows = differenceRows(compareWindow(w.window));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.at(0).startsWith("Loop1|Address 3|" + typeCaption + "|03-") && rows.at(0).contains("|04-"),
                 qPrintable(rows.at(0)));
        QCOMPARE(summaryOf(w.window), QString("Loop1: 3 of 4 devices agree; 1 differ"));

        QVERIFY(clickItem(w.tree, {"Zone"}));
        w.selectFirstRows(3);
        w.driver.fillDialog({{"comboBox_PanelType", panel.controller}}, "OK");
        // A VelaN panel holds 7 codes of a zone name: the names go cut.
        if (velaN)
            w.driver.answerBox(QMessageBox::Ok);
        w.press("btnDownload", panel.port());
        QCOMPARE(w.driver.boxes().size(), velaN ? 1 : 0);
        w.driver.clear();
        if (velaN) {
            panel.velaNPanel.setZoneName(2, QByteArray("Upstair "));
        } else {
            FakeLumo8Panel::Zone zone = panel.lumo8Panel.zones().value(2);
            zone.note = "Upstairs";
            panel.lumo8Panel.setZone(zone);
        }
        w.selectFirstRows(3);
        w.driver.fillDialog({{"comboBox_PanelType", panel.controller}}, "OK");
        compare(w, panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(differenceRows(compareWindow(w.window)),
                 QStringList({"Zone|Zone 000002|" + shownCaption(w, zoneModel::ColName) + "|First floor|"
                              + (velaN ? "Upstair" : "Upstairs")}));
        QCOMPARE(summaryOf(w.window), QString("Zone: 2 of 3 zones agree; 1 differ"));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }

    // A populated controller of each family sent by To Panel of its node:
    // Compare of the node right after agrees on every node below it, a VelaN
    // key panel's keys (one stored by an earlier version with a field its
    // function does not show) as that key panel's own Compare reads them.
    // To PC of the node then leaves the keys, devices, repeaters and
    // formulas as they were.
    void wholeControllerAfterToPanel_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("summary");
        QTest::newRow("network") << int(Lumox_LPCB)
                                 << "1-Main: read; its records are not compared\nLoop: all 5 slots agree\n"
                                    "Loop1: all 4 devices agree\nLoop2: all 4 devices agree\n"
                                    "Loop5: all 4 devices agree\nZCP: the one key panel count agrees\n"
                                    "ZCP1: all 60 keys and LEDs agree\nZCP2: all 60 keys and LEDs agree\n"
                                    "C&E Alarm: the one formula agrees\nC&E Fault: all 0 formulas agree\n"
                                    "C&E Active: the one formula agrees\nC&E Mix: all 0 formulas agree\n"
                                    "Repeater: all 4 repeaters agree\nNet Group: read; its records are not compared";
        QTest::newRow("VelaN") << int(CONTROLLER_VelaN)
                               << "Loop1: all 4 devices agree\nZCP1: all 64 keys agree\n"
                                  "C&E: the one formula agrees\nRepeater: all 4 repeaters agree";
        QTest::newRow("Lumo8") << int(CONTROLLER_Lumo8)
                               << "Loop1: all 4 devices agree\nLoop12: all 4 devices agree\n"
                                  "C&E: the one formula agrees";
    }

    void wholeControllerAfterToPanel()
    {
        QFETCH(int, family);
        QFETCH(QString, summary);
        FakeUdpPanel network(FixtureProject::MainId);
        SerialPanel serial(family == CONTROLLER_VelaN);
        QVariantMap link = kLoopback;
        QString controller = "1-Main";
        if (family == Lumox_LPCB) {
            QVERIFY(network.start());
        } else {
            QVERIFY(serial.start());
            link = serial.port();
            controller = serial.controller;
        }
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        // A few devices and repeaters a controller: each node is read three times.
        QVERIFY(TempProject::exec("DELETE FROM DeviceInfo WHERE ControllerID = ? AND DevOneCode > 4",
                                  {family == Lumox_LPCB ? int(FixtureProject::MainId) : serial.panelId}));
        if (family == CONTROLLER_VelaN) {
            // Key 4: a device key stored with a zone, as an earlier key editor did.
            QVERIFY(TempProject::exec("UPDATE KeyInfo SET KeyType = ?, ZoneNo = '000002', DeviceNumber = 1003 "
                                      "WHERE ControllerID = ? AND PanelNo = 1 AND KeyNo = 4 AND Type = ?",
                                      {int(HK_DEVICE), serial.panelId, int(KEY)}));
            QVERIFY(clickItem(w.tree, {controller, "ZCP", "ZCP1"}));
            QVERIFY(defineThreeVelaNKeys(w.window));
        }
        QVERIFY(clickItem(w.tree, {controller}));
        w.press("btnDownload", link);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To Panel done: " + controller + " sent ("),
                 qPrintable(w.window.statusBar()->currentMessage()));
        const QStringList rows = keyDeviceAndFormulaRows();

        compare(w, link);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(differenceRows(compareWindow(w.window)), QStringList());
        QCOMPARE(summaryOf(w.window), summary);

        // Every key, device, repeater and formula read back as stored (a
        // Lumo8 item's letter, which its frame does not carry, kept); key 4
        // as its page shows it, without the zone.
        w.press("btnUpload", link);
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: " + controller + " read and stored"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        QCOMPARE(keyDeviceAndFormulaRows(), QStringList(rows).replaceInStrings("|000002||1003|", "|||1003|"));
    }

    // A serial panel's formulas by number, compared as the panel holds the
    // project's text: a panel that holds what To Panel sent agrees, also
    // where the text its answer reads back is not the project's (the first
    // formula: a VelaN wildcard zone reads back as 170, a Lumo8 text loses
    // what its data bytes cannot carry), and one formula changed on the
    // panel is the one difference, named as the formula table names it.
    void serialFormulas_data()
    {
        QTest::addColumn<bool>("velaN");
        QTest::addColumn<QStringList>("formulas");     // the project's
        QTest::addColumn<QString>("panelSecond");      // the panel's second, as read
        QTest::newRow("VelaN") << true
                               << QStringList{"S***00203=G0010010100", "G00201501=G0030010105",
                                              "G00101203xG00201501+G00300104=G0020040105 G0100990260"}
                               << "G00101203=G0020040105";
        QTest::newRow("Lumo8") << false
                               << QStringList{"S0010010=S0020010", "00201501=0030010105",
                                              "00101203x00201501=0020040105 0100990260"}
                               << "00101203=0020040105";
    }

    void serialFormulas()
    {
        QFETCH(bool, velaN);
        QFETCH(QStringList, formulas);
        QFETCH(QString, panelSecond);
        SerialPanel panel(velaN);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {panel.controller, "C&E"}));
        auto* manager = dynamic_cast<formulaExManager*>(w.tree->getCurTreeNode()->pManager.data());
        QVERIFY(manager);
        QList<FormulaExPtr> rows;
        for (const QString& text : formulas) {
            FormulaExPtr formula(new FormulaEx);
            formula->nId = rows.size() + 1;
            formula->nPanelId = panel.panelId;
            formula->content = text;
            rows << formula;
        }
        QVERIFY(manager->replaceAllFormula(rows));
        w.press("btnDownload", panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(velaN ? panel.velaNPanel.formulas().size() : panel.lumo8Panel.formulas().size(), 3);
        const QMap<QString, QByteArray> files = folderBytes(w.fixture.folder());

        compare(w, panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(differenceRows(compareWindow(w.window)), QStringList());
        QCOMPARE(summaryOf(w.window), QString("C&E: all 3 formulas agree"));
        // The window says how formulas are compared.
        bool said = false;
        for (const QLabel* label : compareWindow(w.window)->findChildren<QLabel*>())
            said = said || label->text().contains("formulas as the panel reads back the text To Panel sends of them");
        QVERIFY(said);

        if (velaN) {
            QList<FakeVelaNPanel::Formula> held = panel.velaNPanel.formulas();
            held[1].bytes = QByteArray::fromHex("010c0103f40104020105");
            panel.velaNPanel.setFormulas(held);
        } else {
            QList<FakeLumo8Panel::Formula> held = panel.lumo8Panel.formulas();
            held[1].data = FakeLumo8Panel::hexData("00101203eb0020040105");
            panel.lumo8Panel.setFormulas(held);
        }
        compare(w, panel.port());
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(differenceRows(compareWindow(w.window)),
                 QStringList{"C&E|Formula 2|Formula|" + formulas.at(1) + "|" + panelSecond});
        QCOMPARE(summaryOf(w.window), QString("C&E: 2 of 3 formulas agree; 1 differ"));
        QCOMPARE(folderBytes(w.fixture.folder()), files);
    }
};

QTEST_MAIN(tst_panelCompare)
#include "tst_panelCompare.moc"
