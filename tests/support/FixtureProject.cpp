/*
 * Fills a temporary project with a small, known set of data by driving the program's own managers.
 * The constructor runs build(), which opens the project, makes it the current one in CGlobal and
 * then goes through the add and edit steps in a fixed order, stopping at the first that fails.
 * Some steps look up rows and edit them, so controllers and cards are added before devices and
 * repeaters are touched. The steps make their own managers and save through them, and check()
 * turns a failed step into a warning that names it. The destructor takes the project out of
 * CGlobal before the TempProject base is destroyed.
 */
#include "FixtureProject.h"

#include "COM/CGlobal.h"
#include "COM/global.h"
#include "Manager/devManager.h"
#include "Manager/deviceTypeManager.h"
#include "Manager/fileManager.h"
#include "Manager/formulaExManager.h"
#include "Manager/formulaManager.h"
#include "Manager/groupManager.h"
#include "Manager/handKeyManager.h"
#include "Manager/logManager.h"
#include "Manager/loopsManager.h"
#include "Manager/panelManager.h"
#include "Manager/project.h"
#include "Manager/repeaterManager.h"
#include "Manager/zcbsManager.h"
#include "Manager/zoneManager.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlDatabase>

namespace {
PanelInfo controller(int id, const char* name, eumControllerType type, int machine)
{
    PanelInfo info;
    info.id = id;
    info.name = QString::fromLatin1(name);
    info.type = type;
    // The cast keeps the low byte, so a machine value has to lie within 0 to 255.
    info.machineType = static_cast<uchar>(machine);
    return info;
}

CardInfo card(CardName type, LoopCardSubType sub)
{
    CardInfo info;
    info.nCardType = type;
    info.nCardSubType = sub;
    return info;
}

bool check(bool ok, const char* step)
{
    if (!ok)
        qWarning() << "FixtureProject: step failed:" << step;
    return ok;
}

// Overload for managers that report a write with a reason: the reason goes into the warning, and
// the caller gets the stored flag as its plain bool.
bool check(const dbManager::WriteResult& written, const char* step)
{
    if (!written)
        qWarning().noquote() << "FixtureProject: step failed:" << step << "-" << written.reason;
    return written.stored;
}

// Runs "PRAGMA <text>" on the project connection; the first value it gives.
QVariant pragma(const QString& text)
{
    QSqlQuery query(TempProject::db());
    if (!query.exec(QStringLiteral("PRAGMA ") + text) || !query.next())
        return QVariant();
    return query.value(0);
}

FEPtr element(int devType, int state, const char* zone, const char* dev, bool out)
{
    FEPtr e(new FormulaElement);
    e->nDevType = devType;
    e->nState = state;
    e->strZone0 = QString::fromLatin1(zone);
    e->strDevNum0 = QString::fromLatin1(dev);
    e->bOut = out;
    // Marks inputs in the ALARM state and no others: element(1, ALARM, "000001", "000", false)
    // gets true, while an output gets false whatever its state.
    e->bAlarm = !out && state == ALARM;
    return e;
}

FormulaPtr formula(FormulaType type, const char* title, FEPtr in, FEPtr out)
{
    FormulaPtr f(new Formula);
    f->nPanelId = FixtureProject::MainId;
    f->type = type;
    f->title = QString::fromLatin1(title);
    // The input goes in wrapped in a list of its own, the output as a bare element, so a formula
    // made here has one of each.
    f->listInItems.append(QList<FEPtr>{in});
    f->listOutItems.append(out);
    return f;
}

// `name` serves as both record name and content, and `time` as both occurrence and shown time.
// Controller, device number and device type are the same for every record, so records differ by
// id, type, name and time.
LogInfoPtr logRecord(int id, int recordType, const char* name, const QDateTime& time)
{
    LogInfoPtr log(new LogInfo);
    log->nId = id;
    log->nRecordType = recordType;
    log->strRecordName = QString::fromLatin1(name);
    log->strOperateType = QStringLiteral("Event");
    log->dtOccurTime = time;
    log->dtShowTime = time;
    log->nControllerId = FixtureProject::MainId;
    log->strDeviceNumber = QStringLiteral("000001001");
    log->nDeviceType = 1;
    log->strContent = QString::fromLatin1(name);
    return log;
}
} // namespace

FixtureProject::FixtureProject(const QString& name)
    : TempProject(name), m_name(name)
{
    // The qualified call asks the base for its own state, before anything is built. Without a
    // valid temporary project build() is not run.
    if (!TempProject::isValid())
        return;
    m_built = build();
}

FixtureProject::~FixtureProject()
{
    // Clears the global pointer only while it still points at this project, so a project set by
    // someone else since then stays current. It must happen before the delete, or CGlobal would be
    // left with a dangling pointer.
    if (CGlobal::instance()->getProject() == m_project)
        CGlobal::instance()->setProject(nullptr);
    delete m_project;
    {
        // The inner scope destroys this handle before removeDatabase(), since Qt warns and leaves
        // queries unusable when a connection is removed while a handle to it lives. Passing false
        // fetches the connection without opening it.
        QSqlDatabase log = QSqlDatabase::database(logManager::logConnection(), false);
        log.close();
    }
    QSqlDatabase::removeDatabase(logManager::logConnection());
}

bool FixtureProject::build()
{
    // loadLastPrj() takes no name, so the project to open has to be recorded as the last one
    // first.
    if (!check(fileManager::setLastPrjName(m_name) == fileManager::SUCCESS, "last project"))
        return false;
    m_project = new project;
    if (!check(m_project->loadLastPrj(), "open project"))
        return false;
    m_project->initData(0, 0);
    // The project becomes current before the steps run. If opening it failed above, CGlobal was
    // not changed and the destructor just deletes the object.
    CGlobal::instance()->setProject(m_project);
    // The build writes hundreds of small statements: without waiting for the
    // disk after each it takes a fraction of the time. The tests then run on
    // the connection's usual setting.
    const QVariant synchronous = pragma(QStringLiteral("synchronous"));
    pragma(QStringLiteral("synchronous = OFF"));
    // The && chain skips the remaining steps after a failure. The result is kept in `ok` rather
    // than returned at once, so the setting below is put back on failure too.
    const bool ok = addControllers() && addCards() && addKeyPanels() && editDevices() && editZones()
                    && editRepeaters() && addFormulas() && addGroups() && addLogs() && addDeviceType();
    // SQLite reports this setting as a number and accepts the number back: a connection at FULL
    // reads 2 and is restored with "synchronous = 2".
    pragma(QStringLiteral("synchronous = %1").arg(synchronous.toInt()));
    return ok;
}

bool FixtureProject::addControllers()
{
    // Main and Remote share a controller type and differ in machine type; for Vela and Lumo8 the
    // same constant fills both.
    const QList<PanelInfo> controllers = {
        controller(MainId, "Main", Lumox_LPCB, Lumox_Panel),
        controller(VelaId, "Vela", CONTROLLER_VelaN, CONTROLLER_VelaN),
        controller(RemoteId, "Remote", Lumox_LPCB, Lumox_Repeater),
        controller(Lumo8Id, "Lumo8", CONTROLLER_Lumo8, CONTROLLER_Lumo8),
    };
    for (const PanelInfo& info : controllers) {
        if (!check(m_project->addPanel(info), "add controller"))
            return false;
        // Seeds the controller's default repeaters, as the tree does.
        panelManager panel;
        panel.initData(info.id, 0);
        panel.setPanelType(info.type);
    }
    return true;
}

bool FixtureProject::addCards()
{
    // `type` repeats the type the controller was given in addControllers(), because each new
    // loopsManager is told it afresh. The two must be kept in step.
    struct Slot { int panelId; int type; int slot; CardInfo card; };
    const QList<Slot> cards = {
        {MainId, Lumox_LPCB, 0, card(LoopCard, Double_Loop)},
        {MainId, Lumox_LPCB, 1, card(NetworkCard, Single_Loop)},
        {MainId, Lumox_LPCB, 2, card(LoopCard, Single_Loop)},
        {VelaId, CONTROLLER_VelaN, 0, card(LoopCard, Single_Loop)},
        {Lumo8Id, CONTROLLER_Lumo8, 0, card(LoopCard, Single_Loop)},
        {Lumo8Id, CONTROLLER_Lumo8, 11, card(LoopCard, Single_Loop)},
    };
    for (const Slot& s : cards) {
        loopsManager loops;
        loops.initData(s.panelId, 0);
        loops.setPanelType(s.type);
        if (!check(loops.setCardInfo(s.slot, s.card), "card"))
            return false;
    }
    return true;
}

bool FixtureProject::addKeyPanels()
{
    const QList<QPair<int, int>> counts = {{MainId, 2}, {VelaId, 1}};
    for (const auto& c : counts) {
        zcbsManager zcbs;
        zcbs.initData(c.first, 0);
        // Anything but Vela is treated as Lumox_LPCB, which holds for the two controllers listed;
        // a row for another family needs its own case here.
        zcbs.setPanelType(c.first == VelaId ? CONTROLLER_VelaN : Lumox_LPCB);
        zcbs.setZcbCount(c.second);
        // The count is read back from the manager, as that is how this step learns whether setting
        // it worked.
        if (!check(zcbs.getZcbCount() == c.second, "key panels"))
            return false;
    }
    handKeyManager keys;
    keys.setPanelType(Lumox_LPCB);
    keys.initData(MainId, 1);
    HKPtr key = keys.getKeyVal(1);
    if (!check(!key.isNull(), "key 1"))
        return false;
    key->keyDefineType = HK_ZONE;
    key->zone = QStringLiteral("000001");
    return check(keys.saveValue(QVariant::fromValue(key)), "key save");
}

bool FixtureProject::editDevices()
{
    struct Edit { int panelId; int type; int loop; int address; const char* zone; int number; int devType; int spec; const char* text; };
    const QList<Edit> edits = {
        {MainId, Lumox_LPCB, 1, 1, "000001", 1, 1, 1001, "Entrance"},
        {MainId, Lumox_LPCB, 1, 2, "000001", 2, 4, 0, "Call point"},
        {Lumo8Id, CONTROLLER_Lumo8, 12, 3, "000002", 1, 3, 0, "Store"},
    };
    // Rows are looked up and changed, not inserted, so an address must already have its row when
    // this runs. Local numbers start again in each zone: Main's two devices are 1 and 2 in zone
    // 000001, the Lumo8 one is 1 in zone 000002.
    for (const Edit& e : edits) {
        devManager devices;
        devices.setPanelType(e.type);
        devices.initData(e.panelId, e.loop);
        // The map is keyed by the plain decimal address, "3" for address 3. A missing key gives an
        // empty QVariant and so a null pointer, which the check below catches.
        const DevInfoPtr dev = devices.m_mapData.value(QString::number(e.address)).value<DevInfoPtr>();
        if (!check(!dev.isNull(), "device row"))
            return false;
        dev->strZoneNo = QString::fromLatin1(e.zone);
        dev->nZoneLocalNo = e.number;
        dev->nDeviceType = e.devType;
        dev->nSpec = e.spec;
        dev->strDescription = QString::fromLatin1(e.text);
        if (!check(devices.saveValue(QVariant::fromValue(dev)), "device save"))
            return false;
    }
    return true;
}

bool FixtureProject::editZones()
{
    zoneManager zones;
    zones.initData(0, 0);
    const QList<QPair<QString, QString>> names = {{"1", "Ground floor"}, {"2", "First floor"}};
    for (const auto& n : names) {
        // Zone keys here are unpadded, "1" and "2", unlike the six-digit zone numbers written into
        // devices, keys and repeaters.
        const ZoneInfoPtr zone = zones.m_mapData.value(n.first).value<ZoneInfoPtr>();
        if (!check(!zone.isNull(), "zone row"))
            return false;
        zone->strDescription = n.second;
        if (!check(zones.saveValue(QVariant::fromValue(zone)), "zone save"))
            return false;
    }
    return true;
}

bool FixtureProject::editRepeaters()
{
    repeaterManager repeaters;
    repeaters.setPanelType(Lumox_LPCB);
    repeaters.initData(MainId, 0);
    // Edits one of the default repeaters seeded in addControllers(), so that step has to come
    // first.
    const RepeaterInfoPtr rep = repeaters.m_mapData.value(QStringLiteral("1")).value<RepeaterInfoPtr>();
    if (!check(!rep.isNull(), "repeater row"))
        return false;
    rep->strZoneNo = QStringLiteral("000001");
    rep->nZoneLocalNo = 1;
    rep->strDescription = QStringLiteral("Lobby repeater");
    return check(repeaters.saveValue(QVariant::fromValue(rep)), "repeater save");
}

bool FixtureProject::addFormulas()
{
    formulaManager formulas;
    formulas.initData(MainId, 0);
    // insertLinkageFormula() counts as successful when it returns a number above zero.
    if (!check(formulas.insertLinkageFormula(formula(FormulaType_Alarm, "Fire", element(1, ALARM, "000001", "000", false),
                                                     element(6, START, "000001", "000", true))) > 0,
               "alarm formula"))
        return false;
    if (!check(formulas.insertLinkageFormula(formula(FormulaType_Action, "Doors", element(5, ALARM, "000002", "001", false),
                                                     element(6, START, "000002", "000", true))) > 0,
               "action formula"))
        return false;

    for (int panelId : {VelaId, Lumo8Id}) {
        formulaExManager ex;
        ex.initData(panelId, 0);
        FormulaExPtr f(new FormulaEx);
        // Both formulas can have id 1, as each is saved under its own controller.
        f->nId = 1;
        f->nPanelId = panelId;
        // Each family's own form: a VelaN item has 9 characters (11 with
        // its delay), as its define carries them whole.
        f->content = panelId == VelaId ? QStringLiteral("S00100103=S0020010100") : QStringLiteral("S0010010=S0020010");
        if (!check(ex.saveValue(QVariant::fromValue(f)), "extended formula"))
            return false;
    }
    return true;
}

bool FixtureProject::addGroups()
{
    const QList<QPair<int, int>> masks = {{MainId, VelaId}, {MainId, Lumo8Id}, {RemoteId, MainId}};
    for (const auto& m : masks) {
        groupManager groups;
        groups.initData(m.first, 0);
        GroupPtr group(new Group);
        // The manager is loaded for the first id of the pair and the mask names the second: Main
        // gets one mask for Vela and one for Lumo8, Remote one for Main.
        group->panelId = static_cast<uchar>(m.second);
        group->data = QByteArray::fromHex("8001");
        if (!check(groups.saveValue(QVariant::fromValue(group)), "group mask"))
            return false;
    }
    return true;
}

bool FixtureProject::addLogs()
{
    logManager logs;
    logs.setPanelType(Lumox_LPCB);
    logs.initData(MainId, 0);
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 30));
    // The three saves share one transaction and their results are not looked at one by one; the
    // count at the end is what shows a lost record.
    logs.transaction();
    logs.saveValue(QVariant::fromValue(logRecord(1, ALARM, "Fire alarm", t0)));
    // Same type and name as record 1 but a minute later, so the two differ just in id and time.
    logs.saveValue(QVariant::fromValue(logRecord(2, ALARM, "Fire alarm", t0.addSecs(60))));
    logs.saveValue(QVariant::fromValue(logRecord(3, FAULT, "Loop fault", t0.addSecs(120))));
    logs.commit();
    logs.initData(MainId, 0);
    return check(logs.getLogCount(LOGTYPE_ALLEVENTS) == 3, "log records");
}

bool FixtureProject::addDeviceType()
{
    deviceTypeManager types;
    types.initData(0, 0);
    DevTypePtr type(new DeviceType);
    type->id = 70;
    type->strName = QStringLiteral("Fixture sounder");
    // The picture is text, so its leading zero is kept.
    type->strPicture = QStringLiteral("05");
    type->uchEventType = 6;
    type->bCanSilenced = true;
    return check(types.saveValue(QVariant::fromValue(type)), "device type");
}
