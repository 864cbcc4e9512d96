// The dialogs of the "C&E" pages, opened as a user opens them in the main
// window at 1400x800: no field touches an edge, every text is whole. Each
// dialog is also saved as a screenshot for a look.
#include "FixtureProject.h"
#include "FormulaGrid.h"
#include "LayoutCheck.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TreeItems.h"
#include "TableWindow.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "Manager/FormulaText.h"
#include "UI/formula/CElementContainer.h"
#include "UI/formula/CRelationGraphicsItem.h"
#include "UI/formula/QWidgetSetCanRestore.h"
#include "UI/formula/QWidgetFormula.h"
#include "UI/formula/QWidgetPopup.h"
#include "UI/formulaEx/FormFormula.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Fewer pixels than this between a field and the dialog's edge read as
// "flush against the edge".
const int kMargin = 4;
// Title strips span their pop-up on purpose.
const QStringList kTitleStrips = {"labSetTitle", "labTitle"};

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class T> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

void click(QWidget* parent, const char* name)
{
    if (auto* button = child<QAbstractButton>(parent, name))
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// The one pop-up the page shows.
QWidgetPopup* shownPopup(QWidget* page)
{
    QWidgetPopup* shown = nullptr;
    for (QWidgetPopup* popup : page->findChildren<QWidgetPopup*>())
        if (popup->isVisible())
            shown = shown ? nullptr : popup;
    return shown;
}

// The first cause of the formula the grid shows, or null.
FEPtr firstCause(const CElementContainer* grid)
{
    if (grid->m_linkageFormula)
        for (const QList<FEPtr>& row : grid->m_linkageFormula->listInItems)
            if (!row.isEmpty())
                return row.first();
    return FEPtr();
}

void pressCancel(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Cancel") && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    qWarning("no Cancel on %s", qPrintable(dialog->objectName()));
}

} // namespace

class tst_formulaDialogs : public QObject
{
    Q_OBJECT
private:
    QStringList m_faults;

    // Checks the dialog as it opened and keeps its picture.
    void look(QWidget* dialog, const QString& name)
    {
        if (!dialog || !dialog->isVisible()) {
            m_faults << name + QStringLiteral(": not shown");
            return;
        }
        saveScreenshot(dialog, QStringLiteral("formulaDialog_") + name);
        for (const QString& fault : layoutFaults(dialog, kMargin, kTitleStrips))
            m_faults << name + QStringLiteral(": ") + fault;
    }

    // The pop-up opened from the page, looked at, then cancelled.
    void lookAndCancel(QWidget* page, const QString& name)
    {
        QWidgetPopup* popup = shownPopup(page);
        look(popup, name);
        if (popup)
            pressCancel(popup);
    }

    // Opens the element's editor through the Edit button.
    void edit(QWidget* page, const FEPtr& element, const QString& name)
    {
        FormulaGrid::select(page, element);
        click(page, "btn_editItem");
        lookAndCancel(page, name);
    }

    void verifyNoFaults()
    {
        for (const QString& fault : m_faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY2(m_faults.isEmpty(), "layout faults, listed above");
    }

    static void openRow(QTableWidget* table, int row)
    {
        const QPoint at = table->visualItemRect(table->item(row, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

private slots:
    void init() { m_faults.clear(); }

    // Every pop-up of the graphic page: copy and browse on the list; the
    // element editors of each kind, the range rows shown; the relation with
    // all its rows.
    void graphicPage()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w(QSize(1400, 800));
        QVERIFY(w.open({"1-Main", "C&E"}));
        settle();
        auto* page = w.window.findChild<QWidgetFormula*>();
        QVERIFY(page && page->isVisible());
        auto* list = child<QTableWidget>(page, "tableWidget");
        auto* stack = child<QStackedWidget>(page, "stackedWidget");
        CElementContainer* grid = page->findChild<CElementContainer*>();
        QVERIFY(list && stack && grid);

        // The list: Copy of the alarm formula, then Browse.
        QCOMPARE(list->rowCount(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0, 1)).center());
        click(page, "btn_copy");
        lookAndCancel(page, "copy");
        click(page, "btn_query");
        lookAndCancel(page, "browse");

        // The action formula: its cause and effect, and the relation.
        click(page, "radioButton_Action");
        openRow(list, 0);
        QCOMPARE(stack->currentIndex(), 1);
        const FormulaPtr doors = grid->m_linkageFormula;
        QVERIFY(doors && !doors->listInItems.isEmpty() && !doors->listOutItems.isEmpty());
        edit(page, doors->listInItems.first().first(), "element_cause");
        FormulaGrid::select(page, doors->listOutItems.first());
        click(page, "btn_editItem");
        QWidgetPopup* element = shownPopup(page);
        look(element, "element_effect");
        QVERIFY(element);
        click(element, "pButton_addRange");
        look(element, "element_effect_range");
        pressCancel(element);
        // A stepped effect offers the execution count as well.
        doors->listOutItems.first()->nStep = 1;
        QVERIFY(grid->m_giRelation);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->mapFromScene(grid->m_giRelation->pos()));
        look(grid->m_pWidgetSetCanRestore, "relation");
        if (grid->m_pWidgetSetCanRestore)
            pressCancel(grid->m_pWidgetSetCanRestore);
        click(page, "btn_cancel");

        // A new mix formula offers every kind; each drop opens its editor or
        // the Edit button does.
        click(page, "radioButton_Mix");
        click(page, "btn_new");
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(FormulaGrid::drop(page, true, FormulaDev_Button));
        QVERIFY(firstCause(grid));
        edit(page, firstCause(grid), "button");
        click(page, "btn_deleItem");
        QVERIFY(!firstCause(grid));
        struct Drop
        {
            bool cause;
            int kind;
            const char* name;
        };
        const Drop drops[] = {{true, FormulaDev_ZcpKey, "key"}, {true, FormulaDev_Variable, "variable"}};
        for (const Drop& d : drops) {
            QVERIFY2(FormulaGrid::drop(page, d.cause, d.kind), d.name);
            lookAndCancel(page, d.name);
        }
        // A timer opens no editor on its drop; it stays as the cause the
        // effects need.
        QVERIFY(FormulaGrid::drop(page, true, FormulaDev_Timer));
        QVERIFY(!shownPopup(page));
        QVERIFY(firstCause(grid) && firstCause(grid)->nDevType == FormulaDev_Timer);
        edit(page, firstCause(grid), "timer");
        const Drop effects[] = {{false, FormulaDev_ZcpLed, "led"}, {false, FormulaDev_FireRelay, "nac"}};
        for (const Drop& d : effects) {
            QVERIFY2(FormulaGrid::drop(page, d.cause, d.kind), d.name);
            lookAndCancel(page, d.name);
        }
        // A device effect of a mix formula: the most rows the editor has.
        QVERIFY(FormulaGrid::drop(page, false, 6));
        element = shownPopup(page);
        QVERIFY(element);
        click(element, "pButton_addRange");
        look(element, "element_mix_effect_range");
        pressCancel(element);

        verifyNoFaults();
    }

    // The device picker of the extended formula editor, of each panel family.
    void extendedPicker()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w(QSize(1400, 800));
        for (const char* panel : {"2-Vela", "10-Lumo8"}) {
            QVERIFY2(w.open({panel, "C&E"}), panel);
            settle();
            auto* page = w.window.findChild<FormFormula*>();
            QVERIFY(page && page->isVisible());
            auto* list = child<QTableWidget>(page, "tableWidget");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(0, 0)).center());
            auto* effects = child<QTableWidget>(page, "tableWidgetEffect");
            QVERIFY(effects->rowCount() > 0);
            effects->setFocus();
            effects->setCurrentCell(0, 0);
            effects->editItem(effects->item(0, 0));
            auto* edit = qobject_cast<QLineEdit*>(effects->indexWidget(effects->model()->index(0, 0)));
            QVERIFY(edit);
            bool seen = false;
            driver.handleModal([&](QWidget* picker) {
                seen = true;
                look(picker, QStringLiteral("picker_%1").arg(panel));
                click(picker, "btnCancel");
            });
            QTest::mouseDClick(edit, Qt::LeftButton);
            QTRY_VERIFY2(seen, panel);
        }
        verifyNoFaults();
    }
};

QTEST_MAIN(tst_formulaDialogs)
#include "tst_formulaDialogs.moc"
