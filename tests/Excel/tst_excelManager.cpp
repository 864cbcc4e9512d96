// The spreadsheet export of one node: the sheets of every manager kind with
// their headers and cell texts (as the tables show them), progress, cancel,
// several nodes and panels in one file, workbooks made elsewhere carried
// over; every workbook read back by openpyxl.
#include "Excel/WzExcel.h"
#include "BuildPaths.h"
#include "Excel/excelManager.h"
#include "Manager/devManager.h"
#include "Manager/formulaManager.h"
#include "Manager/groupManager.h"
#include "Manager/handKeyManager.h"
#include "Manager/logManager.h"
#include "Manager/repeaterManager.h"
#include "Manager/zoneManager.h"
#include "UI/Model/devModel.h"
#include "UI/Model/zoneModel.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "XlsxProbe.h"
#include "Manager/dbManager.h"

#include <QtTest>
#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

// The twelve columns A to L. The tests below address them by number, such as 4 for Dev ID and 11
// for Description, so a new column in between shifts those numbers.
const QStringList kLoopHeader{"Loop", "Zone No.", "Zone", "Dev ID", "Spec", "Device Type", "Sensitivity",
                              "LED setting", "Heat Alarm Mode Setting", "Day/Night", "Description", "Online"};
const QStringList kKeyHeader{"No.", "Function", "Zone", "DeviceIndex", "DeviceType", "Operation", "Status",
                             "LEDColor"};
// Panel Id, the fourth column, has no counterpart in the zone table; zoneSheetShowsTheZoneTable
// skips it when it compares the two.
const QStringList kZoneHeader{"Zone No.", "Zone Name", "FontColor", "Panel Id", "Walk Test", "PreMode",
                              "SounderMode", "ReSounderMode", "DelayMode"};
const QStringList kLogHeader{"Time", "Event Type", "Code", "Dev Type", "Details", "Panel"};
// The names stand in the order in which the sheets appear in the workbook, and the tests compare
// the whole list, so the order counts as well.
const QStringList kLogSheets{"Log_Alarm", "Log_Supervisory", "Log_Fault", "Log_Disable", "Log_Status",
                             "Log_AllEvents"};
const QStringList kRepeaterHeader{"Address", "Zone No.", "Zone", "Dev ID", "Device Type", "Description", "Online"};
const QStringList kFormulaSheets{"Formula_Alarm", "Formula_Fault", "Formula_Active", "Formula_Mix"};

// Loop devices 1..count of a controller's loop, as a new loop card leaves them.
bool seedLoop(int panelId, int loopId, int count)
{
    // The rows go in as one transaction: a failed insert rolls back the ones before it, so a test
    // never runs on half a loop. Address and local number are both n, the zone is 000000 and the
    // type is 3.
    QSqlDatabase conn = TempProject::db();
    conn.transaction();
    for (int n = 1; n <= count; ++n) {
        if (!TempProject::exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, "
                               "DeviceType, Description, type) VALUES (?, ?, ?, '000000', ?, 3, ?, 0)",
                               {panelId, loopId, n, n, QStringLiteral("dev %1").arg(n)})) {
            conn.rollback();
            return false;
        }
    }
    return conn.commit();
}

// Reads the loop from the project's database, so seedLoop has to have committed its rows before
// this is called.
std::unique_ptr<devManager> loadLoop(int panelId, int loopId)
{
    std::unique_ptr<devManager> manager(new devManager);
    manager->initData(panelId, loopId);
    return manager;
}

// Zone, device number and device type are filled whatever the function is. The expected rows can
// then show which of these columns a function leaves empty: a zone LED shows 000002 but neither
// 2015 nor 6.
HKPtr handKey(eumHandKey kind, int id, eumHandKeyType function, int action = 0, int color = 0)
{
    HKPtr key(new HandKey);
    key->type = kind;
    key->id = id;
    key->keyDefineType = function;
    key->keyActionType = static_cast<eumHandKeyActionType>(action);
    key->color = static_cast<eumLightColor>(color);
    key->zone = "000002";
    key->devNum = "2015";
    key->devType = 6;
    return key;
}

// A key panel in memory as the key manager loads it: `keys` keys and `leds` LEDs.
std::unique_ptr<handKeyManager> keyPanel(int zcbId, int keys, int leds)
{
    std::unique_ptr<handKeyManager> manager(new handKeyManager);
    // The number becomes part of the sheet's name: a key panel with the id 1 is written to ZCP1.
    manager->m_nId = zcbId;
    for (int n = 1; n <= keys; ++n) {
        // The list and the map hold the same record, so a change made through one is seen through
        // the other. LEDs and keys are both numbered from 1, and the map's key is built from the
        // kind as well as the number.
        manager->m_listKey << handKey(KEY, n, HK_UNDEFINE);
        manager->m_mapData.insert(handKeyManager::rowKey(KEY, n), QVariant::fromValue(manager->m_listKey.last()));
    }
    for (int n = 1; n <= leds; ++n) {
        manager->m_listLed << handKey(LED, n, HK_UNDEFINE);
        manager->m_mapData.insert(handKeyManager::rowKey(LED, n), QVariant::fromValue(manager->m_listLed.last()));
    }
    return manager;
}

// Sets the id and the type and leaves the rest as constructed, which is enough for tests that
// count rows and do not compare the formula texts.
FormulaPtr formula(int id, FormulaType type)
{
    FormulaPtr lf(new Formula);
    lf->nId = id;
    lf->type = type;
    return lf;
}

// The texts are built from the id, so a row in the sheet tells which record it came from: id 3
// gives "event 3", "000001-003" and "content 3". The controller is 3 whichever log the record is
// stored in, and the Panel column shows that 3.
LogInfoPtr logRecord(int id, int recordType, const QDateTime& time)
{
    LogInfoPtr log(new LogInfo);
    log->nId = id;
    log->nRecordType = recordType;
    log->strRecordName = QStringLiteral("event %1").arg(id);
    log->dtOccurTime = time;
    log->dtShowTime = time;
    log->nControllerId = 3;
    log->strDeviceNumber = QStringLiteral("000001-%1").arg(id, 3, 10, QLatin1Char('0'));
    log->nDeviceType = 4;
    log->strContent = QStringLiteral("content %1").arg(id);
    return log;
}

// What is left of an export once its writer is gone: the outcome, the names of the sheets it wrote
// and the progress values in the order they were sent.
struct Export
{
    bool saved = false;
    bool canceled = false;
    QString error;
    QStringList sheets;
    QList<int> progress;
};

// One node's export, as the drive runs it.
Export exportNode(dbManager* manager, int panelType, const QString& file, int cancelAt = -1)
{
    // Each export gets a new writer, so nothing carries over between two exports except the file
    // and the manager.
    excelManager writer;
    writer.setDbManager(manager);
    writer.setPanelType(panelType);
    QSignalSpy spy(&writer, &excelManager::sigSendSaveProcess);
    // The default of -1 means no cancel. Otherwise the writer is canceled from inside its own
    // progress signal, while save is still running. The value that triggers it is recorded too: a
    // cancel at 17 gives the progress 1 to 17.
    if (cancelAt > 0) {
        QObject::connect(&writer, &excelManager::sigSendSaveProcess, &writer, [&writer, cancelAt](int value) {
            if (value == cancelAt)
                writer.sltCanceled();
        });
    }
    Export result;
    result.saved = writer.save(file);
    // The state is read after save has returned, because a cancel or an error arises during the
    // save.
    result.canceled = writer.isCanceled();
    result.error = writer.errorString();
    result.sheets = writer.sheetsWritten();
    result.progress = intArgs(spy);
    return result;
}

// The twelve cells of an empty loop row.
QStringList blankRow()
{
    QStringList row;
    for (int c = 0; c < 12; ++c)
        row << QString();
    return row;
}

// Both ends are included, and a start above the end gives an empty list. The tests use it for the
// progress expected of a full export, one value for each row from 1 to the count.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

// Rows and columns count from 1 as in the sheet, and both end rows are included. The records of a
// sheet start at row 2, below the header, so n records are read with 2 and n + 1.
QStringList column(const XlsxProbe& probe, const QString& sheet, int column, int fromRow, int toRow)
{
    QStringList texts;
    for (int r = fromRow; r <= toRow; ++r)
        texts << probe.text(sheet, XlsxProbe::ref(r, column));
    return texts;
}

} // namespace

// All tests share one project and its databases, so records stored by one test are still there for
// the next. Tests that store loops or logs therefore use panel ids of their own, such as 7, 8 and
// 9 for loops and 98 for a log.
class tst_excelManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loopSheetFollowsAddressOrder();
    void loopCellTexts_data();
    void loopCellTexts();
    void keyPanelLayout_data();
    void keyPanelLayout();
    void keyCellTexts_data();
    void keyCellTexts();
    void formulaSheets();
    void zoneCellTexts_data();
    void zoneCellTexts();
    void logSheetsNewestFirst_data();
    void logSheetsNewestFirst();
    void emptyLogPagesKeepTheirHeaders();
    void unreadLogPageWritesNoSheet();
    void repeaterSheet();
    void nodesShareOneFile();
    void chosenWorkbookKeepsItsSheet1();
    void secondPanelGetsItsOwnSheet();
    void reexportHoldsExactlyTheNewRows();
    void cancelLeavesTheFileAsItWas();
    void zoneSheetShowsTheZoneTable_data();
    void zoneSheetShowsTheZoneTable();
    void loopSheetShowsTheDeviceTable();
    void foreignWorkbookIsCarriedOver();
    void readOnlyFileIsRefusedLinkTargetIsWritten();
    void missingRecordsStillCount();
    void managerOfNoKindWritesNoSheet();
    void unreadZonesWriteNoDeviceSheet();
    void fileThatIsNoWorkbookIsNotTouched();

private:
    // The databases lie in the same folder as the workbooks, so the tests that need a lock also
    // get the database paths from here.
    QString file(const char* name) const { return m_project->filePath(QString::fromLatin1(name)); }
    XlsxProbe read(const QString& path);

    // Held by pointer so that the project is opened in initTestCase, after the busy timeout is
    // set, and closed in cleanupTestCase.
    std::unique_ptr<FixtureProject> m_project;
};

void tst_excelManager::initTestCase()
{
    // The timeout has to be set before the project is opened. It limits how long a read waits for
    // the lock in the tests where another process holds the database.
    dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
    m_project.reset(new FixtureProject);
    QVERIFY(m_project->isValid());
}

void tst_excelManager::init()
{
    // Qt Test calls init before each test and before each data row, so rows may use the same file
    // name and still start without a workbook. The databases are not touched.
    for (const QString& name : QDir(m_project->folder()).entryList({"*.xlsx"}, QDir::Files))
        QFile::remove(m_project->filePath(name));
}

void tst_excelManager::cleanupTestCase()
{
    m_project.reset();
}

XlsxProbe tst_excelManager::read(const QString& path)
{
    // A workbook that cannot be read does not stop the test here. The reason is printed and the
    // probe is returned as it is, so the comparisons of the caller fail next to that message.
    XlsxProbe probe;
    if (!probe.read(path))
        qWarning().noquote() << probe.error();
    return probe;
}

void tst_excelManager::loopSheetFollowsAddressOrder()
{
    devManager loop;
    loop.initData(FixtureProject::MainId, 1);
    // The count is checked first because the progress, the last row and the address list below are
    // all derived from 242.
    QCOMPARE(loop.m_mapData.size(), 242);
    const Export result = exportNode(&loop, Lumox_LPCB, file("loop.xlsx"));
    QVERIFY(result.saved);
    QCOMPARE(result.progress, range(1, 242));

    const XlsxProbe probe = read(file("loop.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"Loop1"});
    QCOMPARE(probe.row("Loop1", 1, 12), kLoopHeader);
    // 242 devices and one header row.
    QCOMPARE(probe.lastRow("Loop1"), 243);
    QStringList numbers;
    for (int n = 1; n <= 242; ++n)
        numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    QCOMPARE(column(probe, "Loop1", 4, 2, 243), numbers);     // address order: 1, 2, 3 ... not 1, 10, 100
    // The cell has to be text: as a number, 001 would lose its zeros and show as 1.
    QCOMPARE(probe.cells("Loop1").value("D2").type, QString("s"));

    // The three property texts come from the project's data, so they are compared with the loaded
    // record instead of fixed words.
    const DevInfoPtr entrance = loop.m_mapData.value("1").value<DevInfoPtr>();
    QCOMPARE(probe.row("Loop1", 2, 12),
             (QStringList{"1", "000001", "Ground floor", "001", "QS-M100 Multisensor", "01-Multisensor Detector",
                          entrance->strProperty1, entrance->strProperty2, entrance->strProperty3, "  Off",
                          "Entrance", "Offline"}));
    // mid(1, 5) skips the Loop column and takes Zone No. to Device Type of the device at address
    // 2, which stands in row 3.
    QCOMPARE(probe.row("Loop1", 3, 12).mid(1, 5),
             (QStringList{"000001", "Ground floor", "002", "Undefined", "04-Manual Call Point"}));
    // Zone 000000 stands for no zone, and its name reads "Undefined" instead of staying empty.
    QCOMPARE(probe.row("Loop1", 4, 12).mid(1, 2), (QStringList{"000000", "Undefined"}));
    QCOMPARE(probe.text("Loop1", "J3"), QString("N/A"));
}

void tst_excelManager::loopCellTexts_data()
{
    QTest::addColumn<int>("devType");
    QTest::addColumn<QString>("zoneNo");
    QTest::addColumn<int>("localNo");
    QTest::addColumn<int>("dayNight");
    QTest::addColumn<int>("spec");
    QTest::addColumn<int>("online");
    QTest::addColumn<QStringList>("row");
    // The stored 0 for day/night does not show as Off here: a smoke detector of type 3 has no such
    // setting, so the cell reads N/A. The local number 7 is padded to 007.
    QTest::newRow("smoke in a named zone")
        << 3 << "000001" << 7 << 0 << 1001 << 1
        << QStringList{"2", "000001", "Ground floor", "007", "QS-M100 Multisensor", "03-Optical Smoke Detector",
                       "High", "Blink", "A1R", "N/A", "east stair", "Online"};
    // Type 9 is not known to the project and still gets a name and a day/night text. The leading
    // spaces are part of the text: three before On and two before Off make both five characters
    // long.
    QTest::newRow("no zone, no model, night on")
        << 9 << "000000" << 12 << 1 << 0 << 0
        << QStringList{"2", "000000", "Undefined", "012", "Undefined", "09-USER DEFINED", "High", "Blink", "A1R",
                       "   On", "east stair", "Offline"};
    // Zone 000200 and spec 999 are set but not found, and both read "Undefined", the same as a
    // device that has neither.
    QTest::newRow("day/night off") << 1 << "000200" << 123 << 0 << 999 << 1
        << QStringList{"2", "000200", "Undefined", "123", "Undefined", "01-Multisensor Detector", "High",
                       "Blink", "A1R", "  Off", "east stair", "Online"};
    // The stored online value is 5: a value other than 0 reads Online, not just 1.
    QTest::newRow("types 51 and 52 have day/night") << 52 << "000002" << 1 << 1 << 1002 << 5
        << QStringList{"2", "000002", "First floor", "001", "QS-H100 Heat Detector", "52-Multisensor Detector H", "High", "Blink", "A1R",
                       "   On", "east stair", "Online"};
    // Day/night is stored as 1, and the type alone makes the cell read N/A. Online 0 gives
    // Offline, and local number 0 is padded to 000.
    QTest::newRow("heat detector: no day/night") << 2 << "000001" << 0 << 1 << 1002 << 0
        << QStringList{"2", "000001", "Ground floor", "000", "QS-H100 Heat Detector", "02-Heat Detector", "High",
                       "Blink", "A1R", "N/A", "east stair", "Offline"};
}

void tst_excelManager::loopCellTexts()
{
    QFETCH(int, devType);
    QFETCH(QString, zoneNo);
    QFETCH(int, localNo);
    QFETCH(int, dayNight);
    QFETCH(int, spec);
    QFETCH(int, online);
    QFETCH(QStringList, row);

    devManager loop;
    // The manager is filled by hand and no database row is needed. Its id names the sheet, Loop2,
    // while the first cell of the row shows the device's own loop number.
    loop.m_nId = 2;
    DevInfoPtr dev(new DeviceInfo);
    dev->nLoopId = 2;
    dev->nOneCode = 1;
    dev->nDeviceType = devType;
    dev->strZoneNo = zoneNo;
    dev->nZoneLocalNo = localNo;
    dev->nDayNight = dayNight;
    dev->nSpec = spec;
    dev->nIsOnline = online;
    dev->strProperty1 = "High";
    dev->strProperty2 = "Blink";
    dev->strProperty3 = "A1R";
    dev->strDescription = "east stair";
    // The map's key is the address as text; the export finds the device of row 2 under "1".
    loop.m_mapData.insert("1", QVariant::fromValue(dev));
    QVERIFY(exportNode(&loop, Lumox_LPCB, file("cells.xlsx")).saved);
    const XlsxProbe probe = read(file("cells.xlsx"));
    QCOMPARE(probe.row("Loop2", 2, 12), row);
    // The check uses contains because operator[] on a Qt map that is not const adds a missing key,
    // which is the very side effect that must not have happened during the export.
    if (devType == 9)       // a type code the project does not know is not added
        QVERIFY(!config::instance()->getSysSetXmlInfo().deviceType.contains(9));
}

void tst_excelManager::keyPanelLayout_data()
{
    QTest::addColumn<int>("panelId");
    QTest::addColumn<int>("panelType");
    QTest::addColumn<QStringList>("firstColumn");
    QStringList velaN;
    for (int n = 1; n <= 64; ++n)
        velaN << QStringLiteral("KEY%1").arg(n);
    // The LEDs come first: 40 LEDs and 20 keys make 60 rows. LED1 stands in row 2 and KEY1 in row
    // 42, below the header and the 40 LEDs.
    QStringList lumox;
    for (int n = 1; n <= 40; ++n)
        lumox << QStringLiteral("LED%1").arg(n);
    for (int n = 1; n <= 20; ++n)
        lumox << QStringLiteral("KEY%1").arg(n);
    QTest::newRow("VelaN: 64 keys") << int(FixtureProject::VelaId) << int(CONTROLLER_VelaN) << velaN;
    QTest::newRow("Lumox: 40 LEDs, then 20 keys") << int(FixtureProject::MainId) << int(Lumox_LPCB) << lumox;
}

void tst_excelManager::keyPanelLayout()
{
    QFETCH(int, panelId);
    QFETCH(int, panelType);
    QFETCH(QStringList, firstColumn);
    handKeyManager panel;
    // The panel type is set before the data is read, as the two types have different sets of keys:
    // 64 keys on one, 40 LEDs and 20 keys on the other.
    panel.setPanelType(panelType);
    panel.initData(panelId, 1);
    if (panelType == CONTROLLER_VelaN) {
        // Key 5 starts device 27 of loop 1, as the VelaN key editor stores it.
        const HKPtr key = panel.m_listKey.value(4);
        QVERIFY(key);
        key->keyDefineType = HK_DEVICE;
        key->devNum = "1027";
        key->zone = "000002";
        // Saved and then read again, so the sheet shows what the database returns for the key and
        // not the record changed in memory.
        QVERIFY(panel.saveValue(QVariant::fromValue(key)));
        panel.initData(panelId, 1);
    }
    const Export result = exportNode(&panel, panelType, file("zcp.xlsx"));
    QVERIFY(result.saved);
    // There is one progress value for each key or LED, so the last value equals the number of rows
    // without the header.
    QCOMPARE(result.progress, range(1, firstColumn.size()));
    const XlsxProbe probe = read(file("zcp.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"ZCP1"});
    QCOMPARE(probe.row("ZCP1", 1, 8), kKeyHeader);
    QCOMPARE(probe.lastRow("ZCP1"), firstColumn.size() + 1);
    QCOMPARE(column(probe, "ZCP1", 1, 2, firstColumn.size() + 1), firstColumn);
    if (panelType == CONTROLLER_VelaN) {
        // The zone the row holds besides is no field of a device key.
        QCOMPARE(probe.row("ZCP1", 6, 8), (QStringList{"KEY5", "Start One Device", "", "1027", "", "", "", ""}));
        // Key 1 was left alone, and on this panel type a key without a function reads Silence,
        // while on the other type it reads UNDEFINE.
        QCOMPARE(probe.row("ZCP1", 2, 8), (QStringList{"KEY1", "Silence", "", "", "", "", "", ""}));
    } else {
        // Row 42 is the first row after the 40 LEDs. Its key has a zone function in the project,
        // and so the zone column alone is filled beside the name.
        QCOMPARE(probe.row("ZCP1", 42, 8), (QStringList{"KEY1", "Zone Sounder", "000001", "", "", "", "", ""}));
        QCOMPARE(probe.row("ZCP1", 43, 8), (QStringList{"KEY2", "UNDEFINE", "", "", "", "", "", ""}));
        QCOMPARE(probe.row("ZCP1", 2, 8), (QStringList{"LED1", "UNDEFINE", "", "", "", "", "", ""}));
    }
}

void tst_excelManager::keyCellTexts_data()
{
    QTest::addColumn<int>("panelType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("color");
    QTest::addColumn<QStringList>("row");
    const int lumox = Lumox_LPCB;
    const int velaN = CONTROLLER_VelaN;
    // For an LED that follows a device the action number selects the status text: 10 gives
    // Supervisory. The Operation column stays empty.
    QTest::newRow("LED device status") << lumox << int(LED) << int(HK_DEVICE) << 10 << 1
        << QStringList{"LED1", "Status", "000002", "2015", "6", "", "Supervisory", "Red"};
    // Action 12 is no LED status, so the fallback text appears. Its spelling is the one the sheet
    // contains and has to match letter for letter.
    QTest::newRow("LED device, other action") << lumox << int(LED) << int(HK_DEVICE) << 12 << 5
        << QStringList{"LED1", "Status", "000002", "2015", "6", "", "UNKOWN", "White"};
    // A zone LED shows its zone but no device, although the record holds 2015 and 6.
    QTest::newRow("LED zone fault") << lumox << int(LED) << int(HK_ZONE) << 3 << 2
        << QStringList{"LED1", "Zone Indication", "000002", "", "", "", "Fault/DISABLE", "Yellow"};
    QTest::newRow("LED zone test") << lumox << int(LED) << int(HK_ZONE) << 31 << 3
        << QStringList{"LED1", "Zone Indication", "000002", "", "", "", "Test", "Green"};
    // The text of a key action goes to the Operation column and Status stays empty, the other way
    // round than for the zone and device functions.
    QTest::newRow("LED key action") << lumox << int(LED) << int(HK_ACTION) << 13 << 4
        << QStringList{"LED1", "Key Action", "000002", "2015", "6", "Disable/Enable", "", "Gray"};
    // The function is none that an LED can have, so zone, device and action are dropped. The
    // colour does not depend on the function and stays.
    QTest::newRow("LED undefined keeps its colour") << lumox << int(LED) << int(HK_FAN) << 4 << 1
        << QStringList{"LED1", "UNDEFINE", "", "", "", "", "", "Red"};
    QTest::newRow("LED without colour") << lumox << int(LED) << int(HK_ZONE) << 1 << 0
        << QStringList{"LED1", "Zone Indication", "000002", "", "", "", "ALARM", ""};
    // The function number that reads Zone Indication for an LED reads Zone Sounder for a key. The
    // colour 1 set in the record is not shown, as keys have none.
    QTest::newRow("key zone sounder") << lumox << int(KEY) << int(HK_ZONE) << 3 << 1
        << QStringList{"KEY1", "Zone Sounder", "000002", "", "", "", "", ""};
    QTest::newRow("key action start/stop") << lumox << int(KEY) << int(HK_ACTION) << 12 << 1
        << QStringList{"KEY1", "Key Action", "000002", "2015", "6", "Start/Stop", "", ""};
    QTest::newRow("key device on Lumox") << lumox << int(KEY) << int(HK_DEVICE) << 4 << 1
        << QStringList{"KEY1", "UNDEFINE", "", "", "", "", "", ""};
    QTest::newRow("VelaN device key") << velaN << int(KEY) << int(HK_DEVICE) << 0 << 0
        << QStringList{"KEY1", "Start One Device", "", "2015", "", "", "", ""};
    QTest::newRow("VelaN zone key") << velaN << int(KEY) << int(HK_ZONE) << 0 << 0
        << QStringList{"KEY1", "Zone Indication", "000002", "", "", "", "", ""};
    QTest::newRow("VelaN silence key") << velaN << int(KEY) << int(HK_UNDEFINE) << 0 << 0
        << QStringList{"KEY1", "Silence", "", "", "", "", "", ""};
    // This panel type shows an unsupported function as Silence, the same text as for an undefined
    // key, and ignores the zone and device in the record.
    QTest::newRow("VelaN key of a function it has not") << velaN << int(KEY) << int(HK_ACTION) << 0 << 0
        << QStringList{"KEY1", "Silence", "", "", "", "", "", ""};
}

void tst_excelManager::keyCellTexts()
{
    QFETCH(int, panelType);
    QFETCH(int, kind);
    QFETCH(int, function);
    QFETCH(int, action);
    QFETCH(int, color);
    QFETCH(QStringList, row);
    handKeyManager panel;
    panel.m_nId = 1;
    const HKPtr key = handKey(static_cast<eumHandKey>(kind), 1, static_cast<eumHandKeyType>(function), action, color);
    (kind == KEY ? panel.m_listKey : panel.m_listLed) << key;
    panel.m_mapData.insert("1", QVariant::fromValue(key));
    QVERIFY(exportNode(&panel, panelType, file("key.xlsx")).saved);
    const XlsxProbe probe = read(file("key.xlsx"));
    // The rows of the 40 LEDs are kept even though this panel holds a single key, so KEY1 stands
    // in row 42. An LED, or a key of a VelaN panel, starts at row 2.
    const int dataRow = kind == KEY && panelType != CONTROLLER_VelaN ? 42 : 2;
    QCOMPARE(probe.row("ZCP1", dataRow, 8), row);
}

void tst_excelManager::formulaSheets()
{
    formulaManager formulas;
    formulas.initData(FixtureProject::MainId, 0);
    QCOMPARE(formulas.m_mapData.size(), 2);
    // A second alarm formula: "Id" counts positions, not the formulas' ids.
    FormulaPtr extra(new Formula(*formulas.m_hashFormula.value(FormulaType_Alarm).value(0)));
    extra->nId = 7;
    // The hash groups the formulas by type and the map holds them by id, so the new one goes into
    // both, to keep the two in step.
    formulas.m_hashFormula[FormulaType_Alarm].append(extra);
    formulas.m_mapData.insert("7", QVariant::fromValue(extra));
    const Export result = exportNode(&formulas, Lumox_LPCB, file("formula.xlsx"));
    QVERIFY(result.saved);
    // Three formulas over four sheets: the progress runs on from one sheet to the next and does
    // not start again at 1.
    QCOMPARE(result.progress, range(1, 3));
    const XlsxProbe probe = read(file("formula.xlsx"));
    QCOMPARE(probe.sheetNames(), kFormulaSheets);
    for (const QString& sheet : kFormulaSheets)
        QCOMPARE(probe.row(sheet, 1, 2), (QStringList{"Id", "Description"}));
    const QList<FormulaPtr> alarms = formulas.m_hashFormula.value(FormulaType_Alarm);
    // The second formula has the id 7 and is still shown as 2.
    QCOMPARE(column(probe, "Formula_Alarm", 1, 2, 3), (QStringList{"1", "2"}));
    QCOMPARE(probe.text("Formula_Alarm", "B2"), formulaManager::getLinkageFormulaText(alarms.value(0)));
    QVERIFY(!probe.text("Formula_Alarm", "B2").isEmpty());
    // A type without formulas still gets its sheet, with the header as its one row.
    QCOMPARE(probe.lastRow("Formula_Fault"), 1);
    QCOMPARE(probe.lastRow("Formula_Mix"), 1);
    const FormulaPtr doors = formulas.m_hashFormula.value(FormulaType_Action).value(0);
    // The formula's own id must not be 1, or the 1 in the Id column below could be either the
    // position or the id, and the comparison would prove nothing.
    QVERIFY(doors && doors->nId != 1);
    QCOMPARE(probe.row("Formula_Active", 2, 2),
             (QStringList{"1", formulaManager::getLinkageFormulaText(doors)}));
}

void tst_excelManager::zoneCellTexts_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("walkTest");
    // The four numbers go into nProperty in the order of the columns: PreMode, SounderMode,
    // ReSounderMode and DelayMode.
    QTest::addColumn<QList<int>>("properties");
    QTest::addColumn<QStringList>("cells");     // FontColor to DelayMode
    // The network panels store SounderMode inverted: the sheet reads it as
    // the zone table does.
    QTest::newRow("all off") << QColor(0, 0, 0) << 0 << QList<int>{0, 0, 0, 0}
        << QStringList{"#ff000000", "4", "0-Off", "0-Off", "1-On", "0-No re-sound", "0-Off"};
    // The colour is written with its alpha first: 255, 0, 0 with alpha 128 gives #80ff0000.
    // SounderMode 1 reads 0-Off because of the inversion.
    QTest::newRow("PreMode 2 is off") << QColor(255, 0, 0, 128) << 1 << QList<int>{2, 1, 1, 1}
        << QStringList{"#80ff0000", "4", "1-On", "0-Off", "0-Off", "1-Re-sound for new alarm", "1-On"};
    // The values 2, 5 and 9 lie outside 0 and 1 and are taken as set: SounderMode then reads off,
    // ReSounderMode and DelayMode read on.
    QTest::newRow("PreMode 3 is type B") << QColor(0, 128, 255) << 2 << QList<int>{3, 2, 5, 9}
        << QStringList{"#ff0080ff", "4", "2-On with Sounder", "2-TypeB", "0-Off", "1-Re-sound for new alarm", "1-On"};
    // Walk test 7 is none of the known values and reads 0-Off.
    QTest::newRow("PreMode 1 is type A") << QColor(1, 2, 3) << 7 << QList<int>{1, 0, 0, 0}
        << QStringList{"#ff010203", "4", "0-Off", "1-TypeA", "1-On", "0-No re-sound", "0-Off"};
}

void tst_excelManager::zoneCellTexts()
{
    QFETCH(QColor, color);
    QFETCH(int, walkTest);
    QFETCH(QList<int>, properties);
    QFETCH(QStringList, cells);
    zoneManager zones;
    zones.initData(0, 0);
    QCOMPARE(zones.m_mapData.size(), 100);
    // The pointer refers to the record held by the manager, so the changes below reach the export
    // without being saved to the database.
    const ZoneInfoPtr zone = zones.m_mapData.value("2").value<ZoneInfoPtr>();
    QVERIFY(zone);
    zone->nPanelId = 4;
    zone->foreColor = color;
    zone->nWalkTest = walkTest;
    for (int i = 0; i < 4; ++i)
        zone->nProperty[i] = properties.at(i);
    const Export result = exportNode(&zones, Lumox_LPCB, file("zone.xlsx"));
    QVERIFY(result.saved);
    QCOMPARE(result.progress, range(1, 100));
    const XlsxProbe probe = read(file("zone.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"Zone"});
    QCOMPARE(probe.row("Zone", 1, 9), kZoneHeader);
    // Zone 2 stands in row 3, below the header and zone 1. The first two cells are fixed, the
    // other seven come from the data row.
    QCOMPARE(probe.row("Zone", 3, 9), QStringList({"000002", "First floor"}) + cells);
    QCOMPARE(probe.row("Zone", 2, 2), (QStringList{"000001", "Ground floor"}));
    QCOMPARE(probe.text("Zone", "A101"), QString("000100"));
    QCOMPARE(probe.lastRow("Zone"), 101);
    // The zone table shows the same settings.
    zoneModel table;
    table.setManager(&zones);
    QStringList shown;
    // Table rows count from 0, so row 1 is zone 2. The table is asked for Walk Test to DelayMode,
    // which is why the expected cells drop their first two, the colour and the panel id.
    for (int column = zoneModel::ColWalkTest; column <= zoneModel::ColDelayMode; ++column)
        shown << table.index(1, column).data().toString();
    QCOMPARE(shown, cells.mid(2));
}

void tst_excelManager::logSheetsNewestFirst_data()
{
    QTest::addColumn<int>("panelType");
    QTest::addColumn<QStringList>("times");     // as shown, newest first
    QTest::newRow("Lumox: full times") << int(Lumox_LPCB)
        << QStringList{"2024-05-17 12:00:00", "2024-05-17 11:00:00", "2024-05-17 10:00:00"};
    QTest::newRow("VelaN: its own form") << int(CONTROLLER_VelaN)
        << QStringList{"12:00 24-05", "11:00 24-05", "10:00 24-05"};
    QTest::newRow("Lumo8: no year") << int(CONTROLLER_Lumo8)
        << QStringList{"05-17 12:00", "05-17 11:00", "05-17 10:00"};
}

void tst_excelManager::logSheetsNewestFirst()
{
    QFETCH(int, panelType);
    QFETCH(QStringList, times);
    // The records are stored and stay in the log for the rest of the run. With one controller id
    // for each panel type, a data row does not count the records of the row before.
    const int controller = 10 + panelType;      // a table of its own per panel type
    logManager logs;
    logs.setPanelType(panelType);
    logs.initData(controller, 0);
    const QDate day(2024, 5, 17);
    // Stored out of order: the page lists them by time.
    logs.saveValue(QVariant::fromValue(logRecord(2, ALARM, QDateTime(day, QTime(11, 0), Qt::UTC))));
    // The ids do not follow the times: id 3 is the latest alarm and id 1 the earliest. A sheet
    // sorted by id or by the order of storing would list other times for at least one position.
    logs.saveValue(QVariant::fromValue(logRecord(3, ALARM, QDateTime(day, QTime(12, 0), Qt::UTC))));
    logs.saveValue(QVariant::fromValue(logRecord(1, ALARM, QDateTime(day, QTime(10, 0), Qt::UTC))));
    logs.saveValue(QVariant::fromValue(logRecord(4, FAULT, QDateTime(day, QTime(9, 0), Qt::UTC))));
    // A log node built below its panel has not been told the panel type.
    logManager child;
    // The child knows nothing of the panel type, so the form of the times can come only from the
    // type given to the writer in exportNode.
    child.initData(controller, 0);
    const Export result = exportNode(&child, panelType, file("log.xlsx"));
    QVERIFY(result.saved);
    // Alarm 3, fault 1, all events 4.
    QCOMPARE(result.progress, range(1, 8));
    const XlsxProbe probe = read(file("log.xlsx"));
    QCOMPARE(probe.sheetNames(), kLogSheets);
    for (const QString& sheet : kLogSheets)
        QCOMPARE(probe.row(sheet, 1, 6), kLogHeader);
    QCOMPARE(column(probe, "Log_Alarm", 1, 2, 4), times);
    QCOMPARE(probe.row("Log_Alarm", 2, 6), (QStringList{times.first(), "event 3", "000001-003", "4", "content 3",
                                                        "3"}));
    // Three alarms and the header. The fault sheet ends at 2 for its single record, and the
    // supervisory sheet at 1 because it has none.
    QCOMPARE(probe.lastRow("Log_Alarm"), 4);
    QCOMPARE(probe.lastRow("Log_Fault"), 2);
    QCOMPARE(probe.lastRow("Log_Supervisory"), 1);
    QCOMPARE(probe.lastRow("Log_AllEvents"), 5);
    // The fault at 9:00 is the oldest of the four records, so it ends up in the last row of all
    // events, below the three alarms.
    QCOMPARE(probe.text("Log_AllEvents", "B5"), QString("event 4"));
}

void tst_excelManager::emptyLogPagesKeepTheirHeaders()
{
    logManager logs;
    logs.initData(99, 0);
    excelManager writer;
    writer.setDbManager(&logs);
    // The count is 0 and the save still succeeds, since the log sheets with their headers are
    // written without records. A manager of no sheet kind also counts 0 but fails to save, as
    // managerOfNoKindWritesNoSheet shows.
    QCOMPARE(writer.getSaveCount(), 0);
    QVERIFY(writer.save(file("empty.xlsx")));
    const XlsxProbe probe = read(file("empty.xlsx"));
    QCOMPARE(probe.sheetNames(), kLogSheets);
    for (const QString& sheet : kLogSheets)
        QCOMPARE(probe.lastRow(sheet), 1);
}

// The loop and the repeaters were read, then another process took the
// project's lock: the zones' names cannot be read. Every device would be
// written beside "Undefined": no sheet is written, the reason is given, and
// no file is left behind.
void tst_excelManager::unreadZonesWriteNoDeviceSheet()
{
    devManager loop;
    loop.setPanelType(Lumox_LPCB);
    loop.initData(FixtureProject::MainId, 1);
    repeaterManager repeaters;
    repeaters.setPanelType(Lumox_LPCB);
    repeaters.initData(FixtureProject::MainId, 0);
    // Both managers have to be read before the lock is taken. Otherwise their own lists would be
    // missing, and the error would not be about the zones.
    QVERIFY(loop.isRead() && repeaters.isRead());
    {
        // The lock lasts as long as this block: the holder is destroyed at its end, and the export
        // after the block needs the database free again.
        LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file("QovFireSystem.db"));
        QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
        // The casts give both entries the same type, without which the braced list would not
        // compile.
        for (dbManager* manager : {static_cast<dbManager*>(&loop), static_cast<dbManager*>(&repeaters)}) {
            const Export result = exportNode(manager, Lumox_LPCB, file("unread.xlsx"));
            QVERIFY(!result.saved);
            QVERIFY(!result.canceled);
            // The message has two parts, the export's own words on what was being read and the
            // reason given by the database. Both have to reach the user.
            QVERIFY2(result.error.startsWith("The zones could not be read: ") && result.error.contains("database is locked"),
                     qPrintable(result.error));
            QVERIFY(result.sheets.isEmpty());
            QVERIFY(!QFile::exists(file("unread.xlsx")));
        }
    }
    // The loop is not read again: the devices held in memory were complete, and the zones can be
    // read now that the lock is gone.
    QVERIFY(exportNode(&loop, Lumox_LPCB, file("unread.xlsx")).saved);
}

// The log was counted, then another process took the log's lock: its pages
// cannot be read. The export fails with the store's reason instead of saving
// sheets with only their headers, and leaves no file behind.
void tst_excelManager::unreadLogPageWritesNoSheet()
{
    logManager logs;
    logs.setPanelType(Lumox_LPCB);
    logs.initData(FixtureProject::MainId, 0);
    QVERIFY(logs.isRead());
    // With a count of 0 there would be no page to read and the export would succeed despite the
    // lock, so the log must hold records for this test.
    QVERIFY(logs.m_hashLogNum.value(LOGTYPE_ALLEVENTS) > 0);
    {
        // The log has a database file of its own, and this locks Log.db rather than the project's
        // database used in the test above.
        LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file("Log.db"));
        QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
        const Export result = exportNode(&logs, Lumox_LPCB, file("unreadLog.xlsx"));
        QVERIFY(!result.saved);
        QVERIFY(!result.canceled);
        QVERIFY2(result.error.startsWith("The log could not be read: ") && result.error.contains("database is locked"),
                 qPrintable(result.error));
        QVERIFY(!QFile::exists(file("unreadLog.xlsx")));
    }
    // Read again once the lock is gone, the log exports whole.
    logManager again;
    again.setPanelType(Lumox_LPCB);
    again.initData(FixtureProject::MainId, 0);
    const Export result = exportNode(&again, Lumox_LPCB, file("unreadLog.xlsx"));
    QVERIFY2(result.saved, qPrintable(result.error));
    // Four rows: the header and the three events that the project's log holds for this panel.
    QCOMPARE(read(file("unreadLog.xlsx")).lastRow("Log_AllEvents"), 4);
}

void tst_excelManager::repeaterSheet()
{
    repeaterManager repeaters;
    repeaters.setPanelType(Lumox_LPCB);
    repeaters.initData(FixtureProject::MainId, 0);
    QCOMPARE(repeaters.m_mapData.size(), 64);     // the manager loads 64 of the 99
    // The second repeater is changed in memory alone; the first keeps the values from the project,
    // so the sheet shows one row of each kind.
    const RepeaterInfoPtr second = repeaters.m_mapData.value("2").value<RepeaterInfoPtr>();
    QVERIFY(second);
    second->nZoneLocalNo = 12;
    second->nIsOnline = 1;
    second->strZoneNo = "000300";
    const Export result = exportNode(&repeaters, Lumox_LPCB, file("repeater.xlsx"));
    QVERIFY(result.saved);
    QCOMPARE(result.progress, range(1, 64));
    const XlsxProbe probe = read(file("repeater.xlsx"));
    QCOMPARE(probe.sheetNames(), QStringList{"Repeater"});
    QCOMPARE(probe.row("Repeater", 1, 7), kRepeaterHeader);
    QCOMPARE(probe.row("Repeater", 2, 7),
             (QStringList{"1", "000001", "Ground floor", "1", "40-Repeater", "Lobby repeater", "Offline"}));
    // The local number is written as it is, 12 and not 012, unlike the Dev ID of the loop sheets.
    // Zone 000300 does not exist and reads "Undefined".
    QCOMPARE(probe.row("Repeater", 3, 7), (QStringList{"2", "000300", "Undefined", "12", "40-Repeater", "", "Online"}));
    QCOMPARE(probe.text("Repeater", "A65"), QString("64"));
    QCOMPARE(probe.lastRow("Repeater"), 65);
}

void tst_excelManager::nodesShareOneFile()
{
    // The nodes below the main panel, in the order of the tree.
    const QString path = file("walk.xlsx");
    devManager loop1, loop2;
    loop1.initData(FixtureProject::MainId, 1);
    loop2.initData(FixtureProject::MainId, 2);
    handKeyManager zcp1, zcp2;
    zcp1.initData(FixtureProject::MainId, 1);
    zcp2.initData(FixtureProject::MainId, 2);
    formulaManager formulas;
    formulas.initData(FixtureProject::MainId, 0);
    repeaterManager repeaters;
    repeaters.initData(FixtureProject::MainId, 0);
    logManager logs;
    logs.initData(FixtureProject::MainId, 0);
    // Each export opens the file that the one before it saved and adds its sheets behind those
    // already there, so the order of this list is the order of the sheets.
    for (dbManager* node : QList<dbManager*>{&loop1, &loop2, &zcp1, &zcp2, &formulas, &repeaters, &logs})
        QVERIFY(exportNode(node, Lumox_LPCB, path).saved);
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), QStringList({"Loop1", "Loop2", "ZCP1", "ZCP2"}) + kFormulaSheets
                                     + QStringList{"Repeater"} + kLogSheets);
    QCOMPARE(probe.lastRow("Loop2"), 243);
    // 40 LEDs, 20 keys and the header make 61 rows. Without a call to setPanelType, the key
    // managers still give the layout of the network panel.
    QCOMPARE(probe.lastRow("ZCP2"), 61);
    QCOMPARE(probe.lastRow("Repeater"), 65);
    QCOMPARE(column(probe, "Log_AllEvents", 1, 2, 4),
             (QStringList{"2024-03-01 08:32:00", "2024-03-01 08:31:00", "2024-03-01 08:30:00"}));
}

void tst_excelManager::chosenWorkbookKeepsItsSheet1()
{
    const QString path = file("chosen.xlsx");
    {
        // The block closes the workbook before the export opens the same file.
        WzExcel excel(path);
        QVERIFY(excel.open(false, false));
        QVERIFY(excel.createWorkSheet("Notes"));
        // Sheet1 is there without having been created: a new workbook starts with it. An export
        // into a new file shows no such sheet, so this test makes sure that it is kept where it
        // belongs to the user.
        QVERIFY(excel.setCurrentWorkSheet("Sheet1"));
        QVERIFY(excel.insertValue(1, 1, "kept"));
        QVERIFY(excel.save());
    }
    zoneManager zones;
    zones.initData(0, 0);
    QVERIFY(exportNode(&zones, Lumox_LPCB, path).saved);
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), (QStringList{"Sheet1", "Notes", "Zone"}));
    QCOMPARE(probe.text("Sheet1", "A1"), QString("kept"));
}

void tst_excelManager::secondPanelGetsItsOwnSheet()
{
    // Loop 1 of panels 7 and 8 into one file, one export after the other:
    // each keeps its own rows; the second panel's sheet carries its id.
    const QString path = file("two.xlsx");
    QVERIFY(seedLoop(7, 1, 4));
    QVERIFY(seedLoop(8, 1, 2));
    // Both panels were seeded with the same texts "dev 1", "dev 2". The second gets texts of its
    // own, so that rows in the wrong sheet would show.
    QVERIFY(TempProject::exec("UPDATE DeviceInfo SET Description = 'second ' || DevOneCode WHERE ControllerID = 8"));
    const auto first = loadLoop(7, 1);
    const auto second = loadLoop(8, 1);
    Export result = exportNode(first.get(), Lumox_LPCB, path);
    QVERIFY(result.saved);
    QCOMPARE(result.sheets, QStringList{"Loop1"});
    result = exportNode(second.get(), Lumox_LPCB, path);
    QVERIFY(result.saved);
    // The name Loop1 is taken by panel 7 in this file, so the sheet for panel 8 gets the suffix
    // _P8.
    QCOMPARE(result.sheets, QStringList{"Loop1_P8"});
    // The first panel again: its own sheet, not a third one.
    QVERIFY(exportNode(first.get(), Lumox_LPCB, path).saved);
    const XlsxProbe probe = read(path);
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Loop1_P8"}));
    QCOMPARE(column(probe, "Loop1", 11, 2, 5), (QStringList{"dev 1", "dev 2", "dev 3", "dev 4"}));
    QCOMPARE(probe.lastRow("Loop1_P8"), 3);
    QCOMPARE(column(probe, "Loop1_P8", 11, 2, 3), (QStringList{"second 1", "second 2"}));
    // The workbook itself records which panel each sheet belongs to, as pairs of sheet and panel
    // id. The pairs are parted by a slash, a character that sheet names cannot contain.
    QCOMPARE(probe.properties().value("QovCfg sheet panels"), QString("Loop1:7/Loop1_P8:8"));
}

void tst_excelManager::reexportHoldsExactlyTheNewRows()
{
    // 100 zones and formulas of each type, exported; then 10 zones and one
    // alarm formula into the same file: no row of the first export is left.
    const QString path = file("again.xlsx");
    zoneManager zones;
    zones.initData(0, 0);
    formulaManager formulas;
    for (FormulaType type : {FormulaType_Alarm, FormulaType_Fault, FormulaType_Action, FormulaType_Mix}) {
        for (int id = 1; id <= 3; ++id)
            formulas.m_hashFormula[type] << formula(id, type);
    }
    QVERIFY(exportNode(&zones, Lumox_LPCB, path).saved);
    QVERIFY(exportNode(&formulas, Lumox_LPCB, path).saved);
    QCOMPARE(read(path).lastRow("Zone"), 101);
    // Zones 1 to 10 remain, so the new sheet has to end at row 11 where the old one ended at 101.
    for (int id = 11; id <= 100; ++id)
        zones.m_mapData.remove(QString::number(id));
    formulas.m_hashFormula.clear();
    formulas.m_hashFormula[FormulaType_Alarm] << formula(9, FormulaType_Alarm);
    QVERIFY(exportNode(&zones, Lumox_LPCB, path).saved);
    QVERIFY(exportNode(&formulas, Lumox_LPCB, path).saved);
    const XlsxProbe probe = read(path);
    // The second round writes into the sheets of the first one: there is still one Zone sheet and
    // one for each formula type.
    QCOMPARE(probe.sheetNames(), QStringList{"Zone"} + kFormulaSheets);
    QCOMPARE(probe.lastRow("Zone"), 11);
    QCOMPARE(probe.lastRow("Formula_Alarm"), 2);
    // These types had three formulas in the first round and have none now, so their sheets shrink
    // from four rows to the header.
    for (const QString& sheet : kFormulaSheets.mid(1))
        QCOMPARE(probe.lastRow(sheet), 1);
}

void tst_excelManager::cancelLeavesTheFileAsItWas()
{
    // With 50 devices a cancel at 17 falls in the middle of the sheet, when rows have been handled
    // and others are still to come.
    QVERIFY(seedLoop(9, 1, 50));
    const auto loop = loadLoop(9, 1);
    // A new file is not made.
    Export result = exportNode(loop.get(), Lumox_LPCB, file("cancel.xlsx"), 17);
    QVERIFY(!result.saved);
    QVERIFY(result.canceled);
    // No value follows 17, so the writer stops at the row in which it was canceled.
    QCOMPARE(result.progress, range(1, 17));
    QVERIFY(!QFile::exists(file("cancel.xlsx")));
    // An existing one keeps its bytes.
    zoneManager zones;
    zones.initData(0, 0);
    // The file now holds a zone sheet. A loop export that were saved in part would add a sheet to
    // it and change the bytes compared below.
    QVERIFY(exportNode(&zones, Lumox_LPCB, file("cancel.xlsx")).saved);
    QFile before(file("cancel.xlsx"));
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    result = exportNode(loop.get(), Lumox_LPCB, file("cancel.xlsx"), 17);
    QVERIFY(!result.saved && result.canceled);
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), bytes);
}

void tst_excelManager::zoneSheetShowsTheZoneTable_data()
{
    QTest::addColumn<int>("panelType");
    QTest::newRow("network panel") << int(Lumox_LPCB);
    QTest::newRow("VelaN") << int(CONTROLLER_VelaN);
    QTest::newRow("Lumo8") << int(CONTROLLER_Lumo8);
}

void tst_excelManager::zoneSheetShowsTheZoneTable()
{
    // Every SounderMode and PreMode value over the zones; each cell of the
    // sheet reads as the zone table shows the same zone.
    QFETCH(int, panelType);
    zoneManager zones;
    zones.initData(0, 0);
    // The type is given to the manager as well as to the export, since the table takes its
    // settings from the manager and the sheet from the writer.
    zones.setPanelType(panelType);
    for (int id = 1; id <= 100; ++id) {
        const ZoneInfoPtr zone = zones.m_mapData.value(QString::number(id)).value<ZoneInfoPtr>();
        QVERIFY(zone);
        // Remainders spread the values over the zones: PreMode runs through 0 to 3, SounderMode
        // through 0 and 1 and the walk test through 0 to 2. Each has another divisor, so the
        // settings also meet in different combinations.
        zone->nProperty[0] = id % 4;
        zone->nProperty[1] = id % 2;
        zone->nProperty[2] = id % 3 == 0;
        zone->nProperty[3] = id % 5 == 0;
        zone->nWalkTest = id % 3;
    }
    QVERIFY(exportNode(&zones, panelType, file("zones.xlsx")).saved);
    const XlsxProbe probe = read(file("zones.xlsx"));
    zoneModel table;
    table.setManager(&zones);
    QCOMPARE(table.rowCount(), 100);
    // Sheet columns without Panel Id (column 4), against the table's columns.
    const QList<int> sheetColumns{1, 2, 3, 5, 6, 7, 8, 9};
    // Collects the different SounderMode texts. If both sides showed one fixed text for all zones,
    // each comparison would pass, so the set must hold two entries in the end.
    QSet<QString> sounderTexts;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int c = 0; c < zoneModel::ColumnCount; ++c) {
            const QString shown = table.data(table.index(row, c)).toString();
            // Table row 0 is sheet row 2, because the sheet counts from 1 and has a header.
            // sheetColumns steps over Panel Id: table column 3 is sheet column 5.
            QCOMPARE(probe.text("Zone", XlsxProbe::ref(row + 2, sheetColumns.at(c))), shown);
        }
        sounderTexts << table.data(table.index(row, zoneModel::ColSounderMode)).toString();
    }
    QCOMPARE(sounderTexts.size(), 2);
}

void tst_excelManager::loopSheetShowsTheDeviceTable()
{
    // Types with and without day/night, a type the project does not know,
    // zones and models found or not: the sheet reads as the device table.
    devManager loop;
    loop.m_nId = 3;
    const QList<int> types{1, 2, 3, 9, 51, 52, 77};
    for (int n = 1; n <= 14; ++n) {
        DevInfoPtr dev(new DeviceInfo);
        dev->nLoopId = 3;
        dev->nOneCode = n;
        // Over 14 devices each of the seven types comes up twice, at n and n + 7. One of these is
        // odd and the other even, so each type is seen with day/night both on and off.
        dev->nDeviceType = types.at(n % types.size());
        dev->nDayNight = n % 2;
        // Devices 3, 6, 9 and 12 get the zone 000555, which is not found, and the others the known
        // zone 000001. In the same way even devices get the unknown model 4242.
        dev->strZoneNo = n % 3 ? "000001" : "000555";
        dev->nZoneLocalNo = n;
        dev->nSpec = n % 2 ? 1001 : 4242;
        dev->nIsOnline = n % 4 != 0;
        dev->strDescription = QStringLiteral("device %1").arg(n);
        loop.m_mapData.insert(QString::number(n), QVariant::fromValue(dev));
    }
    QVERIFY(exportNode(&loop, Lumox_LPCB, file("devices.xlsx")).saved);
    const XlsxProbe probe = read(file("devices.xlsx"));
    devModel table;
    table.setManager(&loop);
    QCOMPARE(table.rowCount(), 14);
    for (int row = 0; row < table.rowCount(); ++row) {
        // The table has the same columns in the same order as the sheet, so here a shift by one is
        // enough: table column 0 is sheet column 1.
        for (int c = 0; c < devModel::ColumnCount; ++c)
            QCOMPARE(probe.text("Loop3", XlsxProbe::ref(row + 2, c + 1)), table.data(table.index(row, c)).toString());
    }
}

void tst_excelManager::foreignWorkbookIsCarriedOver()
{
    // A workbook made elsewhere: its sheets keep their parts byte for byte
    // (date, number, formula and its value, style, width, chart, defined
    // name), also when the export's own sheet is written a second time. Its
    // sheet "Zone" is the export's: it holds the zones alone, and the
    // calculation chain goes with the old cells.
    const QString path = file("site.xlsx");
    QString error;
    QVERIFY2(XlsxProbe::writeForeign(path, &error), qPrintable(error));
    // The digests are taken before the first export and serve both rounds, so a change that came
    // in with the second export would be found as well.
    const QMap<QString, QString> before = XlsxProbe::partDigests(path);
    QVERIFY(!before.isEmpty());
    zoneManager zones;
    zones.initData(0, 0);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(exportNode(&zones, Lumox_LPCB, path).saved);
        const QMap<QString, QString> after = XlsxProbe::partDigests(path);
        // Only the lists that name the sheets and the package's parts change.
        const QStringList lists{"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "[Content_Types].xml",
                                "_rels/.rels", "xl/worksheets/sheet3.xml", "xl/calcChain.xml"};
        // Goes through the parts of the original file, so a part that went missing fails too: its
        // digest is then empty and differs. Parts that the export adds are not looked at.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!lists.contains(it.key()))
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QVERIFY(!after.contains("xl/calcChain.xml"));
        const XlsxProbe probe = read(path);
        QCOMPARE(probe.sheetNames(), (QStringList{"Site", "Notes", "Zone"}));
        const QMap<QString, XlsxProbe::Cell> site = probe.cells("Site");
        QCOMPARE(site.value("A1").type, QString("d"));
        QCOMPARE(site.value("A1").text, QString("2024-03-01 00:00:00"));
        QCOMPARE(site.value("B1").type, QString("n"));
        QCOMPARE(site.value("B1").text, QString("242"));
        QCOMPARE(site.value("C1").text, QString("=B1*2"));
        // A formula cell holds its text and the last computed value, here 242 * 2. A writer that
        // kept only the formula would lose the 484 until the workbook is calculated again.
        QCOMPARE(probe.cached("Site", "C1"), QString("484"));
        QCOMPARE(probe.definedNames(), (QMap<QString, QString>{{"Total", "Site!$C$1"}}));
        QCOMPARE(probe.text("Notes", "A1"), QString("keep"));
        QCOMPARE(probe.lastRow("Zone"), 101);
        QCOMPARE(probe.text("Zone", "A1"), QString("Zone No."));
        // Z500 lies far outside the nine columns and 101 rows of the export, so text there could
        // only be left over from the old sheet.
        QCOMPARE(probe.cells("Zone").value("Z500").text, QString());
    }
}

void tst_excelManager::readOnlyFileIsRefusedLinkTargetIsWritten()
{
    zoneManager zones;
    zones.initData(0, 0);
    const QString locked = file("locked.xlsx");
    QVERIFY(exportNode(&zones, Lumox_LPCB, locked).saved);
    // Takes the write permission from everyone, the owner included. The export has to notice this
    // itself and name it in the error.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QMap<QString, QString> before = XlsxProbe::partDigests(locked);
    formulaManager formulas;
    Export result = exportNode(&formulas, Lumox_LPCB, locked);
    QVERIFY(!result.saved);
    QVERIFY2(result.error.contains("read-only"), qPrintable(result.error));
    QCOMPARE(XlsxProbe::partDigests(locked), before);
    // Writable again, so that the file can be removed before the next test: some systems refuse to
    // delete a read-only file.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));

    // Through a link: the link stays a link, its target gets the sheets.
    const QString target = file("target.xlsx");
    const QString link = file("link.xlsx");
    QVERIFY(exportNode(&zones, Lumox_LPCB, target).saved);
    QFile::remove(link);
    // QFile::link does not replace an existing file, which is why the name is cleared in the line
    // above.
    QVERIFY(QFile::link(target, link));
    result = exportNode(&formulas, Lumox_LPCB, link);
    QVERIFY2(result.saved, qPrintable(result.error));
    // Saving by putting a new file in place of the given path would turn the link into an ordinary
    // file and leave the target as it was.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read(target).sheetNames(), QStringList{"Zone"} + kFormulaSheets);
    QFile::remove(link);
}

void tst_excelManager::missingRecordsStillCount()
{
    // Keys 1, 2 and 5: row 4 (key 3) stays empty, key 5 is past the count.
    devManager loop;
    loop.m_nId = 4;
    // Three records, so the sheet has rows for the addresses 1 to 3. Address 3 has no record, and
    // the device at address 5 lies beyond the count.
    for (int address : {1, 2, 5}) {
        DevInfoPtr dev(new DeviceInfo);
        dev->nOneCode = address;
        dev->strDescription = QStringLiteral("at %1").arg(address);
        loop.m_mapData.insert(QString::number(address), QVariant::fromValue(dev));
    }
    // Written into a sheet that holds older rows: the missing record's row is cleared.
    {
        WzExcel older(file("gap.xlsx"));
        QVERIFY(older.open(false, false));
        QVERIFY(older.createWorkSheet("Loop4"));
        QVERIFY(older.setCurrentWorkSheet("Loop4"));
        // Row 4 belongs to address 3, so the old text stands exactly where no record will
        // overwrite it.
        for (int c = 1; c <= 12; ++c)
            QVERIFY(older.insertValue(4, c, "old"));
        QVERIFY(older.save());
    }
    Export result = exportNode(&loop, Lumox_LPCB, file("gap.xlsx"));
    QVERIFY(result.saved);
    // The missing address 3 counts as handled: the progress reaches 3 although two devices were
    // written.
    QCOMPARE(result.progress, range(1, 3));
    XlsxProbe probe = read(file("gap.xlsx"));
    QCOMPARE(column(probe, "Loop4", 11, 2, 4), (QStringList{"at 1", "at 2", ""}));
    QCOMPARE(probe.row("Loop4", 4, 12), blankRow());
    // Asking for the missing address 3 must not add an empty entry under that key to the manager's
    // map.
    QCOMPARE(loop.m_mapData.keys(), (QStringList{"1", "2", "5"}));

    // A VelaN key panel short of keys still ends at 64; a log page that
    // holds fewer records than counted ends at its count.
    const auto zcp = keyPanel(3, 10, 0);
    result = exportNode(zcp.get(), CONTROLLER_VelaN, file("short.xlsx"));
    QVERIFY(result.saved);
    // Ten keys are reported one by one, and then the progress jumps to 64, the full number for
    // this panel type, so a progress bar still reaches its end.
    QCOMPARE(result.progress, range(1, 10) << 64);

    logManager logs;
    logs.initData(98, 0);
    logs.saveValue(QVariant::fromValue(logRecord(1, ALARM, QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC))));
    // Claims three alarms where one is stored. The page gives one record, and the progress goes
    // from 1 straight to 3.
    logs.m_hashLogNum.insert(LOGTYPE_ALARM, 3);
    result = exportNode(&logs, Lumox_LPCB, file("shortlog.xlsx"));
    QVERIFY(result.saved);
    QCOMPARE(result.progress, (QList<int>{1, 3}));
}

void tst_excelManager::managerOfNoKindWritesNoSheet()
{
    // Rows, but none of a sheet kind: nothing to export.
    groupManager groups;
    // One entry makes the map non-empty, so the refusal below is due to the kind of manager and
    // not to missing rows.
    groups.m_mapData.insert("1", QVariant());
    excelManager writer;
    writer.setDbManager(&groups);
    QCOMPARE(writer.getSaveCount(), 0);
    const Export result = exportNode(&groups, Lumox_LPCB, file("group.xlsx"));
    QVERIFY(!result.saved);
    QCOMPARE(result.error, QString("The data is empty"));
    QVERIFY(!QFile::exists(file("group.xlsx")));
}

void tst_excelManager::fileThatIsNoWorkbookIsNotTouched()
{
    const QString path = file("notes.xlsx");
    {
        // The block closes the file, so its text is on disk before the export tries to open it.
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a workbook");
    }
    zoneManager zones;
    zones.initData(0, 0);
    const Export result = exportNode(&zones, Lumox_LPCB, path);
    QVERIFY(!result.saved);
    QVERIFY(!result.error.isEmpty());
    // No progress at all: the export gives up while opening the file, before it handles the first
    // zone.
    QVERIFY(result.progress.isEmpty());
    QFile text(path);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray("not a workbook"));
}

// The managers, the two table models and QColor are used without a window, so a main with a
// QCoreApplication is enough here.
QTEST_GUILESS_MAIN(tst_excelManager)
#include "tst_excelManager.moc"
