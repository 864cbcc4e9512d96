/*
 * Drives the loop card pages of a fixture project as a user would, and checks the outcome in the
 * table, in the PanelInfo rows and in the tree. A test builds its fixture, puts a TableWindow on
 * it, opens a tree path and then edits through double clicks, combo boxes and push buttons.
 * storedCard() reads the database itself, so a choice that only changed the display would not
 * pass. Slots count from 0 in the view and from 1 in the database. A ModalDriver records the
 * message boxes and has to exist before the edit that raises them.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TreeItems.h"
#include "ViewTexts.h"
#include "WidgetTexts.h"
#include "treeWidget.h"

#include "Manager/dbManager.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {
// Kind and sub type of a slot (from 0) as stored.
QPair<int, int> storedCard(int panelId, int slot)
{
    // Asks the project database instead of the model. The stored panelNo starts at 1, so slot 3 is
    // looked up as panelNo 4.
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    query.prepare("select panelType, panelName from PanelInfo where controllerId = ? and panelNo = ? "
                  "and panelType <> 3;");
    query.addBindValue(panelId);
    query.addBindValue(slot + 1);
    // (-1, -1) means that the slot has no matching row or that the query failed. A slot whose card
    // was removed through the table still has a row and gives NONE as its kind, so the two cases
    // can be told apart.
    if (!query.exec() || !query.next())
        return qMakePair(-1, -1);
    return qMakePair(query.value(0).toInt(), query.value(1).toString().toInt());
}

// Searches the widget area by object name on each call, so no pointer is kept across a rebuild of
// the page. Null if no combo box has that name.
QComboBox* combo(const TableWindow& w, const char* name)
{
    return w.area->findChild<QComboBox*>(name);
}

QPushButton* pushButton(const TableWindow& w, const char* name)
{
    return w.area->findChild<QPushButton*>(name);
}

} // namespace

class tst_loopsTable : public QObject
{
    Q_OBJECT
private slots:
    void slotsByPanelType()
    {
        // Declared before the window: locals are destroyed in reverse order, so the window is gone
        // before its project is.
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w(QSize(1400, 800));
        QVERIFY(w.open({"2-Vela", "Loop"}));
        QVERIFY(w.view->isVisible());
        QCOMPARE(headerTexts(w.view->model()), QStringList({"Slot", "BoardType"}));
        QCOMPARE(columnTexts(w.view->model(), 0), QStringList({"L1/L2"}));
        QCOMPARE(columnTexts(w.view->model(), 1), QStringList({"Single Loop"}));

        QVERIFY(w.open({"1-Main", "Loop"}));
        QAbstractItemModel* model = w.view->model();
        QCOMPARE(columnTexts(model, 0), QStringList({"L1/L2", "L3/L4", "L5/L6", "S1", "S2"}));
        QCOMPARE(columnTexts(model, 1), QStringList({"Double Loop", "Network Card", "Single Loop", "NONE", "NONE"}));
        QCOMPARE(w.view->columnWidth(1), 150);
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!doubleClickCell(w.view, 0, 0));
        // setData() answers true for the slot name yet leaves the text alone, so its result is no
        // proof of a change.
        QVERIFY(model->setData(model->index(0, 0), "Changed"));
        QCOMPARE(model->index(0, 0).data().toString(), QString("L1/L2"));
        QVERIFY(!saveScreenshot(&w.window, "LoopCardTable_241").isEmpty());
    }

    // Each slot offers its own boards; a board change stores its card.
    void boardChoices()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w(QSize(1400, 800));
        QVERIFY(w.open({"1-Main", "Loop"}));
        // Row 3 is S1. Its list has no loop cards, unlike that of L1/L2 further down.
        auto* boards = qobject_cast<QComboBox*>(doubleClickCell(w.view, 3, 1));
        QVERIFY(boards);
        QCOMPARE(comboTexts(boards), QStringList({"Modbus Card", "DACR Card", "Optical Fiber", "Hyper Network",
                                                  "Hyper Modbus", "Hyper Fiber", "NONE"}));
        QVERIFY(chooseEntry(boards, "DACR Card"));
        QCOMPARE(storedCard(1, 3), qMakePair(int(DACR), int(Single_Loop)));

        boards = qobject_cast<QComboBox*>(doubleClickCell(w.view, 2, 1));
        QVERIFY(boards);
        QCOMPARE(boards->count(), 10);
        QCOMPARE(boards->itemText(2), QString("Network Card"));
        // Slot n covers loops 2n+1 and 2n+2, so a double card in slot 2 brings Loop5 and Loop6.
        // Loops 3 and 4 stay out of the tree because slot 1 holds a network card.
        QVERIFY(chooseEntry(boards, "Double Loop"));
        QCOMPARE(storedCard(1, 2), qMakePair(int(LoopCard), int(Double_Loop)));
        // The tree lists the new loop of the double card.
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})),
                 QStringList({"Loop1", "Loop2", "Loop5", "Loop6"}));

        // A network card keeps the sub type the slot had.
        QVERIFY(chooseEntry(doubleClickCell(w.view, 2, 1), "Network Card"));
        QCOMPARE(storedCard(1, 2), qMakePair(int(NetworkCard), int(Double_Loop)));
        QCOMPARE(w.view->model()->index(2, 1).data().toString(), QString("Network Card"));

        // Loop 1 holds configured devices: asked first, No keeps the card.
        ModalDriver driver;
        boards = qobject_cast<QComboBox*>(doubleClickCell(w.view, 0, 1));
        QCOMPARE(comboTexts(boards), QStringList({"Single Loop", "Double Loop", "NONE"}));
        QVERIFY(chooseEntry(boards, "NONE"));
        // Lets pending events run, so that the box is recorded and the table is up to date before
        // the checks.
        settleEvents();
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text,
                 QString("Loop 1 holds configured devices. Removing the card deletes them. Remove it?"));
        QCOMPARE(storedCard(1, 0), qMakePair(int(LoopCard), int(Double_Loop)));
        QCOMPARE(w.view->model()->index(0, 1).data().toString(), QString("Double Loop"));
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList({"Loop1", "Loop2"}));
        // Set before the choice, because the box has to find its answer when it opens.
        driver.answerBox(QMessageBox::Yes);
        QVERIFY(chooseEntry(doubleClickCell(w.view, 0, 1), "NONE"));
        settleEvents();
        QCOMPARE(driver.boxes().size(), 2);
        // Removing a card keeps the row of the slot and sets its kind to NONE.
        QCOMPARE(storedCard(1, 0), qMakePair(int(NONE), int(Single_Loop)));
        // Slot 0 is empty and slots 1 and 2 hold network cards, so no loop is left.
        QCOMPARE(childCaptions(itemAt(w.tree, {"1-Main", "Loop"})), QStringList());
    }

    // A table shown after short ones sized to their contents has rows of
    // one height.
    void rowsOfOneHeight()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w(QSize(1400, 800));
        // Each target is reached by way of the five-row Loop table, the short one whose row
        // heights could be left behind on the view.
        for (const QStringList& path : QList<QStringList>{{"1-Main", "Loop", "Loop1"}, {"1-Main", "Repeater"}, {"Zone"}}) {
            QVERIFY(w.open({}));
            QVERIFY(w.open({"1-Main", "Loop"}));
            QVERIFY(w.open(path));
            QHeaderView* rows = w.view->verticalHeader();
            QVERIFY(w.view->model()->rowCount() > 5);
            QCOMPARE(rows->sectionSize(0), rows->defaultSectionSize());
            QCOMPARE(rows->sectionSize(0), rows->sectionSize(w.view->model()->rowCount() - 1));
        }
    }

    // A choice over several selected slots goes only into the slots that
    // offer it; the others keep their card and are named in one message.
    void choiceOverSlots()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w(QSize(1400, 800));
        QVERIFY(w.open({"1-Main", "Loop"}));
        ModalDriver driver;
        // Gives S1 a card of its own, so that the choice below can show that a refused slot keeps
        // it.
        QVERIFY(chooseEntry(doubleClickCell(w.view, 3, 1), "DACR Card"));
        // Waits out the double click interval; otherwise the next click could be taken as the
        // second half of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);

        // S2, then Shift on L1/L2, as a user selects the column.
        const auto centre = [&](int row) { return w.view->visualRect(w.view->model()->index(row, 1)).center(); };
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4));
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(0));
        QCOMPARE(w.view->selectionModel()->selectedIndexes().size(), 5);
        // Shift is held here too, as the range of five cells has to be in place when the editor
        // opens.
        QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(0));
        QApplication::processEvents();
        // The list belongs to the clicked slot, L1/L2, and not to the whole selection, which is
        // why a choice may not suit every selected slot.
        QWidget* editor = w.view->indexWidget(w.view->model()->index(0, 1));
        QVERIFY(editor);
        QCOMPARE(comboTexts(qobject_cast<QComboBox*>(editor)), QStringList({"Single Loop", "Double Loop", "NONE"}));
        QVERIFY(chooseEntry(editor, "Single Loop"));
        // The message may come after the choice has returned, hence the wait.
        QVERIFY(ModalDriver::waitFor([&] { return !driver.boxes().isEmpty(); }));

        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().first().text, QString("\"Single Loop\" can not be put into S1, S2: left as it was."));
        // Slots 0 to 2 held a double loop, a network and a single loop card. All three now read
        // Single Loop, while S1 keeps its DACR card and S2 stays NONE.
        QCOMPARE(columnTexts(w.view->model(), 1),
                 QStringList({"Single Loop", "Single Loop", "Single Loop", "DACR Card", "NONE"}));
        QCOMPARE(storedCard(1, 0), qMakePair(int(LoopCard), int(Single_Loop)));
        QCOMPARE(storedCard(1, 1), qMakePair(int(LoopCard), int(Single_Loop)));
        QCOMPARE(storedCard(1, 3), qMakePair(int(DACR), int(Single_Loop)));
        QCOMPARE(storedCard(1, 4), qMakePair(-1, -1)); // still no card row
    }

    // A Lumo8 panel adds and removes single loop cards by loop number.
    void loopAddWidget()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w(QSize(1400, 800));
        QVERIFY(w.open({"10-Lumo8", "Loop"}));
        QVERIFY(w.view->isHidden());
        QVERIFY(w.area->isVisible());
        QVERIFY(combo(w, "comboBox_loopAdd"));
        QCOMPARE(combo(w, "comboBox_loopAdd")->geometry(), QRect(190, 30, 151, 41));
        // Each list has its label.
        for (const char* box : {"comboBox_loopAdd", "comboBox_loopDel"}) {
            bool labelled = false;
            for (QLabel* label : w.area->findChildren<QLabel*>())
                labelled = labelled || (label->buddy() == combo(w, box) && !label->text().isEmpty());
            QVERIFY2(labelled, box);
        }
        QCOMPARE(pushButton(w, "pushButton_add")->text(), QString("Add"));
        QCOMPARE(pushButton(w, "pushButton_del")->text(), QString("Delete"));
        // Loop 12 lies beyond the ten loops the widget offers.
        QCOMPARE(comboTexts(combo(w, "comboBox_loopDel")), QStringList({"1"}));
        // Loop 3 is added before loop 2 to show that both lists stay in number order, not in the
        // order of adding.
        QVERIFY(chooseEntry(combo(w, "comboBox_loopAdd"), "3"));
        QTest::mouseClick(pushButton(w, "pushButton_add"), Qt::LeftButton);
        settleEvents();

        // Loops 1 and 3.
        QCOMPARE(comboTexts(combo(w, "comboBox_loopAdd")), QStringList({"2", "4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(comboTexts(combo(w, "comboBox_loopDel")), QStringList({"1", "3"}));
        // The rebuilt list starts at 2 and that entry is current, so the button works without a
        // new choice.
        QTest::mouseClick(pushButton(w, "pushButton_add"), Qt::LeftButton); // adds 2
        settleEvents();
        QCOMPARE(storedCard(10, 1), qMakePair(int(LoopCard), int(Single_Loop)));
        QCOMPARE(comboTexts(combo(w, "comboBox_loopAdd")), QStringList({"4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(comboTexts(combo(w, "comboBox_loopDel")), QStringList({"1", "2", "3"}));
        QCOMPARE(childCaptions(itemAt(w.tree, {"10-Lumo8", "Loop"})),
                 QStringList({"Loop1", "Loop2", "Loop3", "Loop12"}));
        QVERIFY(!saveScreenshot(&w.window, "LoopAdd_160").isEmpty());

        // Loops 4 to 10 are left, so seven clicks use up the add list, and an empty list disables
        // its button.
        for (int i = 0; i < 7; ++i) {
            QTest::mouseClick(pushButton(w, "pushButton_add"), Qt::LeftButton);
            settleEvents();
        }
        QVERIFY(!pushButton(w, "pushButton_add")->isEnabled());
        QCOMPARE(combo(w, "comboBox_loopDel")->count(), 10);
        // Ten deletions empty the other list. Settling after each click lets the page catch up
        // before the next one.
        for (int i = 0; i < 10; ++i) {
            QTest::mouseClick(pushButton(w, "pushButton_del"), Qt::LeftButton);
            settleEvents();
        }
        QVERIFY(!pushButton(w, "pushButton_del")->isEnabled());
        QVERIFY(pushButton(w, "pushButton_add")->isEnabled());
        QCOMPARE(storedCard(10, 0), qMakePair(int(NONE), int(Single_Loop)));
        // Loop12 is still there because the delete list never offered it.
        QCOMPARE(childCaptions(itemAt(w.tree, {"10-Lumo8", "Loop"})), QStringList({"Loop12"}));
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc file has to be included below or the test
// would not link.
QTEST_MAIN(tst_loopsTable)
#include "tst_loopsTable.moc"
