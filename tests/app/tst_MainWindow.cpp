/*
 * Drives the main window as a user would, through clicks on its tree, table and buttons, and
 * through signals emitted on its transfer engine. It then compares what the window shows with what
 * the project database holds. The tests that need a window first set up an application folder or
 * fixture project, because the window opens the last project as it comes up. Where message boxes
 * are expected, a ModalDriver is also made before the window. The open project and the net mode
 * live in the CGlobal singleton and so outlast a single window. The last test makes no window and
 * runs the built program as a child process.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "TreeItems.h"
#include "ViewTexts.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/transfer.h"
#include "Dialog/progressDlg.h"
#include "Manager/devManager.h"
#include "Manager/fileManager.h"
#include "Manager/project.h"
#include "Manager/zcbsManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// One loop device edited as the device table edits it.
bool setDevice(int panel, int loop, int address, const QString& zone, int number, int type)
{
    // A manager of its own loads the loop, separate from the one a tree node holds. Its map is
    // keyed by the address as plain decimal text, so address 7 is found under "7".
    devManager manager;
    manager.initData(panel, loop);
    DevInfoPtr device = manager.m_mapData.value(QString::number(address)).value<DevInfoPtr>();
    // An address the loop lacks gives an invalid variant and so a null pointer. The false makes
    // the caller's QVERIFY fail instead of crashing here.
    if (!device)
        return false;
    device->strZoneNo = zone;
    device->nZoneLocalNo = number;
    device->nDeviceType = type;
    return manager.saveValue(QVariant::fromValue(device)).stored;
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT
private:
    // Owns the main window for one test or one inner block; leaving the scope destroys it. window
    // must stay declared before tree, because members are initialised in that order and tree is
    // looked up inside window.
    struct Window
    {
        MainWindow window;
        treeWidget* tree;
        // Gives null for a name no button has, so a renamed button crashes the callers that use
        // the result directly; formAndIcons checks the names first.
        QToolButton* button(const char* name) { return window.findChild<QToolButton*>(name); }
        Window() : tree(window.findChild<treeWidget*>("tree"))
        {
            // A window that is not exposed in time only brings a warning, and the test goes on
            // with it.
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                qWarning("main window not exposed");
        }
    };

private slots:
    // QtTest runs this before every test. It matters because selectionHandler ends on a net mode
    // case and leaves the mode switched on in the singleton.
    void init()
    {
        CGlobal::instance()->setNetMode(false);
    }

    void formAndIcons()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        Window w;
        w.window.resize(1400, 800);
        QTest::qWait(20);
        // Object name and caption of each button, in the order they stand from left to right; the
        // loop relies on that order for its position check.
        const QList<QPair<const char*, const char*>> buttons = {
            {"btnPrj", "Project Managment"}, {"btnDownload", "To Panel"}, {"btnUpload", "To PC"},
            {"btnBack", "Back"}, {"btnCodeChk", "CodeChk"}, {"btnModuleType", "Device Model"},
            {"btnDeviceType", "Device Type"}, {"btnExportExcel", "Export Excel"}, {"btnSimulator", "Simulator"},
            {"btnLang", "Language Set"}, {"btnNetMode", "NetMode Set"}, {"btnAbout", "About"}};
        QStringList enabled;
        // Starts below zero so that a first button at x = 0 still counts as further right.
        int left = -1;
        for (const auto& b : buttons) {
            QToolButton* button = w.button(b.first);
            QVERIFY2(button, b.first);
            QCOMPARE(button->text(), QString(b.second));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QVERIFY2(!button->icon().pixmap(48, 48).isNull(), b.first);
            QVERIFY(button->height() <= 80 && button->width() >= 80);
            QVERIFY2(button->x() > left, b.first); // left to right in table order
            left = button->x();
            // The whole text shows, and the button is within the window.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 4 <= button->width(), b.first);
            // Icon above text: 48 px of icon, one line of text and 4 px to spare must fit into the
            // button's height, which is held to 80 at most above.
            QVERIFY2(button->iconSize().height() + button->fontMetrics().height() + 4 <= button->height(), b.first);
            // The mapped point lies one pixel past the button's last column, so a button flush
            // with the window's right edge still passes.
            QVERIFY2(button->mapTo(&w.window, QPoint(button->width(), 0)).x() <= w.window.width(), b.first);
            // The strip shows the whole button: nothing of its text is cut off below.
            QVERIFY2(button->parentWidget()->rect().contains(button->geometry()), b.first);
            if (button->isEnabled())
                enabled << b.first;
        }
        // With no project open just these six may be used; the other six wait for a selection in
        // the tree.
        QCOMPARE(enabled, QStringList({"btnPrj", "btnCodeChk", "btnSimulator", "btnLang", "btnNetMode", "btnAbout"}));
        saveScreenshot(&w.window, "MainWindow_1400");
        // A QIcon for a missing resource is made without complaint and only shows up as a null
        // pixmap, hence the check on the pixmap.
        for (const char* menuIcon : {"pNew", "pOpen", "pSave", "pClose", "Config"})
            QVERIFY2(!QIcon(QString(":/image/%1.png").arg(menuIcon)).pixmap(32, 32).isNull(), menuIcon);
        // Each button shows its full drawing as a 48 px icon shows it, enabled or not.
        const QList<QPair<const char*, const char*>> drawings = {
            {"btnPrj", "project"}, {"btnDownload", "toPanel"}, {"btnUpload", "toPC"},
            {"btnBack", "undo"}, {"btnCodeChk", "check"}, {"btnModuleType", "module"},
            {"btnDeviceType", "deviceType"}, {"btnExportExcel", "Excel"}, {"btnSimulator", "Simulator"},
            {"btnLang", "LangSet"}, {"btnNetMode", "NetMode"}, {"btnAbout", "About"}};
        for (const auto& d : drawings) {
            const QIcon full(QString(":/image/%1@2x.png").arg(d.second));
            // QIcon does not scale a drawing up, so a source smaller than 96 px would give a
            // smaller pixmap and fail here.
            QCOMPARE(full.pixmap(96, 96).size(), QSize(96, 96));
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                // Compared pixel by pixel in both modes, so a wrong, cropped or rescaled drawing
                // fails even though the icon is not null.
                const QImage shown = w.button(d.first)->icon().pixmap(48, 48, mode).toImage();
                QVERIFY2(shown == full.pixmap(48, 48, mode).toImage(), d.first);
            }
        }

        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1"));
        QVERIFY(w.tree->isHeaderHidden());
        QVERIFY(w.tree->width() >= 150);
        // The duplicate-device pane is not shown (it is made at its first use).
        const QWidget* codeChk = w.window.findChild<QWidget*>("widgetCodeChk");
        QVERIFY(!codeChk || codeChk->isHidden());
        QVERIFY(w.window.findChild<QWidget*>("widget")->isHidden());
        // The form's widgets live on in the splitter layout.
        QVERIFY(w.window.findChild<QTableView*>("tableView")->isVisible());
        QVERIFY(w.window.findChild<QWidget*>("widgetTitle")->isVisible());
    }

    void startsWithoutLastProject()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        ModalDriver driver;
        // Must be registered before the window is made. QtTest also fails the test if the message
        // does not come, so this checks the message as well as silencing it.
        QTest::ignoreMessage(QtDebugMsg, "Open last project database failed!");
        {
            // The inner block destroys the window before the boxes are counted, so a dialog raised
            // while closing would be counted too.
            Window w;
            QTest::qWait(30);
            QCOMPARE(w.tree->topLevelItemCount(), 0);
            // The window has its project object even with nothing open; whether a project is open
            // is told by the pointer in CGlobal, which is null here.
            QVERIFY(w.window.getPrj());
            QVERIFY(!CGlobal::instance()->getProject());
            QVERIFY(!w.button("btnDownload")->isEnabled());
            // CodeChk without a project finds nothing.
            QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
            QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }));
        }
        QCOMPARE(driver.boxes().value(0).text, QString("No repeated device"));
        QCOMPARE(driver.seen().size(), 1);
    }

    void reopensTheFixture()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        {
            Window w;
            QCOMPARE(w.window.windowTitle(), "QOVDEF V4.1 - " + fixture.name());
            QCOMPARE(CGlobal::instance()->getProject(), w.window.getPrj());
            QCOMPARE(w.tree->topLevelItemCount(), 1);
            QCOMPARE(w.tree->topLevelItem(0)->text(0), fixture.name());
            QCOMPARE(childCaptions(w.tree->topLevelItem(0)),
                     QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));

            // The root shows the project table, ids in numeric order.
            QVERIFY(clickItem(w.tree, {}));
            auto* view = w.window.findChild<QTableView*>("tableView");
            QVERIFY(view->isVisible());
            // Sorted as text, 10 would come between 1 and 2.
            QCOMPARE(columnTexts(view->model(), 0), QStringList({"1", "2", "4", "10"}));
            QCOMPARE(columnTexts(view->model(), 2), QStringList({"Main", "Vela", "Remote", "Lumo8"}));
            w.window.resize(1600, 800);
            QVERIFY(!saveScreenshot(&w.window, "MainWindow_project").isEmpty());
        }
        // The window is gone by now and must have taken its project out of the singleton, or the
        // next test would start with a dangling one.
        QVERIFY(!CGlobal::instance()->getProject());
    }

    // The last project found damaged at its open is left with a message, and
    // the file stays byte for byte as it was.
    void damagedLastProjectIsLeft()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString file = fixture.filePath("QovFireSystem.db");
        // The window opens the file afresh, as at a program start, where no
        // project is open yet.
        QSqlDatabase::database(dbManager::projectConnection()).close();
        CGlobal::instance()->setProject(nullptr);
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadWrite));
        // The first 4096 bytes stay, with the SQLite header at their start, so the file still
        // looks like a database. Bytes 4096 to 12287 are overwritten, and the damage has to be
        // found further in.
        QVERIFY(raw.seek(4096));
        QVERIFY(raw.write(QByteArray(2 * 4096, '\xab')) == 2 * 4096);
        raw.close();
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The reference is read after the damage and after the close that flushed it; it is what
        // the file must still hold at the end.
        const QByteArray bytes = raw.readAll();
        raw.close();

        ModalDriver driver;
        // The answer is lined up before the window exists, as the box may come while the window is
        // still starting.
        driver.answerBox(QMessageBox::Ok);
        {
            Window w;
            // The box may also come after the constructor has returned, so the test polls for up
            // to 20 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(driver.boxes().size(), 1, 20000);
            const QString text = driver.boxes().first().text;
            QVERIFY2(text.startsWith("The last project's database "), qPrintable(text));
            QVERIFY2(text.contains("/QovFireSystem.db cannot be opened: "), qPrintable(text));
            QCOMPARE(w.tree->topLevelItemCount(), 0);
            QVERIFY(!CGlobal::instance()->getProject());
            // The false keeps database() from opening the connection itself, which it does by
            // default and which would spoil the check.
            QVERIFY(!QSqlDatabase::database(dbManager::projectConnection(), false).isOpen());
            QVERIFY(!w.button("btnUpload")->isEnabled());
        }
        // Read again only after the window is destroyed, so a write made while closing would be
        // caught as well.
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), bytes);
    }

    // The buttons a tree selection enables, by node kind, panel type and
    // network mode, through clicks on one window.
    void selectionHandler()
    {
        // One selection to try. The path holds the captions below the root, an empty one meaning
        // the root itself; expected has one digit per button, 1 for enabled, in the order in which
        // the loop asks for them.
        struct Case
        {
            const char* name;
            QStringList path;
            bool netMode;
            const char* expected; // To Panel, To PC, Export Excel, Device Type, Device Model
        };
        // Net mode takes both transfers away from panel types 22 and 160 but not from 241:
        // "2-Vela" goes from 11110 to 00110, while "1-Main" keeps 11111.
        const Case cases[] = {
            {"root", {}, false, "00000"},
            {"panel 241", {"1-Main"}, false, "11111"},
            {"panel 241, net mode", {"1-Main"}, true, "11111"},
            {"repeater machine 241", {"4-Remote"}, false, "11111"},
            {"panel 22", {"2-Vela"}, false, "11110"},
            {"panel 22, net mode", {"2-Vela"}, true, "00110"},
            {"panel 160", {"10-Lumo8"}, false, "11110"},
            {"panel 160, net mode", {"10-Lumo8"}, true, "00110"},
            {"loops 241", {"1-Main", "Loop"}, false, "11100"},
            {"loops 22", {"2-Vela", "Loop"}, false, "00100"},
            {"loops 160", {"10-Lumo8", "Loop"}, false, "00100"},
            {"loop 22", {"2-Vela", "Loop", "Loop1"}, false, "11100"},
            {"loop 22, net mode", {"2-Vela", "Loop", "Loop1"}, true, "00100"},
            {"loop 241, net mode", {"1-Main", "Loop", "Loop5"}, true, "11100"},
            {"key panel 241", {"1-Main", "ZCP", "ZCP1"}, false, "11100"},
            {"C&E 22", {"2-Vela", "C&E"}, false, "11100"},
            {"group 241", {"1-Main", "Net Group"}, false, "11000"},
            {"log 241", {"1-Main", "Log"}, false, "01100"},
            {"log 160, net mode", {"10-Lumo8", "Log"}, true, "00100"},
            {"zone", {"Zone"}, false, "11100"},
            {"zone, net mode", {"Zone"}, true, "11100"},
        };

        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Window w;
        for (const Case& c : cases) {
            // Set before the click, and for some neighbouring cases the same item is clicked
            // again, as with "2-Vela". The states must then follow the mode although the selection
            // has not moved.
            CGlobal::instance()->setNetMode(c.netMode);
            QVERIFY2(clickItem(w.tree, c.path), c.name);
            // Window and tree each report a current node; the two must agree, or a button would
            // act on another node than the one highlighted.
            QVERIFY2(w.window.getCurNode() && w.window.getCurNode() == w.tree->getCurTreeNode(), c.name);
            QString states;
            for (const char* name : {"btnDownload", "btnUpload", "btnExportExcel", "btnDeviceType", "btnModuleType"})
                states += w.button(name)->isEnabled() ? '1' : '0';
            QVERIFY2(states == c.expected, qPrintable(QString("%1: %2").arg(c.name, states)));
            QVERIFY2(!w.button("btnBack")->isEnabled(), c.name);
        }
    }

    // The key panel count chosen through the cell's drop-down: the key
    // panels are stored and the tree shows them.
    void keyPanelCountThroughTheTable()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Window w;
        w.window.resize(1600, 800);
        QVERIFY(clickItem(w.tree, {"1-Main", "ZCP"}));
        auto* view = w.window.findChild<QTableView*>("tableView");
        const QModelIndex count = view->model()->index(0, 1);
        QCOMPARE(count.data().toInt(), 2);
        // visualRect() is in viewport coordinates, which is why the clicks go to the viewport and
        // not to the view.
        const QPoint pos = view->visualRect(count).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        // While a cell is being edited, indexWidget() returns its open editor; null here means the
        // double click opened none.
        auto* combo = qobject_cast<QComboBox*>(view->indexWidget(count));
        QVERIFY(combo);
        // 33 entries ending in "32" at index 32: the choices run from 0 to 32.
        QCOMPARE(combo->count(), 33);
        QCOMPARE(combo->itemText(32), QString("32"));
        saveScreenshot(&w.window, "MainWindow_keyPanelCount");
        QTest::keyClicks(combo, "5");
        // The view deletes a closed editor through the event loop, so its going has to be waited
        // for.
        QTRY_VERIFY(!view->indexWidget(count));

        // A fresh manager reads the count back from the database, so a change held only by the
        // window's own manager would not pass.
        zcbsManager stored;
        stored.initData(FixtureProject::MainId, 0);
        QCOMPARE(stored.getZcbCount(), 5);
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "ZCP"})),
                 QStringList({"ZCP1", "ZCP2", "ZCP3", "ZCP4", "ZCP5"}));
        QCOMPARE(count.data().toInt(), 5);
    }

    void backUndoesTheLastChange()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        Window w;
        QVERIFY(clickItem(w.tree, {"1-Main", "Loop", "Loop1"}));
        TreeNode* node = w.window.getCurNode();
        QVERIFY(node && node->pManager);
        // A transfer makes the node current again: still one undo connection.
        w.window.setCurNode(node);
        w.window.setCurNode(node);

        // A second connection sees only what the first has committed, so description() shows what
        // is really stored, not a change still pending.
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(fixture.filePath("QovFireSystem.db"));
        QVERIFY(reader.open());
        auto description = [&] {
            QSqlQuery q(reader);
            q.exec("SELECT Description FROM DeviceInfo WHERE ControllerID = 1 AND LoopId = 1 AND type = 0 "
                   "AND DevOneCode = 1");
            return q.next() ? q.value(0).toString() : QString("<none>");
        };
        QCOMPARE(description(), QString("Entrance"));

        dbManager* manager = node->pManager.data();
        QSignalSpy undoSpy(manager, &dbManager::sigUndoEnabled);
        DevInfoPtr device = manager->m_mapData.value("1").value<DevInfoPtr>();
        QVERIFY(device);
        // The undo entry goes in before the description changes, since Back has to return to
        // "Entrance".
        manager->insertUndoList("1", QVariant::fromValue(device));
        device->strDescription = "Changed";
        QVERIFY(manager->saveValue(QVariant::fromValue(device)));
        QVERIFY(w.button("btnBack")->isEnabled());
        QCOMPARE(description(), QString("Changed"));

        QTest::mouseClick(w.button("btnBack"), Qt::LeftButton);
        QCOMPARE(description(), QString("Entrance"));
        QVERIFY(!w.button("btnBack")->isEnabled());
        // One signal when the entry came in and Back went on, one when the undo used it up and
        // Back went off.
        QCOMPARE(undoSpy.count(), 2);

        // Another node starts with Back off, and the manager left behind no
        // longer drives it.
        manager->insertUndoList("1", QVariant::fromValue(device));
        QVERIFY(w.button("btnBack")->isEnabled());
        // The manager belongs to the node being left. QPointer turns null once it is deleted, so
        // the check below guards the call that follows.
        QPointer<dbManager> left = manager;
        QVERIFY(clickItem(w.tree, {"1-Main", "Loop", "Loop2"}));
        QVERIFY(!w.button("btnBack")->isEnabled());
        QVERIFY(left); // freed only when the event loop runs again
        // Reports an undo entry from the old manager; if the window were still connected to it,
        // Back would light up for the wrong node.
        left->insertUndoList("1", QVariant::fromValue(device));
        QVERIFY(!w.button("btnBack")->isEnabled());
        reader.close();
        // The handle must let go of the connection before removeDatabase(), otherwise Qt warns
        // that it is still in use.
        reader = QSqlDatabase();
        QSqlDatabase::removeDatabase("reader");
    }

    void uploadCountAndErrors()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        Window w;
        progressDlg* dlg = progressDialog();
        QVERIFY(dlg);
        auto* bar = dlg->findChild<QProgressBar*>("progressBar");
        transfer* engine = w.window.getTransfer().data();
        QVERIFY(engine);

        QVERIFY(clickItem(w.tree, {"1-Main"}));
        // The signals are emitted by hand, so no link is needed, and the window has handled each
        // one by the time emit returns.
        emit engine->sigSendUploadCount(7);
        // The same count gives different maximums: 7 becomes 13 for the "1-Main" node but stays 7
        // for "2-Vela" below.
        QCOMPARE(bar->maximum(), 13);
        QVERIFY(dlg->isVisible());

        QVERIFY(clickItem(w.tree, {"2-Vela"}));
        emit engine->sigSendUploadCount(7);
        QCOMPARE(bar->maximum(), 7);
        // Progress reaches the dialog.
        emit engine->sigSendProcessValues(3);
        QCOMPARE(bar->value(), 3);
        // A count of zero means nothing to transfer, and the dialog closes.
        emit engine->sigSendUploadCount(0);
        QVERIFY(dlg->isHidden());

        // Brings the dialog up again, so that the hiding checked next is due to the error message
        // alone.
        emit engine->sigSendUploadCount(2);
        QVERIFY(dlg->isVisible());
        emit engine->sigSendErrorMsg("Communication time out!");
        QVERIFY(dlg->isHidden());
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Note"));
        QCOMPARE(driver.boxes().at(0).text, QString("Communication time out!"));
    }

    void codeChk()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        Window w;
        // Looks the pane up afresh each time because it is made only at first use; null stands for
        // both not made yet and hidden.
        const auto shownPane = [&w] {
            auto* pane = w.window.findChild<QWidget*>("widgetCodeChk");
            return pane && pane->isVisible() ? pane : nullptr;
        };

        // The template's devices share numbers only in zone 000000: none counts.
        QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Tips"));
        QCOMPARE(driver.boxes().at(0).text, QString("No repeated device"));
        QVERIFY(!shownPane());

        // All three devices get number 3 and type 12. The two in zone 000001 clash across panels 1
        // and 2; the third is in zone 000000 and must not be listed.
        QVERIFY(setDevice(1, 2, 7, "000001", 3, 12));
        QVERIFY(setDevice(2, 1, 9, "000001", 3, 12));
        QVERIFY(setDevice(10, 1, 20, "000000", 3, 12));
        QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
        // Still the one box from before: found duplicates open the pane instead of a message.
        QCOMPARE(driver.boxes().size(), 1);
        QWidget* pane = shownPane();
        QVERIFY(pane);
        auto* table = pane->findChild<QTableWidget*>("tableWidget");
        QCOMPARE(table->rowCount(), 2);
        QStringList rows = {rowTexts(table, 0).join(' '), rowTexts(table, 1).join(' ')};
        rows.sort();
        // The first text joins zone 000001, number 003 and type 12. After it come panel 001, loop
        // 02 and address 007, as set above. The rows are sorted first, so the table's own order
        // does not matter.
        QCOMPARE(rows, QStringList({"00000100312 001 02 007", "00000100312 002 01 009"}));
        saveScreenshot(&w.window, "MainWindow_codechk");

        QTest::mouseClick(pane->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        QVERIFY(pane->isHidden());
        // Closing the pane clears the header items too, so the next search has to set them again,
        // as checked below.
        QVERIFY(!table->horizontalHeaderItem(0));
        QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
        QVERIFY(pane->isVisible());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Device Number"));
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("Address"));

        // No duplicates left: the pane goes.
        QVERIFY(setDevice(2, 1, 9, "000001", 4, 12));
        QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
        QVERIFY(pane->isHidden());
        QCOMPARE(driver.boxes().size(), 2);

        // Closing the project takes its duplicates with it.
        QVERIFY(setDevice(2, 1, 9, "000001", 3, 12));
        QTest::mouseClick(w.button("btnCodeChk"), Qt::LeftButton);
        QVERIFY(pane->isVisible());
        // The menu choice is lined up before the click that opens the menu; pending() falls to 0
        // once it has been used.
        driver.chooseMenu("\tClose project");
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QVERIFY(pane->isHidden());
        QCOMPARE(table->rowCount(), 0);
    }

    // The program starts in its own folder: it removes old day folders,
    // shows its window and writes its log there. The folder is a copy of
    // the build's without what runs left there: the log holds this
    // program's lines alone.
    void programStartsAndLogs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyAppTemplate(dir.path()));
        QVERIFY(!QDir(dir.filePath("log")).exists());
        QVERIFY(QFile::copy(TempAppDir::templateDir() + "/QovCfg", dir.filePath("QovCfg")));
        // Adds the owner's execute right to whatever rights the copy has; without it the program
        // could not start.
        QFile::setPermissions(dir.filePath("QovCfg"), QFile::permissions(dir.filePath("QovCfg")) | QFile::ExeOwner);
        // A day folder named for 40 days ago, old enough that the program must remove it at its
        // start.
        const QString old = "log/" + QDate::currentDate().addDays(-40).toString("yyyy-MM-dd");
        QVERIFY(QDir().mkpath(dir.filePath(old)));

        QProcess program;
        program.setProgram(dir.filePath("QovCfg"));
        // Deliberately not the program's folder: the log turning up under dir shows that the
        // program goes by its own place and not by the working directory.
        program.setWorkingDirectory(QDir::tempPath());
        program.start();
        QVERIFY(program.waitForStarted());

        // The program is left running until it wrote both lines (a test
        // under load may wait long); the day folder goes before them.
        const QString started = "  file://:0  QovCfg started \r\n";
        const QString failed = "  file://:0  Open last project database failed! \r\n";
        QString log;
        const auto logged = [&] {
            // The day may turn while the program starts: either day's log.
            for (const QDate& day : {QDate::currentDate(), QDate::currentDate().addDays(-1)}) {
                QFile f(dir.filePath("log/" + day.toString("yyyy-MM-dd") + "/Logs.txt"));
                if (f.open(QIODevice::ReadOnly)) {
                    log = QString::fromUtf8(f.readAll());
                    if (log.contains(failed))
                        return true;
                }
            }
            // Also ends the wait when the program has exited, so a crash fails at once instead of
            // after the full minute.
            return program.state() != QProcess::Running;
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(), 60000);
        // Taken before kill(), after which the state no longer tells whether the wait ended by the
        // log line or by the program's exit.
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(running, program.readAllStandardError().constData());
        // Each log line starts with a time such as 12:34:56 789. The rest is escaped because it is
        // literal text, not a pattern.
        QVERIFY2(QRegularExpression("\\d\\d:\\d\\d:\\d\\d \\d\\d\\d" + QRegularExpression::escape(started))
                     .match(log).hasMatch(),
                 qPrintable(log));
        // The wait looked only for the second line, so this checks that the start line is there
        // ahead of it.
        QVERIFY2(log.indexOf(started) < log.indexOf(failed), qPrintable(log));
        QVERIFY(!QDir(dir.filePath(old)).exists());
    }
};

// Makes a full QApplication, which the widgets need, and runs all the tests in this one process.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
