/*
 * Checks the repeater table: texts, roles and colours of its cells, the editors by column, the
 * right-click menu and what its actions store. Most tests open a panel's Repeater item in a
 * TableWindow, act on cells by row and column and then call stored(), which fills a
 * repeaterManager of its own, so a value is confirmed apart from the manager behind the window.
 * Row r shows repeater r + 1. The last test leaves the window out and hands a tree node it built
 * to a viewProcessFactory, because it needs more rows than the panel has.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "ViewTexts.h"
#include "WidgetTexts.h"

#include "COM/AppDir.h"
#include "Manager/repeaterManager.h"
#include "UI/ViewProcess/viewProcessFactory.h"

#include <QComboBox>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// Positions in the model. They hold for hidden columns as well, so ColDesc is 5 even where only
// two columns are shown.
enum { ColAddress = 0, ColZoneNo, ColZone, ColDevId, ColType, ColDesc, ColOnline };

const QStringList kMainRepeaters = {"1-Main", "Repeater"};

// The map is keyed by the number as plain text, "5" and not "005". An unknown number yields a null
// pointer, and the callers use the result at once, so pass a number the panel has.
RepeaterInfoPtr stored(int panelId, int number)
{
    repeaterManager repeaters;
    repeaters.initData(panelId, 0);
    return repeaters.m_mapData.value(QString::number(number)).value<RepeaterInfoPtr>();
}

// Changes a repeater outside the window: edit works on the object the map's pointer shares, then
// saveValue() writes it. Call it before the window opens, so that the table loads the new values.
// False means that the number is unknown or that the save did not report the value as stored.
bool storeRepeater(int panelId, int number, const std::function<void(RepeaterInfo&)>& edit)
{
    repeaterManager repeaters;
    repeaters.initData(panelId, 0);
    const RepeaterInfoPtr repeater = repeaters.m_mapData.value(QString::number(number)).value<RepeaterInfoPtr>();
    if (!repeater)
        return false;
    edit(*repeater);
    return repeaters.saveValue(QVariant::fromValue(repeater)).stored;
}

} // namespace

class tst_repeaterTable : public QObject
{
    Q_OBJECT
private slots:
    void textsAndRoles()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QVERIFY(storeRepeater(1, 3, [](RepeaterInfo& r) {
            r.strZoneNo = "000777";
            r.nIsOnline = 1;
        }));
        TableWindow w;
        QVERIFY(w.open(kMainRepeaters));
        QAbstractItemModel* model = w.model();
        QCOMPARE(headerTexts(model),
                 QStringList({"Address", "Zone No.", "Zone", "Dev ID", "Device Type", "Description", "Online"}));
        QCOMPARE(model->rowCount(), 64);
        QVERIFY(!model->headerData(7, Qt::Horizontal).isValid());
        QCOMPARE(model->headerData(63, Qt::Vertical).toString(), QString("64"));
        // 0x84 is Qt::AlignCenter: AlignHCenter (0x04) together with AlignVCenter (0x80).
        QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x84);
        QCOMPARE(model->index(0, ColAddress).data().toInt(), 1);
        QCOMPARE(w.cell(0, ColZoneNo), QString("000001"));
        QCOMPARE(w.cell(0, ColZone), QString("Ground floor"));
        QCOMPARE(model->index(0, ColDevId).data().toInt(), 1);
        QCOMPARE(w.cell(0, ColType), QString("40-Repeater"));
        QCOMPARE(w.cell(0, ColDesc), QString("Lobby repeater"));
        QCOMPARE(w.cell(0, ColOnline), QString("Offline"));
        QCOMPARE(w.cell(1, ColZone), QString("Undefined"));  // "000000"
        QCOMPARE(w.cell(2, ColZone), QString("Undefined"));  // no such zone
        QCOMPARE(w.cell(2, ColOnline), QString("Online"));
        for (int c = 0; c < 7; ++c) {
            // Row 0 is offline and grey, row 2 was set online above and is white. Both are even
            // rows, so striping alternate rows would not give this result.
            QCOMPARE(model->index(0, c).data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
            QCOMPARE(model->index(2, c).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
        }
        // QImage equality compares pixels, so the expected picture needs the same size and scaling
        // mode, and both sides are brought to one pixel format.
        const QImage picture = QImage(AppDir::filePath("devico/19.png"))
                                   .scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(model->index(0, ColType).data(Qt::DecorationRole).value<QImage>().convertToFormat(
                     QImage::Format_ARGB32_Premultiplied),
                 picture);
        QVERIFY(!model->index(0, ColDesc).data(Qt::DecorationRole).isValid());
        QCOMPARE(model->index(0, ColZoneNo).data(Qt::UserRole).toString(), QString("000001"));
        QVERIFY(!model->index(0, ColDevId).data(Qt::UserRole).isValid());

        // Column 2 is flagged editable, yet opens nothing and stores nothing.
        QVERIFY(model->flags(model->index(0, ColZone)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(0, ColType)) & Qt::ItemIsEditable));
        QVERIFY(!doubleClickCell(w.view, 0, ColZone));
        QVERIFY(!doubleClickCell(w.view, 0, ColAddress));
        // setData() answers true here although nothing changes, so the next line checks the cell
        // itself.
        QVERIFY(model->setData(model->index(0, ColZone), "Other"));
        QCOMPARE(w.cell(0, ColZone), QString("Ground floor"));
        QCOMPARE(w.view->columnWidth(ColType), 230);
        QVERIFY(!saveScreenshot(&w.window, "RepeaterTable_241").isEmpty());
    }

    void velaNShowsAddressAndDescription()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w;
        QVERIFY(w.open({"2-Vela", "Repeater"}));
        QCOMPARE(w.model()->rowCount(), 10);
        QCOMPARE(visibleHeaderTexts(w.view), QStringList({"Address", "Description"}));
        // Row 4 is repeater 5. The other columns are hidden, not removed, so the description keeps
        // its column number.
        QVERIFY(typeAndEnter(doubleClickCell(w.view, 4, ColDesc), "Stairs"));
        QCOMPARE(stored(2, 5)->strDescription, QString("Stairs"));
    }

    // Edits: the Dev ID list, the online choice, a zone chosen over three
    // rows; repeaters keep no undo copies.
    void edits()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w;
        QVERIFY(w.open(kMainRepeaters));
        auto* ids = qobject_cast<QComboBox*>(doubleClickCell(w.view, 1, ColDevId));
        QVERIFY(ids);
        // The stored number 0, which the list lacks, shown first.
        QCOMPARE(ids->count(), 256);
        // The extra 0 stands before 001 to 255, which makes 256 entries.
        QCOMPARE(comboTexts(ids).mid(0, 2), QStringList({"0", "001"}));
        QCOMPARE(ids->currentText(), QString("0"));
        QCOMPARE(comboTexts(ids).last(), QString("255"));
        QVERIFY(chooseEntry(ids, "255"));
        QCOMPARE(stored(1, 2)->nZoneLocalNo, 255);
        // Entries are three digits wide but stored as numbers: "007" becomes 7.
        QVERIFY(chooseEntry(doubleClickCell(w.view, 1, ColDevId), "007"));
        QCOMPARE(stored(1, 2)->nZoneLocalNo, 7);

        QVERIFY(chooseEntry(doubleClickCell(w.view, 1, ColOnline), "Online"));
        QCOMPARE(stored(1, 2)->nIsOnline, 1);
        // The spy starts after the first edit, so it sees only the second one: choosing the value
        // that is already there must not count as a change.
        QSignalSpy changed(w.model(), &QAbstractItemModel::dataChanged);
        QVERIFY(chooseEntry(doubleClickCell(w.view, 1, ColOnline), "Online"));
        QCOMPARE(changed.count(), 0);

        // Rows 3 to 5 are repeaters 4 to 6. The editor opens in the middle row and its choice goes
        // to all three, with one dataChanged each.
        dragSelect(w.view, 3, ColZoneNo, 5, ColZoneNo);
        auto* zones = qobject_cast<QComboBox*>(doubleClickCell(w.view, 4, ColZoneNo));
        QVERIFY(zones);
        QCOMPARE(zones->count(), 101);
        QCOMPARE(zones->itemText(0), QString("Undefined"));
        QVERIFY(chooseEntry(zones, "000005"));
        for (int number : {4, 5, 6})
            QCOMPARE(stored(1, number)->strZoneNo, QString("000005"));
        QCOMPARE(changed.count(), 3);
        QVERIFY(!w.button("btnBack")->isEnabled());

        ModalDriver driver;
        // A text with a semicolon is refused with a warning, and the description of repeater 7
        // stays empty.
        QVERIFY(typeAndEnter(doubleClickCell(w.view, 6, ColDesc), "A;B"));
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }));
        QCOMPARE(driver.boxes().value(0).title, QString("Warning"));
        QCOMPARE(stored(1, 7)->strDescription, QString(""));
    }

    // The menu: its entries by column, the limits of the selection, and
    // what its actions store.
    void contextMenu()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w;
        QVERIFY(w.open(kMainRepeaters));
        // The entries depend on the column: the Dev ID can be stepped but not cleared, the
        // description allows both, and the online column or a selection across two columns gets no
        // entries.
        dragSelect(w.view, 0, ColDevId, 2, ColDevId);
        QCOMPARE(contextMenuEntries(w.view, 1, ColDevId), QStringList({"Increase", "Decrease"}));
        dragSelect(w.view, 0, ColDesc, 63, ColDesc);
        QCOMPARE(contextMenuEntries(w.view, 1, ColDesc), QStringList({"Increase", "Decrease", "Clear"}));
        dragSelect(w.view, 0, ColZoneNo, 2, ColDevId);
        QCOMPARE(contextMenuEntries(w.view, 1, ColZoneNo), QStringList());
        dragSelect(w.view, 0, ColOnline, 2, ColOnline);
        QCOMPARE(contextMenuEntries(w.view, 1, ColOnline), QStringList());

        // Increasing zone numbers from the first one's over three rows.
        ModalDriver driver;
        dragSelect(w.view, 0, ColZoneNo, 2, ColZoneNo);
        // Set before the right click, so that the menu finds its choice when it opens. The "&"
        // marks the shortcut letter and belongs to the action's text.
        driver.chooseMenu("&Increase");
        rightClickCell(w.view, 0, ColZoneNo);
        // Counting up from 000001 in the first row gives 000002 and 000003, whatever the lower
        // rows held before.
        QVERIFY(ModalDriver::waitFor([&] { return w.cell(2, ColZoneNo) == "000003"; }));
        QCOMPARE(stored(1, 2)->strZoneNo, QString("000002"));
        QCOMPARE(stored(1, 3)->strZoneNo, QString("000003"));
        driver.chooseMenu("&Clear");
        rightClickCell(w.view, 0, ColZoneNo);
        // Shown as stored: six digits wide.
        QVERIFY(ModalDriver::waitFor([&] { return w.cell(2, ColZoneNo) == "000000"; }));
        QCOMPARE(stored(1, 1)->strZoneNo, QString("000000"));
        QVERIFY(driver.errors().isEmpty());
    }

    // 100 selected cells of one column are too many for the menu.
    void menuCellLimit()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // The node takes this manager over in reset() below, so nothing deletes it here.
        auto* repeaters = new repeaterManager;
        repeaters->initData(1, 0);
        // Adds 36 repeaters to the panel's 64 to reach 100 rows. They are put into the map only
        // and are not saved.
        for (int number = 65; number <= 100; ++number) {
            RepeaterInfoPtr extra(new RepeaterInfo);
            extra->nOneCode = number;
            repeaters->m_mapData.insert(QString::number(number), QVariant::fromValue(extra));
        }
        // Declared before the view and the factory, so it outlives both.
        TreeNode node;
        node.type = bran_repeater;
        node.nPanelId = 1;
        node.pManager.reset(repeaters);
        QTableView view;
        viewProcessFactory factory;
        factory.setViewHandle(&view);
        factory.sltRecvNode(&node);
        view.resize(1200, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.model()->rowCount(), 100);
        // Rows 0 to 98 are 99 cells and still get the menu. One more row makes 100 and the entries
        // are gone.
        dragSelect(&view, 0, ColDesc, 98, ColDesc);
        QCOMPARE(contextMenuEntries(&view, 5, ColDesc), QStringList({"Increase", "Decrease", "Clear"}));
        dragSelect(&view, 0, ColDesc, 99, ColDesc);
        QCOMPARE(view.selectionModel()->selectedIndexes().size(), 100);
        QCOMPARE(contextMenuEntries(&view, 5, ColDesc), QStringList());
    }
};

QTEST_MAIN(tst_repeaterTable)
#include "tst_repeaterTable.moc"
