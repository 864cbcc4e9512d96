// Export Excel on the main window: which nodes of the selected subtree land
// in the one workbook, in which order, with which progress and messages;
// the window takes no input while the walk runs.
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TreeItems.h"
#include "XlsxProbe.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "COM/config.h"
#include "Dialog/progressDlg.h"
#include "UI/InputBlocker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QStringList kFormulaSheets{"Formula_Alarm", "Formula_Fault", "Formula_Active", "Formula_Mix"};
const QStringList kLogSheets{"Log_Alarm", "Log_Supervisory", "Log_Fault", "Log_Disable", "Log_Status",
                             "Log_AllEvents"};

QStringList boxTexts(const ModalDriver& driver)
{
    QStringList texts;
    for (const ModalDriver::Box& box : driver.boxes())
        texts << box.title + ": " + box.text;
    return texts;
}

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
    void descendantWithoutRowsStopsAlone();
    void selectedNodeWithoutRowsStopsTheExport();
    void zoneTableRowsDecideTheExport();
    void velaNKeyPanelCountsSixtyFourKeys();
    void cancelledFileDialogDoesNothing();
    void unwritableFileStopsTheExport();
    void cancelStopsOneNodeOnly();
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
    QVERIFY(w.exportNode(driver, {"1-Main"}, path));
    QCOMPARE(boxTexts(driver), QStringList());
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
    QVERIFY(!dialog->isVisible());      // each node's run closed it
    QCOMPARE(dialog->findChild<QLabel*>("label")->text(), QString("Saving Log"));
    // The tree's current node is still the panel.
    QCOMPARE(w.tree->getCurTreeNode()->type, bran_panel);
}

void tst_exportDrive::descendantWithoutRowsStopsAlone()
{
    // The VelaN panel's log holds no records: its box alone, the other
    // sheets are written.
    Window w;
    ModalDriver driver;
    const QString path = file("vela.xlsx");
    QVERIFY(w.exportNode(driver, {"2-Vela"}, path));
    QCOMPARE(boxTexts(driver), QStringList{"warning: The data is empty"});
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "ZCP1", "Repeater"}));
    QCOMPARE(probe.lastRow("ZCP1"), 65);
    QCOMPARE(probe.lastRow("Repeater"), 11);
}

void tst_exportDrive::selectedNodeWithoutRowsStopsTheExport()
{
    Window w;
    ModalDriver driver;
    const QString path = file("remote-log.xlsx");
    QVERIFY(w.exportNode(driver, {"4-Remote", "Log"}, path));
    QCOMPARE(boxTexts(driver),
             (QStringList{"warning: The data is empty", "warning: Can't save excel file Completely"}));
    QVERIFY(!QFile::exists(path));
}

void tst_exportDrive::zoneTableRowsDecideTheExport()
{
    {
        Window w;
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, file("zones.xlsx")));
        QCOMPARE(boxTexts(driver), QStringList());
        const XlsxProbe probe = read(file("zones.xlsx"));
        QCOMPARE(probe.sheetNames(), QStringList{"Zone"});
        QCOMPARE(probe.lastRow("Zone"), 101);
        QCOMPARE(probe.text("Zone", "B2"), QString("Ground floor"));
    }
    // An empty zone table: nothing is written and nothing is said.
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    const int zones = info.nMaxZone;
    info.nMaxZone = 0;
    QVERIFY(config::instance()->setSysSetXmlInfo(info));
    {
        Window w;
        ModalDriver driver;
        QVERIFY(w.exportNode(driver, {"Zone"}, file("nozones.xlsx")));
        QCOMPARE(boxTexts(driver), QStringList());
        QVERIFY(!QFile::exists(file("nozones.xlsx")));
    }
    info.nMaxZone = zones;
    QVERIFY(config::instance()->setSysSetXmlInfo(info));
}

void tst_exportDrive::velaNKeyPanelCountsSixtyFourKeys()
{
    Window w;
    ModalDriver driver;
    QVERIFY(w.exportNode(driver, {"2-Vela", "ZCP", "ZCP1"}, file("vela-zcp.xlsx")));
    QCOMPARE(boxTexts(driver), QStringList());
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QProgressBar*>("progressBar")->maximum(), 64);
    QCOMPARE(dialog->findChild<QLabel*>("label")->text(), QString("Saving Zcp1"));
    QVERIFY(!dialog->isVisible());
    const XlsxProbe probe = read(file("vela-zcp.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"ZCP1"});
    QCOMPARE(probe.text("ZCP1", "A65"), QString("KEY64"));
}

void tst_exportDrive::cancelledFileDialogDoesNothing()
{
    Window w;
    ModalDriver driver;
    QVERIFY(w.exportNode(driver, {"1-Main"}, QString()));
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(boxTexts(driver), QStringList());
    QVERIFY(QDir(m_dir.path()).entryList({"data.xlsx"}).isEmpty());
}

void tst_exportDrive::unwritableFileStopsTheExport()
{
    const QString path = file("notes.xlsx");
    {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("my notes");
    }
    Window w;
    ModalDriver driver;
    driver.answerBox(QMessageBox::Yes);     // replace the existing file
    QVERIFY(w.exportNode(driver, {"Zone"}, path));
    QCOMPARE(boxTexts(driver).mid(1),
             (QStringList{"warning: Can't save excel file", "warning: Can't save excel file Completely"}));
    QFile text(path);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray("my notes"));
    QVERIFY(!progressDialog()->isVisible());
}

void tst_exportDrive::cancelStopsOneNodeOnly()
{
    Window w;
    ModalDriver driver;
    progressDlg* dialog = progressDialog();
    QVERIFY(dialog);
    QProgressBar* bar = dialog->findChild<QProgressBar*>("progressBar");
    bool cancelled = false;
    QMetaObject::Connection hook = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 50 && !cancelled) {
            cancelled = true;
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
        }
    });
    QVERIFY(w.exportNode(driver, {"1-Main", "Loop"}, file("cancel.xlsx")));
    disconnect(hook);
    QVERIFY(cancelled);
    QCOMPARE(boxTexts(driver), QStringList());
    const XlsxProbe probe = read(file("cancel.xlsx"));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Loop2", "Loop5"}));
    QCOMPARE(probe.lastRow("Loop1"), 51);       // 50 rows, then the cancel
    QCOMPARE(probe.lastRow("Loop2"), 243);
    QCOMPARE(probe.lastRow("Loop5"), 243);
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
    QCOMPARE(driver.seen().size(), 1);      // the one file dialog
    // After the walk the tree answers again.
    QVERIFY(clickItem(w.tree, {"Zone"}));
    QCOMPARE(w.tree->getCurTreeNode()->type, bran_zone);
}

QTEST_MAIN(tst_exportDrive)
#include "tst_exportDrive.moc"
