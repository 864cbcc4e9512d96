/*
 * Drives the device table of a loop the way a user does: it opens the loop from the tree, edits
 * through the cell editors, the context menu and the Back button, and then compares the cells
 * shown with the records in the database. The helpers that read and write records load a manager
 * of their own, so the checks do not depend on what the window holds in memory. Records a test
 * needs must be written before the loop is opened. Menu tests queue the choice, right-click, and
 * wait until the effect can be seen. Two tests use a bare table instead, to prepare or watch the
 * manager behind it.
 */
#include "FixtureTest.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "ViewTexts.h"
#include "WidgetTexts.h"

#include "COM/AppDir.h"
#include "COM/config.h"
#include "Manager/DbTransaction.h"
#include "Manager/devManager.h"
#include "Manager/zoneManager.h"
#include "UI/ViewProcess/viewProcessFactory.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// Model columns, starting at 1 because column 0 is the loop number. The values are model indexes
// and hold even when a view hides some columns, as on the serial panels.
enum { ColZoneNo = 1, ColZone, ColDevId, ColModel, ColType, ColSens, ColLed, ColHa, ColDayNight, ColDesc, ColOnline };

// Paths through the tree by node text. The number before the dash is the panel id, which
// stepsStayInOfferedValues() reads from it.
const QStringList kMainLoop1 = {"1-Main", "Loop", "Loop1"};
const QStringList kVelaLoop1 = {"2-Vela", "Loop", "Loop1"};
const QStringList kLumo8Loop1 = {"10-Lumo8", "Loop", "Loop1"};

// A loop device as stored now.
DevInfoPtr stored(int panelId, int panelType, int loop, int address)
{
    // Each call loads the loop again, so the result is what the database holds at that moment. An
    // address that is not in the loop gives a null pointer, which the callers do not test for; use
    // it for addresses that exist. Row r of the table is address r + 1.
    devManager devices;
    devices.setPanelType(panelType);
    devices.initData(panelId, loop);
    return devices.m_mapData.value(QString::number(address)).value<DevInfoPtr>();
}

// Loads one device, lets the caller change it in place and saves it. False means that the address
// does not exist or the save stored nothing, so wrap the call in QVERIFY.
bool storeDevice(int panelId, int panelType, int loop, int address, const std::function<void(DeviceInfo&)>& edit)
{
    devManager devices;
    devices.setPanelType(panelType);
    devices.initData(panelId, loop);
    const DevInfoPtr device = devices.m_mapData.value(QString::number(address)).value<DevInfoPtr>();
    if (!device)
        return false;
    edit(*device);
    return devices.saveValue(QVariant::fromValue(device)).stored;
}

// Reads the model and not the view, so columns hidden in the view are included.
QStringList rowTexts(const QAbstractItemModel* model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data().toString();
    return texts;
}

int transactionDepth()
{
    // False keeps database() from opening the connection just for this question. The result is -1
    // when the connection has no transaction object, 0 when none is open, and 1 inside a single
    // one.
    DbTransaction* tx = DbTransaction::of(QSqlDatabase::database(dbManager::projectConnection(), false));
    return tx ? tx->depth() : -1;
}

QImage cellPicture(const QString& file)
{
    // Comparing two QImages takes in size and pixel format, so the file is brought to the 20 by 20
    // pixels of a cell and to a fixed format. The fast transformation has to match the one used
    // for the cell, or single pixels would differ.
    return QImage(AppDir::filePath("devico/" + file))
        .scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A cell's decoration as it is drawn, in the format of cellPicture.
QImage shownPicture(const QModelIndex& index)
{
    return index.data(Qt::DecorationRole).value<QImage>().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A loop's devices that count the resets asked of them.
class CountingDevices : public devManager
{
public:
    QStringList resets;
    // Notes the key and then runs the real reset, so that the database changes as it would without
    // the counting.
    WriteResult setDefault(const QString& key) override
    {
        resets << key;
        return devManager::setDefault(key);
    }
};

// A loop node shown on a bare table view through the factory.
struct BareTable
{
    TreeNode node;
    QTableView view;
    viewProcessFactory factory;
    // Takes ownership of the manager, which must come from new. Panel 1 and loop 1 are fixed here,
    // so the manager has to be loaded with initData(1, 1).
    explicit BareTable(devManager* devices)
    {
        node.type = bran_loop;
        node.nPanelId = 1;
        node.id = 1;
        node.pManager.reset(devices);
        factory.setViewHandle(&view);
        factory.sltRecvNode(&node);
        // Wide enough for the columns the tests click on.
        view.resize(1400, 400);
        view.show();
        // A constructor cannot report failure to the test, so this leaves a warning in the log and
        // goes on.
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("table not exposed");
    }
};

} // namespace

// Every test works on a fresh fixture project.
class tst_devTable : public FixtureTest
{
    Q_OBJECT
private slots:
    // What a 241 loop shows: texts, pictures, colours and the header.
    void deviceTextsAndRoles()
    {
        // A type the settings do not know, a type whose picture is missing,
        // a device type 9 switched to day, an online device in a coloured zone.
        QVERIFY(storeDevice(1, Lumox_LPCB, 1, 3, [](DeviceInfo& d) { d.nDeviceType = 77; }));
        // Addresses count from 1 and rows from 0: address 4 is read back below as row 3, address 5
        // as row 4.
        QVERIFY(storeDevice(1, Lumox_LPCB, 1, 4, [](DeviceInfo& d) { d.nDeviceType = 71; }));
        QVERIFY(storeDevice(1, Lumox_LPCB, 1, 5, [](DeviceInfo& d) {
            d.nDeviceType = 9;
            d.nDayNight = 1;
            d.nZoneLocalNo = 7;
            d.nIsOnline = 1;
            d.strZoneNo = "000002";
        }));
        {
            // The zone manager lives in its own block and is gone before the window opens.
            zoneManager zones;
            zones.initData(0, 0);
            // The record with key "2" is zone 000002, the one given to the device at address 5.
            ZoneInfoPtr zone = zones.m_mapData.value("2").value<ZoneInfoPtr>();
            zone->foreColor = QColor(200, 0, 0);
            QVERIFY(zones.saveValue(QVariant::fromValue(zone)));
        }

        TableWindow w(QSize(1800, 900));
        // The settings as the window read them, with a type added.
        SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        DevTypePtr noPicture(new DeviceType);
        noPicture->id = 71;
        noPicture->strName = "No picture";
        noPicture->strPicture = "gone";
        settings.deviceType.insert(71, noPicture);
        // The settings above are a copy, so the added type counts only once they are set back.
        // This comes before open(), so the table finds type 71 when it is built.
        config::instance()->setSysSetXmlInfo(settings);
        QVERIFY(w.open(kMainLoop1));
        QAbstractItemModel* model = w.model();
        QCOMPARE(headerTexts(model), QStringList({"Loop", "Zone No.", "Zone", "Dev ID", "Model", "Device Type",
                                                  "Sensitivity", "LED setting", "HA Mode", "Day/Night",
                                                  "Description", "Online"}));
        QCOMPARE(model->rowCount(), 242);
        // The twelve columns are numbered 0 to 11, so 12 is the first one outside.
        QVERIFY(!model->headerData(12, Qt::Horizontal).isValid());
        QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x84);
        // The row header counts from 1: row 4 shows "5".
        QCOMPARE(model->headerData(4, Qt::Vertical).toString(), QString("5"));
        QCOMPARE(rowTexts(model, 0), QStringList({"1", "000001", "Ground floor", "001", "QS-M100 Multisensor",
                                                  "01-Multisensor Detector", "SEN1", "LED On", "N/A", "  Off",
                                                  "Entrance", "Offline"}));
        QCOMPARE(w.cell(1, ColType), QString("04-Manual Call Point"));
        QCOMPARE(w.cell(1, ColModel), QString("Undefined"));   // no model: 0
        QCOMPARE(w.cell(1, ColDayNight), QString("N/A"));
        QCOMPARE(w.cell(2, ColType), QString("77-USER DEFINED"));
        QCOMPARE(w.cell(3, ColType), QString("71-No picture"));
        // The number 7 stored above is padded to three digits.
        QCOMPARE(w.cell(4, ColDevId), QString("007"));
        QCOMPARE(w.cell(4, ColDayNight), QString("   On"));
        QCOMPARE(w.cell(4, ColZone), QString("First floor"));
        QCOMPARE(w.cell(4, ColOnline), QString("Online"));
        QCOMPARE(w.cell(5, ColZone), QString("Undefined"));

        // Pictures: the type's own, else 00.png; none on other columns.
        QCOMPARE(shownPicture(model->index(0, ColType)), cellPicture("01.png"));
        // Two ways to the fallback picture: type 77 is not in the settings, and type 71 is there
        // but names a picture that does not exist.
        QCOMPARE(shownPicture(model->index(2, ColType)), cellPicture("00.png"));
        QCOMPARE(shownPicture(model->index(3, ColType)), cellPicture("00.png"));
        QVERIFY(!model->index(0, ColModel).data(Qt::DecorationRole).isValid());
        QVERIFY(!config::instance()->getSysSetXmlInfo().deviceType.contains(77)); // looked up, never added

        // Offline rows grey and online rows white in every column; the zone colour.
        for (int c = 0; c < 12; ++c) {
            // Row 0 is offline and row 4 was stored as online. Row 4 also lies in the zone whose
            // colour was set to red above.
            QCOMPARE(model->index(0, c).data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
            QCOMPARE(model->index(4, c).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
            QCOMPARE(model->index(4, c).data(Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
        }
        // The zone number can also be read through UserRole; the description has nothing there.
        QCOMPARE(model->index(0, ColZoneNo).data(Qt::UserRole).toString(), QString("000001"));
        QVERIFY(!model->index(0, ColDesc).data(Qt::UserRole).isValid());
        // EditRole gives nothing, so code that needs a cell's value has to ask for another role.
        QVERIFY(!model->index(0, ColDesc).data(Qt::EditRole).isValid());
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, ColZone)) & Qt::ItemIsEditable);
        QVERIFY(!doubleClickCell(w.view, 0, 0));
        // The zone name carries the editable flag and still opens no editor. The flag alone
        // therefore does not tell whether a cell can be edited.
        QVERIFY(!doubleClickCell(w.view, 0, ColZone));
        QVERIFY(saveScreenshotOf(w, "DeviceTable_241"));
    }

    // The Dev ID header names the address on the serial panels, whose
    // table hides the model, LED, HA and day/night columns and edits no address.
    void serialPanelLayout_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("22") << kVelaLoop1 << "DeviceTable_22";
        // An empty name means that no picture is saved for this row.
        QTest::newRow("160") << kLumo8Loop1 << "";
    }
    void serialPanelLayout()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, screenshot);
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(path));
        // Eight of the twelve columns remain visible.
        QCOMPARE(visibleHeaderTexts(w.view), QStringList({"Loop", "Zone No.", "Zone", "Address", "Device Type",
                                                      "Sensitivity", "Description", "Online"}));
        // The column constant still fits, because hiding a column does not renumber the ones after
        // it.
        QCOMPARE(w.view->columnWidth(ColType), 300);
        QVERIFY(!doubleClickCell(w.view, 0, ColDevId));
        if (!screenshot.isEmpty())
            QVERIFY(saveScreenshotOf(w, screenshot));
    }

    void devIdChoices()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        QWidget* editor = doubleClickCell(w.view, 2, ColDevId);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        const QStringList ids = comboTexts(combo);
        // The choices run from 001 to 255 without an "Undefined" entry, unlike the zone choices.
        QCOMPARE(ids.size(), 255);
        QCOMPARE(ids.first(), QString("001"));
        QCOMPARE(ids.last(), QString("255"));
        QVERIFY(chooseEntry(editor, "255"));
        QCOMPARE(w.cell(2, ColDevId), QString("255"));
        // The cell shows text while the record holds the number. Row 2 is address 3.
        QCOMPARE(stored(1, Lumox_LPCB, 1, 3)->nZoneLocalNo, 255);
    }

    // The zone choices by panel type: 22 up to zone 60, 160 up to 999, 241 all.
    void zoneChoices_data()
    {
        QTest::addColumn<QStringList>("path");
        // The number of choices includes "Undefined". The fixture has 100 zones, and the test
        // renumbers the last one to 001000. Panel 22 offers zones 1 to 60, so 61 entries; panel
        // 160 stops before 001000 and offers 99 zones, so 100 entries; panel 241 offers all 100
        // zones, so 101.
        QTest::addColumn<int>("choices");
        QTest::addColumn<QString>("last");
        QTest::newRow("22") << kVelaLoop1 << 61 << "000060";
        QTest::newRow("160") << kLumo8Loop1 << 100 << "000099";
        QTest::newRow("241") << kMainLoop1 << 101 << "001000";
    }
    void zoneChoices()
    {
        QFETCH(QStringList, path);
        QFETCH(int, choices);
        QFETCH(QString, last);
        {
            zoneManager zones;
            zones.initData(0, 0);
            // Moving the hundredth zone to 001000 puts it just past the 999 of panel 160, which
            // makes that limit show in the list.
            ZoneInfoPtr zone = zones.m_mapData.value("100").value<ZoneInfoPtr>();
            zone->strZoneId = "001000";
            QVERIFY(zones.saveValue(QVariant::fromValue(zone)));
        }
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(path));
        QWidget* editor = doubleClickCell(w.view, 1, ColZoneNo);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        const QStringList zones = comboTexts(combo);
        QCOMPARE(zones.size(), choices);
        QCOMPARE(zones.first(), QString("Undefined"));
        QCOMPARE(zones.value(1), QString("000001"));
        QCOMPARE(zones.last(), last);
        // The name column follows the number: choosing 000002 shows "First floor" next to it.
        QVERIFY(chooseEntry(editor, "000002"));
        QCOMPARE(w.cell(1, ColZoneNo), QString("000002"));
        QCOMPARE(w.cell(1, ColZone), QString("First floor"));
        QVERIFY(chooseEntry(doubleClickCell(w.view, 1, ColZoneNo), "Undefined"));
        // "Undefined" is an entry of the editor only; the cell shows it as 000000.
        QCOMPARE(w.cell(1, ColZoneNo), QString("000000"));
    }

    // A type change resets the three properties to the new type's defaults.
    void typeChangeResetsProperties_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("panelId");
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("properties");
        // On a serial panel the three properties are the same for the type tried here: a
        // sensitivity of "000" and two that do not apply.
        const QStringList serial = {"000", "N/A", "N/A"};
        QTest::newRow("241 type 1") << kMainLoop1 << 1 << int(Lumox_LPCB) << "01-Multisensor Detector"
                                    << QStringList({"SEN1", "LED On", "N/A"});
        QTest::newRow("241 type 2") << kMainLoop1 << 1 << int(Lumox_LPCB) << "02-Heat Detector"
                                    << QStringList({"N/A", "LED On", "FT"});
        QTest::newRow("241 type 5") << kMainLoop1 << 1 << int(Lumox_LPCB) << "05-Input Module"
                                    << QStringList({"N/A", "N/A", "N/A"});
        QTest::newRow("22 type 1") << kVelaLoop1 << 2 << int(CONTROLLER_VelaN) << "01-Multisensor Detector" << serial;
        QTest::newRow("160 type 1") << kLumo8Loop1 << 10 << int(CONTROLLER_Lumo8) << "01-Multisensor Detector"
                                    << serial;
    }
    void typeChangeResetsProperties()
    {
        QFETCH(QStringList, path);
        QFETCH(int, panelId);
        QFETCH(int, panelType);
        QFETCH(QString, type);
        QFETCH(QStringList, properties);
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(path));
        // Row 5 of the 241 loop starts as type 3, so each of the types 1, 2 and 5 is a real change
        // there.
        QWidget* editor = doubleClickCell(w.view, 5, ColType);
        QVERIFY(editor);
        QVERIFY(chooseEntry(editor, type));
        QCOMPARE(w.cell(5, ColType), type);
        const DevInfoPtr device = stored(panelId, panelType, 1, 6);
        // The entry begins with the type number in two digits: "05-Input Module" gives 5.
        QCOMPARE(device->nDeviceType, type.left(2).toInt());
        QCOMPARE(QStringList({device->strProperty1, device->strProperty2, device->strProperty3}), properties);
        QCOMPARE(w.cell(5, ColSens), properties.at(0));
    }

    // A model choice narrows the types to the model's and sets its default
    // type; "Undefined" stores -1 and offers every type again.
    void modelChoice()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        QWidget* editor = doubleClickCell(w.view, 5, ColModel);
        QVERIFY(editor);
        QCOMPARE(comboTexts(qobject_cast<QComboBox*>(editor)).first(), QString("Undefined"));
        QVERIFY(chooseEntry(editor, "QS-O100 Optical Detector"));
        DevInfoPtr device = stored(1, Lumox_LPCB, 1, 6);
        // One choice writes two things to the record, the model in nSpec and the model's default
        // type, and the properties then follow that type.
        QCOMPARE(device->nSpec, 1003);
        QCOMPARE(device->nDeviceType, 3);
        QCOMPARE(QStringList({device->strProperty1, device->strProperty2, device->strProperty3}),
                 QStringList({"N/A", "LED On", "N/A"}));
        QCOMPARE(w.cell(5, ColLed), QString("LED On"));

        auto* types = qobject_cast<QComboBox*>(doubleClickCell(w.view, 5, ColType));
        QVERIFY(types);
        // This model has a single type, so the list shrinks to one entry.
        QCOMPARE(comboTexts(types), QStringList({"03-Optical Smoke Detector"}));
        QVERIFY(!types->itemIcon(0).isNull());
        // Escape closes the editor without a choice, and its closing has to be worked off before
        // the next cell is opened.
        QTest::keyClick(types, Qt::Key_Escape);
        settleEvents();

        // The multisensor model offers its three types.
        QVERIFY(chooseEntry(doubleClickCell(w.view, 5, ColModel), "QS-M100 Multisensor"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 6)->nDeviceType, 1);
        types = qobject_cast<QComboBox*>(doubleClickCell(w.view, 5, ColType));
        QCOMPARE(comboTexts(types), QStringList({"01-Multisensor Detector", "51-Multisensor Detector S",
                                                 "52-Multisensor Detector H"}));
        // Type 51 is not the model's default, so the next step can show what becomes of a type the
        // user chose.
        QVERIFY(chooseEntry(types, "51-Multisensor Detector S"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 6)->nDeviceType, 51);

        QVERIFY(chooseEntry(doubleClickCell(w.view, 5, ColModel), "Undefined"));
        device = stored(1, Lumox_LPCB, 1, 6);
        // Taking the model away stores -1 and leaves the type at 51. A record that never had a
        // model may hold 0, which is shown as "Undefined" too.
        QCOMPARE(device->nSpec, -1);
        QCOMPARE(device->nDeviceType, 51);
        QCOMPARE(w.cell(5, ColModel), QString("Undefined"));
        types = qobject_cast<QComboBox*>(doubleClickCell(w.view, 5, ColType));
        QVERIFY(types);
        // Without a model the list is as long as the list of types in the settings.
        QCOMPARE(types->count(), config::instance()->getSysSetXmlInfo().deviceType.size());
    }

    // The property and day/night choices follow the row's device type.
    void propertyAndDayNightChoices()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        // Row 0 is a type 1 device, whose sensitivity has three levels.
        auto* sensitivity = qobject_cast<QComboBox*>(doubleClickCell(w.view, 0, ColSens));
        QVERIFY(sensitivity);
        QCOMPARE(comboTexts(sensitivity), QStringList({"SEN1", "SEN2", "SEN3"}));
        QVERIFY(chooseEntry(sensitivity, "SEN3"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 1)->strProperty1, QString("SEN3"));

        auto* dayNight = qobject_cast<QComboBox*>(doubleClickCell(w.view, 0, ColDayNight));
        QVERIFY(dayNight);
        QCOMPARE(comboTexts(dayNight), QStringList({"Off", "On"}));
        QVERIFY(chooseEntry(dayNight, "On"));
        // The cell pads the text with blanks, while the editor's entry is plain "On".
        QCOMPARE(w.cell(0, ColDayNight), QString("   On"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 1)->nDayNight, 1);

        // A type 3 device has no day/night; a type 4 device no property choice.
        QVERIFY(!doubleClickCell(w.view, 5, ColDayNight));
        // Both no editor and an editor without entries pass as "no choice".
        auto* led = qobject_cast<QComboBox*>(doubleClickCell(w.view, 1, ColLed));
        QVERIFY(!led || led->count() == 0);
        settleEvents();

        // Rows of different types selected: no editor for their properties.
        dragSelect(w.view, 0, ColSens, 1, ColSens);
        // Rows 0 and 1 are of type 1 and type 4. One editor would write its value to both, and
        // their types do not share the same choices.
        QVERIFY(!doubleClickCell(w.view, 1, ColSens));
    }

    // Writing the value a cell holds leaves no undo entry and no signal.
    void equalValueChangesNothing()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        // The spy needs the model, which is there once the loop is open.
        QSignalSpy changed(w.model(), &QAbstractItemModel::dataChanged);
        QVERIFY(chooseEntry(doubleClickCell(w.view, 0, ColOnline), "Offline"));
        QVERIFY(typeAndEnter(doubleClickCell(w.view, 0, ColDesc), "Entrance"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!w.button("btnBack")->isEnabled());
        // The same again without an editor: the model answers true to an equal value but sends no
        // signal.
        QVERIFY(w.model()->setData(w.model()->index(0, ColZoneNo), "000001"));
        QCOMPARE(changed.count(), 0);
    }

    // Set Default leaves a serial panel's sensitivity at 0, shown "000":
    // choosing "000" then, on one row or over several, stores nothing and
    // takes no Back entry, so that one Back undoes the one stored edit.
    void editThatStoresNothingTakesNoBack()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kLumo8Loop1));
        ModalDriver driver;
        QVERIFY(!w.button("btnBack")->isEnabled());
        // The reset covers rows 2 to 5. Rows 2 to 4 are used for the edits that store nothing, row
        // 5 for the one that does.
        dragSelect(w.view, 2, ColZoneNo, 5, ColZoneNo);
        driver.chooseMenu("&Set Default Value");
        rightClickCell(w.view, 2, ColZoneNo);
        // Waits for the last selected row, since an empty queue alone does not show that the reset
        // has reached it.
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0 && w.cell(5, ColZoneNo) == "000000"; }));
        // The default type is read from the table rather than written down, and compared again
        // after Back.
        const QString defaultType = w.cell(5, ColType);
        QCOMPARE(w.cell(3, ColSens), QString("000"));
        QCOMPARE(stored(10, CONTROLLER_Lumo8, 1, 4)->strProperty1, QString("000"));

        auto* types = qobject_cast<QComboBox*>(doubleClickCell(w.view, 5, ColType));
        QVERIFY(types);
        // Picks the entry by its number. If there is none, the text stays empty and the next check
        // reports it.
        const QString type11 = comboTexts(types).filter(QRegularExpression("^11-")).value(0);
        QVERIFY(chooseEntry(types, type11));
        QCOMPARE(stored(10, CONTROLLER_Lumo8, 1, 6)->nDeviceType, 11);

        // First a single row, then three selected rows, each choosing the value already shown.
        QVERIFY(chooseEntry(doubleClickCell(w.view, 3, ColSens), "000"));
        dragSelect(w.view, 2, ColSens, 4, ColSens);
        QVERIFY(chooseEntry(doubleClickCell(w.view, 4, ColSens), "000"));
        QCOMPARE(w.cell(3, ColSens), QString("000"));
        // The sensitivity "000" belongs to a packed value of 0, and the edits above must leave it
        // at that.
        QCOMPARE(stored(10, CONTROLLER_Lumo8, 1, 4)->nPacked, 0);

        QVERIFY(w.button("btnBack")->isEnabled());
        // If one of the empty edits had taken an entry, this press would undo that one, and row 5
        // would keep type 11.
        QTest::mouseClick(w.button("btnBack"), Qt::LeftButton);
        settleEvents();
        QCOMPARE(w.cell(5, ColType), defaultType);
        QCOMPARE(stored(10, CONTROLLER_Lumo8, 1, 6)->nDeviceType, defaultType.left(2).toInt());
        // After one Back nothing is left to undo, so the reset at the start holds no entry either.
        QVERIFY(!w.button("btnBack")->isEnabled());
        QVERIFY(driver.errors().isEmpty());
    }

    // One description typed over three selected rows: three rows in one
    // transaction and one undo entry; one Back gives all three back.
    void multiRowEditAndBack()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        QList<int> depths;
        // The depth is taken while the signal is being sent. Three times 1 means one signal per
        // row, all of them inside a single transaction.
        connect(w.model(), &QAbstractItemModel::dataChanged, [&] { depths << transactionDepth(); });
        dragSelect(w.view, 0, ColDesc, 2, ColDesc);
        // The editor belongs to row 1 only, but its value goes to all selected rows of the column.
        QVERIFY(typeAndEnter(doubleClickCell(w.view, 1, ColDesc), "Hall"));
        QCOMPARE(depths, QList<int>({1, 1, 1}));
        // Back at 0, so the transaction was closed after the last row.
        QCOMPARE(transactionDepth(), 0);
        for (int address : {1, 2, 3})
            QCOMPARE(stored(1, Lumox_LPCB, 1, address)->strDescription, QString("Hall"));

        QVERIFY(w.button("btnBack")->isEnabled());
        QTest::mouseClick(w.button("btnBack"), Qt::LeftButton);
        settleEvents();
        // Each row gets its own old text back, including the third, which was empty.
        QCOMPARE(QStringList({w.cell(0, ColDesc), w.cell(1, ColDesc), w.cell(2, ColDesc)}),
                 QStringList({"Entrance", "Call point", ""}));
        // The database is checked as well, since a Back that restored only the cells would pass
        // the check above.
        QCOMPARE(stored(1, Lumox_LPCB, 1, 3)->strDescription, QString(""));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 1)->strDescription, QString("Entrance"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 2)->strDescription, QString("Call point"));
        QVERIFY(!w.button("btnBack")->isEnabled());
    }

    // The entries of the context menu by the shape of the selection.
    void contextMenuBySelection_data()
    {
        QTest::addColumn<int>("fromColumn");
        QTest::addColumn<int>("toColumn");
        QTest::addColumn<QStringList>("entries");
        // Stepping is offered for a single column that holds numbers or text. Clear is added where
        // an empty value is possible, which a Dev ID does not have. A selection over two columns
        // leaves just the reset.
        const QStringList steps = {"Increase", "Decrease"};
        QTest::newRow("Dev ID") << int(ColDevId) << int(ColDevId) << steps + QStringList({"Set Default Value"});
        QTest::newRow("Zone No.") << int(ColZoneNo) << int(ColZoneNo)
                                  << steps + QStringList({"Clear", "Set Default Value"});
        QTest::newRow("Description") << int(ColDesc) << int(ColDesc)
                                     << steps + QStringList({"Clear", "Set Default Value"});
        QTest::newRow("two columns") << int(ColZoneNo) << int(ColDevId) << QStringList({"Set Default Value"});
        QTest::newRow("Device Type") << int(ColType) << int(ColType) << QStringList({"Set Default Value"});
    }
    void contextMenuBySelection()
    {
        QFETCH(int, fromColumn);
        QFETCH(int, toColumn);
        QFETCH(QStringList, entries);
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        dragSelect(w.view, 0, fromColumn, 2, toColumn);
        // The entries are compared without the "&" of their shortcut, while chooseMenu() in the
        // other tests is given the text with it. The click lands inside the dragged selection.
        QCOMPARE(contextMenuEntries(w.view, 1, toColumn), entries);
    }

    // Increase and Decrease stay inside what the column's editor offers: a
    // run that would leave it is refused as a whole with one message.
    void stepsStayInOfferedValues_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("start");   // the first row's value
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("shown");   // rows 0 to 3 after an accepted run
        QTest::addColumn<QString>("refused");     // the value the message names; empty: none

        const QString down = "&Decrease", up = "&Increase";
        // Four rows are selected and the first keeps its value, so the last one gets start plus 3:
        // 252 ends at 255 and just fits.
        QTest::newRow("Dev ID up to 255") << kMainLoop1 << int(Lumox_LPCB) << int(ColDevId) << "252" << up
                                          << QStringList({"252", "253", "254", "255"}) << "";
        // 254 gives 255 and then 256. The message names 256, the first value the column does not
        // offer, and not the end of the run.
        QTest::newRow("Dev ID past 255") << kMainLoop1 << int(Lumox_LPCB) << int(ColDevId) << "254" << up
                                         << QStringList() << "256";
        // Downward from 2 the rows would get 1 and then 0, which is named in three digits as the
        // column shows it.
        QTest::newRow("Dev ID below 001") << kMainLoop1 << int(Lumox_LPCB) << int(ColDevId) << "2" << down
                                          << QStringList() << "000";
        // The fixture's zones end at 000100, so 98, 99 and 100 would do and 101 is refused.
        QTest::newRow("zone past the last zone") << kMainLoop1 << int(Lumox_LPCB) << int(ColZoneNo) << "000098" << up
                                                 << QStringList() << "000101";
        // The serial panels' zones end with their family's: past it the run
        // is refused naming the controller.
        QTest::newRow("Vela zone up to 60") << kVelaLoop1 << int(CONTROLLER_VelaN) << int(ColZoneNo) << "000057" << up
                                            << QStringList({"000057", "000058", "000059", "000060"}) << "";
        // 58 plus 3 is 61, one past the family's last zone, although the project does have a zone
        // 000061.
        QTest::newRow("Vela zone past 60") << kVelaLoop1 << int(CONTROLLER_VelaN) << int(ColZoneNo) << "000058" << up
                                           << QStringList() << "Controller 2 holds zones 000001 to 000060: its rows "
                                                               "cannot name zone 000061.";
        QTest::newRow("Lumo8 zone up to 999") << kLumo8Loop1 << int(CONTROLLER_Lumo8) << int(ColZoneNo) << "000996"
                                              << up << QStringList({"000996", "000997", "000998", "000999"}) << "";
        // The test renumbers zones 95 to 100 as 000995 to 001000. Zone 001000 therefore exists in
        // the project, and the refusal comes from the controller's limit of 999.
        QTest::newRow("Lumo8 zone past 999") << kLumo8Loop1 << int(CONTROLLER_Lumo8) << int(ColZoneNo) << "000997"
                                             << up << QStringList() << "Controller 10 holds zones 000001 to 000999: "
                                                                       "its rows cannot name zone 001000.";
    }
    void stepsStayInOfferedValues()
    {
        QFETCH(QStringList, path);
        QFETCH(int, panelType);
        QFETCH(int, column);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QStringList, shown);
        QFETCH(QString, refused);
        // "10-Lumo8" gives 10, so the panel id needs no column of its own in the test data.
        const int panelId = path.first().section('-', 0, 0).toInt();
        // Zones up to 001000 for the Lumo8 panel's last zones.
        if (panelType == CONTROLLER_Lumo8)
            QVERIFY(TempProject::exec("update ZoneInfo set ZoneNo = printf('%06d', id + 900) "
                                      "where id between 95 and 100"));
        // Gives the first row its start value before the window loads the loop. The Dev ID is kept
        // as a number, the zone as text.
        QVERIFY(storeDevice(panelId, panelType, 1, 1, [&](DeviceInfo& d) {
            if (column == ColDevId)
                d.nZoneLocalNo = start.toInt();
            else
                d.strZoneNo = start;
        }));
        // The records as they stand with the start value in place, for comparison after a refused
        // run.
        QStringList before;
        for (int address = 1; address <= 4; ++address) {
            const DevInfoPtr d = stored(panelId, panelType, 1, address);
            before << (column == ColDevId ? QString::number(d->nZoneLocalNo) : d->strZoneNo);
        }
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(path));
        // The cells are kept apart from the records, because a refused run must leave both the
        // screen and the database as they were.
        QStringList shownBefore;
        for (int row = 0; row < 4; ++row)
            shownBefore << w.cell(row, column);
        ModalDriver driver;
        dragSelect(w.view, 0, column, 3, column);
        driver.chooseMenu(action);
        rightClickCell(w.view, 3, column);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QStringList cells;
        QStringList now;
        for (int row = 0; row < 4; ++row) {
            cells << w.cell(row, column);
            const DevInfoPtr d = stored(panelId, panelType, 1, row + 1);
            now << (column == ColDevId ? QString::number(d->nZoneLocalNo) : d->strZoneNo);
        }
        // An accepted run shows the listed values; a refused one shows the old cells in all four
        // rows, even those whose new value would have been valid.
        QCOMPARE(cells, refused.isEmpty() ? shown : shownBefore);
        if (refused.isEmpty()) {
            QVERIFY(driver.boxes().isEmpty());
            return;
        }
        QCOMPARE(now, before);
        // One message for the whole run, not one for each row.
        QCOMPARE(driver.boxes().size(), 1);
        // There are two kinds of message. A refusal that starts with "Controller" is given as a
        // full sentence in the test data; otherwise the data holds just the value that goes into
        // the general text.
        const QString message = refused.startsWith("Controller")
                                    ? refused + " Nothing was changed."
                                    : QString("The run would write %1, which this column does not offer. Nothing "
                                              "was changed.")
                                          .arg(refused);
        QCOMPARE(driver.boxes().first().text, message);
        // A refused run must not leave its transaction open.
        QCOMPARE(transactionDepth(), 0);
    }

    // An entry that cannot act on the selection is shown disabled: the
    // Address column of the serial panels has no editor to step.
    void menuEntriesThatCannotAct_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("column");
        // The entries expected to be grey. An empty list means that every entry can act.
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("Vela address") << kVelaLoop1 << int(ColDevId) << QStringList({"Increase", "Decrease"});
        QTest::newRow("Lumo8 address") << kLumo8Loop1 << int(ColDevId) << QStringList({"Increase", "Decrease"});
        QTest::newRow("Vela zone") << kVelaLoop1 << int(ColZoneNo) << QStringList();
        QTest::newRow("network Dev ID") << kMainLoop1 << int(ColDevId) << QStringList();
    }
    void menuEntriesThatCannotAct()
    {
        QFETCH(QStringList, path);
        QFETCH(int, column);
        QFETCH(QStringList, disabled);
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(path));
        dragSelect(w.view, 0, column, 2, column);
        ModalDriver driver;
        driver.chooseMenu(QString());
        rightClickCell(w.view, 1, column);
        // The menu's record is read next, and first() on an empty list would fail, so the test
        // waits until a menu has been recorded.
        QVERIFY(ModalDriver::waitFor([&] { return !driver.menus().isEmpty(); }));
        // The entry must stay in the menu even where it is disabled.
        QVERIFY(driver.menus().first().contains("Increase"));
        QCOMPARE(driver.disabledMenuEntries().first(), disabled);
    }

    void menuActions()
    {
        TableWindow w(QSize(1800, 900));
        QVERIFY(w.open(kMainLoop1));
        ModalDriver driver;

        // Numbering three Dev IDs upward from the first one's.
        dragSelect(w.view, 0, ColDevId, 2, ColDevId);
        // The first row holds 001, so the run gives 001, 002 and 003. The wait looks at the last
        // row, which is the last to change.
        driver.chooseMenu("&Increase");
        rightClickCell(w.view, 2, ColDevId);
        QVERIFY(ModalDriver::waitFor([&] { return w.cell(2, ColDevId) == "003"; }));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 2)->nZoneLocalNo, 2);
        QCOMPARE(stored(1, Lumox_LPCB, 1, 3)->nZoneLocalNo, 3);

        // Clearing two descriptions.
        dragSelect(w.view, 0, ColDesc, 1, ColDesc);
        driver.chooseMenu("&Clear");
        rightClickCell(w.view, 0, ColDesc);
        // Waits for the second row and then checks the first one in the database.
        QVERIFY(ModalDriver::waitFor([&] { return w.cell(1, ColDesc).isEmpty(); }));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 1)->strDescription, QString(""));
        QCOMPARE(transactionDepth(), 0);

        // Set Default over two cells of one row resets that device.
        dragSelect(w.view, 0, ColZoneNo, 0, ColDevId);
        // The selection covers columns 1 to 3 of row 0, yet the reset works on the whole device:
        // its type and model change too, and neither column was selected.
        driver.chooseMenu("&Set Default Value");
        rightClickCell(w.view, 0, ColZoneNo);
        QVERIFY(ModalDriver::waitFor([&] { return w.cell(0, ColZoneNo) == "000000"; }));
        const DevInfoPtr device = stored(1, Lumox_LPCB, 1, 1);
        // A device after the reset is of type 3 and has no model.
        QCOMPARE(device->nDeviceType, 3);
        QCOMPARE(device->nSpec, 0);
        // The row below was not selected and keeps its zone.
        QCOMPARE(stored(1, Lumox_LPCB, 1, 2)->strZoneNo, QString("000001"));
        QVERIFY(driver.errors().isEmpty());
    }

    // A loop whose row map has a gap shows the gap's row empty and refuses
    // edits there; the device after the gap is not shown.
    void rowMapWithGap()
    {
        auto* devices = new devManager;
        devices->initData(1, 1);
        // keys() returns a separate list, so entries can be removed from the map while the loop
        // runs.
        for (const QString& key : devices->m_mapData.keys())
            if (key != "1" && key != "2" && key != "4")
                devices->m_mapData.remove(key);
        BareTable table(devices);
        QTableView& view = table.view;
        // The number of rows is the size of the map, 3, and row r looks up key r + 1. Rows 0 to 2
        // ask for keys 1, 2 and 3: key 3 is the gap, and key 4 would need a fourth row.
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(rowTexts(view.model(), 2).join(""), QString());
        QVERIFY(!view.model()->setData(view.model()->index(2, ColDesc), "Gap"));
        // An editor does open on the empty row and takes the text, but the write behind it is
        // refused: no record 3 appears, and device 4 does not get the text by mistake.
        QVERIFY(typeAndEnter(doubleClickCell(&view, 2, ColDesc), "Gap"));
        QVERIFY(!devices->m_mapData.contains("3"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 4)->strDescription, QString(""));
        // A refused edit must not block the table; the row above still takes one.
        QVERIFY(typeAndEnter(doubleClickCell(&view, 1, ColDesc), "Shown"));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 2)->strDescription, QString("Shown"));
    }

    // Set Default over two cells of one row resets that device once.
    void setDefaultOncePerRow()
    {
        // The raw pointer is kept to read the recorded resets. The table owns the object, so use
        // it only while the table lives.
        auto* devices = new CountingDevices;
        devices->initData(1, 1);
        BareTable table(devices);
        ModalDriver driver;
        // Without a selection the action resets nothing.
        table.view.clearSelection();
        driver.chooseMenu("&Set Default Value");
        rightClickCell(&table.view, 1, ColDevId);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        // Without a selection the menu holds this one entry, and choosing it must do nothing.
        QCOMPARE(driver.menus().value(0), QStringList({"Set Default Value"}));
        QVERIFY(devices->resets.isEmpty());

        // Three columns over two rows make six selected cells, but just two devices.
        dragSelect(&table.view, 0, ColZoneNo, 1, ColDevId);
        driver.chooseMenu("&Set Default Value");
        rightClickCell(&table.view, 1, ColDevId);
        QVERIFY(ModalDriver::waitFor([&] { return !devices->resets.isEmpty(); }));
        // One reset per row, in row order, named by the device's key and not by the row index.
        QCOMPARE(devices->resets, QStringList({"1", "2"}));
        // The table shows the cleared description as well, so the reset reached the view and not
        // only the database.
        QCOMPARE(table.view.model()->index(0, ColDesc).data().toString(), QString(""));
        QCOMPARE(stored(1, Lumox_LPCB, 1, 2)->strDescription, QString(""));
    }

private:
    static bool saveScreenshotOf(TableWindow& w, const QString& name)
    {
        // An empty result from saveScreenshot() counts as failure, which turns it into a value
        // QVERIFY can take.
        return !saveScreenshot(&w.window, name).isEmpty();
    }
};

QTEST_MAIN(tst_devTable)
#include "tst_devTable.moc"
