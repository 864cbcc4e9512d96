// The devices of a loop on a temporary project: loading, storing, undo,
// reset, loop paste, upload import and the device list.
#include "Manager/devManager.h"
#include "Manager/panelinfoManager.h"
#include "COM/config.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "TempProject.h"

#include <QtTest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

// The order fixes the field positions in the texts of rowsOf(): 0 is the address, 1 the zone, 6
// the description and 9 config3. Tests pick fields by these numbers, so a new column belongs at
// the end, and the expected rows must grow with it.
const char* const kColumns =
    "DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, PanelNo, Description, IsOnline, Spec, config3";

QSqlDatabase db() { return TempProject::db(); }
bool exec(const QString& sql, const QVariantList& values = {}) { return TempProject::exec(sql, values); }

// Loop devices 1..count as a new loop card leaves them.
bool seedLoop(int panelId, int loopId, int count)
{
    QSqlDatabase conn = db();
    // One transaction around the inserts, so a failure part way leaves no half-filled loop behind.
    conn.transaction();
    for (int n = 1; n <= count; ++n) {
        // The address doubles as the local number. Columns not named here keep the table's
        // defaults, which is why a fresh row reads "1|000000|1|3|0|0||0|0|0".
        if (!exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneLocalNo, DeviceType, type) "
                  "VALUES (?, ?, ?, ?, 3, 0)",
                  {panelId, loopId, n, n})) {
            conn.rollback();
            return false;
        }
    }
    return conn.commit();
}

// The assignments go into the statement as text while their values are bound. The caller's values
// come first and the three of the WHERE clause after them, matching the order of the question
// marks. Rows of another type at the same address are left alone.
bool setRow(int panelId, int loopId, int address, const QString& assignments, const QVariantList& values)
{
    return exec(QStringLiteral("UPDATE DeviceInfo SET %1 WHERE ControllerID=? AND LoopId=? AND "
                               "DevOneCode=? AND type=0").arg(assignments),
                values + QVariantList{panelId, loopId, address});
}

// The stored columns of a loop's devices, one text per row in address order.
QStringList rowsOf(int panelId, int loopId, int type = 0)
{
    QSqlQuery qry(db());
    qry.prepare(QStringLiteral("SELECT %1 FROM DeviceInfo WHERE ControllerID=? AND LoopId=? AND type=? "
                               "ORDER BY DevOneCode").arg(kColumns));
    qry.addBindValue(panelId);
    qry.addBindValue(loopId);
    qry.addBindValue(type);
    QStringList rows;
    // The error text stands in for the rows, so a failed query shows its reason in the comparison
    // that follows.
    if (!qry.exec())
        return {qry.lastError().text()};
    while (qry.next()) {
        QStringList cols;
        // NULL is spelled out because toString() would make it look like an empty text, and some
        // tests depend on the difference.
        for (int i = 0; i < qry.record().count(); ++i)
            cols << (qry.isNull(i) ? QStringLiteral("NULL") : qry.value(i).toString());
        rows << cols.join('|');
    }
    return rows;
}

// Compares the whole address field, so address 1 does not match row 10. A missing row gives a null
// string.
QString rowOf(int panelId, int loopId, int address)
{
    const QStringList rows = rowsOf(panelId, loopId);
    for (const QString& row : rows) {
        if (row.section('|', 0, 0) == QString::number(address))
            return row;
    }
    return QString();
}

// A failed query gives -1, which cannot be mistaken for a count of no rows.
int count(const QString& sql)
{
    QSqlQuery qry(db());
    return qry.exec(sql) && qry.next() ? qry.value(0).toInt() : -1;
}

// The result points at the record held in the map, so changing it changes the map entry too. A key
// that is not there gives a null pointer.
DevInfoPtr rec(const devManager& mgr, const QString& key)
{
    return mgr.m_mapData.value(key).value<DevInfoPtr>();
}

// Puts the record's fields into one text of 14 parts, so one comparison covers them and a failure
// shows the values. Unlike rowsOf() it starts with controller and loop, and it shows the three
// property texts in place of the packed config3.
QString describe(const DevInfoPtr& d)
{
    if (!d)
        return QStringLiteral("null");
    return QStringList{QString::number(d->nPanelId), QString::number(d->nLoopId),
                       QString::number(d->nOneCode), d->strZoneNo, QString::number(d->nZoneLocalNo),
                       QString::number(d->nDeviceType), QString::number(d->nPas),
                       QString::number(d->nDayNight), QString::number(d->nIsOnline),
                       QString::number(d->nSpec), d->strProperty1, d->strProperty2, d->strProperty3,
                       d->strDescription}
        .join('|');
}

// Builds the answer a panel gives for one device. The device code carries the zone in its first
// six digits and the local number after them: "000005001" is number 1 in zone 000005.
EventPtr loopEvent(int panelId, int loopId, int address, const QString& devCode, int devType,
                   const QVector<int>& props, const QString& spec, const QString& note = QString())
{
    QSharedPointer<LoopInfoDefineEvent> ev(new LoopInfoDefineEvent);
    ev->m_nPanelId = panelId;
    ev->m_nLoopId = loopId;
    ev->m_nOneCode = address;
    ev->m_strDevCode = devCode;
    ev->m_nDevType = devType;
    ev->m_strNote = note;
    // value() gives 0 beyond the end of the list, so an empty list stands for five zero
    // properties.
    for (int i = 0; i < 5; ++i)
        ev->m_nProperty[i] = props.value(i);
    ev->m_nIsOnline = 1;
    ev->m_strSpec = spec;
    return ev;
}

// The store lines of the device manager written while it is alive.
class StoreLines
{
public:
    // The list is static and outlives the object, so lines of an earlier test are cleared before
    // the handler goes in. The previous handler is kept and put back by the destructor.
    StoreLines() { s_lines.clear(); m_before = qInstallMessageHandler(&StoreLines::take); }
    ~StoreLines() { qInstallMessageHandler(m_before); }
    QStringList lines() const { return s_lines; }

private:
    // Static, because Qt takes a plain function as message handler; that is also why the lines are
    // held in a static list. Messages without this prefix are dropped while the object lives, so a
    // change to the logged prefix must be made here as well.
    static void take(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (msg.startsWith(QLatin1String("devManager::saveValue======sql:")))
            s_lines << msg;
    }
    static QStringList s_lines;
    QtMessageHandler m_before;
};
QStringList StoreLines::s_lines;

} // namespace

class tst_devManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadMapsEveryColumn();
    void loopsSeededByTheSlotManager();
    void zoneNormalisation_data();
    void zoneNormalisation();
    void storeWritesRowAndMap();
    void storeRefusesOtherLoops();
    void deviceWithoutRowIsRefused();
    void editAndUndoRestoreRowAndMap();
    void setDefault();
    void loopPaste();
    void loopPasteOntoItselfDoesNothing();
    void loopPasteFailureLeavesTarget();
    void storedRowsWrittenBack();
    void importStoresDevicesOfItsLoop();
    void importEmptyAndCancelled();
    void importLogsOneLineAnEditOneEach();
    void importStoresValuesRepeatedOrAlike();
    void importRefusedPartWayPutsTheRowsBack();
    void devList();

private:
    // Replaced before a test and released after it, so rows, triggers and the spec file written by
    // one test do not reach the next.
    QScopedPointer<TempProject> m_project;
    std::unique_ptr<devManager> newManager(int panelId, int loopId, int panelType = Lumox_LPCB);
};

void tst_devManager::init()
{
    m_project.reset(new TempProject(QStringLiteral("Site")));
    QVERIFY(m_project->isValid());
}

void tst_devManager::cleanup()
{
    m_project.reset();
}

std::unique_ptr<devManager> tst_devManager::newManager(int panelId, int loopId, int panelType)
{
    std::unique_ptr<devManager> mgr(new devManager);
    // The type is set before initData() reads the rows, because the property texts depend on it: a
    // config3 of 131 loads as "SEN3" and "LED Off" on Lumox_LPCB but as "131" on CONTROLLER_Lumo8.
    mgr->setPanelType(panelType);
    mgr->initData(panelId, loopId);
    return mgr;
}

void tst_devManager::loadMapsEveryColumn()
{
    QVERIFY(seedLoop(1, 2, 12));
    QVERIFY(seedLoop(1, 3, 2));
    // Address 0 here and the row of type 3 below sit in the loaded loop but are no devices of it;
    // neither 0 nor 40 may turn up among the keys.
    QVERIFY(exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, type) VALUES (1, 2, 0, 0)"));
    QVERIFY(exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, type) VALUES (1, 2, 40, 3)"));
    QVERIFY(setRow(1, 2, 5, "ZoneNo=?, ZoneLocalNo=?, DeviceType=?, PASProperty=?, PanelNo=?, "
                            "Description=?, IsOnline=?, Spec=?, config3=?",
                   {"000003", 7, 51, 1, 1, QStringLiteral("Lobby Ω"), 1, 1001, 131}));

    auto mgr = newManager(1, 2);
    QCOMPARE(mgr->m_nPanelId, 1);
    QCOMPARE(mgr->m_nId, 2);
    // The map sorts its keys as text, so "10" to "12" come before "2". Code that needs address
    // order cannot rely on walking the map.
    QCOMPARE(mgr->m_mapData.keys(), (QStringList{"1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(mgr->m_mapData.value("5").typeName(), "DevInfoPtr");
    QCOMPARE(describe(rec(*mgr, "5")), QStringLiteral("1|2|5|000003|7|51|1|1|1|1001|SEN3|LED Off|N/A|Lobby Ω"));
    // Address 9 was left as seeded, so this is what the table's defaults load as.
    QCOMPARE(describe(rec(*mgr, "9")), QStringLiteral("1|2|9|000000|9|3|0|0|0|0|N/A|LED On|N/A|"));

    // The serial families show the packed number itself.
    auto lumo8 = newManager(1, 2, CONTROLLER_Lumo8);
    QCOMPARE(describe(rec(*lumo8, "5")), QStringLiteral("1|2|5|000003|7|51|1|1|1|1001|131|N/A|N/A|Lobby Ω"));
}

// The rows a loop card creates load as default devices, and a whole loop
// pastes onto the other loop of the card.
void tst_devManager::loopsSeededByTheSlotManager()
{
    panelinfoManager layout;
    layout.initData(1, 0);
    CardInfo card;
    card.nCardType = LoopCard;
    card.nCardSubType = Double_Loop;
    // Storing the double loop card creates the device rows of both loops, 242 in each; the
    // managers below find them without any seeding.
    QVERIFY(layout.setCardInfo(0, card));

    auto mgr = newManager(1, 1);
    QCOMPARE(mgr->m_mapData.size(), 242);
    QVERIFY(mgr->m_mapData.contains("242"));
    QCOMPARE(describe(rec(*mgr, "7")), QStringLiteral("1|1|7|000000|7|3|0|0|0|0|N/A|LED On|N/A|"));

    const DevInfoPtr d = rec(*mgr, "7");
    d->strZoneNo = "000002";
    d->nDeviceType = 2;
    d->strProperty3 = "FT";
    // The edit has to be stored before the snapshot is taken: takeSnapshot() is a static call that
    // gets a controller and a loop, not this manager's map.
    QVERIFY(mgr->saveValue(QVariant::fromValue(d)));
    devManager::LoopSnapshot copy;
    QVERIFY(devManager::takeSnapshot(1, 1, Lumox_LPCB, &copy));
    auto second = newManager(1, 2);
    QVERIFY(second->pasteSnapshot(copy));
    // Loads the loop again, so the record compared below comes from the pasted row and not from
    // what was read before the paste.
    second->initData(1, 2);
    // The compared columns leave out controller and loop, so the rows of two loops can be equal.
    QCOMPARE(rowsOf(1, 2), rowsOf(1, 1));
    QCOMPARE(describe(rec(*second, "7")), QStringLiteral("1|2|7|000002|7|2|0|0|0|0|N/A|LED On|FT|"));
}

// Short zones are filled with zeros on the left and long ones keep their last six digits: "12"
// gives 000012 and "1234567" gives 234567. Empty and null both end as 000000.
void tst_devManager::zoneNormalisation_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("short") << "12" << "000012";
    QTest::newRow("six") << "000003" << "000003";
    QTest::newRow("seven") << "1234567" << "234567";
    QTest::newRow("eight") << "12345678" << "345678";
    QTest::newRow("empty") << "" << "000000";
    QTest::newRow("null") << QString() << "000000";
}

// Zones are six digits whichever way they come: from the table or from an edit.
void tst_devManager::zoneNormalisation()
{
    QFETCH(QString, zone);
    QFETCH(QString, normalised);
    QVERIFY(seedLoop(1, 1, 2));
    // A null string is bound as a typed null, so the row really holds NULL and the load is tested
    // with that as well as with an empty text.
    const QVariant stored = zone.isNull() ? QVariant(QVariant::String) : QVariant(zone);
    QVERIFY(setRow(1, 1, 1, "ZoneNo=?", {stored}));

    auto mgr = newManager(1, 1);
    QCOMPARE(rec(*mgr, "1")->strZoneNo, normalised);

    // The second way in: device 2 takes the same raw zone through a record, and the row must hold
    // the six digits after the store.
    const DevInfoPtr edited = rec(*mgr, "2");
    edited->strZoneNo = zone;
    QVERIFY(mgr->saveValue(QVariant::fromValue(edited)));
    QCOMPARE(rowOf(1, 1, 2).section('|', 1, 1), normalised);
}

void tst_devManager::storeWritesRowAndMap()
{
    QVERIFY(seedLoop(4, 1, 3));
    // Column and record are given different PAS values, 1 here and 0 below. The 1 still in the row
    // after the store shows that the column was left out of the update.
    QVERIFY(setRow(4, 1, 2, "PASProperty=?", {1}));
    auto mgr = newManager(4, 1);
    // The variant and d share one record, so the changes made through d are what saveValue() gets
    // when var is passed.
    const QVariant var = mgr->m_mapData.value("2");
    const DevInfoPtr d = var.value<DevInfoPtr>();
    d->strZoneNo = "000007";
    d->nZoneLocalNo = 12;
    d->nDeviceType = 2;
    d->strProperty2 = "LED Off";
    d->strProperty3 = "FT";
    d->nPas = 0; // never written by this manager
    d->nDayNight = 1;
    d->nIsOnline = 1;
    d->nSpec = 1002;
    // Both kinds of quotes and a semicolon: the text comes back unchanged only if it is bound and
    // not pasted into the statement.
    d->strDescription = "Kitchen 'east'; \"B\"";
    QVERIFY(mgr->saveValue(var));

    // The property texts are packed back into config3: "LED Off" and "FT" on a device of type 2
    // give 136. nDayNight goes to the PanelNo column.
    QCOMPARE(rowOf(4, 1, 2), QStringLiteral("2|000007|12|2|1|1|Kitchen 'east'; \"B\"|1|1002|136"));
    QCOMPARE(rowOf(4, 1, 1), QStringLiteral("1|000000|1|3|0|0||0|0|0"));
    QCOMPARE(rec(*mgr, "2"), d);

    // On a serial panel the first property is the number itself.
    auto vela = newManager(4, 1, CONTROLLER_VelaN);
    const DevInfoPtr v = rec(*vela, "3");
    v->strProperty1 = "017";
    QVERIFY(vela->saveValue(QVariant::fromValue(v)));
    // "017" is stored as the number 17, so the leading zero is gone. Field 9 is the last one, so
    // the section holds config3 alone.
    QCOMPARE(rowOf(4, 1, 3).section('|', 9), QStringLiteral("17"));
}

void tst_devManager::storeRefusesOtherLoops()
{
    QVERIFY(seedLoop(1, 1, 2));
    QVERIFY(seedLoop(1, 2, 2));
    QVERIFY(seedLoop(2, 1, 2));
    const QStringList before = rowsOf(1, 1) + rowsOf(1, 2) + rowsOf(2, 1);
    auto mgr = newManager(1, 1);
    const QString mapBefore = describe(rec(*mgr, "1"));

    // The foreign devices use address 1, which this manager's loop has too. A check of the address
    // alone would let them overwrite the wrong device.
    const auto device = [](int panel, int loop) {
        DevInfoPtr d(new DeviceInfo);
        d->nPanelId = panel;
        d->nLoopId = loop;
        d->nOneCode = 1;
        d->strDescription = "intruder";
        return QVariant::fromValue(d);
    };
    QVERIFY(!mgr->saveValue(device(1, 2)));
    QVERIFY(!mgr->saveValue(device(2, 1)));
    // No value, a value of another type and a null device are refused as well, before any row or
    // map entry changes.
    QVERIFY(!mgr->saveValue(QVariant()));
    QVERIFY(!mgr->saveValue(QVariant::fromValue(SpecPtr(new Spec))));
    QVERIFY(!mgr->saveValue(QVariant::fromValue(DevInfoPtr())));

    QCOMPARE(rowsOf(1, 1) + rowsOf(1, 2) + rowsOf(2, 1), before);
    QCOMPARE(describe(rec(*mgr, "1")), mapBefore);
    QCOMPARE(mgr->m_mapData.size(), 2);
}

// An edit or an upload of an address the loop has no row for stores
// nothing: refused with the reason, nothing lands in the row map, and an
// upload holding one is undone whole.
void tst_devManager::deviceWithoutRowIsRefused()
{
    QVERIFY(seedLoop(1, 1, 2));
    const QStringList before = rowsOf(1, 1);
    auto mgr = newManager(1, 1);
    DevInfoPtr d(new DeviceInfo);
    d->nPanelId = 1;
    d->nLoopId = 1;
    d->nOneCode = 300;
    const dbManager::WriteResult refused = mgr->saveValue(QVariant::fromValue(d));
    QVERIFY(!refused);
    // The reason names address, loop and controller. The import below passes the same words on
    // through importError().
    QCOMPARE(refused.reason, QStringLiteral("address 300 is not in loop 1 of controller 1"));
    QVERIFY(!mgr->m_mapData.contains("300"));

    // The first device has a row and could be stored, but the second has none. The rows must still
    // equal the earlier ones, so the write to address 1 is taken back too.
    QVERIFY(!mgr->saveValue(QList<EventPtr>{loopEvent(1, 1, 1, "000005001", 2, {}, "", "first"),
                                            loopEvent(1, 1, 300, "000005002", 2, {}, "", "no row")}));
    QVERIFY(mgr->importError().contains(QStringLiteral("address 300 is not in loop 1 of controller 1")));
    QCOMPARE(rowsOf(1, 1), before);
    QVERIFY(!mgr->m_mapData.contains("300"));
    QCOMPARE(mgr->m_mapData.size(), 2);
}

void tst_devManager::editAndUndoRestoreRowAndMap()
{
    QVERIFY(seedLoop(1, 1, 3));
    QVERIFY(setRow(1, 1, 2, "ZoneNo=?, Description=?, DeviceType=?, config3=?", {"000001", "first", 1, 2}));
    auto mgr = newManager(1, 1);
    QSignalSpy undoEnabled(mgr.get(), &dbManager::sigUndoEnabled);
    QSignalSpy refresh(mgr.get(), &dbManager::sigRefreshUI);
    const QString rowBefore = rowOf(1, 1, 2);
    const QString mapBefore = describe(rec(*mgr, "2"));

    // Two edits the way the device table makes them: undo entry, change in place, store.
    const QVariant var = mgr->m_mapData.value("2");
    mgr->insertUndoList("2", var);
    DevInfoPtr d = var.value<DevInfoPtr>();
    d->strZoneNo = "000009";
    d->strDescription = "second";
    d->strProperty2 = "LED Off";
    QVERIFY(mgr->saveValue(var));
    const QString rowMiddle = rowOf(1, 1, 2);
    // Taken as text at once, because the next edit changes the same record in place.
    const QString mapMiddle = describe(d);
    mgr->insertUndoList("2", var);
    d->nDeviceType = 2;
    d->strProperty3 = "FT";
    QVERIFY(mgr->saveValue(var));
    // Makes sure the second edit really reached the row; otherwise the first undo would pass
    // without doing anything.
    QVERIFY(rowOf(1, 1, 2) != rowMiddle);

    mgr->undo();
    QCOMPARE(rowOf(1, 1, 2), rowMiddle);
    QCOMPARE(describe(rec(*mgr, "2")), mapMiddle);
    mgr->undo();
    QCOMPARE(rowOf(1, 1, 2), rowBefore);
    QCOMPARE(describe(rec(*mgr, "2")), mapBefore);
    // Two signals from the recorded edits, then one per undo: the first undo leaves an entry, the
    // second leaves none and sends 0.
    QCOMPARE(intArgs(undoEnabled), (QList<int>{1, 1, 1, 0}));
    QCOMPARE(refresh.count(), 2);
}

void tst_devManager::setDefault()
{
    QVERIFY(seedLoop(1, 1, 20));
    QVERIFY(setRow(1, 1, 17, "ZoneNo=?, ZoneLocalNo=?, DeviceType=?, PASProperty=?, PanelNo=?, "
                             "Description=?, IsOnline=?, Spec=?, config3=?",
                   {"000004", 3, 2, 1, 1, "Store room", 1, 1002, 136}));
    auto mgr = newManager(1, 1);
    const DevInfoPtr d = rec(*mgr, "17");
    const QStringList before = rowsOf(1, 1);

    // An address the loop does not have changes no row and adds no map entry.
    mgr->setDefault("999");
    QCOMPARE(rowsOf(1, 1), before);
    QVERIFY(!mgr->m_mapData.contains("999"));

    mgr->setDefault("17");
    // Compares pointers, not contents. If a new record were put into the map, a view holding the
    // old one would go on showing the values from before the reset.
    QCOMPARE(rec(*mgr, "17"), d); // changed in place: the views hold the same record
    // The optical type's stored properties read as "LED On": the row shows that.
    QCOMPARE(describe(d), QStringLiteral("1|1|17|000000|17|3|0|0|0|0|N/A|LED On|N/A|"));
    // PAS is not stored by this manager.
    QCOMPARE(rowOf(1, 1, 17), QStringLiteral("17|000000|17|3|1|0||0|0|0"));
    // The 16 rows before address 17 stay as they were: the reset must not spill over to its
    // neighbours.
    QCOMPARE(rowsOf(1, 1).mid(0, 16), before.mid(0, 16));

    // A serial family's reset row holds what reading it back gives: its
    // sensitivity is the number stored, not a text stored as that number.
    for (int family : {int(CONTROLLER_Lumo8), int(CONTROLLER_VelaN)}) {
        auto serial = newManager(1, 1, family);
        QVERIFY(serial->setDefault("16"));
        QCOMPARE(rec(*serial, "16")->strProperty1, QStringLiteral("000"));
        // The right-hand side loads the row with a new manager. Equal texts mean that the record
        // on screen and the stored row agree after the reset.
        QCOMPARE(describe(rec(*serial, "16")), describe(rec(*newManager(1, 1, family), "16")));
    }
}

void tst_devManager::loopPaste()
{
    QVERIFY(seedLoop(1, 1, 5));
    QVERIFY(setRow(1, 1, 2, "ZoneNo=?, Description=?, DeviceType=?, config3=?, Spec=?, PASProperty=?",
                   {"000002", "source two", 51, 130, 1001, 1}));
    // A NULL description in the source: the copy has to carry it over as NULL and not as an empty
    // text.
    QVERIFY(setRow(1, 1, 5, "ZoneNo=?, PanelNo=?, IsOnline=?, Description=?", {"000005", 1, 1, QVariant()}));
    QVERIFY(seedLoop(1, 2, 8));
    QVERIFY(setRow(1, 2, 5, "Description=?", {"old five"}));
    QVERIFY(setRow(1, 2, 7, "Description=?", {"old seven"}));
    // Loop 3 and the row of type 3 below take no part in the paste; they are compared afterwards
    // to show that it stays within its target.
    QVERIFY(seedLoop(1, 3, 4));
    QVERIFY(seedLoop(2, 4, 3));
    QVERIFY(exec("INSERT INTO DeviceInfo (ControllerID, DevOneCode, DeviceType, type) VALUES (1, 1, 40, 3)"));
    const QStringList source = rowsOf(1, 1);
    const QStringList target = rowsOf(1, 2);
    const QStringList loop3 = rowsOf(1, 3);
    const int repeaters = count("SELECT COUNT(*) FROM DeviceInfo WHERE type=3");
    // The ids in one text. A paste that deleted the rows and inserted new ones could leave the
    // same contents, but the ids would differ. The inner SELECT does the sorting because
    // group_concat promises no order of its own.
    const auto ids = [] {
        QSqlQuery qry(db());
        return qry.exec("SELECT group_concat(id) FROM (SELECT id FROM DeviceInfo WHERE ControllerID=1 AND "
                        "LoopId=2 ORDER BY id)") && qry.next()
            ? qry.value(0).toString()
            : QString();
    };
    const QString idsBefore = ids();
    QVERIFY(!idsBefore.isEmpty());
    const int total = count("SELECT COUNT(*) FROM DeviceInfo");

    devManager::LoopSnapshot copy;
    QVERIFY(devManager::takeSnapshot(1, 1, Lumox_LPCB, &copy));
    QCOMPARE(copy.addresses(), (QList<int>{1, 2, 3, 4, 5}));
    // Addresses 1, 3 and 4 are still in zone 000000, which is not listed among the copy's zones.
    QCOMPARE(copy.zones(), (QStringList{"000002", "000005"}));
    // The snapshot is what was copied, whatever the source holds by the paste.
    QVERIFY(setRow(1, 1, 2, "Description=?", {"changed later"}));

    auto mgr = newManager(1, 2);
    QVERIFY(mgr->pasteSnapshot(copy));
    // The copied addresses take the copy, NULL included; the loop's others
    // and every row's id stay.
    QCOMPARE(rowsOf(1, 2), source + target.mid(5));
    QCOMPARE(rowsOf(1, 2).at(4), QStringLiteral("5|000005|5|3|0|1|NULL|1|0|0"));
    QCOMPARE(ids(), idsBefore);
    QCOMPARE(count("SELECT COUNT(*) FROM DeviceInfo"), total);
    QCOMPARE(rowsOf(1, 3), loop3);
    QCOMPARE(count("SELECT COUNT(*) FROM DeviceInfo WHERE type=3"), repeaters);

    mgr->initData(1, 2);
    QCOMPARE(mgr->m_mapData.size(), 8);
    // The record loaded after the paste has target loop 2 as its place and the source's values for
    // the rest, PAS included.
    QCOMPARE(describe(rec(*mgr, "2")), QStringLiteral("1|2|2|000002|2|51|1|0|0|1001|SEN2|LED Off|N/A|source two"));

    // A loop without address 4 or 5 cannot hold the copy: nothing of it is written.
    const QStringList small = rowsOf(2, 4);
    auto other = newManager(2, 4, CONTROLLER_Lumo8);
    QVERIFY(!other->pasteSnapshot(copy));
    // The loop has addresses 1 to 3, which the copy could have filled; they must be unchanged too,
    // so the paste is all or nothing.
    QCOMPARE(rowsOf(2, 4), small);
}

void tst_devManager::loopPasteOntoItselfDoesNothing()
{
    QVERIFY(seedLoop(1, 1, 5));
    QVERIFY(setRow(1, 1, 3, "Description=?, PASProperty=?", {"three", 1}));
    const QStringList before = rowsOf(1, 1);
    const int total = count("SELECT COUNT(*) FROM DeviceInfo");
    devManager::LoopSnapshot copy;
    QVERIFY(devManager::takeSnapshot(1, 1, Lumox_LPCB, &copy));
    auto mgr = newManager(1, 1);
    // Pasting onto the source counts as success, and neither the contents nor the number of rows
    // may change.
    QVERIFY(mgr->pasteSnapshot(copy));
    QCOMPARE(rowsOf(1, 1), before);
    QCOMPARE(count("SELECT COUNT(*) FROM DeviceInfo"), total);
}

void tst_devManager::loopPasteFailureLeavesTarget()
{
    QVERIFY(seedLoop(1, 1, 5));
    QVERIFY(setRow(1, 1, 4, "Description=?", {"source"}));
    QVERIFY(seedLoop(1, 2, 8));
    QVERIFY(setRow(1, 2, 4, "Description=?", {"keep me"}));
    const QStringList target = rowsOf(1, 2);
    devManager::LoopSnapshot copy;
    QVERIFY(devManager::takeSnapshot(1, 1, Lumox_LPCB, &copy));
    // The write of address 3 fails after addresses 1 and 2 were written.
    QVERIFY(exec("CREATE TRIGGER forced_failure BEFORE UPDATE ON DeviceInfo WHEN NEW.DevOneCode = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));

    auto mgr = newManager(1, 2);
    QVERIFY(!mgr->pasteSnapshot(copy));
    QCOMPARE(rowsOf(1, 2), target);

    // The connection is usable afterwards and no level was left open.
    QVERIFY(exec("DROP TRIGGER forced_failure"));
    // The same snapshot works again: a refused paste does not use it up.
    QVERIFY(mgr->pasteSnapshot(copy));
    QCOMPARE(rowsOf(1, 2).mid(0, 5), rowsOf(1, 1));
    {
        // Closing the connection throws away what was not committed. The pasted row is still there
        // after the reopen, so the paste had reached the file and was not held in an open
        // transaction.
        QSqlDatabase conn = db();
        conn.close();
        QVERIFY(conn.open());
    }
    QCOMPARE(rowsOf(1, 2).at(3), rowsOf(1, 1).at(3));
}

// What Back writes over a paste: every column of every row by its id, the
// stored types (NULL, text in a number column) as they were.
void tst_devManager::storedRowsWrittenBack()
{
    QVERIFY(seedLoop(1, 1, 4));
    QVERIFY(setRow(1, 1, 2, "ZoneNo=?, Description=?, PASProperty=?, config3=?", {"000002", "two", 1, 130}));
    QVERIFY(seedLoop(1, 2, 4));
    QVERIFY(setRow(1, 2, 1, "Description=?, PASProperty=?", {QVariant(), 1}));
    // SQLite keeps a text that does not read as a number as text, even in a number column. Writing
    // it back through an int would turn it into 0.
    QVERIFY(setRow(1, 2, 3, "Spec=?, PanelNo=?", {"not a number", 1}));
    // Unlike rowsOf() this takes every column and puts the value's type before its text, so a 1
    // that came back as "1", or a NULL that came back empty, counts as a difference.
    const auto loopText = [] {
        QSqlQuery qry(db());
        QStringList rows;
        if (!qry.exec("SELECT * FROM DeviceInfo WHERE ControllerID=1 AND LoopId=2 ORDER BY id"))
            return QStringList{qry.lastError().text()};
        while (qry.next()) {
            QStringList cols;
            for (int i = 0; i < qry.record().count(); ++i)
                cols << QString("%1:%2").arg(qry.isNull(i) ? "null" : qry.value(i).typeName(),
                                             qry.value(i).toString());
            rows << cols.join('|');
        }
        return rows;
    };
    const QStringList before = loopText();

    auto mgr = newManager(1, 2);
    devManager::StoredRows stored;
    QVERIFY(mgr->readStoredRows(&stored));
    // The id must be among the stored columns, and first, because the rows are found again by it.
    QCOMPARE(stored.columns.value(0), QStringLiteral("id"));
    QCOMPARE(stored.rows.size(), 4);
    devManager::LoopSnapshot copy;
    QVERIFY(devManager::takeSnapshot(1, 1, Lumox_LPCB, &copy));
    QVERIFY(mgr->pasteSnapshot(copy));
    // The paste has to change something, or the comparison after the restore would prove nothing.
    QVERIFY(loopText() != before);
    QVERIFY(mgr->restoreStoredRows(stored));
    QCOMPARE(loopText(), before);

    // A row gone since is refused as a whole: nothing is written.
    QVERIFY(mgr->pasteSnapshot(copy));
    const QStringList pasted = loopText();
    QVERIFY(exec("DELETE FROM DeviceInfo WHERE ControllerID=1 AND LoopId=2 AND DevOneCode=4"));
    QVERIFY(!mgr->restoreStoredRows(stored));
    // The three rows left still hold the pasted values, so none of them was restored before the
    // missing one was noticed.
    QCOMPARE(loopText(), pasted.mid(0, 3));
}

void tst_devManager::importStoresDevicesOfItsLoop()
{
    QVERIFY(seedLoop(1, 1, 5));
    QVERIFY(seedLoop(1, 2, 5));
    const QStringList loop2 = rowsOf(1, 2);
    auto mgr = newManager(1, 1);

    // A model entered after the manager was made is known to the import.
    QFile csv(m_project->filePath(QStringLiteral("csvconfig/spec_EN.csv")));
    // Written after newManager(), so a list of models read when the manager was made would lack
    // number 1077. The file is closed before the import so that its contents are on disk.
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("ERP,Device Model,Default Device Type ,Optional Device Type,Additional user defined "
              "device type,Device type \r\n1001,QS-M100,01-Multi,01-Multi,,01-Multi,\n"
              "1077,Neu Wärme,02-Heat,02-Heat,,02-Heat,\n");
    csv.close();

    QSignalSpy progress(mgr.get(), &dbManager::sigSendSaveProcess);
    QSignalSpy refresh(mgr.get(), &dbManager::sigRefreshUI);
    // Five events, of which three are stored. The one for loop 2 and the heartbeat are passed over
    // without failing the import, and the device with an unknown model is kept.
    const QList<EventPtr> events{
        loopEvent(1, 1, 2, "000012003", 51, {9, 1, 1, 130, 9}, "QS-M100", "Hall"),
        loopEvent(1, 2, 3, "000099001", 2, {0, 0, 0, 136, 0}, "QS-M100", "other loop"),
        EventPtr(new HeartEvent),
        loopEvent(1, 1, 4, "12", 2, {0, 0, 0, 136, 0}, "Neu Wärme"),
        loopEvent(1, 1, 5, "000003x", 1, {0, 0, 0, 0, 0}, "unknown model"),
    };
    QVERIFY(mgr->saveValue(events));

    // Progress starts with the number of events, 5, and goes up by one from there. An empty import
    // sends a single 0.
    QCOMPARE(intArgs(progress), (QList<int>{5, 6, 7, 8, 9}));
    QCOMPARE(refresh.count(), 1);
    // PAS arrives in the record but is not written to the row.
    QCOMPARE(describe(rec(*mgr, "2")), QStringLiteral("1|1|2|000012|3|51|1|1|1|1001|SEN2|LED Off|N/A|Hall"));
    // The model name became its number from the file, 1001. The fourth property, 130, is stored as
    // config3, and the 9s at both ends leave no trace in the row.
    QCOMPARE(rowOf(1, 1, 2), QStringLiteral("2|000012|3|51|0|1|Hall|1|1001|130"));
    // "12" is too short to hold a local number: the zone is padded to 000012 and the number is 0.
    // The model added to the file gives 1077.
    QCOMPARE(rowOf(1, 1, 4), QStringLiteral("4|000012|0|2|0|0||1|1077|136"));
    // The "x" after the zone is no number, so the local number is 0, and a model not in the file
    // gives 0 for Spec.
    QCOMPARE(rowOf(1, 1, 5), QStringLiteral("5|000003|0|1|0|0||1|0|1"));
    QCOMPARE(rowsOf(1, 2), loop2);
    QCOMPARE(rowsOf(1, 1).size(), 5);

    bool ok = true;
    // An event of another kind sets ok to false and still returns a record with its default
    // values, not a null pointer, so a caller has to look at ok.
    const DevInfoPtr none = mgr->event2DeviceInfo(EventPtr(new HeartEvent), &ok);
    QVERIFY(!ok);
    QCOMPARE(describe(none), QStringLiteral("0|0|0|000000|0|0|0|0|0|0|N/A|N/A|N/A|"));
}

void tst_devManager::importEmptyAndCancelled()
{
    QVERIFY(seedLoop(1, 1, 3));
    const QStringList before = rowsOf(1, 1);
    auto mgr = newManager(1, 1);
    QSignalSpy progress(mgr.get(), &dbManager::sigSendSaveProcess);
    QSignalSpy refresh(mgr.get(), &dbManager::sigRefreshUI);

    QVERIFY(mgr->saveValue(QList<EventPtr>()));
    // An import without events succeeds, reports 0 and refreshes once, so whoever waits for the
    // end of an import gets its signal here too.
    QCOMPARE(intArgs(progress), QList<int>{0});
    QCOMPARE(refresh.count(), 1);

    progress.clear();
    // Cancelled before it starts: the import still reports its size, 2, refreshes the views and
    // returns success, but no device is stored.
    mgr->setCancelState(true);
    QVERIFY(mgr->saveValue(QList<EventPtr>{loopEvent(1, 1, 1, "000005001", 2, {}, ""),
                            loopEvent(1, 1, 2, "000005002", 2, {}, "")}));
    QCOMPARE(intArgs(progress), QList<int>{2});
    QCOMPARE(refresh.count(), 2);
    QCOMPARE(rowsOf(1, 1), before);
}

void tst_devManager::importLogsOneLineAnEditOneEach()
{
    QVERIFY(seedLoop(1, 1, 3));
    auto mgr = newManager(1, 1);
    const QString update = QStringLiteral("UPDATE DeviceInfo SET ZoneNo=?");
    StoreLines log;
    // Four events with one for loop 2, which is passed over; the single line therefore counts 3
    // devices.
    QVERIFY(mgr->saveValue(QList<EventPtr>{loopEvent(1, 1, 1, "000005001", 2, {}, ""),
                                           loopEvent(1, 2, 1, "000005001", 2, {}, ""),
                                           loopEvent(1, 1, 2, "000005002", 2, {}, ""),
                                           loopEvent(1, 1, 3, "000005003", 2, {}, "")}));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("devManager::saveValue======sql: true ") + update));
    QVERIFY(log.lines().first().endsWith(QStringLiteral("(3 devices of controller 1 loop 1)")));

    // An edit still has its own line: the statement and its result.
    const DevInfoPtr info = rec(*mgr, "2")->clone();
    info->strDescription = QStringLiteral("Hall");
    QVERIFY(mgr->saveValue(QVariant::fromValue(info)));
    QCOMPARE(log.lines().size(), 2);
    QVERIFY(log.lines().last().startsWith(QStringLiteral("devManager::saveValue======sql: true ") + update));
    QVERIFY(log.lines().last().endsWith(QStringLiteral("DevOneCode=?;")));
}

void tst_devManager::importStoresValuesRepeatedOrAlike()
{
    QVERIFY(seedLoop(1, 1, 4));
    auto mgr = newManager(1, 1);
    // Each device is stored whole, whether a value repeats the device before
    // or differs from it only by case.
    QVERIFY(mgr->saveValue(QList<EventPtr>{loopEvent(1, 1, 1, "000005001", 2, {0, 1, 0, 0, 0}, "", "Hall"),
                                           loopEvent(1, 1, 2, "000005001", 2, {0, 1, 0, 0, 0}, "", "hall"),
                                           loopEvent(1, 1, 3, "000005001", 2, {0, 1, 0, 0, 0}, "", "hall"),
                                           loopEvent(1, 1, 4, "000006002", 3, {}, "", "")}));
    // Address 4 gets an empty description and properties of zero. Its config3 stays 0, while the
    // devices of type 2 end with 7 from a zero property.
    QCOMPARE(rowsOf(1, 1), (QStringList{QStringLiteral("1|000005|1|2|0|1|Hall|1|0|7"),
                                        QStringLiteral("2|000005|1|2|0|1|hall|1|0|7"),
                                        QStringLiteral("3|000005|1|2|0|1|hall|1|0|7"),
                                        // The answer's properties read as the stored ones:
                                        // the stored value stays.
                                        QStringLiteral("4|000006|2|3|0|0||1|0|0")}));
}

// An upload the database refuses part way is undone whole, the row map too:
// a device set twice and the records the views share are back as they were;
// with the fault gone the same upload is stored.
void tst_devManager::importRefusedPartWayPutsTheRowsBack()
{
    QVERIFY(seedLoop(1, 1, 4));
    // The condition on the description limits the failure to the fourth event, so by then
    // addresses 1 and 2 have been written.
    QVERIFY(exec("CREATE TRIGGER refuse_third BEFORE UPDATE ON DeviceInfo WHEN NEW.DevOneCode = 3 "
                 "AND NEW.Description = 'third' BEGIN SELECT RAISE(ABORT, 'refused here'); END"));
    const QStringList before = rowsOf(1, 1);
    auto mgr = newManager(1, 1);
    // Copies the map but not the records, which both maps share. A record changed in place would
    // look the same in both, so the contents of device 1 are kept as text below.
    const QMap<QString, QVariant> mapBefore = mgr->m_mapData;
    const QString firstBefore = describe(rec(*mgr, "1"));
    const QList<EventPtr> upload{
        loopEvent(1, 1, 1, "000005001", 2, {}, "", "first"),
        loopEvent(1, 1, 1, "000005001", 2, {}, "", "first again"),
        loopEvent(1, 1, 2, "000005003", 2, {}, "", "second"),
        loopEvent(1, 1, 3, "000005004", 2, {}, "", "third"),
        loopEvent(1, 1, 4, "000005005", 2, {}, "", "fourth"),
    };

    QVERIFY(!mgr->saveValue(upload));
    QCOMPARE(rowsOf(1, 1), before);
    QCOMPARE(mgr->m_mapData.keys(), mapBefore.keys());
    // Compares pointers: the map must hold the very records it held before, since views keep using
    // them. The check after the loop covers the contents.
    for (const QString& key : mapBefore.keys())
        QCOMPARE(rec(*mgr, key), mapBefore.value(key).value<DevInfoPtr>());
    QCOMPARE(describe(rec(*mgr, "1")), firstBefore);

    QVERIFY(exec("DROP TRIGGER refuse_third"));
    QVERIFY(mgr->saveValue(upload));
    // Of two events for one address the later one wins.
    QCOMPARE(rowOf(1, 1, 1).section('|', 6, 6), QStringLiteral("first again"));
    QCOMPARE(rowOf(1, 1, 4).section('|', 6, 6), QStringLiteral("fourth"));
}

void tst_devManager::devList()
{
    // Loop 2 is seeded before loop 1, so a list in order of insertion would not pass the checks
    // below: the result must be sorted by loop and address.
    QVERIFY(seedLoop(5, 2, 3));
    QVERIFY(seedLoop(5, 1, 3));
    QVERIFY(seedLoop(6, 1, 2));
    // A row of type 3 in the zone that is asked for: 5.1.4 must not appear in the lists.
    QVERIFY(exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, type) VALUES (5, 1, 4, '000003', 3)"));
    QVERIFY(setRow(5, 2, 2, "ZoneNo=?, Description=?, PASProperty=?, PanelNo=?, Spec=?, config3=?",
                   {"000003", "two/two", 1, 1, 1001, 131}));
    QVERIFY(setRow(5, 1, 3, "ZoneNo=?", {"000003"}));
    QVERIFY(setRow(6, 1, 1, "ZoneNo=?", {"000003"}));

    const auto places = [](const QList<DevInfoPtr>& list) {
        QStringList out;
        for (const DevInfoPtr& d : list)
            out << QStringLiteral("%1.%2.%3").arg(d->nPanelId).arg(d->nLoopId).arg(d->nOneCode);
        return out;
    };
    // Loop 0 stands for both loops and zone "000000" for no restriction by zone: 5.1.3 and 5.2.2
    // are listed although they are in zone 000003.
    QCOMPARE(places(devManager::getDevList(5, 0, "000000")),
             (QStringList{"5.1.1", "5.1.2", "5.1.3", "5.2.1", "5.2.2", "5.2.3"}));
    QCOMPARE(places(devManager::getDevList(5, 2, "000000")), (QStringList{"5.2.1", "5.2.2", "5.2.3"}));
    QCOMPARE(places(devManager::getDevList(5, 0, "000003")), (QStringList{"5.1.3", "5.2.2"}));
    QCOMPARE(places(devManager::getDevList(5, 2, "000003")), (QStringList{"5.2.2"}));
    QCOMPARE(places(devManager::getDevList(7, 0, "000000")), QStringList{});
    // The zone is compared as a value. Read as part of the statement, this text would be true for
    // every row.
    QCOMPARE(places(devManager::getDevList(5, 0, "x' OR '1'='1")), QStringList{});

    // Only place, zone, number, type, description and online come from the row.
    const QList<DevInfoPtr> one = devManager::getDevList(5, 2, "000003");
    // The row holds PAS, PanelNo, Spec and config3 values, yet the record shows 0 and "N/A" for
    // them. A record from this list is therefore not fit to be edited and stored.
    QCOMPARE(describe(one.value(0)), QStringLiteral("5|2|2|000003|2|3|0|0|0|0|N/A|N/A|N/A|two/two"));
}

QTEST_GUILESS_MAIN(tst_devManager)
#include "tst_devManager.moc"
