/*
 * Checks how a dialog's table of device types is filled from the shared settings, and how uploaded
 * names and cell edits travel back through it into SysSet.xml. Tests call initData to load the
 * rows, pass events or a record to saveValue or sltRecvAllData, then compare three places: the
 * manager's map, the settings singleton and the XML file. The map and the settings point at the
 * same records, so a change made through one shows in the other. That singleton outlives a test,
 * so init loads it afresh from a new temporary folder before each test function runs.
 */
#include "Manager/deviceTypeManager.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

config* settings()
{
    return config::instance();
}

// Adds in-memory types with the codes 100.. until the settings hold `total`.
void growTypesTo(int total)
{
    // This is a copy of the settings' info, so the added types take effect only once it is handed
    // back by setSysSetXmlInfo. A total at or below the present size adds nothing. The loop counts
    // types, not codes: with 30 types and a total of 80 it inserts codes 100 to 149.
    SysSetXmlInfo info = settings()->getSysSetXmlInfo();
    for (int code = 100; info.deviceType.size() < total; ++code) {
        DevTypePtr type(new DeviceType);
        type->id = code;
        type->strName = QString("Type %1").arg(code);
        type->bCanStart = true;
        type->moduleType = 2;
        info.deviceType.insert(code, type);
    }
    settings()->setSysSetXmlInfo(info);
}

EventPtr nameEvent(int id, const QString& name, const QString& eventType)
{
    QSharedPointer<DevNameDefineEvent> ev(new DevNameDefineEvent);
    ev->m_nId = id;
    ev->m_strName = name;
    ev->m_strEventType = eventType;
    // The tests expect a stored picture to be the type's two-digit code, such as "05", so this
    // path must never turn up in a record or in the file.
    ev->m_strPic = "../../etc/passwd";
    return ev;
}

// The attributes of the file's <Type> element of `id`.
QMap<QString, QString> fileType(const QString& path, int id)
{
    // An unreadable file, malformed XML and an unknown id each give an empty map. Looking up an
    // attribute then yields an empty string, which fails a comparison with a real value.
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    const QDomNodeList types = doc.elementsByTagName("Type");
    for (int i = 0; i < types.size(); ++i) {
        const QDomElement e = types.at(i).toElement();
        if (e.attribute("id").toInt() == id) {
            QMap<QString, QString> attrs;
            const QDomNamedNodeMap map = e.attributes();
            for (int a = 0; a < map.size(); ++a)
                attrs.insert(map.item(a).nodeName(), map.item(a).nodeValue());
            return attrs;
        }
    }
    return {};
}

DevTypePtr row(const dbManager& manager, int code)
{
    // The map is keyed by the code's decimal text. A missing key gives an invalid QVariant and so
    // a null pointer, which lets callers test for absence with !row(). The pointer shares the
    // record, so writing through it edits the manager's row.
    return manager.m_mapData.value(QString::number(code)).value<DevTypePtr>();
}

} // namespace

class tst_deviceTypeManager : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;
    // Number of types the project file starts with, so a test can expect one more after an upload
    // adds a code.
    int m_fileTypes = 0;

private slots:
    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        // Replaces what the previous test left in the process-wide settings, including types added
        // in memory by growTypesTo.
        settings()->initSysSetXml(m_app->path());
        m_fileTypes = settings()->getSysSetXmlInfo().deviceType.size();
        // The bounds support the other tests: below 40 types, growTypesTo(40) and growTypesTo(80)
        // both have something to add and reach exactly that total.
        QVERIFY(m_fileTypes > 5 && m_fileTypes < 40);
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    // Panel types 22 and 160 are expected to show at most 65 rows, while 241 shows the full 80.
    // The 40-type row stays under that limit and so must come through uncut.
    void rowCountPerPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("rows");
        QTest::newRow("241, 80 types") << int(Lumox_LPCB) << 80 << 80;
        QTest::newRow("22, 80 types") << int(CONTROLLER_VelaN) << 80 << 65;
        QTest::newRow("160, 80 types") << int(CONTROLLER_Lumo8) << 80 << 65;
        QTest::newRow("22, 40 types") << int(CONTROLLER_VelaN) << 40 << 40;
    }

    void rowCountPerPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(int, types);
        QFETCH(int, rows);
        growTypesTo(types);
        deviceTypeManager manager;
        // Set ahead of initData, because the number of rows loaded depends on the panel type.
        manager.setPanelType(panelType);
        manager.initData(0, 0);
        QCOMPARE(manager.m_mapData.size(), rows);
        // The lowest codes, and the settings' own records.
        QList<int> codes = settings()->getSysSetXmlInfo().deviceType.keys();
        std::sort(codes.begin(), codes.end());
        // DevTypePtr values compare by address, so an equal-looking copy of a record would fail
        // here. Codes are sorted as numbers first; the map's text keys would put "10" before "2".
        for (int i = 0; i < rows; ++i)
            QCOMPARE(row(manager, codes.at(i)), settings()->getSysSetXmlInfo().deviceType.value(codes.at(i)));
    }

    void uploadKeepsPictureAndFlagsAndRewritesTheFile()
    {
        deviceTypeManager manager;
        manager.initData(0, 0);
        const DevTypePtr before = row(manager, 5);
        // Both flags must be set beforehand, otherwise finding them set after the upload would not
        // show that they were kept.
        QVERIFY(before && before->bCanEdit && before->bCanInvert);
        QSignalSpy progress(&manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&manager, &dbManager::sigRefreshUI);

        // Ten events in the end: eight name events and two heartbeats. The event types "260" and
        // "x" cover a number too large for a byte and text that is no number.
        QList<EventPtr> events{nameEvent(5, "Smoke", "3"), EventPtr(new HeartEvent), nameEvent(6, "Out", "260"),
                               nameEvent(10, "Bell", "x"), EventPtr(new HeartEvent)};
        for (int code = 1; code <= 5; ++code)
            events << nameEvent(90 + code, QString("N%1").arg(code), "1");
        QVERIFY(manager.saveValue(events));
        // Only the eight name events report progress, with the values 11 to 18; a heartbeat
        // neither reports nor leaves a gap. The refresh signal comes once for the whole upload.
        QCOMPARE(progress.count(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(progress.at(i).at(0).toInt(), 11 + i);
        QCOMPARE(refresh.count(), 1);

        const DevTypePtr smoke = row(manager, 5);
        QCOMPARE(smoke->strName, QString("Smoke"));
        QCOMPARE(int(smoke->uchEventType), 3);
        QCOMPARE(smoke->strPicture, QString("05"));
        QVERIFY(smoke->bCanEdit && smoke->bCanInvert);
        QCOMPARE(smoke->moduleType, 1);
        // The type is held in one byte, so 260 becomes 260 - 256 = 4, and the unparsable "x"
        // becomes 0.
        QCOMPARE(int(row(manager, 6)->uchEventType), 4);
        QCOMPARE(int(row(manager, 10)->uchEventType), 0);
        QCOMPARE(row(manager, 95)->strPicture, QString("95"));

        // Read from disk rather than from the settings, to show that the upload was written out
        // and not just applied in memory.
        const QMap<QString, QString> attrs = fileType(m_app->filePath("SysSet.xml"), 5);
        QCOMPARE(attrs.value("name"), QString("Smoke"));
        QCOMPARE(attrs.value("EventType"), QString("3"));
        QCOMPARE(attrs.value("canEdit"), QString("1"));
        QCOMPARE(attrs.value("picture"), QString("05"));
    }

    // A code the project did not have joins its settings file and is there
    // when the project is read again.
    void uploadOfANewCodeReachesTheFile()
    {
        deviceTypeManager manager;
        manager.initData(0, 0);
        // Code 7 must be absent at first, or the test would exercise a rename instead of an
        // insertion.
        QVERIFY(!row(manager, 7));
        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(7, "Duct Detector", "1")}));
        QCOMPARE(fileType(m_app->filePath("SysSet.xml"), 7).value("name"), QString("Duct Detector"));
        // Rereading the folder drops the in-memory records, so what follows can only come from the
        // file.
        settings()->initSysSetXml(m_app->path());
        const DevTypePtr duct = settings()->getSysSetXmlInfo().deviceType.value(7);
        QVERIFY(duct);
        QCOMPARE(duct->strName, QString("Duct Detector"));
        QCOMPARE(int(duct->uchEventType), 1);
        QCOMPARE(duct->strPicture, QString("07"));
        QCOMPARE(settings()->getSysSetXmlInfo().deviceType.size(), m_fileTypes + 1);
    }

    void uploadWithoutAnEventTypeKeepsTheStoredOne()
    {
        // The serial panels send a device type's code and name only.
        deviceTypeManager manager;
        manager.setPanelType(CONTROLLER_VelaN);
        manager.initData(0, 0);
        // A null event type leaves the stored value alone, so type 13 stays at 1. An explicit "0"
        // is a value like any other and sets type 6 to 0.
        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(13, "IO", QString()), nameEvent(6, "Out", "0")}));
        QCOMPARE(row(manager, 13)->strName, QString("IO"));
        QCOMPARE(int(row(manager, 13)->uchEventType), 1);
        QCOMPARE(int(row(manager, 6)->uchEventType), 0);
        QCOMPARE(fileType(m_app->filePath("SysSet.xml"), 13).value("EventType"), QString("1"));
    }

    // A VelaN answer gives a type name back in nine codes: the name as the
    // family receives the stored one keeps the stored name; a name changed
    // at the panel is stored. The result counts which was which.
    void uploadKeepsTheNameTheFamilyCuts()
    {
        deviceTypeManager manager;
        manager.setPanelType(CONTROLLER_VelaN);
        manager.initData(0, 0);
        int code = 0;
        // Finds the code by its stored name; code stays 0 if no row carries it, which the check
        // after the loop catches.
        for (auto it = manager.m_mapData.cbegin(); it != manager.m_mapData.cend(); ++it) {
            if (it.value().value<DevTypePtr>()->strName == "Heat Detector")
                code = it.key().toInt();
        }
        QVERIFY(code > 0);
        // "Heat Dete" is the first nine characters of "Heat Detector", so it counts as unchanged.
        // "Heat 2" further down is no such cut and replaces the name. The tally starts again with
        // each saveValue: the second call reports kept 0, not 1.
        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(code, "Heat Dete", QString())}));
        QCOMPARE(row(manager, code)->strName, QString("Heat Detector"));
        QCOMPARE(settings()->getSysSetXmlInfo().deviceType.value(code)->strName, QString("Heat Detector"));
        QCOMPARE(manager.importResult().tally.kept, 1);
        QCOMPARE(manager.importResult().tally.changed, 0);
        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(code, "Heat 2", QString())}));
        QCOMPARE(row(manager, code)->strName, QString("Heat 2"));
        QCOMPARE(manager.importResult().tally.kept, 0);
        QCOMPARE(manager.importResult().tally.changed, 1);
    }

    void serialPanelUploadOfAHiddenTypeKeepsItsFlags()
    {
        growTypesTo(80);
        QList<int> codes = settings()->getSysSetXmlInfo().deviceType.keys();
        std::sort(codes.begin(), codes.end());
        // With 80 types the serial panel shows the 65 lowest codes, so the highest one is a type
        // added by growTypesTo, with bCanStart true and moduleType 2.
        const int hidden = codes.last();
        deviceTypeManager manager;
        manager.setPanelType(CONTROLLER_VelaN);
        manager.initData(0, 0);
        QVERIFY(!manager.m_mapData.contains(QString::number(hidden)));

        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(hidden, "Renamed", "2")}));
        const DevTypePtr type = settings()->getSysSetXmlInfo().deviceType.value(hidden);
        QCOMPARE(type->strName, QString("Renamed"));
        QVERIFY(type->bCanStart);
        QCOMPARE(type->moduleType, 2);
        // The uploaded type joins the rows although it lay beyond the limit: 65 + 1 = 66.
        QCOMPARE(manager.m_mapData.size(), 66);
    }

    // The settings file refuses the upload: the dialog's rows, the records
    // the settings share with it and the file stay as stored, and the one
    // upload entry says so with the file's reason. Stored, it counts the
    // types, not the heartbeat.
    void refusedUploadLeavesTheSharedTypes()
    {
        deviceTypeManager manager;
        manager.initData(0, 0);
        // Holding the pointer from before the upload reveals an edit made in place, even if the
        // settings were later given a different record.
        const DevTypePtr shared = settings()->getSysSetXmlInfo().deviceType.value(5);
        const QString name = shared->strName;
        const QString file = m_app->filePath("SysSet.xml");
        const QByteArray bytes = fileBytes(file);
        const QList<EventPtr> events{nameEvent(5, "Smoke", "3"), EventPtr(new HeartEvent), nameEvent(6, "Out", "1")};
        {
            // The limit lasts only for this block. The same events are sent again after it and
            // must then be stored, so the refusal comes from the file and not from the events.
            const FileSizeLimit limit(512);
            manager.sltRecvAllData(events);
        }
        QVERIFY(manager.importRefused());
        QVERIFY(!manager.importError().isEmpty());
        QCOMPARE(shared->strName, name);
        QCOMPARE(row(manager, 5)->strName, name);
        QCOMPARE(settings()->getSysSetXmlInfo().deviceType.value(5)->strName, name);
        QCOMPARE(fileBytes(file), bytes);

        manager.sltRecvAllData(events);
        QVERIFY(!manager.importRefused());
        QCOMPARE(manager.importResult().stored, 2);
        QCOMPARE(fileType(file, 5).value("name"), QString("Smoke"));
    }

    void cancelBeforeTheImportStillStores()
    {
        deviceTypeManager manager;
        manager.initData(0, 0);
        // Edits the shared record directly, as a cell would, without saving it.
        row(manager, 1)->strName = "Edited in a cell";
        manager.setCancelState(true);
        QSignalSpy progress(&manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&manager, &dbManager::sigRefreshUI);
        // Cancelling skips the events, so type 2 keeps its name and no progress is reported. The
        // rows are still written, which carries the pending edit of type 1 into the file, and the
        // call returns true with one refresh.
        QVERIFY(manager.saveValue(QList<EventPtr>{nameEvent(2, "Ignored", "1")}));
        QCOMPARE(progress.count(), 0);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(row(manager, 2)->strName, QString("Heat Detector"));
        QCOMPARE(fileType(m_app->filePath("SysSet.xml"), 1).value("name"), QString("Edited in a cell"));
    }

    void cellEditIsStoredInTheFile()
    {
        deviceTypeManager manager;
        manager.initData(0, 0);
        const DevTypePtr type = row(manager, 2);
        // Quotes and an ampersand have to be escaped in an XML attribute; the name must read back
        // the same through QDomDocument and through the settings.
        type->strName = "Heat \"A&B\"";
        type->bIsSounder = true;
        QSignalSpy refresh(&manager, &dbManager::sigRefreshUI);
        // A single record instead of an event list takes the cell-edit path, which stores the file
        // but sends no refresh.
        QVERIFY(manager.saveValue(QVariant::fromValue(type)));
        QCOMPARE(refresh.count(), 0);
        const QMap<QString, QString> attrs = fileType(m_app->filePath("SysSet.xml"), 2);
        QCOMPARE(attrs.value("name"), type->strName);
        QCOMPARE(attrs.value("isSounder"), QString("1"));
        settings()->initSysSetXml(m_app->path());
        QCOMPARE(settings()->getSysSetXmlInfo().deviceType.value(2)->strName, type->strName);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_deviceTypeManager)
#include "tst_deviceTypeManager.moc"
