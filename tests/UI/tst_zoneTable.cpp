/*
 * Exercises the zone table through the main window: texts and colours, renumbering with its
 * questions and refusals, the drop-downs, the menu, defaults, undo and the zone quantity.
 * ZoneWindow opens the table and wraps the mouse and key actions; stored(), naming() and
 * transactionDepth() then look at the project database on their own, so display and storage are
 * checked apart. A ModalDriver holds the answers for boxes, menus and dialogs and has to be given
 * them before the action that opens one. Row r shows the zone with id r + 1, whatever number that
 * zone has.
 */
#include "FixtureProject.h"
#include "FixtureTest.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "ViewTexts.h"

#include "Manager/DbTransaction.h"
#include "Manager/zoneManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// One column of a stored zone.
QString stored(int id, const QString& column)
{
    QSqlQuery query(TempProject::db());
    query.prepare(QString("select %1 from ZoneInfo where id = ?").arg(column));
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toString() : QString("<none>");
}

// How many loop devices, repeaters, keys, formula input and output items
// of controller 1 (devices: any controller) name the zone number.
QList<int> naming(const QString& zone)
{
    // The order here is the order of the returned list: {2, 1, 1, 1, 1} is two devices, one
    // repeater, one key, one input item and one output item. Extended formulas are not counted.
    const QStringList sql = {
        "select count(*) from DeviceInfo where ZoneNo = ? and type = 0",
        "select count(*) from DeviceInfo where ZoneNo = ? and type = 3",
        "select count(*) from KeyInfo where ZoneNo = ?",
        "select count(*) from FormulaInItems_1 where Zone0 = ?",
        "select count(*) from FormulaOutItems_1 where Zone0 = ?",
    };
    QList<int> counts;
    for (const QString& statement : sql) {
        QSqlQuery query(TempProject::db());
        query.prepare(statement);
        query.addBindValue(zone);
        // -1 marks a failed statement, so that it cannot pass for a count of 0.
        counts << (query.exec() && query.next() ? query.value(0).toInt() : -1);
    }
    return counts;
}

// Tests expect 0 after a renumber, whether it went through or not, which shows that no transaction
// was left open. -1 means that there is no DbTransaction for the database.
int transactionDepth()
{
    DbTransaction* tx = DbTransaction::of(TempProject::db());
    return tx ? tx->depth() : -1;
}

// The main window on the fixture with the zone table shown.
struct ZoneWindow : TableWindow
{
    // A missing Zone item only logs a warning; the window is still built and the test goes on to
    // its own checks.
    ZoneWindow()
    {
        if (!open({"Zone"}))
            qWarning("no zone item");
    }
    // Null when no node is current or when the current node's manager is of another kind, so the
    // result also tells whether the zone node is the current one.
    zoneManager* manager() const
    {
        TreeNode* node = window.getCurNode();
        return node ? qobject_cast<zoneManager*>(node->pManager.data()) : nullptr;
    }
    QModelIndex at(int row, int col) const { return model()->index(row, col); }
    QString shown(int row, int col) const { return at(row, col).data().toString(); }
    // Both ends are included: rows 6 to 8 become mid(6, 3).
    QStringList shownRows(int col, int from, int to) const { return columnTexts(model(), col).mid(from, to - from + 1); }

    // Cells selected as a drag selects them: one range per entry.
    void select(const QList<QPair<QPoint, QPoint>>& ranges)
    {
        // A QPoint holds the column as x and the row as y, the reverse of at(row, col). The ranges
        // are collected first and then replace the old selection in one call.
        QItemSelection selection;
        for (const auto& r : ranges)
            selection.select(at(r.first.y(), r.first.x()), at(r.second.y(), r.second.x()));
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    void selectColumn(int col, int fromRow, int toRow) { select({{QPoint(col, fromRow), QPoint(col, toRow)}}); }

    // The editor a double click opens on the cell (a cell not selected yet
    // becomes the selection).
    QWidget* openEditor(int row, int col)
    {
        // Keeps a click of an earlier step from running together with this double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        return doubleClickCell(view, row, col);
    }
    bool typeInto(int row, int col, const QString& text)
    {
        // Ctrl+A makes the typed text replace the old one, and Return commits it. A true result
        // means only that the editor has closed: a refused number closes it too, so callers have
        // to check the cell and the database themselves.
        auto* line = qobject_cast<QLineEdit*>(openEditor(row, col));
        if (!line)
            return false;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        return QTest::qWaitFor([&] { return !view->indexWidget(at(row, col)); });
    }
    // Picks a drop-down entry by its first character, as typing does.
    bool choose(int row, int col, const QString& entry)
    {
        auto* combo = qobject_cast<QComboBox*>(openEditor(row, col));
        if (!combo || combo->findText(entry) < 0)
            return false;
        // Only the first character is typed, so it has to differ from that of the other entries:
        // "2-TypeB" is picked with 2. The findText() above turns away an entry the list does not
        // have.
        QTest::keyClicks(combo, entry.left(1));
        return QTest::qWaitFor([&] { return !view->indexWidget(at(row, col)); });
    }
    bool typeName(int row, const QString& text)
    {
        // The name column opens an editable combo box, so the text goes into its line edit while
        // Return is sent to the combo box itself.
        auto* combo = qobject_cast<QComboBox*>(openEditor(row, 1));
        if (!combo || !combo->lineEdit())
            return false;
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo, Qt::Key_Return);
        return QTest::qWaitFor([&] { return !view->indexWidget(at(row, 1)); });
    }
    // A right click on the cell.
    void contextMenu(int row, int col) { rightClickCell(view, row, col); }
};
} // namespace

class tst_zoneTable : public FixtureTest
{
    Q_OBJECT
private slots:
    void layout()
    {
        ZoneWindow w;
        QVERIFY(w.manager());
        QCOMPARE(headerTexts(w.model()), QStringList({"Zone No.", "Zone Name", "FontColor", "Walk Test", "PreMode",
                                                      "SounderMode", "ReSoundMode", "DelayMode"}));
        QCOMPARE(w.model()->rowCount(), 100);
        QCOMPARE(w.model()->headerData(99, Qt::Vertical).toString(), QString("100"));
        QCOMPARE(w.model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // The zone node carries panel type 0: SounderMode 0 reads as on.
        QCOMPARE(QStringList({w.shown(0, 0), w.shown(0, 1), w.shown(0, 2), w.shown(0, 3), w.shown(0, 4),
                              w.shown(0, 5), w.shown(0, 6), w.shown(0, 7)}),
                 QStringList({"000001", "Ground floor", "#ff000000", "0-Off", "0-Off", "1-On", "0-No re-sound",
                              "0-Off"}));
        // The colour cell is painted in the zone's own colour, here black for #ff000000, while the
        // name cell stays white.
        QCOMPARE(w.at(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::black));
        QCOMPARE(w.at(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        const int widths[] = {150, 250, 150, 150, 150, 180, 300, 150};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(w.view->columnWidth(c), widths[c]);
        QVERIFY(!saveScreenshot(&w.window, "MainWindow_zones").isEmpty());
    }

    // Zone numbers typed into the number cells: stored six digits wide and
    // unique; a number in use is refused silently, one outside 000001 to
    // 899999 (000000 marks "Undefined") with a message.
    void zoneNumbers()
    {
        struct Case
        {
            const char* name;
            int row;
            const char* typed;
            const char* expected;
            const char* message;
        };
        const char* const none = "";
        // The cases build on each other within one window. 12 is refused for row 3 while row 11
        // has 000012, then row 11 becomes 555555, and then the same 12 goes through. Putting them
        // in another order changes the expected results.
        const Case cases[] = {
            {"number of another zone", 3, "12", "000004",
             "Zone number 000012 is in use by another zone, shown or hidden: zone 000004 keeps its number."},
            {"the other zone renumbered", 11, "555555", "555555", none},
            {"short number padded", 3, "12", "000012", none},
            {"number in use", 4, "000001", "000005",
             "Zone number 000001 is in use by another zone, shown or hidden: zone 000005 keeps its number."},
            {"largest", 4, "899999", "899999", none},
            {"too large", 5, "900000", "000006", "900000 is out of range (000001 to 899999)."},
            {"zero", 5, "0", "000006", "000000 is out of range (000001 to 899999)."},
            {"six zeros", 6, "000000", "000007", "000000 is out of range (000001 to 899999)."},
        };
        ModalDriver driver;
        ZoneWindow w;
        for (const Case& c : cases) {
            // The driver keeps the boxes of earlier cases, so each case compares with the count
            // before it.
            const int boxes = driver.boxes().size();
            QVERIFY2(w.typeInto(c.row, 0, c.typed), c.name);
            // A refused number has to leave both the stored value and the shown one at the old
            // number.
            QVERIFY2(stored(c.row + 1, "ZoneNo") == c.expected, c.name);
            QVERIFY2(w.shown(c.row, 0) == c.expected, c.name);
            const QString message = driver.boxes().size() > boxes ? driver.boxes().last().text : QString();
            // Both kinds of refusal, a number in use and one out of range, bring a message. An
            // accepted number must bring none, and no case may bring two.
            QVERIFY2(message == c.message && driver.boxes().size() - boxes <= 1, c.name);
        }
        driver.clear();
        // One number into three selected cells: the others would repeat it.
        w.selectColumn(0, 6, 8);
        // Row 6 takes 777777 first, so rows 7 and 8 would repeat it and keep 000008 and 000009.
        // Only the first refused row is reported, not each of them.
        QVERIFY(w.typeInto(6, 0, "777777"));
        QCOMPARE(w.shownRows(0, 6, 8), QStringList({"777777", "000008", "000009"}));
        QCOMPARE(stored(8, "ZoneNo"), QString("000008"));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().first().text,
                 QString("Zone number 777777 is in use by another zone, shown or hidden: zone 000008 keeps its "
                         "number."));
    }

    // The drop-downs by column: what a stored value shows and what a choice
    // stores.
    void choices()
    {
        struct Case
        {
            const char* name;
            int panelType;
            int col;
            int before;
            const char* shownBefore;
            const char* choice;
            int after;
        };
        // Each case stores before, expects shownBefore in the cell, makes the choice and expects
        // after in the database. The digit in an entry is not always the stored value: "2-TypeB"
        // is stored as 3, and "1-On" of the sounder as 0.
        const Case cases[] = {
            {"PreMode TypeB stored as 3", 0, 4, 0, "0-Off", "2-TypeB", 3},
            {"PreMode stored 2 is off", 0, 4, 2, "0-Off", "1-TypeA", 1},
            {"Sounder panel 0, on stores 0", 0, 5, 1, "0-Off", "1-On", 0},
            {"Sounder panel 0, off stores 1", 0, 5, 0, "1-On", "0-Off", 1},
            // The zones are the project's: they read one way whatever the
            // manager's panel type; the serial frames turn the value.
            {"Sounder panel 22 reads as the others", 22, 5, 0, "1-On", "0-Off", 1},
            {"Sounder panel 160 reads as the others", 160, 5, 7, "0-Off", "1-On", 0},
            {"Walk test with sounder", 0, 3, 0, "0-Off", "2-On with Sounder", 2},
            {"Re-sound", 0, 6, 0, "0-No re-sound", "1-Re-sound for new alarm", 1},
            {"Delay", 0, 7, 1, "1-On", "0-Off", 0},
        };
        // Indexed by table column. The cases use columns 3 to 7, so the first three entries only
        // keep the positions right.
        const char* const columns[] = {"", "", "", "WalkTest", "PAS", "SounderMode", "ResounderMode", "DelayMode"};
        ZoneWindow w;
        zoneManager* manager = w.manager();
        QVERIFY(manager);
        for (const Case& c : cases) {
            manager->setPanelType(c.panelType);
            // Row 9 is the zone with id 10, and the map is keyed by the id as text.
            const ZoneInfoPtr zone = manager->m_mapData.value("10").value<ZoneInfoPtr>();
            // The walk test has a field of its own, while columns 4 to 7 are kept in nProperty[0]
            // to nProperty[3].
            if (c.col == 3)
                zone->nWalkTest = c.before;
            else
                zone->nProperty[c.col - 4] = c.before;
            // The value is written past the table, so the refresh signal has to follow before the
            // cell is read.
            manager->saveValue(QVariant::fromValue(zone));
            emit manager->sigRefreshUI();
            QVERIFY2(w.shown(9, c.col) == c.shownBefore, c.name);
            QVERIFY2(w.choose(9, c.col, c.choice), c.name);
            QVERIFY2(stored(10, columns[c.col]).toInt() == c.after, c.name);
            QVERIFY2(w.shown(9, c.col) == c.choice, c.name);
        }
    }

    void renumbering()
    {
        // The VelaN rule names zones 1 and 2, which would keep them within
        // the VelaN zones (see renumberingWithinAFamilysZones).
        QVERIFY(TempProject::exec("update FormulaEx set Content = '' where ControllerId = 2"));
        ModalDriver driver;
        ZoneWindow w;
        // The template numbers zones 1 to 100 by their ids: 000100 is freed
        // first. Zone 1's devices move with it.
        QVERIFY(w.typeInto(99, 0, "999"));
        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.typeInto(0, 0, "100"));
        QCOMPARE(stored(1, "ZoneNo"), QString("000100"));
        // One box in all: freeing 000100 asked nothing, and moving zone 1 asked once.
        QCOMPARE(driver.boxes().size(), 1);
        // From 000100 at the tens digit by 2, upward; zone 2's device and
        // formula items move along too, one answer for the run.
        w.selectColumn(0, 0, 4);
        driver.answerBox(QMessageBox::YesToAll);
        driver.chooseMenu("Increase/Decrease");
        // btnZone5 picks the fifth of the six digits, the tens, so a unit of 2 adds 20 per row:
        // 000100, 000120 and so on up to 000180.
        driver.fillDialog({{"btnZone5", true}, {"spinBoxUnit", 2}}, "btnOk");
        w.contextMenu(0, 0);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(w.shownRows(0, 0, 4), QStringList({"000100", "000120", "000140", "000160", "000180"}));
        QCOMPARE(stored(5, "ZoneNo"), QString("000180"));

        // Downward from 000003 into the numbers freed above.
        QVERIFY(w.typeInto(5, 0, "3"));
        w.selectColumn(0, 5, 7);
        driver.chooseMenu("Increase/Decrease");
        // With no digit chosen the run steps by one: 3, 2, 1 in rows 5 to 7. Zones 1 to 3 left
        // these numbers in the run before, so none of them is in use.
        driver.fillDialog({{"radioBtnDecrease", true}}, "btnOk");
        w.contextMenu(5, 0);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(w.shownRows(0, 5, 8), QStringList({"000003", "000002", "000001", "000009"}));
        QCOMPARE(stored(8, "ZoneNo"), QString("000001"));

        // A run that would reach 000000 ("Undefined") or leave six digits
        // is refused as a whole, with one message.
        struct Run
        {
            const char* name;
            int from, to;
            QVariantMap dialog;
            QStringList shown;
            const char* value;
        };
        // Each run starts validly and fails further down. From 000003 four rows end at 000000;
        // from 000002 by 3 the second row would be -1; 000180 plus 9 in the first digit is 900180.
        // The rows that could have been written must stay unchanged too.
        const Run runs[] = {
            {"down to 000000", 5, 8, {{"radioBtnDecrease", true}}, {"000003", "000002", "000001", "000009"},
             "000000"},
            {"below 0", 6, 8, {{"radioBtnDecrease", true}, {"spinBoxUnit", 3}}, {"000002", "000001", "000009"},
             "a number below 0"},
            {"past six digits", 4, 5, {{"btnZone1", true}, {"spinBoxUnit", 9}}, {"000180", "000003"}, "900180"},
        };
        for (const Run& r : runs) {
            // Drops the boxes of the run before, so that the count of 1 below is about this run.
            driver.clear();
            w.selectColumn(0, r.from, r.to);
            driver.chooseMenu("Increase/Decrease");
            driver.fillDialog(r.dialog, "btnOk");
            w.contextMenu(r.from, 0);
            // Waits for the box as well, because a finished dialog alone does not show that the
            // refusal has arrived.
            QVERIFY2(ModalDriver::waitFor([&] { return driver.pending() == 0 && !driver.boxes().isEmpty(); }), r.name);
            QVERIFY2(w.shownRows(0, r.from, r.to) == r.shown, r.name);
            QVERIFY2(stored(r.from + 1, "ZoneNo") == r.shown.first(), r.name);
            QCOMPARE(driver.boxes().size(), 1);
            QCOMPARE(driver.boxes().first().text,
                     QString("The run would write %1, which this column does not offer. Nothing was changed.")
                         .arg(r.value));
        }
        driver.clear();

        // An emptied spacing steps every cell.
        w.selectColumn(0, 10, 12);
        driver.chooseMenu("Increase/Decrease");
        // btnZone4 is the hundreds digit, so stepping each cell leads from 000011 to 000111 and
        // 000211.
        driver.fillDialog({{"btnZone4", true}, {"lineEdit_Spacing", ""}}, "btnOk");
        w.contextMenu(10, 0);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(w.shownRows(0, 10, 12), QStringList({"000011", "000111", "000211"}));

        // Cancel changes nothing.
        driver.chooseMenu("Increase/Decrease");
        driver.rejectDialog();
        w.contextMenu(5, 0);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(w.shownRows(0, 5, 8), QStringList({"000003", "000002", "000001", "000009"}));
        QVERIFY(driver.errors().isEmpty());
    }

    // Renumbering a zone that devices, a repeater, a key, formula items and
    // an extended formula name asks to move them along; Yes moves them with
    // the zone in one transaction, Cancel changes nothing. There is no
    // renumbering that leaves them on a number no zone has.
    void renumberingMovesWhatNamesTheZone_data()
    {
        // zoneAfter is the number zone id 1 ends up with, namedAfter the number its devices, keys
        // and formula items then name. They are equal in both rows, because nothing may be left
        // behind on the other number.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("zoneAfter");
        QTest::addColumn<QString>("namedAfter");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "000050" << "000050";
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "000001" << "000001";
    }
    void renumberingMovesWhatNamesTheZone()
    {
        QFETCH(int, answer);
        QFETCH(QString, zoneAfter);
        QFETCH(QString, namedAfter);
        // A number the VelaN rule's controller holds, freed.
        QVERIFY(TempProject::exec("update ZoneInfo set ZoneNo = '000950' where id = 50"));
        // Built before the window, so it is there for any box the window raises and is destroyed
        // after it.
        ModalDriver driver;
        ZoneWindow w;
        driver.answerBox(answer);
        // Row 0 is the zone with id 1. 000050 lies within the 60 zones of controller 2, whose rule
        // names this zone too, so the move is asked about and not refused.
        QVERIFY(w.typeInto(0, 0, "50"));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().first().title, QString("Renumber Zone"));
        // The 2 formula items are one input and one output item, which naming() returns as
        // separate counts. The extended formula appears in this text but not in naming().
        QCOMPARE(driver.boxes().first().text,
                 QString("Zone 000001 is named by 2 device(s), 1 repeater(s), 1 key(s), 2 formula item(s), "
                         "1 extended formula(s).\nMove them to zone 000050?"));
        QCOMPARE(stored(1, "ZoneNo"), zoneAfter);
        QCOMPARE(w.shown(0, 0), zoneAfter);
        QCOMPARE(naming(namedAfter), QList<int>({2, 1, 1, 1, 1}));
        // After a cancel the rows still name 000001, so the check for zero fits the moved case
        // only.
        if (namedAfter != "000001")
            QCOMPARE(naming("000001"), QList<int>({0, 0, 0, 0, 0}));
        // Zone 2 has rows of its own, which a renumbering of zone 1 must not touch.
        QCOMPARE(naming("000002"), QList<int>({1, 0, 0, 1, 1}));
        QCOMPARE(transactionDepth(), 0);

        // A stepped run by hundreds over zones 2 and 3, both named by a
        // device: zone 2 is named by the VelaN rule too, whose controller
        // holds no zone past 000060: it keeps its number, said once, and the
        // run goes on; the one question answered for all moves zone 3.
        QSqlQuery name(TempProject::db());
        QVERIFY(name.exec("update DeviceInfo set ZoneNo = '000003' where ControllerID = 1 and LoopId = 1 "
                          "and DevOneCode = 3 and type = 0"));
        driver.clear();
        // The answers are used in order: Ok closes the refusal for zone 2, then YesToAll answers
        // the question for zone 3. The other way round they would meet the wrong boxes.
        driver.answerBox(QMessageBox::Ok);
        driver.answerBox(QMessageBox::YesToAll);
        w.selectColumn(0, 0, 2);
        driver.chooseMenu("Increase/Decrease");
        driver.fillDialog({{"btnZone4", true}}, "btnOk");
        w.contextMenu(0, 0);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        // The numbers the run aims at. From 50 they are 000150 and 000250, from 1 they are 000101
        // and 000201; arg(n, 6, 10, '0') pads them to six digits.
        const QString second = QString("%1").arg(zoneAfter.toInt() + 100, 6, 10, QLatin1Char('0'));
        const QString third = QString("%1").arg(zoneAfter.toInt() + 200, 6, 10, QLatin1Char('0'));
        // The refusal does not shift the rest of the run: zone 3 still gets two steps of a
        // hundred, not one.
        QCOMPARE(w.shownRows(0, 0, 2), QStringList({zoneAfter, "000002", third}));
        QCOMPARE(stored(2, "ZoneNo"), QString("000002"));
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(driver.boxes().first().text,
                 QString("Zone 000002 cannot become zone %1:\nController 2 holds zones 000001 to 000060, and 1 of "
                         "its rows name zone 000002.\nZone 000002 keeps its number.")
                     .arg(second));
        QCOMPARE(naming("000002"), QList<int>({1, 0, 0, 1, 1}));
        QCOMPARE(naming(second), QList<int>({0, 0, 0, 0, 0}));
        // Only the device given to zone 3 above names it, so that one row is all that moves.
        QCOMPARE(naming(third), QList<int>({1, 0, 0, 0, 0}));
        QCOMPARE(transactionDepth(), 0);
        QVERIFY(driver.errors().isEmpty());
    }

    // A zone named by a controller's rows moves only to a number that
    // controller's family holds: VelaN 1 to 60, Lumo8 1 to 999, the network
    // panels every zone. Past it the renumber is refused, naming each
    // controller and how many of its rows name the zone, and nothing
    // changes.
    void renumberingWithinAFamilysZones_data()
    {
        QTest::addColumn<QStringList>("naming");    // statements that make rows name zone 000005
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal");       // empty: moved
        const QString vela = "update DeviceInfo set ZoneNo = '000005' where ControllerID = 2 and LoopId = 1 "
                             "and type = 0 and DevOneCode in (7, 8)";
        const QString velaKey = "update KeyInfo set ZoneNo = '000005' where ControllerID = 2 and KeyNo = 1";
        const QString lumo8 = "update DeviceInfo set ZoneNo = '000005' where ControllerID = 10 and LoopId = 1 "
                              "and type = 0 and DevOneCode in (7, 8, 9)";
        const QString main = "update DeviceInfo set ZoneNo = '000005' where ControllerID = 1 and LoopId = 2 "
                             "and type = 0 and DevOneCode = 7";
        // %1 stays open for the number of rows: 2 with the two devices, 3 when the key is added.
        // The Lumo8 line has its 3 devices written in.
        const QString velaLine = "Controller 2 holds zones 000001 to 000060, and %1 of its rows name zone 000005.";
        const QString lumo8Line = "Controller 10 holds zones 000001 to 000999, and 3 of its rows name zone 000005.";
        // Puts one line per refusing controller into the text, in rising order of the controller:
        // 2 before 10.
        const auto refusal = [](const QString& number, const QStringList& lines) {
            return QString("Zone 000005 cannot become zone %1:\n%2\nZone 000005 keeps its number.")
                .arg(number, lines.join('\n'));
        };
        QTest::newRow("VelaN at 60") << QStringList{vela} << "000060" << "";
        // 61 is the first number past the limit, while the 60 of the row above is the last that
        // fits.
        QTest::newRow("VelaN past 60") << QStringList{vela} << "000061" << refusal("000061", {velaLine.arg(2)});
        QTest::newRow("VelaN device and key") << QStringList{vela, velaKey} << "000101"
                                              << refusal("000101", {velaLine.arg(3)});
        QTest::newRow("Lumo8 at 999") << QStringList{lumo8} << "000999" << "";
        QTest::newRow("Lumo8 past 999") << QStringList{lumo8} << "001000" << refusal("001000", {lumo8Line});
        QTest::newRow("VelaN and Lumo8 past 999") << QStringList{vela, lumo8} << "001000"
                                                  << refusal("001000", {velaLine.arg(2), lumo8Line});
        // When both controllers name the zone the smaller limit decides, and 60 fits both.
        QTest::newRow("VelaN and Lumo8 at 60") << QStringList{vela, lumo8} << "000060" << "";
        // 899999 is the highest number the table accepts at all, so a network panel adds no limit
        // of its own.
        QTest::newRow("network panel at 899999") << QStringList{main} << "899999" << "";
    }
    void renumberingWithinAFamilysZones()
    {
        // This local hides the function naming() inside the test, so the counts below come from
        // the rows lambda.
        QFETCH(QStringList, naming);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        for (const QString& statement : naming)
            QVERIFY(TempProject::exec(statement));
        // The number is freed for the zone; its own holder goes elsewhere.
        QVERIFY(TempProject::exec("update ZoneInfo set ZoneNo = '000950' where ZoneNo = ?", {number}));
        // Covers devices and keys of every controller, as these are the two tables the cases write
        // to.
        const auto rows = [](const QString& zone) {
            return TempProject::scalar("select count(*) from DeviceInfo where ZoneNo = ?", {zone})
                   + TempProject::scalar("select count(*) from KeyInfo where ZoneNo = ?", {zone});
        };
        // Taken after the statements ran. It has to be above 0, because a zone that nothing names
        // is renumbered without a question and no box would appear.
        const int namedBefore = rows("000005");
        QVERIFY(namedBefore > 0);
        ModalDriver driver;
        ZoneWindow w;
        // A refusal only has to be acknowledged, a move has to be agreed to.
        driver.answerBox(refusal.isEmpty() ? QMessageBox::Yes : QMessageBox::Ok);
        QVERIFY(w.typeInto(4, 0, number));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().first().title, QString("Renumber Zone"));
        // Either the new number or the old 000005, so the checks below serve both outcomes.
        const QString after = refusal.isEmpty() ? number : QString("000005");
        // For a move only the end of the text is compared, since the counts in front of it differ
        // from case to case.
        if (refusal.isEmpty())
            QVERIFY2(driver.boxes().first().text.endsWith(QString("Move them to zone %1?").arg(number)),
                     qPrintable(driver.boxes().first().text));
        else
            QCOMPARE(driver.boxes().first().text, refusal);
        QCOMPARE(stored(5, "ZoneNo"), after);
        QCOMPARE(w.shown(4, 0), after);
        // All rows went or stayed together with the zone, and the new number had none of its own
        // before, so the count is the same.
        QCOMPARE(rows(after), namedBefore);
        QCOMPARE(transactionDepth(), 0);
        QVERIFY(driver.errors().isEmpty());
    }

    // A raised zone quantity gives each new zone a number no zone has,
    // shown or hidden, whatever renumbers came before, and says which new
    // zones took another number than their id.
    void zoneQuantityRaisedAfterRenumbers()
    {
        ModalDriver driver;
        ZoneWindow w;
        QVERIFY(w.typeInto(2, 0, "105"));
        QVERIFY(w.typeInto(3, 0, "110"));
        QVERIFY(w.typeInto(79, 0, "115"));
        // Zone 80 (000115) hidden, then all back and more.
        driver.fillDialog({{"lineEditQty", "50"}}, "btnOk");
        // The rows past 50 are hidden, not deleted: zone 80 comes back with its 000115 further
        // down.
        QVERIFY(w.menu(driver, {"Zone"}, "Set Zone Qty"));
        QCOMPARE(w.model()->rowCount(), 50);
        QVERIFY(driver.boxes().isEmpty());
        driver.fillDialog({{"lineEditQty", "120"}}, "btnOk");
        // Ids 101 to 120 are new. The numbers 105, 110 and 115 were given away above, so these
        // three ids take the ones that became free, 000003, 000004 and 000080, in that order.
        QVERIFY(w.menu(driver, {"Zone"}, "Set Zone Qty"));
        QCOMPARE(driver.boxTexts(),
                 QStringList({"Set Zone Qty: 3 new zone(s) could not take the number of their id, which other zones "
                              "have: zone 105 took 000003, zone 110 took 000004, zone 115 took 000080."}));
        QCOMPARE(w.model()->rowCount(), 120);
        // Groups by the number as an integer, so "3" and "000003" would count as a duplicate.
        QCOMPARE(TempProject::scalar("select count(*) from (select 1 from ZoneInfo group by CAST(ZoneNo AS int) "
                                     "having count(*) > 1)"),
                 0);
        QCOMPARE(TempProject::scalar("select count(*) from ZoneInfo"), 120);
        // Rows 101 to 105 are ids 102 to 106, so id 105 is the fourth entry and shows 000003.
        QCOMPARE(w.shownRows(0, 101, 105), QStringList({"000102", "000103", "000104", "000003", "000106"}));
        QCOMPARE(stored(110, "ZoneNo"), QString("000004"));
        QCOMPARE(stored(115, "ZoneNo"), QString("000080"));
        QCOMPARE(stored(80, "ZoneNo"), QString("000115"));
        QCOMPARE(w.shown(79, 0), QString("000115"));
        QVERIFY(driver.errors().isEmpty());
    }

    void menuEntries()
    {
        struct Case
        {
            const char* name;
            QList<QPair<QPoint, QPoint>> selection; // (column, row) corners
            QPoint clicked;
            QStringList entries;
        };
        const QStringList onlyDefault = {"Set Default Value"};
        // The stepping entries need a selection within one column, a column that can be stepped
        // and a click in that same column. Zone numbers then get a single entry that opens a
        // dialog, names get two that act directly. The default entry is there in every case.
        const QList<Case> cases = {
            {"zone numbers", {{QPoint(0, 0), QPoint(0, 4)}}, QPoint(0, 0), {"Increase/Decrease", "Set Default Value"}},
            {"names", {{QPoint(1, 2), QPoint(1, 3)}}, QPoint(1, 2), {"Increase", "Decrease", "Set Default Value"}},
            {"two columns", {{QPoint(0, 0), QPoint(1, 1)}}, QPoint(0, 0), onlyDefault},
            {"colour", {{QPoint(2, 0), QPoint(2, 1)}}, QPoint(2, 0), onlyDefault},
            {"walk test", {{QPoint(3, 0), QPoint(3, 0)}}, QPoint(3, 0), onlyDefault},
            {"names, clicked on a number", {{QPoint(1, 0), QPoint(1, 1)}}, QPoint(0, 0), onlyDefault},
            {"nothing selected", {}, QPoint(0, 0), onlyDefault},
        };
        ModalDriver driver;
        ZoneWindow w;
        for (const Case& c : cases) {
            if (c.selection.isEmpty())
                w.view->selectionModel()->clearSelection();
            else
                w.select(c.selection);
            // Nothing is to be chosen here; the driver's record of the menu is what gets compared.
            driver.chooseMenu(QString());
            w.contextMenu(c.clicked.y(), c.clicked.x());
            QVERIFY2(ModalDriver::waitFor([&] { return driver.pending() == 0; }), c.name);
            // The message prints the entries that were found, which a plain QVERIFY would not
            // show.
            QVERIFY2(driver.menus().last() == c.entries, qPrintable(QString(c.name) + ": " + driver.menus().last().join(",")));
        }
    }

    // Names step by one from the first selected name.
    void stepNames()
    {
        ModalDriver driver;
        ZoneWindow w;
        // The number at the end of the name is stepped and keeps its four digits, with a carry
        // from 0009 to 0010.
        QVERIFY(w.typeName(2, "Zone-0009"));
        w.selectColumn(1, 2, 4);
        driver.chooseMenu("Increase");
        w.contextMenu(2, 1);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(w.shownRows(1, 2, 4), QStringList({"Zone-0009", "Zone-0010", "Zone-0011"}));
        QCOMPARE(stored(5, "Description"), QString("Zone-0011"));
    }

    // Two cells of one row: that zone goes back to its defaults, once, with
    // no undo entry; the other zones stay.
    void setDefault()
    {
        // A number the VelaN rule's controller holds, freed.
        QVERIFY(TempProject::exec("update ZoneInfo set ZoneNo = '000950' where id = 50"));
        ModalDriver driver;
        ZoneWindow w;
        QVERIFY(w.choose(0, 3, "1-On"));
        driver.answerBox(QMessageBox::Yes);
        QVERIFY(w.typeInto(0, 0, "50"));
        QCOMPARE(stored(1, "ZoneNo"), QString("000050"));
        zoneManager* manager = w.manager();
        // Created after the two edits, so it counts only signals that the reset itself causes.
        QSignalSpy undo(manager, &dbManager::sigUndoEnabled);
        // Columns 1 and 3 of row 0: two cells, but one zone.
        w.select({{QPoint(1, 0), QPoint(1, 0)}, {QPoint(3, 0), QPoint(3, 0)}});
        driver.chooseMenu("Set Default Value");
        w.contextMenu(0, 1);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        // The number goes back to that of the id as well, from 000050 to 000001, which the
        // renumbering above had left free.
        QCOMPARE(stored(1, "ZoneNo"), QString("000001"));
        QCOMPARE(stored(1, "WalkTest"), QString("0"));
        // The default name is not spelled out; it only has to differ from the old one, and the
        // next line ties the shown name to the stored one.
        QVERIFY(stored(1, "Description") != QString("Ground floor"));
        QCOMPARE(w.shown(0, 1), stored(1, "Description"));
        QCOMPARE(w.shown(0, 3), QString("0-Off"));
        QCOMPARE(stored(2, "Description"), QString("First floor"));
        QCOMPARE(undo.count(), 0);
    }

    void colours()
    {
        ModalDriver driver;
        ZoneWindow w;
        // Rows 1 and 4 as two separate ranges, so ids 2 and 5 have to change while the rows
        // between them stay.
        w.select({{QPoint(2, 1), QPoint(2, 1)}, {QPoint(2, 4), QPoint(2, 4)}});
        driver.answerColor(QColor(10, 20, 30));
        // The returned widget is not used, as this column answers a double click with a colour
        // dialog.
        w.openEditor(1, 2);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        // 10, 20 and 30 are 0a, 14 and 1e in hexadecimal, after the alpha value ff.
        for (int id : {2, 5})
            QCOMPARE(stored(id, "ForwordColor"), QString("#ff0a141e"));
        for (int id : {1, 3, 4})
            QVERIFY(stored(id, "ForwordColor") != QString("#ff0a141e"));
        QCOMPARE(w.shown(0, 2), QString("#ff000000"));
        QCOMPARE(w.shown(1, 2), QString("#ff0a141e"));
        QCOMPARE(w.at(4, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(10, 20, 30));

        // A cancelled colour dialog changes nothing.
        driver.answerColor(QColor());
        // An invalid QColor is what QColorDialog gives back when it is cancelled.
        w.openEditor(1, 2);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QCOMPARE(stored(2, "ForwordColor"), QString("#ff0a141e"));
    }

    void backRestoresAName()
    {
        ZoneWindow w;
        auto* back = w.window.findChild<QToolButton*>("btnBack");
        QVERIFY(!back->isEnabled());
        const QString before = stored(3, "Description");
        QVERIFY(w.typeName(2, "Lift lobby"));
        QCOMPARE(stored(3, "Description"), QString("Lift lobby"));
        QVERIFY(back->isEnabled());

        // Starts after the edit, so it counts only the resets the Back button causes.
        QSignalSpy reset(w.model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(back, Qt::LeftButton);
        // Read straight after the click without a wait: the step back is complete when the click
        // returns.
        QCOMPARE(stored(3, "Description"), before);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(w.shown(2, 1), before);
        // There was one edit, so one step back uses up the undo and the button is off again.
        QVERIFY(!back->isEnabled());
    }
};

QTEST_MAIN(tst_zoneTable)
#include "tst_zoneTable.moc"
