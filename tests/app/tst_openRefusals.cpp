// The open of a project ends with a true word when the store refuses it: a
// project that cannot be read is said so in one box and not shown as an
// empty one; what the open writes for the layout (the repeaters a controller
// lacks) is told in one box when the store refuses it, and the project stays
// open as stored. So is what a later rebuild of the tree writes for it.
#include "FileBytes.h"
#include "BuildPaths.h"
#include "FileSizeLimit.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "ModalDriver.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "mainwindow.h"
#include "Manager/dbManager.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QTableView>
#include <QWindow>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {

const char* const kVelaRepeaters = "select count(*) from DeviceInfo where ControllerID = 2 and type = 3";
const char* const kMainRepeaters = "select count(*) from DeviceInfo where ControllerID = 1 and type = 3";

// The fixture, and the main window opened on it (the last project) once the
// test has set up its fault.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    std::unique_ptr<MainWindow> window;

    void open()
    {
        window.reset(new MainWindow);
        window->resize(1400, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Waits for the boxes the open says its problems in, after the events it
    // queued ran.
    QList<ModalDriver::Box> boxesAfterOpen()
    {
        ModalDriver::waitFor([this] { return !driver.boxes().isEmpty(); }, 3000);
        QTest::qWait(100);
        return driver.boxes();
    }
    // The captions below the project's root item; none without a root.
    QStringList rootChildren() const
    {
        QTreeWidgetItem* root = tree()->topLevelItem(0);
        return root ? childCaptions(root) : QStringList();
    }
    treeWidget* tree() const { return window->findChild<treeWidget*>(QStringLiteral("tree")); }
    // Chooses the entry of the item's context menu as the user does; the
    // driver answers what it opens.
    bool menu(const QStringList& path, const QString& entry)
    {
        QTreeWidgetItem* it = itemAt(tree(), path);
        if (!it)
            return false;
        driver.chooseMenu(entry);
        tree()->scrollToItem(it);
        const QPoint pos = tree()->viewport()->mapTo(window.get(), tree()->visualItemRect(it).center());
        QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
        return ModalDriver::waitFor([this] { return driver.pending() == 0; }) && driver.errors().isEmpty();
    }
    QTableView* view() const { return window->findChild<QTableView*>(QStringLiteral("tableView")); }
};

} // namespace

class tst_openRefusals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    // Controller 2 lost its repeaters: the open seeds them. A store that
    // refuses the write is told once, naming what and why; nothing is
    // written and the rest of the project is there as stored.
    void refusedLayoutWriteIsTold()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(TempProject::exec("delete from DeviceInfo where ControllerID = 2 and type = 3"));
        QCOMPARE(TempProject::scalar(kVelaRepeaters), 0);
        const QString file = s.fixture.filePath("QovFireSystem.db");
        const QByteArray before = fileBytes(file);
        {
            FileSizeLimit limit(1);
            s.open();
        }
        const QList<ModalDriver::Box> boxes = s.boxesAfterOpen();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).text.contains("the repeaters of controller 2 (")
                     && boxes.at(0).text.contains("It is shown as stored."),
                 qPrintable(boxes.at(0).text));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(TempProject::scalar(kVelaRepeaters), 0);
        // The project is open as stored: its controllers and their tables.
        QCOMPARE(s.rootChildren(), QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));
        QVERIFY(s.view()->isEnabled());

        // Without the fault the next open seeds them, and says nothing.
        s.window.reset();
        s.driver.clear();
        s.open();
        QTest::qWait(200);
        QVERIFY2(s.driver.boxes().isEmpty(), qPrintable(s.driver.boxes().value(0).text));
        QCOMPARE(TempProject::scalar(kVelaRepeaters), 10);
    }

    // Controller 1 lost its repeaters and the disk is full: a rename fits in
    // the file, the 99 repeaters the rebuild after it seeds do not. The
    // refused seed is told in one box, as at the open, and nothing of it is
    // stored; without the fault the next rebuild seeds them without a word.
    void refusedLayoutWriteOfARebuildIsTold()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(TempProject::exec("delete from DeviceInfo where ControllerID = 1 and type = 3"));
        QVERIFY(TempProject::exec("vacuum"));
        const QString file = s.fixture.filePath("QovFireSystem.db");
        {
            FileSizeLimit full(QFileInfo(file).size());
            s.open();
            // The open's own box says it first.
            QList<ModalDriver::Box> boxes = s.boxesAfterOpen();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.at(0).text.contains("the repeaters of controller 1 ("), qPrintable(boxes.at(0).text));
            s.driver.clear();

            s.driver.fillDialog({{"textEditPanelName", "Main Hall"}}, "btnOk");
            QVERIFY(s.menu({"1-Main"}, "Edit Panel"));
            boxes = s.boxesAfterOpen();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.at(0).text.startsWith("The project could not store what its layout needs: the repeaters "
                                                 "of controller 1 (")
                         && boxes.at(0).text.endsWith(". It is shown as stored."),
                     qPrintable(boxes.at(0).text));
        }
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerName = 'Main Hall'"), 1);
        QCOMPARE(TempProject::scalar(kMainRepeaters), 0);
        QCOMPARE(s.rootChildren().first(), QString("1-Main Hall"));

        s.driver.clear();
        s.driver.fillDialog({{"textEditPanelName", "Main"}}, "btnOk");
        QVERIFY(s.menu({"1-Main Hall"}, "Edit Panel"));
        QTest::qWait(200);
        QVERIFY2(s.driver.boxes().isEmpty(), qPrintable(s.driver.boxes().value(0).text));
        QCOMPARE(TempProject::scalar(kMainRepeaters), 99);
    }

    // Another program holds the file's lock while the project opens: one
    // box says the project could not be read, and no project is shown as an
    // empty one. Once the lock goes, the next open shows it whole.
    void refusedReadAtOpenIsOneBox()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const QString file = s.fixture.filePath("QovFireSystem.db");
        const QByteArray before = fileBytes(file);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            s.open();
            const QList<ModalDriver::Box> boxes = s.boxesAfterOpen();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.at(0).text.contains("database is locked"), qPrintable(boxes.at(0).text));
            QVERIFY2(boxes.at(0).text.startsWith("The project could not be read: "), qPrintable(boxes.at(0).text));
            // Not an empty project: no tree of a project without controllers,
            // no controller table to edit.
            QCOMPARE(s.tree()->topLevelItemCount(), 0);
            QVERIFY(!s.view()->isEnabled());
        }
        QCOMPARE(fileBytes(file), before);

        s.window.reset();
        s.driver.clear();
        s.open();
        QTest::qWait(200);
        QVERIFY2(s.driver.boxes().isEmpty(), qPrintable(s.driver.boxes().value(0).text));
        QCOMPARE(s.rootChildren(), QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));
    }
};

QTEST_MAIN(tst_openRefusals)
#include "tst_openRefusals.moc"
