// One journey for every panel family: a loop is uploaded from a fake panel
// into a temporary project, the panel forgets it, the loop is downloaded
// back, and the panel must hold exactly what it held before. The project's
// device types are uploaded from each family into its settings file.
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Comm/transfer.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "FakeVelaNPanel.h"
#include "Manager/devManager.h"
#include "Manager/deviceTypeManager.h"
#include "Manager/fileManager.h"
#include "TestSupport.h"
#include "Comm/CIOUDP.h"

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kConn = QStringLiteral("QovCfg");
const int kPanelId = 1;
const int kLoopId = 1;

// One device as the journey's panels are seeded with it.
struct Device {
    int address;
    int zone;
    int localNo;
    int devType;
    int property; // the packed properties the panel keeps
    QString note;
    // The zone is padded to six digits and the local number to three, so zone 12 with local number
    // 7 gives "000012007". The network panel keeps all nine digits, the Lumo8 panel the last six.
    QString devCode() const
    {
        return QStringLiteral("%1%2").arg(zone, 6, 10, QLatin1Char('0')).arg(localNo, 3, 10, QLatin1Char('0'));
    }
};

// The rows differ on purpose: a note with punctuation, an empty note, a non-zero property and a
// three-digit zone each have to survive both transfers. Device 2 has the same type 3 as the
// default rows of init, so it is the other two that show a type coming from the panel.
const QList<Device> kDevices = {
    {1, 12, 7, 25, 0, QStringLiteral("Hall")},
    {2, 12, 8, 3, 129, QStringLiteral("Stair B, level 2")}, // an optical detector, LED off
    {3, 101, 1, 41, 0, QString()},
};

// A fake panel of one family, seen through what the journey needs of it.
class Family
{
public:
    virtual ~Family() = default;
    virtual bool start() = 0;
    virtual int panelType() const = 0;
    // The variant holds a QHostAddress for the network family and a comInfo for the serial ones.
    // It goes to IOFactory::initIO together with panelType, so the two must belong to the same
    // family.
    virtual QVariant linkSetting() const = 0;
    virtual void seed(const QList<Device>& devices) = 0;
    // Device type names by code, as the panel's own.
    virtual void seedTypeNames(const QMap<int, QString>& names) = 0;
    // Runs between the two transfers, so that the final comparison can succeed only through what
    // the download wrote.
    virtual void forget() = 0;
    // The loop as the panel keeps it, one text per device.
    virtual QStringList loop() const = 0;
};

class NetworkFamily : public Family
{
public:
    bool start() override { return m_panel.start(); }
    int panelType() const override { return Lumox_LPCB; }
    QVariant linkSetting() const override { return QVariant::fromValue(QHostAddress(QHostAddress::LocalHost)); }
    void seed(const QList<Device>& devices) override
    {
        for (const Device& d : devices) {
            // Fields are told apart by position alone. Device 1 is put as fields that loop() would
            // join to "1|1|000012007|25|Hall|0|0|0|0|0|1|", so the constant fields take part in
            // the comparison as well.
            m_panel.putRecord(101, {QString::number(kLoopId), QString::number(d.address), d.devCode(),
                                    QString::number(d.devType), d.note, "0", "0", "0",
                                    QString::number(d.property), "0", "1",
                                    QString()});
        }
    }
    void seedTypeNames(const QMap<int, QString>& names) override
    {
        // The 3 in the fifth field is the event type that deviceTypesUploadIntoSettings expects to
        // find in the settings after an upload from this family.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_panel.putRecord(107, {QString::number(it.key()), "0", "0", it.value(), "3", "99"});
    }
    void forget() override { m_panel.clearRecords(); }
    QStringList loop() const override
    {
        QStringList rows;
        for (const QStringList& fields : m_panel.records(101))
            rows << fields.join(QLatin1Char('|'));
        return rows;
    }

private:
    FakeUdpPanel m_panel{kPanelId};
};

class Lumo8Family : public Family
{
public:
    // The fake is set up by its constructor, so there is nothing left to start; the test just
    // learns whether that worked.
    bool start() override { return m_panel.isValid(); }
    int panelType() const override { return CONTROLLER_Lumo8; }
    QVariant linkSetting() const override
    {
        return QVariant::fromValue(comInfo{m_panel.portName(), QSerialPort::Baud9600, QSerialPort::Data8,
                                           QSerialPort::MarkParity, QSerialPort::OneStop});
    }
    void seed(const QList<Device>& devices) override
    {
        for (const Device& d : devices) {
            FakeLumo8Panel::Device device;
            device.loop = kLoopId;
            device.address = d.address;
            // Six decimal digits are read as hex, one digit to a half byte: zone 12 with local
            // number 7 gives "012007" and the bytes 01 20 07. Three digits are left for the zone,
            // so a seeded zone must stay below 1000 to keep its value.
            device.code = QByteArray::fromHex(d.devCode().right(6).toLatin1());
            device.devType = d.devType;
            device.property = d.property;
            // loop() includes this flag, so the download has to bring it back as 1, although the
            // project's rows start with IsOnline 0.
            device.online = 1;
            device.note = d.note;
            m_panel.setDevice(device);
        }
    }
    void seedTypeNames(const QMap<int, QString>& names) override
    {
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_panel.setDevName(it.key(), it.value());
    }
    void forget() override { m_panel.clearData(); }
    QStringList loop() const override
    {
        QStringList rows;
        const auto devices = m_panel.devices();
        for (const FakeLumo8Panel::Device& d : devices) {
            // Device 1 reads "1|1|012007|25|0|1|Hall". The code is shown in hex because its bytes
            // are not text.
            rows << QStringList{QString::number(d.loop), QString::number(d.address),
                                QString::fromLatin1(d.code.toHex()), QString::number(d.devType),
                                QString::number(d.property), QString::number(d.online), d.note}
                        .join(QLatin1Char('|'));
        }
        return rows;
    }

private:
    FakeLumo8Panel m_panel{kPanelId};
};

class VelaNFamily : public Family
{
public:
    bool start() override { return m_panel.start(); }
    int panelType() const override { return CONTROLLER_VelaN; }
    QVariant linkSetting() const override
    {
        return QVariant::fromValue(comInfo{m_panel.portName(), QSerialPort::Baud9600, QSerialPort::Data8,
                                           QSerialPort::MarkParity, QSerialPort::OneStop});
    }
    void seed(const QList<Device>& devices) override
    {
        // A second seeding would otherwise list an address twice, and loop() would then return
        // more rows than there are devices.
        m_addresses.clear();
        for (const Device& d : devices) {
            FakeVelaNPanel::Device device;
            // The local number is not handed to this panel, so the comparison for this family
            // covers the zone but not the number within it.
            device.zone = d.zone;
            device.type = d.devType;
            device.property = d.property;
            // loop() compares the note byte by byte, so the filling counts: "Hall" is followed by
            // 28 blanks, and the empty note of device 3 is 32 blanks.
            device.note = d.note.toLatin1().leftJustified(32, ' '); // as a define leaves it
            device.online = true;
            m_panel.setDevice(kLoopId, d.address, device);
            m_addresses << d.address;
        }
    }
    void seedTypeNames(const QMap<int, QString>& names) override
    {
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_panel.setDevName(it.key(), it.value().toLatin1());
    }
    // The panel keeps a record for every address; forgetting blanks them.
    void forget() override
    {
        // Resets the seeded addresses alone. loop() still returns three rows afterwards, but with
        // the values of a default device, so the difference lies in the contents and not in the
        // number of rows.
        for (int address : qAsConst(m_addresses))
            m_panel.setDevice(kLoopId, address, FakeVelaNPanel::Device());
    }
    QStringList loop() const override
    {
        QStringList rows;
        for (int address : m_addresses) {
            const FakeVelaNPanel::Device d = m_panel.device(kLoopId, address);
            // The note goes out in hex so that a lost or added blank at its end shows up in a
            // failed comparison.
            rows << QStringList{QString::number(address), QString::number(d.zone), QString::number(d.type),
                                QString::number(d.property), QString::fromLatin1(d.note.toHex()),
                                QString::number(d.online)}
                        .join(QLatin1Char('|'));
        }
        return rows;
    }

private:
    FakeVelaNPanel m_panel{kPanelId};
    // Filled by seed() in the order of the devices. forget() and loop() depend on it, so both do
    // nothing useful before a seeding.
    QList<int> m_addresses;
};

using FamilyFactory = std::function<Family*()>;

} // namespace

// QTest::addColumn and QFETCH carry values through the meta-type system, which has to know the
// factory type. The table holds factories instead of panels, so a panel is created inside the test
// that uses it and no state passes from one row to another.
Q_DECLARE_METATYPE(FamilyFactory)

class tst_threeFamilies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls init before and cleanup after each data row, so every family begins with a new
    // project and a new database.
    void init();
    void cleanup();

    void uploadThenDownloadChangesNothing_data();
    void uploadThenDownloadChangesNothing();
    void deviceTypesUploadIntoSettings_data();
    void deviceTypesUploadIntoSettings();

private:
    // Runs one transfer of a branch; false when it did not finish.
    bool run(transfer& engine, IOPTR link, int panelType, const QList<QVariant>& rows,
             bool download, dbManager* importer, eumTreeBranchType branch = bran_loop);
    std::unique_ptr<devManager> loadLoop(int panelType);

    std::unique_ptr<TempAppDir> m_app;
    QSharedPointer<QLockFile> m_ports; // the UDP ports, against the tests of other build trees
};

void tst_threeFamilies::initTestCase()
{
    // The window is a static setting of the link class, so it is shortened here once, before a
    // test creates a link.
    CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
    // The lock stays held for as long as this test object lives. A null pointer means that it was
    // not obtained, and lockError then tells the reason.
    m_ports = FakeUdpPanel::lockPorts();
    QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
    CfgEvent::registerMetaTypes();
    CIODevice::registerMetaTypes();
}

void tst_threeFamilies::init()
{
    // Comes first, because the settings file, the project and the database below are all placed
    // relative to this directory.
    m_app.reset(new TempAppDir);
    QVERIFY(m_app->isValid());
    QFile::remove(m_app->filePath(QStringLiteral("QovCode.ini"))); // serial texts as Latin-1
    fileManager files;
    QCOMPARE(files.newPrj(QStringLiteral("Site"), QString()), fileManager::SUCCESS);
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConn);
    conn.setDatabaseName(fileManager::getPrjPath() + QStringLiteral("/QovFireSystem.db"));
    QVERIFY(conn.open());
    // The loop as a new loop card leaves it: one default row per address.
    QSqlQuery qry(conn);
    // The rows give the upload its addresses but none of the seeded notes or zones. Whatever the
    // test later finds there, such as "Hall" or type 25, must have come from the panel.
    for (const Device& d : kDevices) {
        qry.prepare(QStringLiteral("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, "
                                   "ZoneLocalNo, DeviceType, IsOnline, type) VALUES (?, ?, ?, '000000', ?, 3, 0, 0)"));
        qry.addBindValue(kPanelId);
        qry.addBindValue(kLoopId);
        qry.addBindValue(d.address);
        qry.addBindValue(d.address);
        QVERIFY(qry.exec());
    }
}

void tst_threeFamilies::cleanup()
{
    {
        // The handle lives in its own block because removeDatabase must not run while a
        // QSqlDatabase of that connection exists. The false keeps the lookup from opening the
        // connection again.
        QSqlDatabase conn = QSqlDatabase::database(kConn, false);
        conn.close();
    }
    QSqlDatabase::removeDatabase(kConn);
    // The directory goes last, once the database file inside it has been closed.
    m_app.reset();
}

// Each call builds a new manager that reads the project again. The upload test uses a second one
// to see what was stored, not what the importing manager holds in memory.
std::unique_ptr<devManager> tst_threeFamilies::loadLoop(int panelType)
{
    std::unique_ptr<devManager> manager(new devManager);
    manager->setPanelType(panelType);
    manager->initData(kPanelId, kLoopId);
    return manager;
}

bool tst_threeFamilies::run(transfer& engine, IOPTR link, int panelType, const QList<QVariant>& rows,
                            bool download, dbManager* importer, eumTreeBranchType branch)
{
    // The caller passes the factory's result straight in, so a link that could not be made ends
    // here as a failed run.
    if (!link)
        return false;
    engine.setIO(link);
    engine.setPanelInfo(kPanelId, panelType);
    engine.setSendData(rows, branch, download);
    if (!engine.checkUpdownloadData())
        return false;
    QMetaObject::Connection toManager;
    // Connected before the spies. Slots on one thread run in the order they were connected, so the
    // manager has already taken the list when done records it.
    if (importer)
        toManager = connect(&engine, &transfer::sigSendAllRecvData, importer, &dbManager::sltRecvAllData);
    // The spies have to exist before send(), or a result that comes at once would be missed and
    // the loop below would wait its full minute.
    QSignalSpy done(&engine, &transfer::sigSendAllRecvData);
    QSignalSpy errors(&engine, &transfer::sigSendErrorMsg);
    // The engine is used for more than one run, and a run that ended early leaves the cancel state
    // set.
    engine.setCancelState(false);
    engine.send();
    // A refusal or a time-out ends the run without the final list.
    QElapsedTimer clock;
    clock.start();
    while (done.isEmpty() && errors.isEmpty() && clock.elapsed() < 60000)
        QTest::qWait(20);
    const bool finished = !done.isEmpty();
    // The same engine carries the download next. Without this, the manager of the upload would
    // also receive the download's answers. For a run without importer the connection is empty and
    // disconnecting it does nothing.
    disconnect(toManager);
    if (!errors.isEmpty())
        qWarning() << "transfer error:" << errors.first().at(0).toString();
    return finished && errors.isEmpty();
}

void tst_threeFamilies::uploadThenDownloadChangesNothing_data()
{
    QTest::addColumn<FamilyFactory>("family");
    QTest::newRow("Lumo4-EN (241)") << FamilyFactory([] { return new NetworkFamily; });
    QTest::newRow("Vela (22)") << FamilyFactory([] { return new VelaNFamily; });
    QTest::newRow("Lumo8 (160)") << FamilyFactory([] { return new Lumo8Family; });
}

void tst_threeFamilies::deviceTypesUploadIntoSettings_data()
{
    uploadThenDownloadChangesNothing_data();
}

// Every device type of the project (their codes have gaps) comes from the
// panel with the panel's name, and the settings file keeps it.
void tst_threeFamilies::deviceTypesUploadIntoSettings()
{
    QFETCH(FamilyFactory, family);
    std::unique_ptr<Family> panel(family());
    QVERIFY(panel->start());
    // config is shared by the whole process, so it is pointed at the project that init has just
    // created before its device types are read.
    config::instance()->initSysSetXml(fileManager::getPrjPath());
    const SysSetXmlInfo before = config::instance()->getSysSetXmlInfo();
    // With an empty table the loops below would check nothing and still pass.
    QVERIFY(before.deviceType.size() > 10);
    // By value: the upload changes the shared records in place.
    QMap<int, QString> names;
    QMap<int, QString> pictures;
    for (const DevTypePtr& type : before.deviceType) {
        names.insert(type->id, QStringLiteral("Kind %1").arg(type->id));
        pictures.insert(type->id, type->strPicture);
    }
    // Read before the upload for the same reason as the names. A serial family must leave the
    // stored value as it was, while the network panel replaces it with the 3 it was seeded with.
    const int eventType = panel->panelType() == Lumox_LPCB ? 3 : int(before.deviceType.value(5)->uchEventType);
    panel->seedTypeNames(names);

    deviceTypeManager types;
    types.setPanelType(panel->panelType());
    types.initData(kPanelId, 0);
    QList<QVariant> rows;
    // There is one row for each existing code, looked up by its decimal text, so the gaps between
    // the codes are never asked for.
    for (int code : names.keys())
        rows << types.m_mapData.value(QString::number(code));
    IOFactory factory;
    transfer engine;
    QVERIFY(run(engine, factory.initIO(panel->linkSetting(), panel->panelType()), panel->panelType(), rows,
                false, &types, bran_devtype));

    // Loads the settings from the project again, so the checks see what the upload wrote to the
    // file and not records left in memory.
    config::instance()->initSysSetXml(fileManager::getPrjPath());
    const SysSetXmlInfo stored = config::instance()->getSysSetXmlInfo();
    // An equal number of types shows that the upload neither added nor lost one; the loop then
    // checks each by its code.
    QCOMPARE(stored.deviceType.keys().size(), names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const DevTypePtr type = stored.deviceType.value(it.key());
        QVERIFY(type);
        QCOMPARE(type->strName, it.value());
        // The panel was given no picture, so the upload has to keep the one already in the
        // project.
        QCOMPARE(type->strPicture, pictures.value(it.key()));
    }
    // Only the network panel tells the event type.
    QCOMPARE(int(stored.deviceType.value(5)->uchEventType), eventType);
}

void tst_threeFamilies::uploadThenDownloadChangesNothing()
{
    QFETCH(FamilyFactory, family);
    std::unique_ptr<Family> panel(family());
    QVERIFY(panel->start());
    panel->seed(kDevices);
    const QStringList before = panel->loop();
    QCOMPARE(before.size(), kDevices.size());

    IOFactory factory;
    transfer engine;

    // To PC: the panel's loop lands in the project.
    auto uploader = loadLoop(panel->panelType());
    // The default rows say which addresses to ask for, and the same manager then imports the
    // answers.
    QVERIFY(run(engine, factory.initIO(panel->linkSetting(), panel->panelType()), panel->panelType(),
                uploader->m_mapData.values(), false, uploader.get()));
    auto stored = loadLoop(panel->panelType());
    for (const Device& d : kDevices) {
        const DevInfoPtr row = stored->m_mapData.value(QString::number(d.address)).value<DevInfoPtr>();
        QVERIFY(row);
        // Type and note are checked here to tell a failed upload from a failed download; the
        // remaining values are covered by the loop comparison at the end.
        QCOMPARE(row->nDeviceType, d.devType);
        QCOMPARE(row->strDescription, d.note);
    }

    // To Panel: the panel forgot its loop and gets it back from the project.
    panel->forget();
    // No importer is attached, because the answers to a download hold nothing to store. A new link
    // is requested from the factory for this run.
    QVERIFY(run(engine, factory.initIO(panel->linkSetting(), panel->panelType()), panel->panelType(),
                stored->m_mapData.values(), true, nullptr));
    QCOMPARE(panel->loop(), before);
}

QTEST_GUILESS_MAIN(tst_threeFamilies)
#include "tst_threeFamilies.moc"
