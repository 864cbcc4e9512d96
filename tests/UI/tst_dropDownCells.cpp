#include "FixtureTest.h"
#include "ModalDriver.h"
#include "TempProject.h"
#include "TableDriver.h"
#include "TableWindow.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

// The drop-down cells of the window's tables, opened on a value their list
// lacks: the editor shows the stored value, and leaving it without a
// choice stores nothing.
namespace {

// Every row of a table as stored, in id order.
QStringList tableRows(const QString& table)
{
    return TempProject::rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

// Moves the keyboard focus away from the open editor as a click elsewhere
// does.
void clickElsewhere(QTableView* view, int row, int column)
{
    const QModelIndex other = view->model()->index(row, column);
    view->scrollTo(other);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(other).center());
    settleEvents();
}

} // namespace

class tst_dropDownCells : public FixtureTest
{
    Q_OBJECT
private slots:
    void leftWithoutAChoice_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("plant");     // puts a value the list lacks into the cell
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        const QStringList vela{"2-Vela", "Loop", "Loop1"};
        const QStringList main{"1-Main", "Loop", "Loop1"};
        const QString device = "UPDATE DeviceInfo SET %1 WHERE ControllerID=%2 AND type=0 AND LoopId=1 AND DevOneCode=1";
        const QString repeater = "UPDATE DeviceInfo SET %1 WHERE ControllerID=1 AND type=3 AND DevOneCode=1";
        // Device columns: 1 zone number, 3 number, 4 model, 5 type, 9 day/night
        // (shown "   On"), 11 online.
        QTest::newRow("VelaN device zone past its list") << vela << "DeviceInfo" << device.arg("ZoneNo='000070'").arg(2) << 0 << 1;
        QTest::newRow("device zone the project lacks") << main << "DeviceInfo" << device.arg("ZoneNo='000500'").arg(1) << 0 << 1;
        QTest::newRow("device number 000") << main << "DeviceInfo" << device.arg("ZoneLocalNo=0").arg(1) << 0 << 3;
        QTest::newRow("device model unknown") << main << "DeviceInfo" << device.arg("Spec=9999").arg(1) << 0 << 4;
        QTest::newRow("device type unknown") << main << "DeviceInfo" << device.arg("DeviceType=77").arg(1) << 0 << 5;
        QTest::newRow("device day/night on") << main << "DeviceInfo" << device.arg("PanelNo=1").arg(1) << 0 << 9;
        QTest::newRow("device online flag 2") << main << "DeviceInfo" << device.arg("IsOnline=2").arg(1) << 0 << 11;
        // Repeater columns: 1 zone number, 3 number.
        QTest::newRow("repeater zone the project lacks") << QStringList{"1-Main", "Repeater"} << "DeviceInfo"
                                                         << repeater.arg("ZoneNo='000500'") << 0 << 1;
        QTest::newRow("repeater number 000") << QStringList{"1-Main", "Repeater"} << "DeviceInfo"
                                             << repeater.arg("ZoneLocalNo=0") << 0 << 3;
        // Zone settings: 3 walk test, 4 pre-alarm mode.
        QTest::newRow("zone walk test 7") << QStringList{"Zone"} << "ZoneInfo"
                                          << "UPDATE ZoneInfo SET WalkTest=7 WHERE id=3" << 2 << 3;
        QTest::newRow("zone pre-alarm mode 5") << QStringList{"Zone"} << "ZoneInfo"
                                               << "UPDATE ZoneInfo SET PAS=5 WHERE id=3" << 2 << 4;
    }
    void leftWithoutAChoice()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, table);
        QFETCH(QString, plant);
        QFETCH(int, row);
        QFETCH(int, column);
        QVERIFY(TempProject::exec(plant));
        const QStringList stored = tableRows(table);
        TableWindow w(QSize(1800, 900));
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(w.open(path));
        ModalDriver driver;
        const QString shown = w.cell(row, column);

        // Left by a click elsewhere, then by Enter. A shown text the list
        // has in other letter case or padded ("0-Off", "   On") is that entry.
        for (int pass = 0; pass < 2; ++pass) {
            auto* combo = qobject_cast<QComboBox*>(doubleClickCell(w.view, row, column));
            QVERIFY(combo);
            QCOMPARE(combo->currentText().toLower(), shown.trimmed().toLower());
            QVERIFY(combo->hasFocus());
            if (pass == 0)
                clickElsewhere(w.view, row + 1, column);
            else
                QTest::keyClick(combo, Qt::Key_Return);
            settleEvents();
            QVERIFY(!w.view->indexWidget(w.model()->index(row, column)));
            QCOMPARE(w.cell(row, column), shown);
            QCOMPARE(tableRows(table), stored);
        }
        // The entry that shows a stored value the list lacks, chosen:
        // nothing to store.
        auto* combo = qobject_cast<QComboBox*>(doubleClickCell(w.view, row, column));
        QVERIFY(combo);
        if (!combo->currentData(Qt::UserRole).isValid()) {
            QVERIFY(chooseEntry(combo, shown));
            QCOMPARE(w.cell(row, column), shown);
            QCOMPARE(tableRows(table), stored);
        } else {
            QTest::keyClick(combo, Qt::Key_Escape);
            settleEvents();
        }
        QVERIFY(driver.boxes().isEmpty());
    }
};

QTEST_MAIN(tst_dropDownCells)
#include "tst_dropDownCells.moc"
