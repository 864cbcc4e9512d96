/*
 * Checks how handKeyManager loads, looks up, saves, imports and clears the keys and LEDs of one
 * key panel. Rows are put into KeyInfo with plain SQL first, then initData reads the rows of one
 * controller and panel into m_mapData, m_listKey and m_listLed. Saving has to keep three places in
 * step: the table row, the map entry and the list entry. The tests therefore change records
 * through the manager and compare the row text from SQL with the objects that the manager hands
 * out.
 */
#include "Manager/handKeyManager.h"
#include "Comm/HeartEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZCPLedDefineEvent.h"
#include "TempAppDb.h"
#include "TempProject.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

QSqlDatabase db()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

// Columns that are not named here keep their defaults, which row() shows as "0:0:0:0::0::0". The
// rows must be in the table before initData is called.
void addRow(int controller, int panel, int keyNo, int type, int devNum = 0)
{
    QSqlQuery query(db());
    query.prepare("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type, DeviceNumber) values (?, ?, ?, ?, ?)");
    query.addBindValue(controller);
    query.addBindValue(panel);
    query.addBindValue(keyNo);
    query.addBindValue(type);
    query.addBindValue(devNum);
    QVERIFY(query.exec());
}

// A Lumox key panel: keys 1..20 and LEDs 1..40.
void addLumoxPanel(int controller, int panel)
{
    // Key n and LED n share controller, panel and number and differ only in Type, so a statement
    // that leaves Type out would hit both.
    for (int n = 1; n <= 20; ++n)
        addRow(controller, panel, n, KEY);
    for (int n = 1; n <= 40; ++n)
        addRow(controller, panel, n, LED);
}

// "KeyType:KeyEventType:DeviceType:LightColor:ZoneNo:DeviceNumber:EndZoneNo:EndDeviceNumber"
QString row(int controller, int panel, int keyNo, int type)
{
    // In SQL one NULL operand makes the whole concatenation NULL, so an expected text also proves
    // that none of the eight columns is NULL. A zone that is not set shows as nothing between two
    // colons.
    QSqlQuery query(db());
    query.prepare("select KeyType||':'||KeyEventType||':'||DeviceType||':'||LightColor||':'||ZoneNo||':'||"
                  "DeviceNumber||':'||EndZoneNo||':'||EndDeviceNumber from KeyInfo "
                  "where ControllerID = ? and PanelNo = ? and KeyNo = ? and Type = ?");
    query.addBindValue(controller);
    query.addBindValue(panel);
    query.addBindValue(keyNo);
    query.addBindValue(type);
    if (!query.exec() || !query.next())
        return "<none>";
    return query.value(0).toString();
}

EventPtr keyEvent(int panel, int key, int devNum)
{
    // With devNum 5 this is stored as "2:13:3:0:000012:5:000014:0": key type 2, action 13, device
    // type 3, no colour, first zone and device, end zone, and 0 for the end device that is not
    // set.
    QSharedPointer<ZCPKeyDefineEvent> ev(new ZCPKeyDefineEvent);
    ev->m_nZCPPanelId = panel;
    ev->m_nKey = key;
    ev->m_nKeyType = HK_ZONE;
    ev->m_nKeyActionType = HKACTION_ISOLATE;
    ev->m_strZone = "000012";
    ev->m_strEndZone = "000014";
    ev->m_nDevNum = devNum;
    ev->m_nDevType = 3;
    return ev;
}

EventPtr ledEvent(int panel, int led, int color)
{
    // No end zone is set, so a red LED ends up as "1:2:10:1:000001:7::0", with an empty place
    // before the last 0.
    QSharedPointer<ZCPLedDefineEvent> ev(new ZCPLedDefineEvent);
    ev->m_nZCPPanelId = panel;
    ev->m_nKey = led;
    ev->m_nKeyType = HK_DEVICE;
    ev->m_nKeyActionType = HKACTION_FAULT;
    ev->m_strZone = "000001";
    ev->m_nDevNum = 7;
    ev->m_nDevType = 10;
    ev->m_nLightColor = color;
    return ev;
}

} // namespace

class tst_handKeyManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;

    // The key panel 2 of controller 5, next to rows that differ from it in
    // exactly one of the four columns that select a row.
    QSharedPointer<handKeyManager> loadedPanel()
    {
        addLumoxPanel(5, 2);
        addRow(6, 2, 3, LED);
        addRow(5, 3, 3, LED);
        addRow(5, 2, 0, KEY); // number 0 is no key
        QSharedPointer<handKeyManager> manager(new handKeyManager);
        // The panel now has 61 rows, 20 keys, 40 LEDs and the key with number 0; 60 of them are to
        // be loaded.
        manager->initData(5, 2);
        return manager;
    }

private slots:
    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    void loadsKeysAndLedsUnderTheirMapKeys()
    {
        const auto manager = loadedPanel();
        QCOMPARE(manager->m_mapData.size(), 60);
        QCOMPARE(manager->m_listKey.size(), 20);
        QCOMPARE(manager->m_listLed.size(), 40);
        // Keys and LEDs share one map, so LED n is filed under n + 20: LED 3 is "23", while key 20
        // is "20" and LED 40 would be "60". The lists keep the two kinds apart.
        const HKPtr led3 = manager->m_mapData.value("23").value<HKPtr>();
        QVERIFY(led3);
        QCOMPARE(led3->type, LED);
        QCOMPARE(led3->id, 3);
        // Device number 0 is padded to three digits in memory, while the table holds the plain
        // integer.
        QCOMPARE(led3->devNum, QString("000"));
        QCOMPARE(manager->getLedVal(3), led3);
        QCOMPARE(manager->getKeyVal(20)->id, 20);
        QCOMPARE(manager->m_mapData.value("20").value<HKPtr>(), manager->getKeyVal(20));
        // Numbers outside the panel give a null pointer, so callers have to test the result before
        // they use it.
        QVERIFY(!manager->getKeyVal(21));
        QVERIFY(!manager->getLedVal(0));
    }

    void sizesOtherThanTheLumoxPanelGiveNoKeyVal()
    {
        for (int n = 1; n <= 19; ++n)
            addRow(1, 1, n, KEY);
        // Device numbers from 1001 to 1064 let the check below tell key 64 from its neighbours,
        // and show that four digits are kept as they are.
        for (int n = 1; n <= 64; ++n)
            addRow(1, 2, n, KEY, 1000 + n);
        addRow(1, 3, 4, 0); // Type 0 counts as an LED
        handKeyManager nineteen, vela, typeZero;
        nineteen.initData(1, 1);
        vela.initData(1, 2);
        typeZero.initData(1, 3);
        // The two getters answer only for a panel of the Lumox size. With 19 or 64 keys they give
        // null although the records are loaded, so such panels are read through m_mapData.
        QVERIFY(!nineteen.getKeyVal(1));
        QVERIFY(!vela.getKeyVal(1));
        QVERIFY(!vela.getLedVal(1));
        QCOMPARE(vela.m_mapData.size(), 64);
        QCOMPARE(vela.m_mapData.value("64").value<HKPtr>()->devNum, QString("1064"));
        // The LED offset applies even though the panel has no keys: 20 + 4 = 24. The loaded record
        // carries the type LED, not the 0 of its row.
        QCOMPARE(typeZero.m_mapData.keys(), QStringList{"24"});
        QCOMPARE(typeZero.m_listLed.first()->type, LED);
    }

    void aPanelWithAMissingRowStoresByNumber()
    {
        // Key 3 of this type-22 key panel has no row: the list holds 63 keys.
        for (int n = 1; n <= 64; ++n) {
            if (n != 3)
                addRow(1, 2, n, KEY);
        }
        handKeyManager manager;
        manager.initData(1, 2);
        // With key 3 left out, key 64 sits at list index 62 and key 10 at index 8. Taking number -
        // 1 as the index would run past the end for key 64 and replace key 11 instead of key 10,
        // so a save has to search by number.
        const HKPtr last = manager.m_mapData.value("64").value<HKPtr>();
        const HKPtr ten = manager.m_mapData.value("10").value<HKPtr>();
        last->devNum = "2005";
        ten->devNum = "1010";
        QVERIFY(manager.saveValue(QVariant::fromValue(last)));
        QVERIFY(manager.saveValue(QVariant::fromValue(ten)));
        QCOMPARE(row(1, 2, 64, KEY), QString("0:0:0:0::2005::0"));
        QCOMPARE(row(1, 2, 10, KEY), QString("0:0:0:0::1010::0"));

        // Number 3 has no record on this panel, so the save is refused and nothing is added to the
        // list.
        const HKPtr three(new HandKey);
        three->zcbId = 2;
        three->id = 3;
        QVERIFY(!manager.saveValue(QVariant::fromValue(three)));
        // Every record keeps its own place in the list.
        QList<int> ids;
        for (const HKPtr& key : qAsConst(manager.m_listKey))
            ids << key->id;
        QList<int> expected;
        for (int n = 1; n <= 64; ++n) {
            if (n != 3)
                expected << n;
        }
        QCOMPARE(ids, expected);
    }

    void savingUpdatesOnlyTheRowOfAllFourColumns()
    {
        const auto manager = loadedPanel();
        QSignalSpy refresh(manager.data(), &dbManager::sigRefreshUI);
        // A clone is edited so that the record held by the manager stays as it was until saveValue
        // puts the new object in its place. The pointer checks below prove that both list and map
        // were switched over.
        const HKPtr edited = manager->getLedVal(3)->clone();
        edited->keyDefineType = HK_ZONE;
        edited->keyActionType = HKACTION_ACTIVE;
        edited->devType = 10;
        edited->color = COLOR_GREEN;
        // The quote would end an SQL literal and %1 would be taken up by QString::arg, so this
        // zone comes back unchanged only if the value never becomes part of the statement text.
        edited->zone = "0'0%1";
        // "*" is not a number and is stored as 0, which is read back as "000". A null end device
        // number is stored as 0 too, but reads back as a single "0" without padding.
        edited->devNum = "*";
        edited->endZone = "000009";
        edited->endDevNum = QString();
        QVERIFY(manager->saveValue(QVariant::fromValue(edited)));
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(row(5, 2, 3, LED), QString("2:1:10:3:0'0%1:0:000009:0"));
        // The three neighbours, each differing in one column, must still hold their defaults.
        QCOMPARE(row(5, 2, 3, KEY), QString("0:0:0:0::0::0"));
        QCOMPARE(row(6, 2, 3, LED), QString("0:0:0:0::0::0"));
        QCOMPARE(row(5, 3, 3, LED), QString("0:0:0:0::0::0"));
        QCOMPARE(manager->getLedVal(3), edited);
        QCOMPARE(manager->m_mapData.value("23").value<HKPtr>(), edited);

        // Numbers reload as the integer they were stored as.
        const HKPtr key = manager->getKeyVal(4);
        key->devNum = "1005";
        QVERIFY(manager->saveValue(QVariant::fromValue(key)));
        handKeyManager reloaded;
        reloaded.initData(5, 2);
        QCOMPARE(reloaded.getLedVal(3)->devNum, QString("000"));
        QCOMPARE(reloaded.getLedVal(3)->endDevNum, QString("0"));
        QCOMPARE(reloaded.getLedVal(3)->zone, QString("0'0%1"));
        QCOMPARE(reloaded.getKeyVal(4)->devNum, QString("1005"));
    }

    void refusesForeignOrOutOfRangeRecords()
    {
        const auto manager = loadedPanel();
        QSignalSpy refresh(manager.data(), &dbManager::sigRefreshUI);
        const HKPtr before = manager->getLedVal(3);

        const HKPtr otherPanel = before->clone();
        // Panel 3 does have an LED 3 in the table, so an update that trusted the number in the
        // record would succeed and leave device type 9 there.
        otherPanel->zcbId = 3;
        otherPanel->devType = 9;
        const HKPtr beyond(new HandKey);
        beyond->zcbId = 2;
        // One above the last of the 40 LEDs.
        beyond->id = 41;
        beyond->type = LED;
        const HKPtr zero(new HandKey);
        zero->zcbId = 2;

        QVERIFY(!manager->saveValue(QVariant::fromValue(otherPanel)));
        QVERIFY(!manager->saveValue(QVariant::fromValue(beyond)));
        QVERIFY(!manager->saveValue(QVariant::fromValue(zero)));
        // An invalid QVariant converts to a null pointer, which must be refused before any field
        // is read.
        QVERIFY(!manager->saveValue(QVariant()));
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(manager->getLedVal(3), before);
        QCOMPARE(manager->m_mapData.size(), 60);
        QCOMPARE(manager->m_listLed.size(), 40);
        QCOMPARE(row(5, 3, 3, LED), QString("0:0:0:0::0::0"));
    }

    void importStoresKeysAndLedsWithItsProgress()
    {
        const auto manager = loadedPanel();
        QSignalSpy progress(manager.data(), &dbManager::sigSendSaveProcess);
        // Five events of which two may be stored: key 4 and LED 40. Key 1 of panel 3 would end up
        // in key 1 of panel 2 if the panel number were ignored, which the last check of this test
        // rules out.
        const QList<EventPtr> events{keyEvent(2, 4, 5), EventPtr(new HeartEvent), ledEvent(2, 40, COLOR_RED),
                                     ledEvent(2, 41, COLOR_RED), keyEvent(3, 1, 1)};
        QVERIFY(manager->saveValue(events));
        // Refused records (LED 41, another key panel) still take their step.
        QCOMPARE(intArgs(progress), (QList<int>{5, 6, 7, 8, 9}));
        QCOMPARE(row(5, 2, 4, KEY), QString("2:13:3:0:000012:5:000014:0"));
        QCOMPARE(row(5, 2, 40, LED), QString("1:2:10:1:000001:7::0"));
        QCOMPARE(manager->getKeyVal(4)->devNum, QString("005"));
        QCOMPARE(manager->getLedVal(40)->color, COLOR_RED);
        QCOMPARE(manager->m_listLed.size(), 40);
        QCOMPARE(row(5, 2, 1, KEY), QString("0:0:0:0::0::0"));
    }

    void cancelledImportKeepsWhatItStored()
    {
        const auto manager = loadedPanel();
        QSignalSpy progress(manager.data(), &dbManager::sigSendSaveProcess);
        // Sender and receiver live in the same thread, so the lambda runs inside the emit and the
        // cancel state is set before the import goes on.
        connect(manager.data(), &dbManager::sigSendSaveProcess, manager.data(),
                [&] { manager->setCancelState(true); });
        QVERIFY(manager->saveValue(QList<EventPtr>{keyEvent(2, 1, 1), keyEvent(2, 2, 2), keyEvent(2, 3, 3)}));
        // The reports stop after 3 and 4 because key 1 was stored and keys 2 and 3 were not. A
        // cancelled import still returns true, and what it stored stays.
        QCOMPARE(intArgs(progress), (QList<int>{3, 4}));
        QCOMPARE(row(5, 2, 1, KEY), QString("2:13:3:0:000012:1:000014:0"));
        QCOMPARE(row(5, 2, 2, KEY), QString("0:0:0:0::0::0"));
    }

    void clearLedsResetsEveryLed()
    {
        const auto manager = loadedPanel();
        // LED 7 and key 7 are both filled, so that clearing one kind can be seen to spare the
        // other.
        QVERIFY(manager->saveValue(QList<EventPtr>{ledEvent(2, 7, COLOR_YELLOW), keyEvent(2, 7, 1)}));
        QSignalSpy refresh(manager.data(), &dbManager::sigRefreshUI);
        // Switching to HandKey_SingleColor_Card is what clears the LEDs here, with one refresh for
        // each of the 40. The keys are left alone until clearKeys is called.
        manager->setColorMode(HandKey_SingleColor_Card);
        QVERIFY(manager->isColor());
        QCOMPARE(refresh.count(), 40);
        QCOMPARE(row(5, 2, 7, LED), QString("0:0:0:0::0::0"));
        // Type and number must survive the reset, because they select the row and the map entry; a
        // cleared LED that lost them could not be saved again.
        QCOMPARE(manager->getLedVal(7)->type, LED);
        QCOMPARE(manager->getLedVal(7)->id, 7);
        QCOMPARE(row(5, 2, 7, KEY), QString("2:13:3:0:000012:1:000014:0"));
        manager->clearKeys();
        QCOMPARE(row(5, 2, 7, KEY), QString("0:0:0:0::0::0"));
        QCOMPARE(manager->getKeyVal(7)->type, KEY);
        manager->setColorMode(HandKey_MultiColor_Card);
        QVERIFY(!manager->isColor());
    }

    void deepCopyIsIndependent()
    {
        const auto manager = loadedPanel();
        const HKPtr original = manager->getKeyVal(1);
        original->zone = "000003";
        const HKPtr copy = manager->deepCopy(QVariant::fromValue(original)).value<HKPtr>();
        // The second half compares pointers: the copy has to be another object that holds the same
        // values.
        QVERIFY(copy && copy != original);
        QCOMPARE(copy->zone, QString("000003"));
        QCOMPARE(copy->type, KEY);
    }
};

QTEST_GUILESS_MAIN(tst_handKeyManager)
#include "tst_handKeyManager.moc"
