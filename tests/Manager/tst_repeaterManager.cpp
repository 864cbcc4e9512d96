/*
 * Checks that a repeaterManager keeps its map of records and the type 3 rows of DeviceInfo in step
 * for one controller. Most tests seed and load through loadSeeded, write through saveValue with
 * either one record or a list of uploaded events, and then read back with row() from the table and
 * recordOf() from the map. The conversion tests call event2RepeaterInfo on a manager that has
 * loaded nothing. Direct SQL runs on the connection named QovCfg, which must be open by then.
 */
#include "COM/global.h"
#include "Comm/HeartEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Manager/repeaterManager.h"
#include "ProjectTest.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The one panel argument fills both panel ids. Left out, the note is a null QString and not just
// an empty one, which noteLessRepeaterStoresEmptyText relies on.
EventPtr repeaterEvent(int number, const QString& devCode, const QString& note = QString(), int panel = 1)
{
    auto* event = new RepeaterInfoDefineEvent;
    event->m_nRepeaterPanelId = panel;
    event->m_nPanelId = panel;
    event->m_nKey = number;
    event->m_strDevCode = devCode;
    event->m_strNote = note;
    event->m_nIsOnline = 1;
    return EventPtr(event);
}

// An unknown key gives an empty pointer, so callers that dereference the result must know the key
// is loaded.
RepeaterInfoPtr recordOf(const repeaterManager& mgr, const QString& key)
{
    return mgr.m_mapData.value(key).value<RepeaterInfoPtr>();
}

// ZoneNo, ZoneLocalNo, Description, IsOnline of a stored repeater.
QVariantList row(int panelId, int number)
{
    // A missing row and a failed query both return an empty list. toString() also turns a NULL
    // text into an empty one, so a test that must tell them apart has to query for itself.
    QSqlQuery query(QSqlDatabase::database("QovCfg"));
    query.prepare("select ZoneNo, ZoneLocalNo, Description, IsOnline from DeviceInfo "
                  "where ControllerID = ? and DevOneCode = ? and type = 3");
    query.addBindValue(panelId);
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return {};
    return {query.value(0).toString(), query.value(1).toInt(), query.value(2).toString(), query.value(3).toInt()};
}

} // namespace

class tst_repeaterManager : public ProjectTest
{
    Q_OBJECT
private:
    // A manager of controller `panelId` as the tree makes it: load, set type, load again.
    void loadSeeded(repeaterManager& mgr, int panelId, int panelType)
    {
        // setPanelType takes no controller id, so the first initData has to supply it. The second
        // initData brings the rows seeded in between into the map.
        mgr.initData(panelId, 0);
        mgr.setPanelType(panelType);
        mgr.initData(panelId, 0);
    }

private slots:
    void seededAndLoadedByPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("loaded");
        QTest::newRow("241: 99 rows, 64 loaded") << 241 << 64;
        QTest::newRow("22") << 22 << 10;
        QTest::newRow("160") << 160 << 0;
    }

    void seededAndLoadedByPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(int, loaded);
        repeaterManager mgr;
        loadSeeded(mgr, 1, panelType);
        QCOMPARE(mgr.m_mapData.size(), loaded);
        // Panel type 160 has no repeaters; its map is empty and there is no first record to
        // dereference.
        if (loaded) {
            QVERIFY(mgr.m_mapData.contains("1"));
            QVERIFY(mgr.m_mapData.contains(QString::number(loaded)));
            const RepeaterInfoPtr first = recordOf(mgr, "1");
            QCOMPARE(first->nOneCode, 1);
            QCOMPARE(first->strZoneNo, QString("000000"));
        }
        // Setting the type again seeds nothing more.
        mgr.setPanelType(panelType);
        QSqlQuery query(QSqlDatabase::database("QovCfg"));
        QVERIFY(query.exec("select count(*) from DeviceInfo where type = 3"));
        QVERIFY(query.next());
        // For 241 the table holds more rows than the map: 99 against 64. For the other types both
        // counts agree.
        QCOMPARE(query.value(0).toInt(), panelType == 241 ? 99 : loaded);
    }

    void storesEditsWithPaddedZone()
    {
        repeaterManager mgr;
        loadSeeded(mgr, 1, 22);
        const RepeaterInfoPtr rep = recordOf(mgr, "3");
        // The zone is padded with zeros to six digits on its way to the table, so "12" is stored
        // as "000012".
        rep->strZoneNo = "12";
        rep->nZoneLocalNo = 4;
        rep->strDescription = "Stair 'B'; \"east\"";
        rep->nIsOnline = 1;
        QVERIFY(mgr.saveValue(QVariant::fromValue(rep)));
        QCOMPARE(row(1, 3), QVariantList({"000012", 4, "Stair 'B'; \"east\"", 1}));

        // Longer texts are written whole; texts are read back as stored.
        rep->strZoneNo = "1234567";
        QVERIFY(mgr.saveValue(QVariant::fromValue(rep)));
        QSqlQuery query(QSqlDatabase::database("QovCfg"));
        // Writing by SQL goes round the padding in saveValue, which shows that loading leaves a
        // short zone as it is and reads NULL as an empty text.
        QVERIFY(query.exec("update DeviceInfo set ZoneNo = '7' where ControllerID = 1 and DevOneCode = 5 and type = 3"));
        QVERIFY(query.exec("update DeviceInfo set ZoneNo = NULL where ControllerID = 1 and DevOneCode = 6 and type = 3"));
        // Without this reload the map would still show the edited record instead of what the table
        // holds.
        mgr.initData(1, 0);
        QCOMPARE(recordOf(mgr, "3")->strZoneNo, QString("1234567"));
        QCOMPARE(recordOf(mgr, "5")->strZoneNo, QString("7"));
        QCOMPARE(recordOf(mgr, "6")->strZoneNo, QString(""));

        // A repeater without a row is refused: nothing lands in the row map.
        RepeaterInfoPtr extra(new RepeaterInfo);
        // Panel type 22 has ten repeaters, so 11 is the first number without a row.
        extra->nOneCode = 11;
        const dbManager::WriteResult refused = mgr.saveValue(QVariant::fromValue(extra));
        QVERIFY(!refused);
        QCOMPARE(refused.reason, QString("repeater 11 is not one of controller 1"));
        QVERIFY(!mgr.m_mapData.contains("11"));
        QCOMPARE(row(1, 11), QVariantList());

        // An invalid variant, a null record and a value of another type must each be refused.
        QVERIFY(!mgr.saveValue(QVariant()));
        QVERIFY(!mgr.saveValue(QVariant::fromValue(RepeaterInfoPtr())));
        QVERIFY(!mgr.saveValue(QVariant(5)));
    }

    void convertsUploadedDefines_data()
    {
        QTest::addColumn<QString>("devCode");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("local");
        // The first six characters are the zone and the rest is the local number: "000003012"
        // splits into "000003" and 12. A shorter code is all zone and is not padded at this stage;
        // a rest that is no number gives 0 and the define is still accepted.
        QTest::newRow("full code") << "000003012" << "000003" << 12;
        QTest::newRow("no local number") << "000003" << "000003" << 0;
        QTest::newRow("short") << "0001" << "0001" << 0;
        QTest::newRow("local not a number") << "000003x1" << "000003" << 0;
    }

    void convertsUploadedDefines()
    {
        QFETCH(QString, devCode);
        QFETCH(QString, zone);
        QFETCH(int, local);
        repeaterManager mgr;
        // Starts as false so that only an explicit success passes; the refusal test starts from
        // true for the same reason.
        bool ok = false;
        const RepeaterInfoPtr info = mgr.event2RepeaterInfo(repeaterEvent(8, devCode, "Hall"), &ok);
        QVERIFY(ok);
        QCOMPARE(info->nOneCode, 8);
        QCOMPARE(info->strZoneNo, zone);
        QCOMPARE(info->nZoneLocalNo, local);
        QCOMPARE(info->strDescription, QString("Hall"));
        QCOMPARE(info->nIsOnline, 1);
    }

    void refusesOtherEventsAndNumbers()
    {
        repeaterManager mgr;
        bool ok = true;
        mgr.event2RepeaterInfo(EventPtr(new HeartEvent), &ok);
        QVERIFY(!ok);
        // Valid numbers run from 1 to 99, so 0 and 100 are the values just outside.
        for (int number : {0, -3, 100}) {
            // Reset on each round, or the false left by the previous call would hide a number that
            // was accepted.
            ok = true;
            mgr.event2RepeaterInfo(repeaterEvent(number, "000001001"), &ok);
            QVERIFY2(!ok, qPrintable(QString::number(number)));
        }
    }

    // Defines of another controller id land under the manager's controller;
    // a cancel keeps what was stored before it.
    void importRepeaters()
    {
        repeaterManager mgr;
        loadSeeded(mgr, 1, 241);
        // The spy is connected before the lambda and slots run in connection order, so its count
        // already includes the signal being delivered. The cancel therefore falls on the second
        // signal, 6, and one more, 7, still follows.
        QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);
        connect(&mgr, &dbManager::sigSendSaveProcess, &mgr, [&mgr, &progress] {
            if (progress.count() == 2)
                mgr.setCancelState(true);
        });

        // The order matters. The heart event and number 0 are skipped without ending the import,
        // 70 is still stored, and the last define is the one the cancel must stop.
        const QList<EventPtr> events{repeaterEvent(2, "000004007", "A", 9), EventPtr(new HeartEvent),
                                     repeaterEvent(0, "000001001"), repeaterEvent(70, "12", "B"),
                                     repeaterEvent(3, "000001001", "never")};
        QVERIFY(mgr.saveValue(events));
        QCOMPARE(intArgs(progress), QList<int>({5, 6, 7}));
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(row(1, 2), QVariantList({"000004", 7, "A", 1}));
        QCOMPARE(row(9, 2), QVariantList());
        // Repeater 70 lies beyond the 64 loaded for this panel type but has a seeded row, so the
        // upload still reaches the table.
        QCOMPARE(row(1, 70), QVariantList({"000012", 0, "B", 1}));
        // Still the seeded values, which proves the define after the cancel was not written.
        QCOMPARE(row(1, 3), QVariantList({"000000", 0, "", 0}));
        QCOMPARE(recordOf(mgr, "2")->strDescription, QString("A"));
    }

    // A repeater uploaded without a note stores an empty text, as every other
    // table does, not NULL.
    void noteLessRepeaterStoresEmptyText()
    {
        repeaterManager mgr;
        loadSeeded(mgr, 1, 241);
        QVERIFY(mgr.saveValue(QList<EventPtr>{repeaterEvent(4, "000002003")}));
        // In SQL a NULL Description does not match = '', so a stored NULL would make this count 0.
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 1 and DevOneCode = 4 "
                                     "and type = 3 and Description = ''"),
                 1);
    }
};

QTEST_GUILESS_MAIN(tst_repeaterManager)
#include "tst_repeaterManager.moc"
