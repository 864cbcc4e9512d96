/*
 * Checks that loopsManager keeps a controller's card slots consistent across the database tables,
 * the PanelCardInfo record under "info" and the live card list. The tests change single cards or
 * import a layout of slot codes through saveValue, then compare the loops stored in the database
 * with what the manager reports and count its signals. The usual order is initData, setPanelType,
 * then edits, because the panel type decides the slot count and the loop numbering. Import tests
 * open further connections to the same file, to see what was committed and to make a commit fail.
 */
#include "COM/global.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/loopsManager.h"
#include "Manager/panelinfoManager.h"
#include "ProjectTest.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The name defaults to a null string, so a test that compares strName after setCardInfo has to
// pass the name itself.
CardInfo card(CardName type, LoopCardSubType subType = Single_Loop, const QString& name = QString())
{
    CardInfo info;
    info.nCardType = type;
    info.nCardSubType = subType;
    info.strName = name;
    return info;
}

// Builds an uploaded layout in which codes[i] is the slot code of slot i. The list needs at least
// five entries, since at() does not accept an index past the end.
EventPtr cardEvent(const QList<int>& codes, int zcbCount = 0)
{
    auto* event = new CardInfoDefineEvent;
    for (int i = 0; i < 5; ++i)
        event->m_nSlot[i] = codes.at(i);
    event->m_nZcbCount = zcbCount;
    return EventPtr(event);
}

// Returns a copy taken at the time of the call, so a test has to call it again after a change.
// Without an "info" entry the result is a default-constructed record.
PanelCardInfo infoOf(const loopsManager& mgr)
{
    return mgr.m_mapData.value("info").value<PanelCardInfo>();
}

} // namespace

class tst_loopsManager : public ProjectTest
{
    Q_OBJECT
private:
    // Every slot of controller 1 (type 241) holds a double loop card: loops 1 to 10.
    void fillAllSlots()
    {
        // The layout is written through a separate panelinfoManager, so a loopsManager created
        // afterwards has to find it in the database. No panel type is set here, which gives five
        // slots with two loop numbers each.
        panelinfoManager layout;
        layout.initData(1, 0);
        for (int pos = 0; pos < 5; ++pos)
            QVERIFY(layout.setCardInfo(pos, card(LoopCard, Double_Loop)));
        QCOMPARE(TempProject::loopsWithDevices(1).size(), 10);
    }

private slots:
    // The tree loads before it sets the panel type: "info" holds five slots,
    // the live card list follows the panel type set afterwards.
    void loadThenSetPanelType()
    {
        QSqlQuery query(QSqlDatabase::database("QovCfg"));
        // Type 7 is a network card in slot 2. The next row is a loop card, type 6, in slot 9,
        // which lies outside the five-slot layout and so only shows up once the panel type is 160.
        QVERIFY(query.exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (1, 2, 7, '0')"));
        QVERIFY(query.exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (1, 9, 6, '0')"));

        loopsManager mgr;
        mgr.initData(1, 0);
        // Taken before setPanelType, so these checks describe the record as initData alone leaves
        // it.
        const PanelCardInfo info = infoOf(mgr);
        QCOMPARE(info.nZcbCount, -1);
        QCOMPARE(int(info.cardInfo[1].nCardType), int(NetworkCard));
        QCOMPARE(info.cardInfo[1].strName, QString("Network Card"));
        // An empty slot among the first five carries the text "NONE", while the entries from 5 on
        // have the same kind but an empty name.
        QCOMPARE(info.cardInfo[0].strName, QString("NONE"));
        for (int i = 5; i < PanelCardInfo::SlotCount; ++i) {
            QCOMPARE(int(info.cardInfo[i].nCardType), int(NONE));
            QCOMPARE(info.cardInfo[i].strName, QString());
        }
        QCOMPARE(mgr.getCardInfo().size(), 5);

        mgr.setPanelType(160);
        QCOMPARE(mgr.getPanelType(), 160);
        QCOMPARE(mgr.getCardInfo().size(), 99);
        // With type 160 a single loop card in slot n has loop n, so slot 9 gives loop 9. The
        // five-slot numbering would have given 2 * 8 + 1 = 17.
        QCOMPARE(mgr.getLoopIds(), QList<int>({9}));
    }

    void setCardUpdatesInfoAndTree()
    {
        loopsManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(241);
        // The spy is attached after loading and setting the type, so the count of 1 belongs to
        // setCardInfo alone.
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        QVERIFY(mgr.setCardInfo(2, card(LoopCard, Double_Loop, "Double Loop")));
        QCOMPARE(reset.count(), 1);
        const PanelCardInfo info = infoOf(mgr);
        QCOMPARE(int(info.cardInfo[2].nCardType), int(LoopCard));
        QCOMPARE(int(info.cardInfo[2].nCardSubType), int(Double_Loop));
        QCOMPARE(info.cardInfo[2].strName, QString("Double Loop"));
        // Position 2 on a type 241 panel owns loops 2 * 2 + 1 = 5 and 6. The first check reads the
        // device rows, the second asks the manager, and both have to agree.
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({5, 6}));
        QCOMPARE(mgr.getLoopIds(), QList<int>({5, 6}));
    }

    // On type 160 slots past the record's 15 entries change the database only.
    void lumo8SlotsBeyondTheRecord()
    {
        loopsManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(160);
        // Position 9 still fits the record's 15 entries, position 20 does not. Type 160 numbers
        // loops as position + 1, hence loops 10 and 21.
        QVERIFY(mgr.setCardInfo(9, card(LoopCard)));
        QVERIFY(mgr.setCardInfo(20, card(LoopCard)));
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({10, 21}));
        QCOMPARE(int(infoOf(mgr).cardInfo[9].nCardType), int(LoopCard));

        // Clearing position 9 must take loop 10 out of both database and record, and leave loop 21
        // alone although the record has no entry for it.
        QVERIFY(mgr.setCardInfo(9, card(NONE)));
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({21}));
        QCOMPARE(int(infoOf(mgr).cardInfo[9].nCardType), int(NONE));
        QCOMPARE(mgr.getLoopIds(), QList<int>({21}));
    }

    // Called out of order the manager neither crashes nor writes.
    void outOfOrderCalls()
    {
        loopsManager mgr;
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        // The type is set while no controller is loaded. The following edit has to be refused, and
        // neither a tree reset nor a device row may result from it.
        mgr.setPanelType(160);
        QVERIFY(!mgr.setCardInfo(0, card(LoopCard)));
        QVERIFY(mgr.getCardInfo().isEmpty());
        QVERIFY(mgr.getLoopIds().isEmpty());
        QCOMPARE(reset.count(), 0);
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>());

        // The type set first still holds once loaded.
        mgr.initData(1, 0);
        QCOMPARE(mgr.getCardInfo().size(), 99);
        // Positions run from 0 to 98 on type 160, so 99 is the first one past the end and is
        // refused without a tree reset.
        QVERIFY(!mgr.setCardInfo(99, card(LoopCard)));
        QCOMPARE(reset.count(), 0);
    }

    // Codes 6 and 106 both mean a loop card and differ only in the sub type. Codes with no card of
    // their own, such as 3, 9 and -1, have to come out as NONE, just like 99.
    void slotCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("subType");
        QTest::addColumn<QString>("name");
        QTest::newRow("6") << 6 << int(LoopCard) << int(Double_Loop) << "Double Loop";
        QTest::newRow("106") << 106 << int(LoopCard) << int(Single_Loop) << "Single Loop";
        QTest::newRow("7") << 7 << int(NetworkCard) << 0 << "Network Card";
        QTest::newRow("8") << 8 << int(ModbusCard) << 0 << "Modbus Card";
        QTest::newRow("10") << 10 << int(DACR) << 0 << "DACR Card";
        QTest::newRow("11") << 11 << int(FiberCard) << 0 << "Optical Fiber";
        QTest::newRow("12") << 12 << int(Hyper_NetworkCard_Card) << 0 << "Hyper Network";
        QTest::newRow("13") << 13 << int(Hyper_Fiber_Card) << 0 << "Hyper Fiber";
        QTest::newRow("14") << 14 << int(Hyper_Modbus_Card) << 0 << "Hyper Modbus";
        QTest::newRow("99") << 99 << int(NONE) << 0 << "NONE";
        QTest::newRow("3 (key panel)") << 3 << int(NONE) << 0 << "NONE";
        QTest::newRow("9 (unlisted)") << 9 << int(NONE) << 0 << "NONE";
        QTest::newRow("-1") << -1 << int(NONE) << 0 << "NONE";
    }

    void slotCodes()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(int, subType);
        QFETCH(QString, name);
        const CardInfo c = loopsManager::cardFromSlotCode(code);
        QCOMPARE(int(c.nCardType), kind);
        QCOMPARE(int(c.nCardSubType), subType);
        QCOMPARE(c.strName, name);
    }

    void importCardLayout()
    {
        // Starting from all ten loops lets the import show that it removes devices as well as
        // keeping them.
        fillAllSlots();
        QSqlQuery query(QSqlDatabase::database("QovCfg"));
        QVERIFY(query.exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (1, 6, 6, '1')"));

        loopsManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(241);
        QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
        QSignalSpy reset(&mgr, &dbManager::sigResetTree);
        QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);

        // The heart event carries no layout but still takes a progress step, so two events give 2
        // and 3. Slot 0 becomes single and keeps loop 1, slot 1 stays double with loops 3 and 4,
        // and codes 99, 7 and the unlisted 55 drop loops 5 to 10.
        QVERIFY(mgr.saveValue(QList<EventPtr>{EventPtr(new HeartEvent), cardEvent({106, 6, 99, 7, 55})}));
        QCOMPARE(intArgs(progress), QList<int>({2, 3}));
        QCOMPARE(reset.count(), 1); // five slots, one rebuild
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({1, 3, 4}));

        const QList<CardInfo> cards = mgr.getCardInfo();
        const QList<int> kinds = {LoopCard, LoopCard, NONE, NetworkCard, NONE};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(cards.at(i).nCardType), kinds.at(i));
        QCOMPARE(int(cards.at(0).nCardSubType), int(Single_Loop));
        QCOMPARE(int(cards.at(1).nCardSubType), int(Double_Loop));
        const PanelCardInfo info = infoOf(mgr);
        QCOMPARE(info.cardInfo[3].strName, QString("Network Card"));
        QCOMPARE(info.nZcbCount, -1);
        // A slot past the five uploaded ones is left alone.
        QVERIFY(query.exec("select panelType from PanelInfo where controllerId = 1 and panelNo = 6"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 6);
    }

    void importStopsOnCancel()
    {
        loopsManager mgr;
        mgr.initData(1, 0);
        QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);
        // Cancelling from inside the progress signal puts the request in the middle of the import,
        // at a known point: the first signal.
        connect(&mgr, &dbManager::sigSendSaveProcess, &mgr, [&mgr] { mgr.setCancelState(true); });

        const QList<EventPtr> events{cardEvent({106, 99, 99, 99, 99}), cardEvent({6, 6, 6, 6, 6})};
        // The second event still reports progress 3, but its layout is not applied. Five double
        // cards would have given loops 1 to 10 instead of loop 1 alone. A cancelled import still
        // returns true.
        QVERIFY(mgr.saveValue(events));
        QCOMPARE(intArgs(progress), QList<int>({2, 3}));
        QCOMPARE(refresh.count(), 1);
        // The first layout was stored and committed, the second never applied.
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({1}));
        // A second connection sees only committed data, so finding the 242 devices here proves the
        // commit. The importing connection would also see its own uncommitted rows.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "reader");
        other.setDatabaseName(QSqlDatabase::database("QovCfg").databaseName());
        QVERIFY(other.open());
        QSqlQuery read(other);
        QVERIFY(read.exec("select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 1"));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toInt(), 242);
        read.finish();
        other.close();
        // The local handle is replaced by an empty one because Qt expects no QSqlDatabase copy to
        // be in use when the connection is removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("reader");

        // With the cancel set before the call, the first event reports 2 and the import ends
        // there. Loop 1 is left from the earlier run.
        mgr.setCancelState(true);
        progress.clear();
        QVERIFY(mgr.saveValue(events));
        QCOMPARE(intArgs(progress), QList<int>({2}));
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({1}));
    }

    // An import whose commit the database refuses (another connection is
    // reading the file) must not leave a transaction open behind it: the
    // edits made afterwards would never reach the file.
    void importCommitRefusedLeavesNoOpenTransaction()
    {
        QSqlDatabase db = TempProject::db();
        db.close();
        // Connect options take effect when the connection is opened, hence the close and reopen. A
        // timeout of 0 makes the commit fail at once instead of waiting for the reader.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QVERIFY(db.open());
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "reader");
            other.setDatabaseName(db.databaseName());
            QVERIFY(other.open());
            QSqlQuery read(other);
            QVERIFY(read.exec("select name from sqlite_master"));
            QVERIFY(read.next()); // holds the file's read lock

            loopsManager mgr;
            mgr.initData(1, 0);
            // Refused as a whole: nothing of it is stored.
            QVERIFY(!mgr.saveValue(QList<EventPtr>{cardEvent({106, 99, 99, 99, 99})}));
            // Ends the read so that its lock is released. The closing brace then destroys the
            // query and the handle before the connection is removed.
            read.finish();
        }
        QSqlDatabase::removeDatabase("reader");
        // Depth 0 means that the refused import closed its own transaction.
        QCOMPARE(DbTransaction::of(db)->depth(), 0);

        // A later edit on the same connection, for another controller. The "check" connection
        // finds its 242 devices only if the edit was really committed and not caught in a
        // transaction left open.
        panelinfoManager layout;
        layout.initData(2, 0);
        QVERIFY(layout.setCardInfo(0, card(LoopCard, Single_Loop)));
        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "check");
        check.setDatabaseName(db.databaseName());
        QVERIFY(check.open());
        QSqlQuery count(check);
        QVERIFY(count.exec("select count(*) from DeviceInfo where ControllerID = 2 and LoopId = 1"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 242);
        count.finish();
        check.close();
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase("check");
    }
};

QTEST_GUILESS_MAIN(tst_loopsManager)
#include "tst_loopsManager.moc"
