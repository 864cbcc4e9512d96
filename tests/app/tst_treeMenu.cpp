/*
 * Tests the tree's context menus end to end: real mouse presses on a shown main window open a
 * menu, a ModalDriver picks the entry and answers the dialog or box behind it, and the result is
 * read back. Each test queues its answers on the driver first, then has the Window helper
 * right-click an item found by its caption path. Outcomes are checked in several places that must
 * agree: the tree's captions, the current node, the table view and the rows in the project
 * database. The row lists from loopRows serve as before and after pictures of a loop.
 */
#include "FixtureProject.h"
#include "FixtureTest.h"
#include "ModalDriver.h"
#include "TreeItems.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/config.h"
#include "Manager/devManager.h"
#include "Manager/logManager.h"
#include "Manager/project.h"
#include "UI/log/FormLog.h"

#include <QMenu>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>
#include <QtTest>

namespace {
// Every column but the key of a loop's device rows, by address.
QStringList loopRows(int panel, int loop)
{
    // A failed query gives one marker row instead of an empty list, so it can't pass for a loop
    // without devices.
    QSqlQuery query(TempProject::db());
    query.prepare("select * from DeviceInfo where ControllerID = ? and LoopId = ? and type = 0 order by DevOneCode");
    query.addBindValue(panel);
    query.addBindValue(loop);
    QStringList rows;
    if (!query.exec())
        return {"<failed>"};
    while (query.next()) {
        QStringList fields;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            // The key columns differ between any two loops. Without them, a pasted loop equals its
            // source, and controller 2's loop equals itself after it is renumbered to 20.
            if (name != "id" && name != "ControllerID" && name != "LoopId")
                fields << name + "=" + query.value(i).toString();
        }
        rows << fields.join(" ");
    }
    return rows;
}

// Changes one device through a devManager of its own, not through the tree's nodes. False means
// that no device has this address or that the save was not stored.
bool describeDevice(int panel, int loop, int address, const QString& text)
{
    devManager devices;
    devices.initData(panel, loop);
    // The map's keys are addresses as text, so address 4 is looked up as "4".
    DevInfoPtr device = devices.m_mapData.value(QString::number(address)).value<DevInfoPtr>();
    if (!device)
        return false;
    device->strDescription = text;
    device->strZoneNo = "000002";
    return devices.saveValue(QVariant::fromValue(device)).stored;
}

// A table name can't be a bound value in SQL, so it is put into the text; the controller id is
// bound.
int rowsOf(const QString& table, int controller)
{
    return TempProject::scalar(QString("select count(*) from %1 where ControllerID = ?").arg(table), {controller});
}

// The title of the shown log page's tab of every event.
QString shownAllEvents(MainWindow& window)
{
    // The window may hold more than one log page, so the visible one is picked. The tab title
    // carries the number of events, as in "All Events (3)".
    for (FormLog* page : window.findChildren<FormLog*>()) {
        if (page->isVisible())
            return page->findChild<QTabWidget*>("tabWidget")->tabText(LOGTYPE_ALLEVENTS);
    }
    return QStringLiteral("<no log page>");
}

// A shown main window with its tree, built anew by each test. Items are looked up by path at each
// use, because adding, editing or deleting a panel can replace them.
struct Window
{
    MainWindow window;
    treeWidget* tree = nullptr;

    Window()
    {
        window.resize(1400, 900);
        window.show();
        // An unexposed window only gives a warning here; the presses that follow need it on
        // screen.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("main window not exposed");
        tree = window.findChild<treeWidget*>("tree");
    }

    QTreeWidgetItem* item(const QStringList& path) { return itemAt(tree, path); }
    QStringList captions(const QStringList& path) { return childCaptions(itemAt(tree, path)); }
    // The item's centre in the window, for presses through the platform
    // layer (they set the application's mouse buttons).
    QPoint windowPos(QTreeWidgetItem* it)
    {
        // Scrolling comes first: the rectangle of an item out of view lies outside the viewport,
        // and a press there would miss it.
        tree->scrollToItem(it);
        return tree->viewport()->mapTo(&window, tree->visualItemRect(it).center());
    }
    // Sends press and release to the native window. False means only that the path has no item;
    // whether a menu opened is for the caller to check.
    bool rightClick(const QStringList& path)
    {
        QTreeWidgetItem* it = item(path);
        if (!it)
            return false;
        const QPoint pos = windowPos(it);
        QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        return true;
    }
    // Chooses a menu entry of the item; the driver answers what it opens.
    bool menu(ModalDriver& driver, const QStringList& path, const QString& entry)
    {
        // The choice is queued before the press, so the driver has it ready when the menu opens.
        driver.chooseMenu(entry);
        if (!rightClick(path))
            return false;
        // Waits until every queued answer is used up. An answer nobody asked for therefore makes
        // this false, just as a driver error does.
        return ModalDriver::waitFor([&] { return driver.pending() == 0; }) && driver.errors().isEmpty();
    }
};
} // namespace

// In each test the driver is declared before the window, so it outlives the window and whatever
// that still opens while closing.
class tst_treeMenu : public FixtureTest
{
    Q_OBJECT
private slots:
    // The entries by branch; the right press makes the item current first.
    void entriesByBranch()
    {
        struct Case
        {
            // An empty path means the root item.
            QStringList path;
            int branch;
            QStringList entries; // "none": no menu at all
        };
        // Tells "no menu" from an empty list, which stands for a menu that is shown without
        // entries.
        const QStringList none = {"none"};
        const QList<Case> cases = {
            {{}, bran_root, {"Add Panel"}},
            {{"1-Main"}, bran_panel, {"Delete Panel", "Edit Panel"}},
            {{"1-Main", "Loop", "Loop5"}, bran_loop, {"Loop copy", "Loop paste"}},
            {{"Zone"}, bran_zone, {"Set Zone Qty"}},
            {{"1-Main", "C&E"}, bran_formula, none},
            {{"1-Main", "Repeater"}, bran_repeater, none},
            {{"1-Main", "Net Group"}, bran_group, {}},
            {{"2-Vela", "ZCP", "ZCP1"}, bran_zcb, {}},
        };
        ModalDriver driver;
        Window w;
        for (const Case& c : cases) {
            const QString name = c.path.join("/");
            // The menus seen are compared as a whole list below, so those of the previous case
            // must go first.
            driver.clear();
            QVERIFY2(w.rightClick(c.path), qPrintable(name));
            QTest::qWait(50);
            // Checked before the menu, as branches without one must become current too.
            QVERIFY2(w.window.getCurNode() && w.window.getCurNode()->type == c.branch, qPrintable(name));
            auto* menu = w.tree->findChild<QMenu*>();
            if (c.entries == none) {
                QVERIFY2(driver.menus().isEmpty(), qPrintable(name));
                // The C&E case comes right after Zone, which has a menu, so a menu left over from
                // the previous item would show up here.
                QVERIFY2(!menu, qPrintable(name));
                continue;
            }
            QVERIFY2(menu, qPrintable(name));
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->text();
            QVERIFY2(texts == c.entries, qPrintable(name + ": " + texts.join(",")));
            // The menu was shown, also without entries.
            QVERIFY2(driver.menus() == QList<QStringList>({c.entries}), qPrintable(name));
        }
    }

    // A right press while the left button is held opens nothing and keeps
    // the current node.
    void rightWithLeftHeld()
    {
        ModalDriver driver;
        Window w;
        // Makes Zone current, so that a wrong switch to 1-Main below would be noticed.
        QVERIFY(w.rightClick({"Zone"}));
        QTest::qWait(50);
        TreeNode* zone = w.window.getCurNode();
        QVERIFY(zone && zone->type == bran_zone);
        driver.clear();

        const QPoint pos = w.windowPos(w.item({"1-Main"}));
        QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mousePress(w.window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        QTest::qWait(50);
        // Compares the node pointers: even a new node for the same item would count as a change.
        QCOMPARE(w.window.getCurNode(), zone);
        QCOMPARE(w.tree->getCurTreeNode(), zone);
        QVERIFY(driver.seen().isEmpty());
        // Both buttons are released again, since the application's button state would otherwise
        // carry over into the next test.
        QTest::mouseRelease(w.window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
    }

    void addPanel()
    {
        ModalDriver driver;
        Window w;
        // Cancel stores nothing and rebuilds nothing.
        w.item({"1-Main"})->setData(0, Qt::UserRole + 1, "kept");
        driver.rejectDialog();
        QVERIFY(w.menu(driver, {}, "Add Panel"));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo"), 4);
        // A rebuilt item would come without this mark, so finding it shows that the item was left
        // alone.
        QCOMPARE(w.item({"1-Main"})->data(0, Qt::UserRole + 1).toString(), QString("kept"));

        // The first free id with the dialog's defaults.
        driver.fillDialog({}, "btnOk");
        // The ids 1, 2, 4 and 10 are taken, so the new controller gets 3.
        QVERIFY(w.menu(driver, {}, "Add Panel"));
        // Controllers sort by number, not by text: 10 comes after 4. Zone stays last.
        QCOMPARE(w.captions({}), QStringList({"1-Main", "2-Vela", "3-Lumox Fire panel", "4-Remote", "10-Lumo8", "Zone"}));
        QCOMPARE(TempProject::scalar("select ControllerType from ControllerInfo where ControllerID = 3"), 241);
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 3 and "
                                     "ControllerName = 'Lumox Fire panel' and Description = '3-Lumox Fire panel'"),
                 1);
        QCOMPARE(w.captions({"3-Lumox Fire panel"}), QStringList({"Loop", "ZCP", "C&E", "Repeater", "Net Group", "Log"}));
        // The open project's own map must have grown along with the table.
        QCOMPARE(w.window.getPrj()->m_mapData.size(), 5);
    }

    void deleteAndEditPanel()
    {
        ModalDriver driver;
        Window w;
        // 12 is above the other ids, so the new controller is the fifth row, index 4, in the
        // root's table.
        driver.fillDialog({{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}, "btnOk");
        QVERIFY(w.menu(driver, {}, "Add Panel"));
        QVERIFY(w.item({"12-Lobby"}));
        // The root stays current and its table lists the new controller.
        auto* view = w.window.findChild<QTableView*>("tableView");
        QCOMPARE(w.window.getCurNode()->type, bran_root);
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(view->model()->index(4, 0).data().toString(), QString("12"));
        // Its per-controller tables come with its editors.
        QVERIFY(w.rightClick({"12-Lobby", "C&E"}));
        QVERIFY(w.rightClick({"12-Lobby", "Net Group"}));
        QTest::qWait(50);
        // In LIKE a bare underscore matches any character. Escaped, the pattern finds names ending
        // in "_12" but not ones ending in "112".
        const int tables =
            TempProject::scalar("select count(*) from sqlite_master where type = 'table' and name like '%\\_12' escape '\\'");
        // Shows that there is something to remove; otherwise the zero counts after the delete
        // would prove nothing.
        QVERIFY(tables > 0);
        QVERIFY(rowsOf("DeviceInfo", 12) > 0);

        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.menu(driver, {"12-Lobby"}, "Delete Panel"));
        QVERIFY(!w.item({"12-Lobby"}));
        QCOMPARE(w.captions({}), QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));
        for (const char* table : {"ControllerInfo", "DeviceInfo", "PanelInfo", "KeyInfo"})
            QVERIFY2(rowsOf(table, 12) == 0, table);
        // Its own tables are kept apart or, empty, gone: none is left under its id.
        QCOMPARE(TempProject::scalar("select count(*) from sqlite_master where type = 'table' and name like "
                                     "'%\\_12' escape '\\'"),
                 0);
        QVERIFY(!w.window.getPrj()->m_mapData.contains("12"));

        // Edit renumbers and renames; the devices follow.
        const QStringList loop = loopRows(2, 1);
        driver.fillDialog({{"cmbPanelId", "20"}, {"textEditPanelName", "Vela North"}}, "btnOk");
        QVERIFY(w.menu(driver, {"2-Vela"}, "Edit Panel"));
        QCOMPARE(w.captions({}), QStringList({"1-Main", "4-Remote", "10-Lumo8", "20-Vela North", "Zone"}));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 20 and "
                                     "ControllerName = 'Vela North' and ControllerType = 22"),
                 1);
        QCOMPARE(loopRows(20, 1), loop);
        // The rows were moved, not copied: none is left under the old id.
        QCOMPARE(rowsOf("DeviceInfo", 2), 0);
        // Cancel changes nothing.
        driver.rejectDialog();
        QVERIFY(w.menu(driver, {"20-Vela North"}, "Edit Panel"));
        QVERIFY(w.item({"20-Vela North"}));
    }

    // A deleted controller's log is never shown as that of a controller
    // added later under its id, and the question says it is kept. Records an
    // older program left under a free id are taken by Edit Panel as by Add
    // Panel: kept apart, with a box that says so.
    void deletedPanelsLogGoesToNoOtherPanel()
    {
        ModalDriver driver;
        Window w;
        QVERIFY(clickItem(w.tree, {"1-Main", "Log"}));
        QTRY_COMPARE(shownAllEvents(w.window), QString("All Events (3)"));

        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.menu(driver, {"1-Main"}, "Delete Panel"));
        // The question is read before clear(), which drops the recorded boxes. value(0) gives an
        // empty entry if no box came, so the text check below fails instead of crashing.
        const QString question = driver.boxes().value(0).text;
        driver.clear();
        // Takes the freed id 1 again, with another type and name.
        driver.fillDialog({{"cmbPanelId", "1"}, {"cmbsubPanelType", "Vela Fire panel"}, {"textEditPanelName", "North"}},
                          "btnOk");
        QVERIFY(w.menu(driver, {}, "Add Panel"));
        QCOMPARE(TempProject::scalar("select ControllerType from ControllerInfo where ControllerID = 1"), 22);
        QVERIFY(clickItem(w.tree, {"1-North", "Log"}));
        QTRY_COMPARE(shownAllEvents(w.window), QString("All Events (0)"));
        // The three old records are still there, under a table name of their own.
        QCOMPARE(TempProject::scalar("select count(*) from qovlog.LogInfo_1_kept1"), 3);
        // Delete Panel had already set the log apart, so adding under the id 1 finds nothing to
        // report.
        QVERIFY(driver.boxes().isEmpty());
        QVERIFY2(question.contains("Its log records are kept in the project, apart"), qPrintable(question));

        // 25 records an older program's Delete Panel left under the id 5.
        {
            // Creates LogInfo_5, which the inserts below need, although no controller has the id
            // 5.
            logManager logs;
            QVERIFY(logs.newDbTable(5));
        }
        for (int i = 1; i <= 25; ++i)
            QVERIFY(TempProject::exec("insert into qovlog.LogInfo_5 (LogId, RecordType, ControllerId) values (?, 3, 5)",
                                      {i}));
        driver.fillDialog({{"cmbPanelId", "5"}}, "btnOk");
        driver.answerBox(QMessageBox::Ok);
        // Renumbers 10 to 5, the id that holds the leftover records.
        QVERIFY(w.menu(driver, {"10-Lumo8"}, "Edit Panel"));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().first().text,
                 QString("The id 5 held what a controller no longer in the project left: 25 log record(s) in Log.db, "
                         "now under LogInfo_5_kept1. It is kept apart and shown for no controller; controller 10 takes "
                         "the id 5 without it."));
        QVERIFY(clickItem(w.tree, {"5-Lumo8", "Log"}));
        QTRY_COMPARE(shownAllEvents(w.window), QString("All Events (0)"));
        QCOMPARE(TempProject::scalar("select count(*) from qovlog.LogInfo_5_kept1"), 25);
    }

    void loopCopyPaste()
    {
        ModalDriver driver;
        Window w;
        // Gives Loop2 content of its own, so the later pastes can tell which loop was copied.
        QVERIFY(describeDevice(1, 2, 4, "Second loop"));
        const QStringList loop1 = loopRows(1, 1);
        const QStringList loop2 = loopRows(1, 2);
        // If Loop5 already equalled Loop1, the paste check below would pass without a paste.
        QVERIFY(loop1 != loopRows(1, 5));

        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop5"}, "Loop paste"));
        QCOMPARE(loopRows(1, 5), loop1);
        // The pasted loop is the current node, its devices loaded.
        TreeNode* node = w.window.getCurNode();
        QVERIFY(node && node->type == bran_loop && node->nPanelId == 1 && node->id == 5);
        // The node's map is checked as well as the table: the device at address 1 must show the
        // pasted description.
        QCOMPARE(node->pManager->m_mapData.value("1").value<DevInfoPtr>()->strDescription, QString("Entrance"));

        // The last copy decides.
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop2"}, "Loop copy"));
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop5"}, "Loop paste"));
        QCOMPARE(loopRows(1, 5), loop2);
        // Copying and pasting leave the source loop as it was.
        QCOMPARE(loopRows(1, 1), loop1);

        // Another panel family's loop takes no network models and types.
        const QStringList vela = loopRows(2, 1);
        driver.clear();
        QVERIFY(w.menu(driver, {"2-Vela", "Loop", "Loop1"}, "Loop paste"));
        // Loop2 of controller 1 is still the copied loop here. The refusal must leave each of the
        // target's rows alone and say why in a single box.
        QCOMPARE(loopRows(2, 1), vela);
        QCOMPARE(driver.boxes().size(), 1);
        QVERIFY(driver.boxes().first().text.contains("another panel family"));
    }

    // A paste with nothing to paste from leaves the target as it was.
    void pasteWithoutSource()
    {
        ModalDriver driver;
        Window w;
        const QStringList target = loopRows(1, 5);
        // A full loop has 242 rows. The count also rules out the marker of a failed read, which
        // would equal itself in the comparisons below.
        QVERIFY(target.size() == 242);
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop5"}, "Loop paste"));
        QCOMPARE(loopRows(1, 5), target);

        // The second way to have no source: the loop is copied, then its controller is deleted
        // before the paste.
        QVERIFY(w.menu(driver, {"2-Vela", "Loop", "Loop1"}, "Loop copy"));
        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.menu(driver, {"2-Vela"}, "Delete Panel"));
        QVERIFY(w.menu(driver, {"1-Main", "Loop", "Loop5"}, "Loop paste"));
        QCOMPARE(loopRows(1, 5), target);
    }

    void setZoneQty()
    {
        ModalDriver driver;
        Window w;
        auto* view = w.window.findChild<QTableView*>("tableView");
        driver.fillDialog({{"lineEditQty", "120"}}, "btnOk");
        QVERIFY(w.menu(driver, {"Zone"}, "Set Zone Qty"));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 120);
        QVERIFY(view->isVisible());
        QCOMPARE(view->model()->rowCount(), 120);
        // Rows count from 0, so index 119 is zone 120, shown padded to six digits.
        QCOMPARE(view->model()->index(119, 0).data().toString(), QString("000120"));

        // The 30 is typed in before Cancel, so the checks show that the entered value is dropped.
        driver.fillDialog({{"lineEditQty", "30"}}, "btnCancel");
        QVERIFY(w.menu(driver, {"Zone"}, "Set Zone Qty"));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 120);
        QCOMPARE(view->model()->rowCount(), 120);
    }
};

// The class is declared in a .cpp file, so the moc code for its Q_OBJECT has to be included after
// it.
QTEST_MAIN(tst_treeMenu)
#include "tst_treeMenu.moc"
