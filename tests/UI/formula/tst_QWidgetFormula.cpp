/*
 * Drives the formula page through its real widgets and checks every outcome against what the user
 * sees, what the manager holds in memory and what the database contains. A test fills a fixture
 * project first, then builds a manager that loads it and a page on that manager, so rows written
 * by a separate manager have to be stored before the page is made. Actions are mostly mouse clicks
 * and key presses; where building a formula by hand would be long, the test writes straight into
 * the formula held by the grid. Message boxes are collected by a modal driver in order of
 * appearance, so the box indexes in a test keep counting from its start or from the last new
 * driver. Table-driven tests of the static helpers need neither project nor page.
 */
#include "FixtureProject.h"
#include "FormulaGrid.h"
#include "FormulaFixtures.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "ViewTexts.h"

#include "Manager/DbTransaction.h"
#include "Manager/formulaManager.h"
#include "UI/formula/CElementContainer.h"
#include "UI/formula/CRelationGraphicsItem.h"
#include "UI/formula/QWidgetSetCanRestore.h"
#include "UI/formula/QWidgetCopyFormula.h"
#include "UI/formula/QWidgetDefineElement.h"
#include "UI/formula/QWidgetFormula.h"
#include "UI/formula/QWidgetQueryFormula.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using FormulaFixtures::item;

namespace {

const int kMain = FixtureProject::MainId;

// "c<row>:<step>:<zone0>:<zone1>" causes and "e:<step>:<zone0>:<zone1>" effects.
FormulaPtr stepped(const QStringList& entries)
{
    FormulaPtr f(new Formula);
    // The entry "c1:3:1:5" becomes row 1, step 3, zones "1" and "5"; an effect carries no row
    // number.
    for (const QString& entry : entries) {
        const QStringList p = entry.split(QLatin1Char(':'));
        // split() keeps empty parts, so "c0:2::" still yields four fields and passes two empty
        // zones. The zone 0 cases of checkLfStep depend on that.
        FEPtr e = item(1, ALARM, p[2], QString(), p[3]);
        e->nStep = p[1].toInt();
        if (p[0] == QLatin1String("e")) {
            e->bOut = true;
            f->listOutItems << e;
            continue;
        }
        // Drops the leading letter, so "c1" gives row 1.
        const int row = p[0].mid(1).toInt();
        // Pads with empty rows up to the index, so that the access below is in range even if a
        // higher row is named first.
        while (f->listInItems.size() <= row)
            f->listInItems << QList<FEPtr>();
        f->listInItems[row] << e;
    }
    return f;
}

// A complete alarm formula: one cause of type 1 in the zone, one effect.
FormulaPtr complete(const QString& zone, const QString& title = QString())
{
    FormulaPtr f(new Formula);
    // A default only: addFormulas overwrites the type after the call, while stepped leaves it
    // unset for its callers.
    f->type = FormulaType_Alarm;
    f->title = title;
    FEPtr cause = item(1, ALARM, zone, QStringLiteral("000"));
    // Set by hand here. linkedAfterReload builds its cause without this line and still expects the
    // row to read as linked.
    cause->bAlarm = true;
    FEPtr effect = item(6, 7, zone, QStringLiteral("000"));
    effect->bOut = true;
    f->listInItems << QList<FEPtr>{cause};
    f->listOutItems << effect;
    return f;
}

// Counts in the database itself, past page and manager, so a test can tell a stored change from
// one that exists only in memory.
int stored(FormulaType type)
{
    return TempProject::scalar(QStringLiteral("SELECT COUNT(*) FROM FormulaInfo_1 WHERE Type = ?"), {int(type)});
}

} // namespace

// Holds the fixture that the test functions share. init() and cleanup() run around each test
// function and each data row, so nothing carries over from one to the next; a test that needs a
// project or a page calls makeProject() or makePage() itself.
class tst_QWidgetFormula : public QObject
{
    Q_OBJECT
private:
    // Declared in order of dependence: the manager works on the project's database and the page is
    // given a bare pointer to the manager. Implicit destruction runs in reverse, so the page would
    // go before both.
    std::unique_ptr<FixtureProject> m_project;
    std::unique_ptr<formulaManager> m_manager;
    std::unique_ptr<QWidgetFormula> m_page;
    std::unique_ptr<ModalDriver> m_driver;

    // Finds a widget by its object name in the page. The callers dereference the result directly,
    // so the warning is what names the widget when a lookup returns null.
    template <class T> T* child(const char* name) const
    {
        T* w = m_page->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    QTableWidget* table() const { return child<QTableWidget>("tableWidget"); }
    QStackedWidget* stack() const { return child<QStackedWidget>("stackedWidget"); }
    // Looked up by type, not by name, so it yields the first CElementContainer found below the
    // page.
    CElementContainer* grid() const { return m_page->findChild<CElementContainer*>(); }
    // For the page's own tool buttons. The dialogs use QPushButton, which this lookup would not
    // find, so their buttons are fetched from the dialog and clicked directly.
    void click(const char* button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
    // Returns the manager's live list, not a copy, so a later call shows what the page has changed
    // since. Asking for a type without an entry adds an empty list for it.
    QList<FormulaPtr>& hash(FormulaType type) { return m_manager->m_hashFormula[type]; }

    void makeProject()
    {
        // Lets a test or addFormulas create the project and fill it first; makePage then keeps
        // that project instead of replacing it.
        if (m_project)
            return;
        m_project.reset(new FixtureProject);
        // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
        // caller carries on.
        QVERIFY(m_project->isValid());
    }

    // Loads the manager from the database and shows the page on it. Formulas that the page should
    // list from the start must be stored before this call.
    void makePage()
    {
        makeProject();
        m_manager.reset(new formulaManager);
        m_manager->initData(kMain, 0);
        m_page.reset(new QWidgetFormula(m_manager.get(), kMain, 0));
        m_page->resize(1497, 997);
        m_page->show();
        // Clicks are aimed at item rectangles, which need a window that is really shown and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Stores `count` more formulas of the type in one transaction.
    void addFormulas(FormulaType type, int count)
    {
        makeProject();
        // A manager of its own, so a page that is already open would not learn of these formulas
        // from it; the tests call this before makePage.
        formulaManager writer;
        writer.initData(kMain, 0);
        // One transaction for the whole loop spares a commit for each insert, which counts when
        // limits() asks for 997 of them.
        DbTransaction::Scope tx(TempProject::db());
        for (int i = 0; i < count; ++i) {
            // Zones are padded to six digits and differ per formula: i = 0 gives "000010" with
            // title "F0", i = 996 gives "001006".
            FormulaPtr f = complete(QStringLiteral("%1").arg(10 + i, 6, 10, QLatin1Char('0')),
                                    QStringLiteral("F%1").arg(i));
            f->type = type;
            QVERIFY(writer.insertLinkageFormula(f) > 0);
        }
        QVERIFY(tx.commit());
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableWidget* t = table();
        // visualItemRect is in viewport coordinates, so a row far down, such as 999 in limits(),
        // has to be scrolled into view before its centre can be clicked.
        t->scrollToItem(t->item(row, 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, t->visualItemRect(t->item(row, 1)).center());
    }
    void openRow(int row)
    {
        QTableWidget* t = table();
        t->scrollToItem(t->item(row, 1));
        const QPoint at = t->visualItemRect(t->item(row, 1)).center();
        // The view opens on a double click that follows a press on the same cell.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Drops a palette kind on the grid's first cell (a cause) or right of the
    // relation (an effect), as the drag would.
    bool drop(bool cause, int kind) { return FormulaGrid::drop(m_page.get(), cause, kind); }

    void selectOnly(const FEPtr& element) { FormulaGrid::select(m_page.get(), element); }

    // Sums over the rows of causes in the formula being edited. Effects are not counted.
    int causeCount() const
    {
        int n = 0;
        for (const QList<FEPtr>& row : grid()->m_linkageFormula->listInItems)
            n += row.size();
        return n;
    }

private slots:
    // A new driver for each run, so box indexes start at 0.
    void init() { m_driver.reset(new ModalDriver); }
    // Takes down the page before the manager it was built on, and the project last because the
    // others work on its database. QtTest also calls this after a failed test, and resetting a
    // pointer that was never set does nothing.
    void cleanup()
    {
        m_page.reset();
        m_manager.reset();
        m_driver.reset();
        m_project.reset();
    }

    // Each entry list is one formula for stepped(). Together the rows fix three rules: one step
    // within a cause row, no effect step below the largest cause step, and one zone range for all
    // checked elements.
    void checkLfStep_data()
    {
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<int>("result");
        QTest::newRow("each row one step") << QStringList{"c0:2:1:5", "c1:3:1:5", "e:3:1:5"} << int(STEP_OK);
        QTest::newRow("two steps in a row") << QStringList{"c0:2:1:5", "c0:3:1:5", "e:3:1:5"} << int(STEP_ROWSTEPERR);
        // The causes have steps 2 and 3, so an effect at 2 is below the largest, although it
        // equals the first.
        QTest::newRow("effect below largest cause step") << QStringList{"c0:2:1:5", "c1:3:1:5", "e:2:1:5"}
                                                         << int(STEP_OUTSTEPERR);
        QTest::newRow("effect range differs") << QStringList{"c0:2:1:5", "e:2:1:6"} << int(STEP_RANGEERR);
        QTest::newRow("cause ranges differ") << QStringList{"c0:2:1:5", "c1:2:2:5"} << int(STEP_RANGEERR);
        // Order matters for empty zones. Here no range has been kept yet, so the empty one passes
        // and 1 to 5 becomes the range; in the next case 1 to 5 is already kept and the empty one
        // conflicts with it.
        QTest::newRow("zone 0 before a kept zone") << QStringList{"c0:2::", "c0:2:1:5", "e:2:1:5"} << int(STEP_OK);
        QTest::newRow("zone 0 after a kept zone") << QStringList{"c0:2:1:5", "e:2::"} << int(STEP_RANGEERR);
        // Step 0 takes an element out of all the checks: zones 7 to 9 in the same row as step 2,
        // and an effect at 0 below the causes, are both accepted.
        QTest::newRow("unstepped never checked")
            << QStringList{"c0:2:1:5", "c0:0:7:9", "c1:0:3:3", "e:0:8:8", "e:4:1:5"} << int(STEP_OK);
    }
    void checkLfStep()
    {
        QFETCH(QStringList, elements);
        QFETCH(int, result);
        QCOMPARE(int(QWidgetFormula::checkLfStep(stepped(elements))), result);
    }

    // A line holds 125 characters and a break appears only when more text follows, so the count is
    // (length - 1) / 125: 125 gives 0, 126 and 250 give 1, 251 gives 2.
    void wrapText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("breaks");
        QTest::newRow("125") << 125 << 0;
        QTest::newRow("126") << 126 << 1;
        QTest::newRow("250") << 250 << 1;
        QTest::newRow("251") << 251 << 2;
    }
    void wrapText()
    {
        QFETCH(int, length);
        QFETCH(int, breaks);
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar('a' + i % 26);
        // Starts at a value no wrap can return, so the case without breaks also proves that the
        // count is written.
        int counted = -1;
        const QString wrapped = QWidgetFormula::wrapText(text, &counted);
        QCOMPARE(counted, breaks);
        QCOMPARE(wrapped.count('\n'), breaks);
        // Breaks are added between characters and replace none, so removing them must restore the
        // input.
        QCOMPARE(QString(wrapped).remove('\n'), text);
        if (breaks > 0)
            QCOMPARE(wrapped.indexOf('\n'), 125);
        // The first break sits at index 125 and the next 125 characters fill 126 to 250, which
        // puts the second at 251. The search starts at 126 to skip the first.
        if (breaks > 1)
            QCOMPARE(wrapped.indexOf('\n', 126), 251);
    }

    // What a row shows: the type with "Linked" for a formula that fires,
    // the wrapped text with its row height, the description.
    void rows()
    {
        FormulaPtr longOne = complete(QStringLiteral("000003"), QStringLiteral("Long"));
        longOne->description = QStringLiteral("Stairs");
        // Twelve more causes in the same row make the text longer than one line of 125 characters;
        // the row height check further down confirms that it wrapped.
        for (int i = 0; i < 12; ++i) {
            FEPtr e = item(1, ALARM, QStringLiteral("%1").arg(20 + i, 6, 10, QLatin1Char('0')), QStringLiteral("000"));
            longOne->listInItems[0] << e;
        }
        // A NOT formula of alarm conditions does not fire.
        longOne->linkType = FormulaLinkType_NOT;
        makeProject();
        {
            // This manager lives only in the block, and the insert comes before makePage so that
            // the page's manager finds the formula when it loads.
            formulaManager writer;
            writer.initData(kMain, 0);
            QVERIFY(writer.insertLinkageFormula(longOne) > 0);
        }
        makePage();
        QTableWidget* t = table();
        // The fixture's own alarm formula is row 0 and the long one is row 1.
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Matrix"));
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Alarm\nLinked"));
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("Alarm"));
        for (int row = 0; row < 2; ++row) {
            const FormulaPtr f = hash(FormulaType_Alarm).at(row);
            const QString text = formulaManager::getLinkageFormulaText(f);
            QCOMPARE(t->item(row, 1)->text().remove('\n'), text);
            QCOMPARE(t->rowHeight(row), 50 + 20 * ((text.size() - 1) / 125));
        }
        QVERIFY(t->rowHeight(1) > 50);
        // The description is a label set as cell widget, so it is read through cellWidget() and
        // not through item().
        QCOMPARE(qobject_cast<QLabel*>(t->cellWidget(1, 2))->text(), QStringLiteral("Stairs"));
        QCOMPARE(child<QRadioButton>("radioButton_Alarm")->text(), QStringLiteral("Alarm\n2"));
        QCOMPARE(child<QRadioButton>("radioButton_Action")->text(), QStringLiteral("Active\n1"));
        // Two alarm formulas and one of type Action. The total covers all types, not just the one
        // shown.
        QCOMPARE(child<QLabel>("label_AllCount")->text(), QStringLiteral("All:3"));
        QCOMPARE(m_page->getCurFormulaType(), FormulaType_Alarm);

        QTest::mouseClick(child<QRadioButton>("radioButton_Action"), Qt::LeftButton);
        QCOMPARE(m_page->getCurFormulaType(), FormulaType_Action);
        QCOMPARE(t->rowCount(), 1);
        saveScreenshot(m_page.get(), QStringLiteral("formula_list"));
        openRow(0);
        // Index 1 of the stack is the editor and index 0 the list; the other tests rely on the
        // same two numbers.
        QCOMPARE(stack()->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>("lineEdit_title")->text(), QStringLiteral("Doors"));
        saveScreenshot(m_page.get(), QStringLiteral("formula_editor"));
    }

    // 998 formulas: three copies are refused with the dialog left open, two
    // make exactly 1000; New and Copy are then refused; at 999 New opens.
    void limits()
    {
        // With the one alarm formula of the fixture this makes 998, two short of the limit.
        addFormulas(FormulaType_Alarm, 997);
        makePage();
        QCOMPARE(table()->rowCount(), 998);
        clickRow(0);
        click("btn_copy");
        auto* copy = m_page->findChild<QWidgetCopyFormula*>();
        QVERIFY(copy && copy->isVisible());
        QVERIFY(!table()->isEnabled());
        // The type stays that of the copied formula while the dialog is open.
        auto* action = child<QRadioButton>("radioButton_Action");
        QVERIFY(!action->isEnabled());
        // The click is sent although the button is disabled, to show that the type cannot change
        // under the open dialog.
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(m_page->getCurFormulaType(), FormulaType_Alarm);
        // 998 + 5 = 1003 is past the limit of 1000, so the dialog must refuse.
        copy->findChild<QSpinBox*>("spinBox_cloneNum")->setValue(5);
        QTest::mouseClick(copy->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
        QCOMPARE(m_driver->boxes().value(0).text, QStringLiteral("Can't exceed 1000"));
        // Starts an empty box list, so the counts below begin again at 0.
        m_driver.reset(new ModalDriver);
        // 998 + 3 = 1001 is the smallest count that must be refused.
        copy->findChild<QSpinBox*>("spinBox_cloneNum")->setValue(3);
        QTest::mouseClick(copy->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
        QCOMPARE(m_driver->boxes().size(), 1);
        QCOMPARE(m_driver->boxes().at(0).title, QStringLiteral("Notice"));
        QCOMPARE(m_driver->boxes().at(0).text, QStringLiteral("Can't exceed 1000"));
        QVERIFY(copy->isVisible());
        QVERIFY(!table()->isEnabled());
        // Refused as a whole: the two copies that would still have fitted are not stored either.
        QCOMPARE(stored(FormulaType_Alarm), 998);

        // 998 + 2 = 1000 reaches the limit exactly, which is allowed.
        copy->findChild<QSpinBox*>("spinBox_cloneNum")->setValue(2);
        QTest::mouseClick(copy->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
        QVERIFY(!copy->isVisible());
        QVERIFY(table()->isEnabled());
        QVERIFY(action->isEnabled());
        // The copies went to the copied formula's type; the other type still has its single
        // formula.
        QCOMPARE(stored(FormulaType_Action), 1);
        QCOMPARE(table()->rowCount(), 1000);
        QCOMPARE(hash(FormulaType_Alarm).size(), 1000);
        QCOMPARE(stored(FormulaType_Alarm), 1000);
        QCOMPARE(child<QRadioButton>("radioButton_Alarm")->text(), QStringLiteral("Alarm\n1000"));

        click("btn_new");
        QCOMPARE(m_driver->boxes().size(), 2);
        QCOMPARE(m_driver->boxes().at(1).text, QStringLiteral("Can't exceed 1000"));
        QCOMPARE(stack()->currentIndex(), 0);
        // Selects the last of the 1000 rows. The delete further down acts on this selection.
        clickRow(999);
        click("btn_copy");
        QCOMPARE(m_driver->boxes().size(), 3);
        // The table is disabled while the copy dialog is open, so an enabled table shows that the
        // refusal came before the dialog.
        QVERIFY(table()->isEnabled());

        // The answer has to be in place before the click, because the question comes up inside it
        // and the row is already gone when it returns.
        m_driver->answerBox(QMessageBox::Yes);
        click("btn_dele");
        QCOMPARE(table()->rowCount(), 999);
        click("btn_new");
        QCOMPARE(m_driver->boxes().size(), 4); // the confirmation only
        QCOMPARE(stack()->currentIndex(), 1);
    }

    void saveChecks()
    {
        makePage();
        // A new formula without effects.
        click("btn_new");
        // Written straight into the grid's formula, which is what Save reads; no drop on the grid
        // is needed.
        grid()->m_linkageFormula->listInItems << QList<FEPtr>{item(1, ALARM, "000001", "001")};
        click("btn_save");
        // value() yields an empty entry when no box came up, so the comparison fails with a
        // readable message where at() would assert.
        QCOMPARE(m_driver->boxes().value(0).title, QStringLiteral("Error"));
        QCOMPARE(m_driver->boxes().value(0).text, QStringLiteral("Incomplete formula"));
        QCOMPARE(stack()->currentIndex(), 1);
        // The one formula is the fixture's; nothing was added.
        QCOMPARE(stored(FormulaType_Alarm), 1);
        click("btn_cancel");
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(table()->rowCount(), 1);

        // A stored formula without causes goes back to the backup.
        openRow(0);
        // Taken before the causes are cleared, to compare with what the page restores after the
        // refusal.
        const QString before = formulaManager::getLinkageFormulaText(grid()->m_linkageFormula);
        grid()->m_linkageFormula->listInItems.clear();
        click("btn_save");
        QCOMPARE(m_driver->boxes().value(1).text, QStringLiteral("Incomplete formula, cancel modification"));
        // Save has put the stored content back but stays in the editor, unlike a new formula,
        // which keeps its incomplete state.
        QCOMPARE(stack()->currentIndex(), 1);
        QCOMPARE(formulaManager::getLinkageFormulaText(grid()->m_linkageFormula), before);
        QCOMPARE(grid()->m_linkageFormula->listInItems.size(), 1);
        click("btn_cancel");

        // A step check refusal stores nothing.
        click("btn_new");
        // Replaces the whole formula. Row 0 holds steps 2 and 3, which checkLfStep answers with
        // STEP_ROWSTEPERR.
        grid()->m_linkageFormula = stepped({"c0:2:1:5", "c0:3:1:5", "e:3:1:5"});
        click("btn_save");
        QCOMPARE(m_driver->boxes().value(2).text, QStringLiteral("Step size must be consistent with relation element!"));
        QCOMPARE(stored(FormulaType_Alarm), 1);
        click("btn_cancel");
        QCOMPARE(table()->rowCount(), 1);

        // A valid new formula, texts trimmed; "=" cannot be typed.
        click("btn_new");
        // Only the element lists are taken over, so the formula the page created keeps its own
        // type and identity, and its texts come from the line edits.
        FormulaPtr w = complete("000002");
        grid()->m_linkageFormula->listInItems = w->listInItems;
        grid()->m_linkageFormula->listOutItems = w->listOutItems;
        // The "=" is dropped while typing and the outer blanks only on Save: the field shows "
        // Lobby " and the database gets "Lobby". The description " a=b " ends as "ab" in the same
        // way.
        QTest::keyClicks(child<QLineEdit>("lineEdit_title"), "  Lob=by ");
        QTest::keyClicks(child<QLineEdit>("lineEdit_desc"), " a=b ");
        QCOMPARE(child<QLineEdit>("lineEdit_title")->text(), QStringLiteral("  Lobby "));
        click("btn_save");
        // Still the three refusals from above; a successful Save shows no box.
        QCOMPARE(m_driver->boxes().size(), 3);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(stored(FormulaType_Alarm), 2);
        QCOMPARE(TempProject::scalar("SELECT COUNT(*) FROM FormulaInfo_1 WHERE Title = 'Lobby' AND Description = 'ab'"), 1);
        QCOMPARE(hash(FormulaType_Alarm).size(), 2);

        // A store the database refuses: the message, no row, the editor stays.
        QVERIFY(TempProject::exec("CREATE TRIGGER refuse BEFORE INSERT ON FormulaInfo_1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        click("btn_new");
        // The same elements that were just stored without complaint, so the page's own checks pass
        // and only the trigger can refuse.
        grid()->m_linkageFormula->listInItems = w->listInItems;
        grid()->m_linkageFormula->listOutItems = w->listOutItems;
        click("btn_save");
        // The error box is waited for, since it need not be there yet when the click returns.
        QVERIFY(ModalDriver::waitFor([&] { return m_driver->boxes().size() == 4; }));
        QCOMPARE(m_driver->boxes().at(3).title, QStringLiteral("Error"));
        // Looks for the trigger's own word, which proves that the database's message reaches the
        // user.
        QVERIFY2(m_driver->boxes().at(3).text.contains("refused"), qPrintable(m_driver->boxes().at(3).text));
        QCOMPARE(stack()->currentIndex(), 1);
        QCOMPARE(table()->rowCount(), 2);
        // The manager's list must not run ahead of the database: a refused insert leaves it at
        // two.
        QCOMPARE(hash(FormulaType_Alarm).size(), 2);
        QCOMPARE(stored(FormulaType_Alarm), 2);
        click("btn_cancel");
        QCOMPARE(table()->rowCount(), 2);
    }

    // A refused Save leaves the listed formula as stored; Copy stores only
    // copies that pass Save's checks.
    void copyChecks()
    {
        makeProject();
        {
            // Steps c2/e1, as a panel may hold them.
            formulaManager writer;
            writer.initData(kMain, 0);
            // Effect step 1 lies below cause step 2. The insert accepts this, so the step check
            // belongs to the page and not to the manager's store.
            FormulaPtr bad = stepped({"c0:2:000001:000005", "e:1:000001:000005"});
            bad->type = FormulaType_Alarm;
            QVERIFY(writer.insertLinkageFormula(bad) > 0);
        }
        makePage();
        QCOMPARE(table()->rowCount(), 2);
        const QString stepRefusal = QStringLiteral("The output element step cannot be less than the input element step!");
        openRow(0);
        // Gives the fixture's formula in row 0 the same step fault, but only in the editor.
        grid()->m_linkageFormula->listInItems[0].first()->nStep = 2;
        grid()->m_linkageFormula->listOutItems.first()->nStep = 1;
        click("btn_save");
        QCOMPARE(m_driver->boxes().value(0).text, stepRefusal);
        click("btn_cancel");
        // The listed formula still has step 0, so the editor works on a copy and Cancel leaves the
        // list untouched.
        QCOMPARE(hash(FormulaType_Alarm).at(0)->listOutItems.first()->nStep, 0);

        // Copies one row with the count the dialog opens with, which is one. Returns the dialog so
        // that the caller can see whether it stayed open.
        auto copyRow = [this](int row) {
            clickRow(row);
            click("btn_copy");
            auto* copy = m_page->findChild<QWidgetCopyFormula*>();
            QTest::mouseClick(copy->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
            return copy;
        };
        copyRow(0);
        QCOMPARE(m_driver->boxes().size(), 1);
        QCOMPARE(stored(FormulaType_Alarm), 3);
        // The one effect with a step is that of the formula stored above. The copy of row 0 has
        // step 0, so the refused edit did not slip into it.
        QCOMPARE(TempProject::scalar("SELECT COUNT(*) FROM FormulaOutItems_1 WHERE Step <> 0"), 1);

        // Row 1 is the formula with the faulty steps; its copy meets the same check as Save and
        // must not be stored.
        QWidgetCopyFormula* copy = copyRow(1);
        QCOMPARE(m_driver->boxes().size(), 2);
        QCOMPARE(m_driver->boxes().at(1).text, stepRefusal);
        QVERIFY(copy->isVisible());
        QCOMPARE(stored(FormulaType_Alarm), 3);
        QCOMPARE(table()->rowCount(), 3);
        // A refused copy leaves the dialog open and the table disabled; Cancel is what releases
        // it.
        QTest::mouseClick(copy->findChild<QPushButton*>("pButton_cloneCancel"), Qt::LeftButton);
        QVERIFY(table()->isEnabled());
    }

    // The relation pop-up belongs to the formula shown: Cancel, another
    // formula and a reload close it.
    void relationPopup()
    {
        // Stores the second formula, titled "F0", which is opened as row 1 below.
        addFormulas(FormulaType_Alarm, 1);
        makePage();
        auto clickRelation = [this] {
            QVERIFY(grid()->m_giRelation);
            // The item's position is in scene coordinates and mouse events belong to the viewport,
            // hence mapFromScene.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid()->mapFromScene(grid()->m_giRelation->pos()));
            QVERIFY(grid()->m_pWidgetSetCanRestore && grid()->m_pWidgetSetCanRestore->isVisible());
        };
        openRow(0);
        clickRelation();
        click("btn_cancel");
        QVERIFY(!grid()->m_pWidgetSetCanRestore->isVisible());
        openRow(1);
        // Opening another formula must not bring back the pop-up that belonged to the previous
        // one.
        QVERIFY(!grid()->m_pWidgetSetCanRestore->isVisible());
        QCOMPARE(grid()->m_linkageFormula->title, QStringLiteral("F0"));
        clickRelation();
        // Sent by hand in place of a data change. The page has handled it when emit returns, so
        // the checks can follow at once.
        emit m_manager->sigRefreshUI();
        QVERIFY(!grid()->m_pWidgetSetCanRestore->isVisible());
        QCOMPARE(stack()->currentIndex(), 0);
    }

    // The Type column reads the same after a reload: a cause that tests the
    // alarm state is an alarm condition, also for a formula made in the page.
    void linkedAfterReload()
    {
        makePage();
        click("btn_new");
        // bAlarm is not set on this cause; the page has to work out by itself that it is an alarm
        // condition.
        grid()->m_linkageFormula->listInItems << QList<FEPtr>{item(1, ALARM, "000002", "000")};
        FEPtr effect = item(6, 7, "000002", "000");
        effect->bOut = true;
        grid()->m_linkageFormula->listOutItems << effect;
        click("btn_save");
        openRow(0);
        // Row 0, the fixture's formula, stops firing as a NOT formula, so the column holds one row
        // of each kind.
        grid()->m_linkageFormula->linkType = FormulaLinkType_NOT;
        click("btn_save");
        // The texts as they stand after two saves, before anything is reloaded.
        const QStringList before = columnTexts(table()->model(), 0);
        QCOMPARE(before, (QStringList{"Alarm", "Alarm\nLinked"}));
        emit m_manager->sigRefreshUI();
        QCOMPARE(columnTexts(table()->model(), 0), before);
        // A fresh manager knows only the database, so this shows that the difference was stored
        // and not just kept in the page's memory.
        formulaManager reread;
        reread.initData(kMain, 0);
        QVERIFY(reread.m_hashFormula.value(FormulaType_Alarm).at(1)->isInvoke());
        QVERIFY(!reread.m_hashFormula.value(FormulaType_Alarm).at(0)->isInvoke());
    }

    // Rows 2 and 5 go after one question, also after a refused Save left an
    // edited copy in the page's list; a refused delete keeps both.
    void deleteRows()
    {
        // Five plus the fixture's formula make six rows. Rows 2 and 5 of the comment above are
        // indexes 1 and 4.
        addFormulas(FormulaType_Alarm, 5);
        makePage();
        QCOMPARE(table()->rowCount(), 6);
        // The ids are kept from the start, because the indexes shift once rows are deleted.
        const int id2 = hash(FormulaType_Alarm).at(1)->nId;
        const int id5 = hash(FormulaType_Alarm).at(4)->nId;
        openRow(4);
        // Cause step 2 and effect step 1 make Save refuse; the edit must not disturb the later
        // deletion of the same row.
        grid()->m_linkageFormula->listOutItems.first()->nStep = 1;
        grid()->m_linkageFormula->listInItems[0].first()->nStep = 2;
        click("btn_save");
        QCOMPARE(m_driver->boxes().value(0).text,
                 QStringLiteral("The output element step cannot be less than the input element step!"));
        click("btn_cancel");

        // The store refuses the second row: neither goes, said once.
        QVERIFY(TempProject::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON FormulaInfo_1 WHEN old.Id = %1 "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                      .arg(id5)));
        // Index 1 could be deleted and only index 4 is blocked by the trigger, so the first
        // deletion has to be undone for both to stay.
        clickRow(1);
        clickRow(4, Qt::ControlModifier);
        m_driver->answerBox(QMessageBox::Yes);
        click("btn_dele");
        // Three boxes: the step refusal, the question and the error.
        QVERIFY(ModalDriver::waitFor([&] { return m_driver->boxes().size() == 3; }));
        // Gives a second error box time to appear, so that the count below proves the failure is
        // reported once.
        QTest::qWait(20);
        QCOMPARE(m_driver->boxes().size(), 3);
        QCOMPARE(m_driver->boxes().at(2).title, QStringLiteral("Error"));
        QVERIFY2(m_driver->boxes().at(2).text.contains("refused"), qPrintable(m_driver->boxes().at(2).text));
        QCOMPARE(table()->rowCount(), 6);
        QCOMPARE(stored(FormulaType_Alarm), 6);
        QCOMPARE(hash(FormulaType_Alarm).size(), 6);
        // The deletable formula must still be in the manager's map too, not just in its list.
        QVERIFY(m_manager->m_mapData.contains(QString::number(id2)));
        QVERIFY(TempProject::exec("DROP TRIGGER refuse"));

        m_driver->answerBox(QMessageBox::Yes);
        // The rows are not clicked again: the selection has survived the refused delete.
        click("btn_dele");
        // One more box for two rows, so the question is asked once and no error follows.
        QCOMPARE(m_driver->boxes().size(), 4);
        QCOMPARE(m_driver->boxes().at(3).text, QStringLiteral("Confirm to Delete?"));
        QCOMPARE(table()->rowCount(), 4);
        QCOMPARE(stored(FormulaType_Alarm), 4);
        for (int id : {id2, id5}) {
            QCOMPARE(TempProject::scalar("SELECT COUNT(*) FROM FormulaInfo_1 WHERE Id = ?", {id}), 0);
            QVERIFY(!m_manager->m_mapData.contains(QString::number(id)));
            for (const FormulaPtr& f : hash(FormulaType_Alarm))
                QVERIFY(f->nId != id);
        }
        QCOMPARE(hash(FormulaType_Alarm).size(), 4);
        // Row n of the table must still show entry n of the manager's list, since the page finds a
        // row's formula by its position.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(table()->item(row, 1)->text().remove('\n'),
                     formulaManager::getLinkageFormulaText(hash(FormulaType_Alarm).at(row)));
        // Four alarm formulas are left, plus the one of type Action.
        QCOMPARE(child<QLabel>("label_AllCount")->text(), QStringLiteral("All:5"));
    }

    // Which cancelled element edits take the element off the grid.
    void elementEditCancel()
    {
        makePage();
        click("btn_new");
        // Cancels whichever editor is open. It is found by its base class, because the element
        // kinds open different editors, and the page's stack must be disabled exactly while one is
        // open.
        auto cancelEditor = [this] {
            QWidget* open = nullptr;
            for (QWidget* w : m_page->findChildren<QWidget*>())
                if (w->inherits("QWidgetPopup") && w->isVisible())
                    open = w;
            QVERIFY(open);
            QVERIFY(!stack()->isEnabled());
            // The editors do not share one name for their Cancel button, so both are tried and the
            // one that exists is clicked.
            for (const char* name : {"pButton_cancel", "btn_cancel"})
                if (auto* b = open->findChild<QPushButton*>(name))
                    QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY(stack()->isEnabled());
        };
        // A device dropped while the grid has no default zone.
        QVERIFY(drop(true, 1));
        QCOMPARE(causeCount(), 1);
        QVERIFY(m_page->findChild<QWidgetDefineElement*>()->isVisible());
        cancelEditor();
        // The device was new and had no zone yet, so cancelling its first edit takes it off again.
        QCOMPARE(causeCount(), 0);

        // A device already on the grid, edited and cancelled, stays.
        FEPtr device = item(1, ALARM, "000001", "001");
        grid()->m_linkageFormula->listInItems = {QList<FEPtr>{device}};
        // The list was changed behind the scene's back; without the rebuild there would be no item
        // to select for the new element.
        grid()->refreshScene();
        selectOnly(device);
        click("btn_editItem");
        cancelEditor();
        QCOMPARE(causeCount(), 1);
        QCOMPARE(device->strZone0, QStringLiteral("000001"));

        // A key element whose key panel is still "0".
        FEPtr key = item(900, 0, "0", "");
        grid()->m_linkageFormula->listInItems[0] << key;
        grid()->refreshScene();
        selectOnly(key);
        click("btn_editItem");
        cancelEditor();
        // There were two causes, the device and the key. The device stays, and the key goes
        // because it never got a panel.
        QCOMPARE(causeCount(), 1);

        // An input point has no editor: nothing opens, the page stays usable.
        FEPtr point = item(903, 0, "", "");
        grid()->m_linkageFormula->listInItems[0] << point;
        grid()->refreshScene();
        selectOnly(point);
        click("btn_editItem");
        QVERIFY(stack()->isEnabled());
        // The device from above and the input point; nothing was opened, so nothing could be
        // cancelled.
        QCOMPARE(causeCount(), 2);
    }

    // A data change during an edit returns to the list and drops the edit.
    void reloadDuringEdit()
    {
        makePage();
        openRow(0);
        // Changes the editor's formula without saving. The list must still read "Fire" after the
        // reload.
        grid()->m_linkageFormula->title = QStringLiteral("changed");
        emit m_manager->sigRefreshUI();
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(table()->rowCount(), 1);
        QCOMPARE(hash(FormulaType_Alarm).first()->title, QStringLiteral("Fire"));
        // Mix stays Mix across a reload.
        QTest::mouseClick(child<QRadioButton>("radioButton_Mix"), Qt::LeftButton);
        emit m_manager->sigRefreshUI();
        QCOMPARE(m_page->getCurFormulaType(), FormulaType_Mix);
    }

    // A page hidden by a table show may outlive its node's manager: it then
    // does nothing.
    void managerGone()
    {
        makePage();
        QCOMPARE(m_page->getManager(), static_cast<dbManager*>(m_manager.get()));
        m_manager.reset();
        // The page sees that its manager is gone and returns null, rather than keeping a pointer
        // to a deleted object.
        QVERIFY(!m_page->getManager());
        // Without a manager this must not switch the type, which is why Alarm is still expected
        // below.
        m_page->initUI(FormulaType_Fault);
        for (const char* button : {"btn_new", "btn_all", "btn_dele", "btn_copy"})
            click(button);
        // New would have moved to the editor at index 1 if it had done anything.
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(m_page->getCurFormulaType(), FormulaType_Alarm);
        QVERIFY(m_driver->boxes().isEmpty());
    }

    // The code is zone, number and type joined together: "000101", "005" and "03" give
    // "00010100503". Short input is padded, a zone or number that is zero or no number is left
    // out, and the type takes at least two digits, so 100 stays "100".
    void devCode_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::newRow("type 3 zone 101 no 5") << "000101" << "005" << 3 << "00010100503";
        QTest::newRow("typed short") << "101" << "5" << 3 << "00010100503";
        QTest::newRow("zone 0") << "0" << "5" << 3 << "00503";
        QTest::newRow("number 0") << "101" << "00" << 3 << "00010103";
        QTest::newRow("type 100") << "000001" << "001" << 100 << "000001001100";
        QTest::newRow("not numbers") << "x" << "" << 7 << "07";
    }
    void devCode()
    {
        QFETCH(QString, zone);
        QFETCH(QString, number);
        QFETCH(int, type);
        QFETCH(QString, code);
        QCOMPARE(QWidgetQueryFormula::devCode(zone, number, type, 3), code);
    }

    // The browse dialog: its cascade, a device through the formula query, and
    // a zero part refused.
    void browse()
    {
        addFormulas(FormulaType_Alarm, 2);
        makePage();
        QCOMPARE(table()->rowCount(), 3);
        click("btn_query");
        auto* query = m_page->findChild<QWidgetQueryFormula*>();
        QVERIFY(query && query->isVisible());
        QVERIFY(!table()->isEnabled());
        auto* types = query->findChild<QComboBox*>("comboBox_devType");
        auto* zones = query->findChild<QComboBox*>("comboBox_zoneNum");
        auto* numbers = query->findChild<QComboBox*>("comboBox_devNum");
        QVERIFY(types->count() > 3);
        QCOMPARE(types->currentIndex(), 0);
        // Compares only the padded number and the blank, so the test does not depend on the type's
        // name.
        QCOMPARE(types->itemText(0).left(4), QStringLiteral("001 "));

        // Choosing a type refills the zones, and the zone refills the numbers. The entry is found
        // by its data because its position in the list is not fixed.
        types->setCurrentIndex(types->findData(4));
        QCOMPARE(zones->currentText(), QStringLiteral("000001"));
        QCOMPARE(numbers->itemText(0), QStringLiteral("002"));
        QCOMPARE(numbers->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Call point"));
        types->setCurrentIndex(types->findData(1));
        QCOMPARE(numbers->currentText(), QStringLiteral("001"));
        // Zone "000001", number "001" and type "01", joined as in devCode.
        QCOMPARE(query->getDevCode(), QStringLiteral("00000100101"));

        // Typed input: six zone digits at most, two device digits at most.
        zones->lineEdit()->clear();
        QTest::keyClicks(zones->lineEdit(), "1234567");
        QCOMPARE(zones->currentText(), QStringLiteral("123456"));
        numbers->lineEdit()->clear();
        QTest::keyClicks(numbers->lineEdit(), "123");
        QCOMPARE(numbers->currentText(), QStringLiteral("12"));
        // Returns to listed entries, since the typed values above match no device in the list.
        zones->setCurrentIndex(0);
        numbers->setCurrentIndex(0);

        // Has to listen before the first click, so that a signal sent for the refused zone would
        // be counted.
        QSignalSpy answers(query, &QWidgetPopup::sendOk);
        zones->setEditText(QStringLiteral("0"));
        QTest::mouseClick(query->findChild<QPushButton*>("pButton_ok"), Qt::LeftButton);
        // A zero zone sends no answer, and the dialog is still there for the second attempt.
        QCOMPARE(answers.count(), 0);
        zones->setCurrentIndex(0);
        QTest::mouseClick(query->findChild<QPushButton*>("pButton_ok"), Qt::LeftButton);
        QCOMPARE(answers.count(), 1);
        QVERIFY(!query->isVisible());
        QVERIFY(table()->isEnabled());
        // One of the three formulas names the chosen device; the other two use zones "000010" and
        // "000011".
        QCOMPARE(table()->rowCount(), 1);
        // Row numbers count the rows shown, not the position in the full list.
        QCOMPARE(table()->verticalHeaderItem(0)->text(), QStringLiteral("1"));
        QVERIFY(table()->item(0, 1)->text().contains("000001"));

        // New under the filter appends; All shows everything again.
        click("btn_new");
        FormulaPtr w = complete("000009");
        grid()->m_linkageFormula->listInItems = w->listInItems;
        grid()->m_linkageFormula->listOutItems = w->listOutItems;
        click("btn_save");
        // Zone "000009" does not match the filter, yet the new formula is listed, so the user sees
        // what was just saved.
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(stored(FormulaType_Alarm), 4);
        click("btn_all");
        QCOMPARE(table()->rowCount(), 4);
    }
};

QTEST_MAIN(tst_QWidgetFormula)
#include "tst_QWidgetFormula.moc"
