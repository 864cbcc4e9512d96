#include "FixtureProject.h"
#include "Screenshot.h"
#include "TreeItems.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "UI/group/FormGroup.h"
#include "UI/log/FormLog.h"
#include "UI/zcb/QWidgetHandKeySet.h"
#include "UI/zcb_VelaN/QWidgetHandKeySet_VelaN.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {
template <class Page> Page* shownPage(MainWindow& window)
{
    for (Page* page : window.findChildren<Page*>())
        if (page->isVisible())
            return page;
    return nullptr;
}
} // namespace

// The key panel, group and log nodes show their pages in the main window.
class tst_editorPages : public QObject
{
    Q_OBJECT
private slots:
    void pagesThroughTheTree()
    {
        CGlobal::instance()->setNetMode(false);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        MainWindow window;
        window.resize(1600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tree = window.findChild<treeWidget*>("tree");
        auto* table = window.findChild<QTableView*>("tableView");

        QVERIFY(clickItem(tree, {"1-Main", "ZCP", "ZCP1"}));
        // The layout shows a new page from the event loop.
        QTRY_VERIFY(shownPage<QWidgetHandKeySet>(window));
        auto* lumox = shownPage<QWidgetHandKeySet>(window);
        QVERIFY(!table->isVisible());
        QCOMPARE(lumox->findChild<QPushButton*>("pbLabelKey_1")->text(), QString("Sounder\n Z:000001"));
        QCOMPARE(lumox->findChild<QPushButton*>("pbLabelLED_40")->text(), QString("Undefined"));
        saveScreenshot(&window, "MainWindow_keyPanel241");

        QVERIFY(clickItem(tree, {"2-Vela", "ZCP", "ZCP1"}));
        // The layout shows a new page from the event loop.
        QTRY_VERIFY(shownPage<QWidgetHandKeySet_VelaN>(window));
        auto* vela = shownPage<QWidgetHandKeySet_VelaN>(window);
        QVERIFY(!shownPage<QWidgetHandKeySet>(window));
        QCOMPARE(vela->findChild<QWidget*>("pbLabelKey_64")->findChild<QPushButton*>("pbLabelKey")->text(),
                 QString("Silence"));
        saveScreenshot(&window, "MainWindow_keyPanel22");

        QVERIFY(clickItem(tree, {"1-Main", "Net Group"}));
        // The layout shows a new page from the event loop.
        QTRY_VERIFY(shownPage<FormGroup>(window));
        auto* group = shownPage<FormGroup>(window);
        auto* events = group->findChild<QTableWidget*>("tableWidget_Event");
        QCOMPARE(events->rowCount(), 4);
        QCOMPARE(events->item(0, 0)->text(), QString("001"));
        QVERIFY(!(events->item(0, 1)->flags() & Qt::ItemIsEnabled)); // the panel itself
        saveScreenshot(&window, "MainWindow_group");

        QVERIFY(clickItem(tree, {"1-Main", "Log"}));
        // The layout shows a new page from the event loop.
        QTRY_VERIFY(shownPage<FormLog>(window));
        auto* log = shownPage<FormLog>(window);
        QCOMPARE(log->findChild<QTableWidget*>("tableWidget_Alarm")->rowCount(), 2);
        QCOMPARE(log->findChild<QLabel*>("label")->text(), QString("1/1"));
        saveScreenshot(&window, "MainWindow_log");

        // A table node shows the table again; the page is freed with its node.
        QVERIFY(clickItem(tree, {"1-Main", "ZCP"}));
        QVERIFY(table->isVisible());
        QVERIFY(!shownPage<FormLog>(window));
        QTRY_VERIFY(window.findChildren<FormLog*>().isEmpty());
    }
};

QTEST_MAIN(tst_editorPages)
#include "tst_editorPages.moc"
