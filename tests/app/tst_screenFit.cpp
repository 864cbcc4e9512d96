// The main window with every page shown, and every dialog, fits a laptop's
// 1366x768 screen less a title bar and a task bar; a page larger than that
// scrolls rather than being squeezed below what it needs.
#include "FixtureProject.h"
#include "LayoutCheck.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Manager/dbManager.h"
#include "Dialog/CodeSelectDlg.h"
#include "Dialog/NetModeDlg.h"
#include "Dialog/addPanelDlg.h"
#include "Dialog/comSelectDlg.h"
#include "Dialog/creaseSettingDlg.h"
#include "Dialog/hostSelectDlg.h"
#include "Dialog/newPrjDlg.h"
#include "Dialog/progressDlg.h"
#include "Dialog/setZoneQtyDlg.h"
#include "Dialog/zoneSelectDlg.h"
#include "UI/About/aboutDlg.h"
#include "UI/PanelCompareWindow.h"
#include "UI/DeviceType/deviceTypeDlg.h"
#include "UI/ModuleType/moduleTypeDlg.h"
#include "UI/ModuleType/moduleTypeInsertDlg.h"
#include "UI/formula/QWidgetDefineElement.h"
#include "UI/formula/QWidgetDefineKeyLed.h"
#include "UI/formula/QWidgetDefineNAC.h"
#include "UI/formula/QWidgetFormulaVariable.h"
#include "UI/formula/QWidgetQueryFormula.h"
#include "UI/formula/QWidgetSetButtonNo.h"
#include "UI/formula/QWidgetSetCanRestore.h"
#include "UI/formula/QWidgetSetTimer.h"
#include "UI/formulaEx/FormItem.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"

#include <QLayout>
#include <QScrollBar>
#include <QSqlQuery>
#include <QScrollArea>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A 1366x768 screen less a title bar and a task bar.
const QSize kScreen(1366, 720);

// The smallest size the window or dialog can take, as its layout holds it.
QSize smallest(QWidget* widget)
{
    return widget->minimumSizeHint().expandedTo(widget->minimumSize());
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The page the editor area shows; null when it shows none.
QWidget* shownPage(QWidget* area)
{
    QLayout* layout = area && area->isVisible() ? area->layout() : nullptr;
    return layout && layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
}

} // namespace

class tst_screenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CGlobal::instance()->setNetMode(false);
    }

    // Each node of every family, shown in the real main window: the window
    // can be made as small as the screen, and at that size a page larger
    // than its room scrolls at its own size.
    void pagesFitTheScreen_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("shot"); // a screenshot at the screen's size, when named
        const QList<QPair<QStringList, QString>> pages = {
            {{}, ""},
            {{"Zone"}, ""},
            {{"1-Main"}, ""},
            {{"1-Main", "Loop"}, ""},
            {{"1-Main", "Loop", "Loop1"}, ""},
            {{"1-Main", "ZCP"}, ""},
            {{"1-Main", "ZCP", "ZCP1"}, "screenFit_keyPanel241"},
            {{"1-Main", "C&E"}, "screenFit_formulaGraphic"},
            {{"1-Main", "Repeater"}, ""},
            {{"1-Main", "Net Group"}, "screenFit_group"},
            {{"1-Main", "Log"}, "screenFit_log"},
            {{"2-Vela"}, ""},
            {{"2-Vela", "Loop"}, ""},
            {{"2-Vela", "Loop", "Loop1"}, ""},
            {{"2-Vela", "ZCP"}, ""},
            {{"2-Vela", "ZCP", "ZCP1"}, "screenFit_keyPanel22"},
            {{"2-Vela", "C&E"}, "screenFit_formulaEx"},
            {{"2-Vela", "Repeater"}, ""},
            {{"2-Vela", "Log"}, ""},
            {{"4-Remote", "Net Group"}, ""},
            {{"10-Lumo8", "Loop"}, "screenFit_loopCards"},
            {{"10-Lumo8", "Loop", "Loop12"}, ""},
            {{"10-Lumo8", "C&E"}, ""},
            {{"10-Lumo8", "Log"}, ""},
        };
        for (const auto& page : pages)
            QTest::newRow(page.first.isEmpty() ? "project" : qPrintable(page.first.join('/'))) << page.first
                                                                                             << page.second;
    }
    void pagesFitTheScreen()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, shot);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w(QSize(1600, 1000));
        QVERIFY(w.open(path));
        settleEvents();
        QWidget* page = shownPage(w.area);
        const QSize need = smallest(&w.window);
        QVERIFY2(need.width() <= kScreen.width() && need.height() <= kScreen.height(),
                 qPrintable(QString("needs %1").arg(sizeText(need))));

        w.window.resize(kScreen);
        settleEvents();
        QCOMPARE(w.window.size(), kScreen);
        if (page) {
            // Not squeezed: the page keeps the room it asks for, and what
            // does not fit is scrolled to.
            QVERIFY2(page->width() >= page->minimumSizeHint().width()
                         && page->height() >= page->minimumSizeHint().height(),
                     qPrintable(QString("%1 shown at %2 of %3")
                                    .arg(page->metaObject()->className(), sizeText(page->size()),
                                         sizeText(page->minimumSizeHint()))));
        }
        if (!shot.isEmpty())
            QVERIFY(!saveScreenshot(&w.window, shot).isEmpty());
        QVERIFY2(driver.boxes().isEmpty(), qPrintable(driver.boxTexts().join('\n')));
    }

    // The 64 keys of a VelaN key panel, each defined (the longest texts a
    // tile shows: a device of a three-digit address, a zone), fit a window
    // of the screen's size: six whole columns with every tile's text whole.
    void velaNKeysFitTheScreen()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        {
            QSqlQuery update(QSqlDatabase::database(dbManager::projectConnection()));
            QVERIFY(update.exec(QString("update KeyInfo set KeyType = case when KeyNo % 2 = 1 then %1 else %2 end, "
                                        "DeviceNumber = 3242, ZoneNo = '000060' where ControllerID = %3")
                                    .arg(int(HK_DEVICE))
                                    .arg(int(HK_ZONE))
                                    .arg(int(FixtureProject::VelaId))));
        }
        TableWindow w(kScreen);
        QVERIFY(w.open({"2-Vela", "ZCP", "ZCP1"}));
        settleEvents();
        QWidget* page = shownPage(w.area);
        QVERIFY(page);
        QVERIFY(!saveScreenshot(&w.window, "screenFit_keyPanel22_defined").isEmpty());
        auto* scroll = w.window.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QStringList cut;
        for (const QString& fault : layoutFaults(page, 0)) {
            if (fault.contains("pbLabelKey"))
                cut << fault;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        auto* tile = page->findChild<QWidget*>("pbLabelKey_64");
        QVERIFY(tile && tile->isVisible());
        QVERIFY2(QRect(QPoint(0, 0), scroll->viewport()->size())
                     .contains(QRect(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size())),
                 "key 64 is not in view");
    }

    // Every dialog and pop-up window of the program (the formula page's and
    // the key panels' pop-ups too) fits the screen.
    void dialogsFitTheScreen()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w(QSize(1366, 720));
        QVERIFY(w.open({"1-Main"}));
        const QList<QPair<const char*, std::function<QWidget*()>>> dialogs = {
            {"CodeSelectDlg", [&] { return new CodeSelectDlg(&w.window); }},
            {"NetModeDlg", [&] { return new NetModeDlg(&w.window); }},
            {"addPanelDlg", [&] { return new addPanelDlg(&w.window); }},
            {"comSelectDlg", [&] { return new comSelectDlg(&w.window, CONTROLLER_VelaN); }},
            {"creaseSettingDlg", [&] { return new creaseSettingDlg(&w.window); }},
            {"hostSelectDlg", [&] { return new hostSelectDlg(&w.window); }},
            {"newPrjDlg", [&] { return new newPrjDlg(&w.window); }},
            {"progressDlg", [&] { return new progressDlg(&w.window); }},
            {"setZoneQtyDlg", [&] { return new setZoneQtyDlg(&w.window); }},
            {"zoneSelectDlg", [&] { return new zoneSelectDlg(&w.window, w.window.getPrj()); }},
            {"aboutDlg", [&] { return new aboutDlg(&w.window); }},
            {"PanelCompareWindow", [&] { return new PanelCompareWindow(&w.window); }},
            {"deviceTypeDlg", [&] { return new deviceTypeDlg(&w.window, FixtureProject::MainId, Lumox_LPCB); }},
            {"moduleTypeDlg", [&] { return new moduleTypeDlg(&w.window); }},
            {"moduleTypeInsertDlg", [&] { return new moduleTypeInsertDlg(&w.window); }},
            {"FormItem", [&] { return new FormItem(FixtureProject::VelaId, &w.window); }},
            {"QWidgetHandKeyDefineLumox", [&] { return new QWidgetHandKeyDefineLumox(&w.window); }},
            {"QWidgetHandKeyDefine_VelaN", [&] { return new QWidgetHandKeyDefine_VelaN(&w.window); }},
            {"QWidgetDefineElement", [&] { return new QWidgetDefineElement(&w.window); }},
            {"QWidgetDefineKeyLed", [&] { return new QWidgetDefineKeyLed(&w.window); }},
            {"QWidgetDefineNAC", [&] { return new QWidgetDefineNAC(&w.window); }},
            {"QWidgetFormulaVariable", [&] { return new QWidgetFormulaVariable(&w.window); }},
            {"QWidgetQueryFormula", [&] { return new QWidgetQueryFormula(&w.window); }},
            {"QWidgetSetButtonNo", [&] { return new QWidgetSetButtonNo(&w.window); }},
            {"QWidgetSetTimer", [&] { return new QWidgetSetTimer(&w.window); }},
            {"QWidgetSetCanRestore", [&] { return new QWidgetSetCanRestore(QWidgetSetCanRestore::setAndOr, &w.window); }},
        };
        QStringList tooLarge;
        for (const auto& dialog : dialogs) {
            std::unique_ptr<QWidget> widget(dialog.second());
            widget->ensurePolished();
            const QSize need = smallest(widget.get());
            if (need.width() > kScreen.width() || need.height() > kScreen.height())
                tooLarge << QString("%1 needs %2").arg(dialog.first, sizeText(need));
        }
        QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join("; ")));
        QVERIFY2(driver.boxes().isEmpty(), qPrintable(driver.boxTexts().join('\n')));
    }
};

QTEST_MAIN(tst_screenFit)
#include "tst_screenFit.moc"
