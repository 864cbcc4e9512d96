// Export Excel on the main window: which nodes of the selected subtree land
// in the one workbook, in which order, with which progress and messages;
// the question on an existing file, cancel and failures ending the walk
// with one line; the window takes no input while the walk runs.
#include "FileSizeLimit.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TreeItems.h"
#include "XlsxProbe.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "COM/config.h"
#include "Dialog/progressDlg.h"
#include "Excel/XlsxWriter.h"
#include "UI/InputBlocker.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

const QStringList kFormulaSheets{"Formula_Alarm", "Formula_Fault", "Formula_Active", "Formula_Mix"};
const QStringList kLogSheets{"Log_Alarm", "Log_Supervisory", "Log_Fault", "Log_Disable", "Log_Status",
                             "Log_AllEvents"};

QString doneLine(int sheets, const QString& path)
{
    return QStringLiteral("Export Excel: Saved %1 sheet(s) to %2.").arg(sheets).arg(path);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls `act` each time the progress display is shown busy (the save).
class BusyWatch : public QObject
{
public:
    BusyWatch(progressDlg* dialog, std::function<void()> act) : m_dialog(dialog), m_act(std::move(act))
    {
        m_dialog->installEventFilter(this);
    }
    ~BusyWatch() override { m_dialog->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show
            && m_dialog->findChild<QProgressBar*>("progressBar")->maximum() == 0)
            m_act();
        return false;
    }

private:
    progressDlg* m_dialog;
    std::function<void()> m_act;
};

// Holds each save after its first sheet until `act` has run on the window's
// thread: what the user does while a save is under way, made certain.
class HeldSave
{
public:
    explicit HeldSave(std::function<void()> act) : m_act(std::move(act))
    {
        XlsxWriter::setSheetWatch([this](int sheets) {
            if (sheets != 1)
                return;
            QSemaphore done;
            QMetaObject::invokeMethod(qApp, [this, &done]() {
                ++m_held;
                m_act();
                done.release();
            }, Qt::QueuedConnection);
            // Bounded: a window's thread that never comes fails the test
            // instead of hanging it.
            if (!done.tryAcquire(1, 30000))
                qWarning("the window's thread never took the held save");
        });
    }
    ~HeldSave() { XlsxWriter::setSheetWatch(nullptr); }
    int held() const { return m_held; }

private:
    std::function<void()> m_act;
    int m_held = 0;
};

// The caption and maximum of the last node's run that made progress (the
// save after it makes none).
struct LastRun
{
    QString caption;
    int maximum = -1;
    QMetaObject::Connection hook;
    explicit LastRun(progressDlg* dialog)
    {
        QProgressBar* bar = dialog->findChild<QProgressBar*>("progressBar");
        hook = QObject::connect(bar, &QProgressBar::valueChanged, [this, dialog, bar](int value) {
            if (value <= 0)
                return;
            caption = dialog->findChild<QLabel*>("label")->text();
            maximum = bar->maximum();
        });
    }
    ~LastRun() { QObject::disconnect(hook); }
};

struct Window
{
    MainWindow window;
    treeWidget* tree;
    Window() : tree(window.findChild<treeWidget*>("tree"))
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("main window not exposed");
    }
    QToolButton* exportButton() { return window.findChild<QToolButton*>("btnExportExcel"); }
    // Selects the node, then exports it into `path` (empty: the file dialog is cancelled).
    bool exportNode(ModalDriver& driver, const QStringList& node, const QString& path)
    {
        if (!clickItem(tree, node) || !exportButton()->isEnabled())
            return false;
        driver.answerFile(path);
        QTest::mouseClick(exportButton(), Qt::LeftButton);
        return true;
    }
};

} // namespace

class tst_exportDrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void panelNodeWritesItsDescendants();
    void descendantWithoutRowsIsPassedOver();
    void selectedNodeWithoutRowsStopsTheExport_data();
    void selectedNodeWithoutRowsStopsTheExport();
    void zoneTableRowsDecideTheExport();
    void velaNKeyPanelCountsSixtyFourKeys();
    void cancelledFileDialogDoesNothing();
    void existingFileAsksAddOrReplace();
    void twoPanelsInOneFile();
    void fileThatIsNoWorkbookEndsTheWalkWithOneBox();
    void readOnlyFileIsRefused();
    void fullDiskEndsTheWalkWithOneBox();
    void saveRunsBesideTheWindow();
    void cancelAsTheSaveStarts();
    void cancelWhileTheSaveRuns();
    void cancelEndsTheWalk();
    void treeTakesNoInputDuringTheWalk();

private:
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    XlsxProbe read(const QString& path)
    {
        XlsxProbe probe;
        if (!probe.read(path))
            qWarning().noquote() << probe.error();
        return probe;
    }

    std::unique_ptr<FixtureProject> m_project;
    QTemporaryDir m_dir;
};

void tst_exportDrive::initTestCase()
{
    m_project.reset(new FixtureProject);
    QVERIFY(m_project->isValid());
    QVERIFY(m_dir.isValid());
}

void tst_exportDrive::cleanupTestCase()
{
    m_project.reset();
}

void tst_exportDrive::init()
{
    CGlobal::instance()->setNetMode(false);
}

void tst_exportDrive::panelNodeWritesItsDescendants()
{
    Window w;
    ModalDriver driver;
    const QString path = file("main.xlsx");
    QVERIFY(progressDialog());
    const LastRun last(progressDialog());
    QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    QCOMPARE(driver.boxTexts(), QStringList{doneLine(16, path)});
    const XlsxProbe probe = read(path);
    // Nothing of the panel, the loops node, the key panels node or the group.
    QCOMPARE(probe.sheetNames(), QStringList({"Loop1", "Loop2", "Loop5", "ZCP1", "ZCP2"}) + kFormulaSheets
                                     + QStringList{"Repeater"} + kLogSheets);
    QCOMPARE(probe.lastRow("Loop1"), 243);
    QCOMPARE(probe.text("Loop1", "K2"), QString("Entrance"));
    QCOMPARE(probe.lastRow("ZCP2"), 61);
    QCOMPARE(probe.lastRow("Formula_Alarm"), 2);
    QCOMPARE(probe.lastRow("Repeater"), 65);
    QCOMPARE(probe.lastRow("Log_AllEvents"), 4);
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());      // each node's run and the save closed it
    QCOMPARE(last.caption, QString("Saving Log"));
    // The tree's current node is still the panel.
    QCOMPARE(w.tree->getCurTreeNode()->type, bran_panel);
}

void tst_exportDrive::descendantWithoutRowsIsPassedOver()
{
    // The VelaN panel's log holds no records: passed over without a
    // warning, the other sheets are written.
    Window w;
    ModalDriver driver;
    const QString path = file("vela.xlsx");
    QVERIFY(w.exportNode(driver, {"2-Vela"}, path));
    QCOMPARE(driver.boxTexts(), QStringList{doneLine(3, path)});
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "ZCP1", "Repeater"}));
    QCOMPARE(probe.lastRow("ZCP1"), 65);
    QCOMPARE(probe.lastRow("Repeater"), 11);
}

void tst_exportDrive::selectedNodeWithoutRowsStopsTheExport_data()
{
    QTest::addColumn<QStringList>("node");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("log without records") << QStringList{"4-Remote", "Log"} << "remote-log.xlsx";
    // The serial panels' formulas have no sheet.
    QTest::newRow("serial C&E") << QStringList{"10-Lumo8", "C&E"} << "serial-ce.xlsx";
}

void tst_exportDrive::selectedNodeWithoutRowsStopsTheExport()
{
    QFETCH(QStringList, node);
    QFETCH(QString, fileName);
    Window w;
    ModalDriver driver;
    const QString path = m_dir.filePath(fileName);
    QVERIFY(w.exportNode(driver, node, path));
    QCOMPARE(driver.boxTexts(), QStringList{"warning: The data is empty"});
    QVERIFY(!QFile::exists(path));
}

void tst_exportDrive::zoneTableRowsDecideTheExport()
{
    {
        Window w;
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, file("zones.xlsx")));
        QCOMPARE(driver.boxTexts(), QStringList{doneLine(1, file("zones.xlsx"))});
        const XlsxProbe probe = read(file("zones.xlsx"));
        QCOMPARE(probe.sheetNames(), QStringList{"Zone"});
        QCOMPARE(probe.lastRow("Zone"), 101);
        QCOMPARE(probe.text("Zone", "B2"), QString("Ground floor"));
    }
    // An empty zone table: nothing is written, and the user is told.
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    const int zones = info.nMaxZone;
    info.nMaxZone = 0;
    QVERIFY(config::instance()->setSysSetXmlInfo(info));
    {
        Window w;
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, file("nozones.xlsx")));
        QCOMPARE(driver.boxTexts(), QStringList{"warning: The data is empty"});
        QVERIFY(!QFile::exists(file("nozones.xlsx")));
    }
    info.nMaxZone = zones;
    QVERIFY(config::instance()->setSysSetXmlInfo(info));
}

void tst_exportDrive::velaNKeyPanelCountsSixtyFourKeys()
{
    // Key 2 starts device 3 of loop 1 and key 3 shows zone 000002, each row
    // holding a field its function does not show, as an earlier key editor
    // stored them; key 1 is silence, as seeded.
    const QString keyRow = "UPDATE KeyInfo SET KeyType = ?, ZoneNo = ?, DeviceNumber = ? WHERE ControllerID = ? "
                           "AND PanelNo = 1 AND Type = ? AND KeyNo = ?";
    const QVariantList vela{int(FixtureProject::VelaId), int(KEY)};
    QVERIFY(TempProject::exec(keyRow, QVariantList{int(HK_DEVICE), "000002", 1003} + vela + QVariantList{2}));
    QVERIFY(TempProject::exec(keyRow, QVariantList{int(HK_ZONE), "000002", 1005} + vela + QVariantList{3}));
    Window w;
    ModalDriver driver;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    const LastRun last(dialog);
    QVERIFY(w.exportNode(driver, {"2-Vela", "ZCP", "ZCP1"}, file("vela-zcp.xlsx")));
    QCOMPARE(driver.boxTexts(), QStringList{doneLine(1, file("vela-zcp.xlsx"))});
    QCOMPARE(last.maximum, 64);
    QCOMPARE(last.caption, QString("Saving Zcp1"));
    QVERIFY(!dialog->isVisible());
    const XlsxProbe probe = read(file("vela-zcp.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"ZCP1"});
    QCOMPARE(probe.text("ZCP1", "A65"), QString("KEY64"));
    // Each key as its page shows it: the function in the page's words, and
    // only the fields of that function.
    const QList<QStringList> rows{{"KEY1", "Silence", "", "", "", "", "", ""},
                                  {"KEY2", "Start One Device", "", "1003", "", "", "", ""},
                                  {"KEY3", "Zone Indication", "000002", "", "", "", "", ""}};
    const QStringList tiles{"Silence", "Start One Device\nLoop:1-Address:3", "Zone Indication\nZ:000002"};
    for (int key = 1; key <= 3; ++key) {
        QCOMPARE(probe.row("ZCP1", key + 1, 8), rows.at(key - 1));
        auto* tile = w.window.findChild<QWidget*>(QString("pbLabelKey_%1").arg(key));
        QVERIFY(tile);
        QCOMPARE(tile->findChild<QPushButton*>("pbLabelKey")->text(), tiles.at(key - 1));
    }
    QVERIFY(TempProject::exec("UPDATE KeyInfo SET KeyType = 0, ZoneNo = '', DeviceNumber = 0 WHERE ControllerID = ? "
                              "AND PanelNo = 1 AND Type = ? AND KeyNo IN (2, 3)",
                              vela));
}

void tst_exportDrive::cancelledFileDialogDoesNothing()
{
    Window w;
    ModalDriver driver;
    QVERIFY(w.exportNode(driver, {"1-Main"}, QString()));
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.boxTexts(), QStringList());
    QVERIFY(QDir(m_dir.path()).entryList({"data.xlsx"}).isEmpty());
}

void tst_exportDrive::existingFileAsksAddOrReplace()
{
    const QString path = file("both.xlsx");
    const QString question = "Export Excel: both.xlsx already exists.\nAdd the exported sheets to this workbook, or "
                             "replace it with a new workbook?";
    Window w;
    {
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
        QCOMPARE(driver.boxTexts(), QStringList{doneLine(1, path)});
    }
    {
        // Add Sheets: the zones stay, the loops join them.
        ModalDriver driver;
        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(driver.boxTexts(), (QStringList{question, doneLine(3, path)}));
        QCOMPARE(driver.boxes().first().button, QString("Add Sheets"));
        QCOMPARE(read(path).sheetNames(), (QStringList{"Zone", "Loop1", "Loop2", "Loop5"}));
    }
    {
        // Replace: a new workbook holds the zones alone.
        ModalDriver driver;
        driver.answerBox(QMessageBox::No);
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
        QCOMPARE(driver.boxTexts(), (QStringList{question, doneLine(1, path)}));
        QCOMPARE(driver.boxes().first().button, QString("Replace"));
        QCOMPARE(read(path).sheetNames(), QStringList{"Zone"});
    }
    {
        // Cancel: nothing happens to the file.
        const QByteArray before = bytesOf(path);
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"1-Main"}, path));
        QCOMPARE(driver.boxTexts(), QStringList{question});
        QCOMPARE(bytesOf(path), before);
    }
}

void tst_exportDrive::twoPanelsInOneFile()
{
    // Loop1 of two panels, one export after the other into one file.
    const QString path = file("loops-of-two.xlsx");
    Window w;
    ModalDriver driver;
    QVERIFY(w.exportNode(driver, {"1-Main", "Loop", "Loop1"}, path));
    driver.answerBox(QMessageBox::Yes);
    QVERIFY(w.exportNode(driver, {"2-Vela", "Loop", "Loop1"}, path));
    QVERIFY(ModalDriver::waitFor([&]() { return driver.boxes().size() == 3; }));
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Loop1_P2"}));
    QCOMPARE(probe.lastRow("Loop1"), 243);
    QCOMPARE(probe.text("Loop1", "K2"), QString("Entrance"));
    QCOMPARE(probe.text("Loop1_P2", "A2"), QString("1"));
    QCOMPARE(probe.properties().value("QovCfg sheet panels"), QString("Loop1:1/Loop1_P2:2"));
}

void tst_exportDrive::fileThatIsNoWorkbookEndsTheWalkWithOneBox()
{
    // A text file chosen as the workbook for a whole panel: one box, the
    // file untouched.
    const QString path = file("notes.xlsx");
    {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("my notes");
    }
    Window w;
    ModalDriver driver;
    driver.answerBox(QMessageBox::Yes);     // add the sheets to it
    QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    const QStringList boxes = driver.boxTexts();
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes.at(1).startsWith("warning: Can't save excel file\n" + path + " is no workbook"),
             qPrintable(boxes.at(1)));
    QCOMPARE(bytesOf(path), QByteArray("my notes"));
    QVERIFY(!progressDialog()->isVisible());
}

void tst_exportDrive::readOnlyFileIsRefused()
{
    const QString path = file("locked.xlsx");
    Window w;
    {
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
    }
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = bytesOf(path);
    for (int answer : {QMessageBox::Yes, QMessageBox::No}) {
        ModalDriver driver;
        driver.answerBox(answer);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(driver.boxTexts().mid(1), QStringList{"warning: Can't save excel file\n" + path + " is read-only"});
        QCOMPARE(bytesOf(path), before);
    }
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

void tst_exportDrive::fullDiskEndsTheWalkWithOneBox()
{
    // The whole panel into a disk that takes 4 KiB: one box, no file, no
    // temporary file left beside it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("full.xlsx");
    Window w;
    ModalDriver driver;
    {
        FileSizeLimit limit(4096);
        QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    }
    const QStringList boxes = driver.boxTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("warning: Can't save excel file\n"), qPrintable(boxes.first()));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_exportDrive::saveRunsBesideTheWindow()
{
    // The save shows itself busy and the window's loop runs while it goes:
    // a call queued as the save starts runs before the end is told.
    const QString path = file("beside.xlsx");
    Window w;
    ModalDriver driver;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QString caption;
    bool ranDuring = false;
    bool shownDuring = false;
    {
        const BusyWatch watch(dialog, [&]() {
            caption = dialog->findChild<QLabel*>("label")->text();
            QMetaObject::invokeMethod(this, [&]() {
                ranDuring = driver.boxTexts().isEmpty();
                shownDuring = dialog->isVisible();
            }, Qt::QueuedConnection);
        });
        QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    }
    QCOMPARE(caption, "Saving " + path);
    QVERIFY(ranDuring);
    QVERIFY(shownDuring);
    QCOMPARE(driver.boxTexts(), QStringList{doneLine(16, path)});
    QVERIFY(!dialog->isVisible());
    QCOMPARE(read(path).sheetNames().size(), 16);
    QCOMPARE(QDir(m_dir.path()).entryList({"beside.xlsx*"}, QDir::Files | QDir::Hidden), QStringList{"beside.xlsx"});
}

void tst_exportDrive::cancelAsTheSaveStarts()
{
    // Cancel as the busy display comes up: the file stays as it was, or
    // none is made, and nothing is left beside it.
    const QString path = file("stopped.xlsx");
    Window w;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    const auto cancel = [dialog]() { emit dialog->wasCanceled(); };
    {
        ModalDriver driver;
        const BusyWatch watch(dialog, cancel);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(driver.boxTexts(), QStringList{"Export Excel: The export was cancelled; no file was written."});
        QVERIFY(QDir(m_dir.path()).entryList({"stopped.xlsx*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    {
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
    }
    const QByteArray before = bytesOf(path);
    for (int answer : {QMessageBox::Yes, QMessageBox::No}) {
        ModalDriver driver;
        driver.answerBox(answer);
        const BusyWatch watch(dialog, cancel);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(driver.boxTexts().mid(1),
                 QStringList{"Export Excel: The export was cancelled; " + path + " was left as it was."});
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(m_dir.path()).entryList({"stopped.xlsx*"}, QDir::Files | QDir::Hidden),
                 QStringList{"stopped.xlsx"});
    }
    QVERIFY(!dialog->isVisible());
}

void tst_exportDrive::cancelWhileTheSaveRuns()
{
    // Cancel pressed while the save is between two sheets: the file stays
    // as it was, or none is made, and nothing is left beside it.
    const QString path = file("midway.xlsx");
    const QStringList beside{"midway.xlsx*"};
    Window w;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QString caption;
    bool shown = false;
    const auto press = [&]() {
        caption = dialog->findChild<QLabel*>("label")->text();
        shown = dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
    };
    {
        ModalDriver driver;
        const HeldSave held(press);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(held.held(), 1);
        QCOMPARE(caption, "Saving " + path);
        QVERIFY(shown);
        QCOMPARE(driver.boxTexts(), QStringList{"Export Excel: The export was cancelled; no file was written."});
        QVERIFY(QDir(m_dir.path()).entryList(beside, QDir::Files | QDir::Hidden).isEmpty());
    }
    {
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    for (int answer : {QMessageBox::Yes, QMessageBox::No}) {
        ModalDriver driver;
        driver.answerBox(answer);
        caption.clear();
        const HeldSave held(press);
        QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
        QCOMPARE(held.held(), 1);
        QCOMPARE(caption, "Saving " + path);
        QCOMPARE(driver.boxTexts().mid(1),
                 QStringList{"Export Excel: The export was cancelled; " + path + " was left as it was."});
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(m_dir.path()).entryList(beside, QDir::Files | QDir::Hidden), QStringList{"midway.xlsx"});
    }
    QVERIFY(!dialog->isVisible());
    // The control: the same export, not held, saves.
    ModalDriver driver;
    driver.answerBox(QMessageBox::Yes);
    QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, path));
    QCOMPARE(driver.boxTexts().mid(1), QStringList{doneLine(3, path)});
    QCOMPARE(read(path).sheetNames(), (QStringList{"Zone", "Loop1", "Loop2", "Loop5"}));
}

void tst_exportDrive::cancelEndsTheWalk()
{
    // Cancel at row 50 of Loop1 below the panel: no later node is written,
    // the file keeps its bytes, the user is told.
    const QString path = file("cancel.xlsx");
    Window w;
    {
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, path));
    }
    const QByteArray before = bytesOf(path);
    ModalDriver driver;
    driver.answerBox(QMessageBox::Yes);
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QProgressBar* bar = dialog->findChild<QProgressBar*>("progressBar");
    bool cancelled = false;
    QStringList captions;
    QMetaObject::Connection hook = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        const QString caption = dialog->findChild<QLabel*>("label")->text();
        if (value > 0 && !captions.contains(caption))
            captions << caption;
        if (value == 50 && !cancelled) {
            cancelled = true;
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
        }
    });
    QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    disconnect(hook);
    QVERIFY(cancelled);
    QCOMPARE(captions, QStringList{"Saving Loop1"});
    QCOMPARE(driver.boxTexts().mid(1),
             QStringList{"Export Excel: The export was cancelled; " + path + " was left as it was."});
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!dialog->isVisible());

    // Into a new file: none is made.
    driver.clear();
    cancelled = false;
    hook = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 50 && !cancelled) {
            cancelled = true;
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
        }
    });
    QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, file("cancel-new.xlsx")));
    disconnect(hook);
    QVERIFY(cancelled);
    QCOMPARE(driver.boxTexts(), QStringList{"Export Excel: The export was cancelled; no file was written."});
    QVERIFY(!QFile::exists(file("cancel-new.xlsx")));
}

void tst_exportDrive::treeTakesNoInputDuringTheWalk()
{
    Window w;
    ModalDriver driver;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    // Halfway through the first loop the progress dialog is hidden (as an
    // error hides it) and the user clicks another tree item.
    bool clicked = false;
    QProgressBar* bar = dialog->findChild<QProgressBar*>("progressBar");
    QMetaObject::Connection hook = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value != 100 || clicked)
            return;
        clicked = true;
        dialog->hide();
        QVERIFY(clickItem(w.tree, {"Zone"}));
        QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    });
    QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, file("loops.xlsx")));
    disconnect(hook);
    QVERIFY(clicked);
    QCOMPARE(w.tree->getCurTreeNode()->type, bran_loops);
    QVERIFY(!InputBlocker::isBlocked(&w.window));
    const XlsxProbe probe = read(file("loops.xlsx"));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Loop2", "Loop5"}));
    QCOMPARE(probe.lastRow("Loop5"), 243);
    QCOMPARE(driver.seen().size(), 2);      // the one file dialog, the end line
    // After the walk the tree answers again.
    QVERIFY(clickItem(w.tree, {"Zone"}));
    QCOMPARE(w.tree->getCurTreeNode()->type, bran_zone);
}

QTEST_MAIN(tst_exportDrive)
#include "tst_exportDrive.moc"
