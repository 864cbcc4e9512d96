/*
 * Tests zcbsManager against a project database: what a controller's record holds after loading,
 * and how setting or importing a key panel count changes the stored panels and keys. A test
 * normally loads a controller with initData(), changes the count through setZcbCount() or a list
 * of events given to saveValue(), then compares the record in m_mapData, the signals sent and the
 * rows counted in SQL.
 */
#include "COM/global.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/panelinfoManager.h"
#include "Manager/zcbsManager.h"
#include "ProjectTest.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Puts the count into the event unchecked, so that a test can also pass one the import must skip,
// such as -1. The returned pointer owns the event.
EventPtr countEvent(int zcbCount)
{
    auto* event = new CardInfoDefineEvent;
    for (int& slot : event->m_nSlot)
        slot = 98;
    event->m_nZcbCount = zcbCount;
    return EventPtr(event);
}

// A missing "info" entry comes back as a default-constructed PanelCardInfo, not as an error.
PanelCardInfo infoOf(const zcbsManager& mgr)
{
    return mgr.m_mapData.value("info").value<PanelCardInfo>();
}

} // namespace

class tst_zcbsManager : public ProjectTest
{
    Q_OBJECT
private slots:
    void loadedRecord_data()
    {
        QTest::addColumn<int>("typeBeforeLoad");
        QTest::addColumn<int>("skipped");
        QTest::newRow("default type") << 0 << 5;
        QTest::newRow("type 160 set first") << 160 << 15;
    }

    void loadedRecord()
    {
        QFETCH(int, typeBeforeLoad);
        QFETCH(int, skipped);
        zcbsManager mgr;
        // 0 means no call at all. A type has to be set before initData(), because the load chooses
        // the number of skipped slots by it.
        if (typeBeforeLoad)
            mgr.setPanelType(typeBeforeLoad);
        mgr.initData(1, 0);
        const PanelCardInfo info = infoOf(mgr);
        QCOMPARE(info.nZcbCount, 0);
        for (int i = 0; i < PanelCardInfo::SlotCount; ++i) {
            QCOMPARE(int(info.cardInfo[i].nCardType), i < skipped ? int(Skip) : int(NONE));
            QCOMPARE(info.cardInfo[i].strName, QString());
        }
    }

    void setCountSeedsKeyPanels()
    {
        zcbsManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(241);
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        mgr.setZcbCount(2);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(infoOf(mgr).nZcbCount, 2);
        QCOMPARE(mgr.getZcbCount(), 2);
        // Each key panel of type 241 gets 20 keys of Type 2 and 40 of Type 1, so two panels give
        // 40 and 80 rows.
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 1 and Type = 2 and KeyNo between 1 and 20"), 40);
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 1 and Type = 1 and KeyNo between 1 and 40"), 80);

        zcbsManager velaN;
        velaN.initData(2, 0);
        velaN.setPanelType(22);
        velaN.setZcbCount(1);
        // A single key panel of type 22 has 64 keys, all of Type 2. Using controller 2 keeps them
        // apart from the rows counted above.
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 2 and Type = 2"), 64);
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 2 and Type = 1"), 0);

        // A later load reads the count from the database.
        zcbsManager again;
        again.initData(1, 0);
        QCOMPARE(infoOf(again).nZcbCount, 2);
    }

    void outOfOrderCalls()
    {
        zcbsManager mgr;
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        QCOMPARE(mgr.getZcbCount(), 0);
        // With no controller loaded the count is dropped: no signal goes out and no panel row is
        // written.
        mgr.setZcbCount(3);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo"), 0);
        QVERIFY(!mgr.saveValue(QList<EventPtr>{countEvent(2)}));
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo"), 0);
    }

    // Two layouts in one import apply in order; counts no controller can
    // have are skipped without a progress step.
    void importKeyPanelCounts()
    {
        zcbsManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(241);
        // Set before the spies exist, so its own signals are not counted. Starting from 5 makes
        // the import take key panels away.
        mgr.setZcbCount(5);
        QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);

        const QList<EventPtr> events{countEvent(3), EventPtr(new RepeaterInfoDefineEvent), countEvent(-1),
                                     countEvent(panelinfoManager::MaxZcbCount + 1), countEvent(4)};
        QVERIFY(mgr.saveValue(events));
        QCOMPARE(intArgs(progress), QList<int>({5, 6, 7}));
        QCOMPARE(reset.count(), 1); // one rebuild for the whole import
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(mgr.getZcbCount(), 4);
        QCOMPARE(infoOf(mgr).nZcbCount, 4);
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo where controllerId = 1 and panelType = 3"), 4);
        // Keys of the removed key panel 5 went with it; key panel 4 got no
        // second set.
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 1"), 4 * 60);
        QCOMPARE(DbTransaction::of(QSqlDatabase::database("QovCfg"))->depth(), 0);
    }

    void importStopsOnCancel()
    {
        zcbsManager mgr;
        mgr.initData(1, 0);
        QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
        // Runs inside the first emit, while the import is still going: count 2 is still stored, 6
        // is not, and saveValue() returns true.
        connect(&mgr, &dbManager::sigSendSaveProcess, &mgr, [&mgr] { mgr.setCancelState(true); });
        QVERIFY(mgr.saveValue(QList<EventPtr>{countEvent(2), countEvent(6)}));
        QCOMPARE(intArgs(progress), QList<int>({2, 3}));
        QCOMPARE(mgr.getZcbCount(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_zcbsManager)
#include "tst_zcbsManager.moc"
