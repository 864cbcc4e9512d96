// The "C&E" node of each panel family on the main window: which formula
// page the editor area shows.
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TreeItems.h"
#include "WidgetTexts.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "UI/formula/QWidgetFormula.h"
#include "UI/formulaEx/FormFormula.h"

#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// The replaced page goes, and the layout shows the new one, from the event loop.
void settle()
{
    QCoreApplication::processEvents();
    // With no event loop running, processEvents leaves deferred deletes queued, so they are sent
    // here by hand. Otherwise a page released with deleteLater would still be found among the
    // window's children and counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_formulaNodes : public QObject
{
    Q_OBJECT
private slots:
    void pagesByPanelType()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tree = window.findChild<treeWidget*>("tree");
        QWidget* pane = window.findChild<QWidget*>("widgetCodeChk");

        struct Case
        {
            const char* panel;
            bool graphic;
            QStringList modes;
        };
        // One window walks through the cases in order, so each click also has to get rid of the
        // page before it; the last step goes from one extended page to another.
        const Case cases[] = {{"1-Main", true, {}}, {"2-Vela", false, {"="}}, {"10-Lumo8", false, {"=", "=x"}}};
        for (const Case& c : cases) {
            QVERIFY2(clickItem(tree, {c.panel, "C&E"}), c.panel);
            settle();
            QList<QWidgetFormula*> graphic = window.findChildren<QWidgetFormula*>();
            QList<FormFormula*> extended = window.findChildren<FormFormula*>();
            // Both kinds are counted: 2-Vela needs 0 graphic pages and 1 extended page, so a
            // leftover page fails here. A mismatch ends the test, which keeps first() below off an
            // empty list.
            QCOMPARE(graphic.size(), c.graphic ? 1 : 0);
            QCOMPARE(extended.size(), c.graphic ? 0 : 1);
            QWidget* page = c.graphic ? static_cast<QWidget*>(graphic.first()) : extended.first();
            QVERIFY2(page->isVisible(), c.panel);
            // A window without this pane passes too. isHidden asks for the pane's own hidden
            // state, so a hidden parent alone would not satisfy it.
            QVERIFY(!pane || pane->isHidden());
            if (c.graphic) {
                QCOMPARE(graphic.first()->getCurFormulaType(), FormulaType_Alarm);
                QCOMPARE(page->findChild<QTableWidget*>("tableWidget")->rowCount(), 1);
            } else {
                QCOMPARE(comboTexts(page->findChild<QComboBox*>("cmbBoxAction")), c.modes);
                QCOMPARE(page->findChild<QTableWidget*>("tableWidget")->rowCount(), 1);
            }
            saveScreenshot(&window, QStringLiteral("mainwindow_formula_%1").arg(c.graphic ? "graphic" : c.panel));
        }
    }
};

QTEST_MAIN(tst_formulaNodes)
#include "tst_formulaNodes.moc"
