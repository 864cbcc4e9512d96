/*
 * Checks that panelinfoManager keeps the rows that depend on a controller's layout in step with
 * it: changing a card adds or removes loop devices, changing the key panel count adds or removes
 * keys and LEDs, and setRepeater seeds repeater devices. The tests call initData, mostly
 * setPanelType next, then edit and read the result back with plain SQL as well as through the
 * manager. Further tests cover nested transactions, a database locked by another process and a
 * device count taken from the settings file, which goes through the shared config instance.
 */
#include "COM/config.h"
#include "BuildPaths.h"
#include "COM/global.h"
#include "Manager/DbTransaction.h"
#include "Manager/panelinfoManager.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "ProjectTest.h"
#include "Manager/dbManager.h"

#include <QFile>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Takes the sub type as a plain int so that a test can pass a value outside the two loop kinds,
// such as 2.
CardInfo card(CardName type, int subType = Single_Loop)
{
    CardInfo info;
    info.nCardType = type;
    info.nCardSubType = static_cast<LoopCardSubType>(subType);
    return info;
}

// Counts only rows of type 0, the loop devices. Repeaters are in the same table with type 3.
int devices(int panelId, int loopId)
{
    return TempProject::scalar("select count(*) from DeviceInfo where ControllerID = ? and LoopId = ? and type = 0",
                  {panelId, loopId});
}

// The type argument is KEY or LED, which share the KeyInfo table and are told apart by its Type
// column.
int keys(int panelId, int zcb, int type)
{
    return TempProject::scalar("select count(*) from KeyInfo where ControllerID = ? and PanelNo = ? and Type = ?",
                  {panelId, zcb, type});
}

} // namespace

// Several tests count whole tables and the data rows reuse the same controller numbers, so the
// checks hold only if each run starts from a project with these tables empty.
class tst_panelinfoManager : public ProjectTest
{
    Q_OBJECT
private:
    void exec(const QString& sql) { QVERIFY2(TempProject::exec(sql), qPrintable(sql)); }

private slots:
    // Runs once before the first test function. It limits how long a locked database is waited
    // for, which the lock test further down depends on.
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    // Replacing the card of a slot keeps the devices of loops it still has
    // (with their edits) and deletes those of loops it lost.
    void loopCardSetReplaceClear()
    {
        panelinfoManager mgr;
        mgr.initData(1, 0);
        // Position 2 is stored as panelNo 3, since positions count from 0 and panelNo from 1. It
        // owns loops 2 * 2 + 1 = 5 and 6.
        QVERIFY(mgr.setCardInfo(2, card(LoopCard, Double_Loop)));

        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo where controllerId = 1"), 1);
        QCOMPARE(TempProject::scalar("select panelNo from PanelInfo where controllerId = 1"), 3);
        QCOMPARE(TempProject::scalar("select panelType from PanelInfo where controllerId = 1"), 6);
        // For a loop card panelName holds the sub type: 1 for double, 0 for single.
        QCOMPARE(TempProject::scalar("select panelName from PanelInfo where controllerId = 1"), 1);
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({5, 6}));
        QCOMPARE(devices(1, 5), 242);
        // Seeded devices are numbered 1 to 242 within their loop, and ZoneLocalNo starts out equal
        // to that number.
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 6 and type = 0 "
                        "and DeviceType = 3 and ZoneLocalNo = DevOneCode and DevOneCode between 1 and 242"),
                 242);
        QCOMPARE(mgr.getLoopIds(), QList<int>({5, 6}));

        // Marks one device so that the next step can tell a kept row from one deleted and seeded
        // again, which a mere count of 242 would not show.
        exec("update DeviceInfo set Description = 'kept' where ControllerID = 1 and LoopId = 5 and DevOneCode = 7");
        QVERIFY(mgr.setCardInfo(2, card(LoopCard, Single_Loop)));
        // Still one row: the card of a slot is replaced and no second row is added for the same
        // panelNo.
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo where controllerId = 1"), 1);
        QCOMPARE(TempProject::scalar("select panelName from PanelInfo where controllerId = 1"), 0);
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>({5}));
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where Description = 'kept' and LoopId = 5"), 1);
        QCOMPARE(mgr.getLoopIds(), QList<int>({5}));

        QVERIFY(mgr.setCardInfo(2, card(NONE)));
        QCOMPARE(TempProject::loopsWithDevices(1), QList<int>());
        // Clearing a slot keeps its row and sets the type to 99.
        QCOMPARE(TempProject::scalar("select panelType from PanelInfo where controllerId = 1 and panelNo = 3"), 99);
        QCOMPARE(mgr.getLoopIds(), QList<int>());

        const QList<CardInfo> cards = mgr.getCardInfo();
        QCOMPARE(cards.size(), 5);
        for (const CardInfo& c : cards) {
            QCOMPARE(int(c.nCardType), int(NONE));
            QCOMPARE(c.strName, QString("NONE"));
        }
    }

    void loopNumberingByPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("subType");
        QTest::addColumn<QList<int>>("loops");
        QTest::newRow("241 single") << 241 << 0 << int(Single_Loop) << QList<int>({1});
        // Position 4 gives 2 * 4 + 1 = 9 and 10, the highest loop numbers of a five-slot panel.
        QTest::newRow("241 double last slot") << 241 << 4 << int(Double_Loop) << QList<int>({9, 10});
        QTest::newRow("22 double") << 22 << 1 << int(Double_Loop) << QList<int>({3, 4});
        QTest::newRow("160 single") << 160 << 3 << int(Single_Loop) << QList<int>({4});
        // A type 160 slot has one number of its own, position + 1 = 4. A double card takes the
        // next number too, 5, which is also the first loop of the slot after it.
        QTest::newRow("160 double") << 160 << 3 << int(Double_Loop) << QList<int>({4, 5});
        QTest::newRow("160 last slot") << 160 << 98 << int(Single_Loop) << QList<int>({99});
        // A sub type that is neither single nor double is accepted by setCardInfo but yields no
        // loops and no devices.
        QTest::newRow("unknown sub type") << 241 << 1 << 2 << QList<int>();
    }

    void loopNumberingByPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(int, pos);
        QFETCH(int, subType);
        QFETCH(QList<int>, loops);
        panelinfoManager mgr;
        mgr.initData(4, 0);
        mgr.setPanelType(panelType);
        QVERIFY(mgr.setCardInfo(pos, card(LoopCard, subType)));
        QCOMPARE(TempProject::loopsWithDevices(4), loops);
        QCOMPARE(mgr.getLoopIds(), loops);
    }

    // Without a panel type the slot manager numbers as on the five-slot panels,
    // whatever the controller's type.
    void slotCountFollowsPanelType()
    {
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (2, 2, 6, '0')");
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (2, 5, 6, '0')");
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (2, 7, 6, '0')");
        panelinfoManager mgr;
        mgr.initData(2, 0);
        QCOMPARE(mgr.getCardInfo().size(), 5);
        // Slots 2 and 5 become loops 3 and 9 under five-slot numbering. The card in slot 7 does
        // not count until type 160 brings 99 slots, where loops equal slot numbers.
        QCOMPARE(mgr.getLoopIds(), QList<int>({3, 9}));
        mgr.setPanelType(160);
        QCOMPARE(mgr.getCardInfo().size(), 99);
        QCOMPARE(mgr.getLoopIds(), QList<int>({2, 5, 7}));
        // Index 6 of the list is panelNo 7.
        QCOMPARE(mgr.getCardInfo().at(6).strName, QString("Single Loop"));
    }

    // A slot the panel type does not have, or a key panel kind, would leave
    // devices or key panels nobody sees.
    void refusesCardsOutsideTheLayout_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("kind");
        // The positions sit just outside the valid ranges, 0 to 4 and 0 to 98. The last row has a
        // valid position, so there only the card kind can be the reason for the refusal.
        QTest::newRow("negative") << 241 << -1 << int(LoopCard);
        QTest::newRow("past five slots") << 241 << 5 << int(LoopCard);
        QTest::newRow("past 99 slots") << 160 << 99 << int(LoopCard);
        QTest::newRow("key panel kind") << 241 << 0 << int(ZCP);
    }

    void refusesCardsOutsideTheLayout()
    {
        QFETCH(int, panelType);
        QFETCH(int, pos);
        QFETCH(int, kind);
        panelinfoManager mgr;
        mgr.initData(1, 0);
        mgr.setPanelType(panelType);
        QVERIFY(!mgr.setCardInfo(pos, card(static_cast<CardName>(kind), Double_Loop)));
        // The return value alone is not enough: both tables must stay empty, so a refusal may not
        // leave a row or some of the devices behind.
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo"), 0);
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo"), 0);
    }

    void keyPanelsSeededByPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("keyCount");
        QTest::addColumn<int>("ledCount");
        // Type 22 has 64 keys and no LEDs on a key panel, the other two types 20 keys and 40 LEDs.
        QTest::newRow("22") << 22 << 64 << 0;
        QTest::newRow("241") << 241 << 20 << 40;
        QTest::newRow("160") << 160 << 20 << 40;
    }

    void keyPanelsSeededByPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(int, keyCount);
        QFETCH(int, ledCount);
        panelinfoManager mgr;
        mgr.initData(3, 0);
        mgr.setPanelType(panelType);
        // One loop card is added first, so that the end of the test can show that removing the key
        // panels spares the cards in the same table.
        QVERIFY(mgr.setCardInfo(0, card(LoopCard, Single_Loop)));

        mgr.setZcbCount(3);
        QCOMPARE(mgr.getZcbCount(), 3);
        QCOMPARE(mgr.getZcbIds(), QList<int>({1, 2, 3}));
        for (int zcb = 1; zcb <= 3; ++zcb) {
            QCOMPARE(keys(3, zcb, KEY), keyCount);
            QCOMPARE(keys(3, zcb, LED), ledCount);
        }
        // Together with the count this shows the keys are numbered up to keyCount, without going
        // past it.
        QCOMPARE(TempProject::scalar("select max(KeyNo) from KeyInfo where Type = 2"), keyCount);

        // Down: the key panels go with their keys; back up, they are fresh.
        exec("update KeyInfo set DeviceType = 9 where PanelNo = 3 and KeyNo = 1 and Type = 2");
        mgr.setZcbCount(1);
        QCOMPARE(mgr.getZcbIds(), QList<int>({1}));
        QCOMPARE(keys(3, 3, KEY), 0);
        mgr.setZcbCount(3);
        QCOMPARE(mgr.getZcbCount(), 3);
        // All three panels are complete again: 3 * 64 = 192 rows for type 22, 3 * (20 + 40) = 180
        // for the others.
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo"), 3 * (keyCount + ledCount));
        QCOMPARE(TempProject::scalar("select DeviceType from KeyInfo where PanelNo = 3 and KeyNo = 1 and Type = 2"), 0);

        // No key panels: only key panel rows are removed, the cards stay.
        mgr.setZcbCount(0);
        QCOMPARE(mgr.getZcbCount(), 0);
        QCOMPARE(mgr.getZcbIds(), QList<int>());
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo where controllerId = 3 and panelType = 6"), 1);
        QCOMPARE(mgr.getLoopIds(), QList<int>({1}));
    }

    // A count taken from the highest key panel number also sees other
    // controllers' key panels as theirs only.
    void keyPanelsBelongToTheirController()
    {
        panelinfoManager one;
        one.initData(1, 0);
        panelinfoManager two;
        two.initData(2, 0);
        one.setZcbCount(2);
        two.setZcbCount(5);
        // Going from 5 to 1 deletes key panels 2 to 5 of controller 2. Panel 2 of controller 1 has
        // the same number and must keep its 20 keys.
        two.setZcbCount(1);
        QCOMPARE(one.getZcbCount(), 2);
        QCOMPARE(two.getZcbCount(), 1);
        QCOMPARE(keys(1, 2, KEY), 20);
    }

    // Another process holds the project's lock: the key panels could not be
    // read, which is neither "none defined" nor "no key panels". The caller
    // gets the store's reason, the count is not changed from a wrong start,
    // and nothing is written.
    void keyPanelCountNotReadChangesNothing()
    {
        panelinfoManager mgr;
        mgr.initData(1, 0);
        QVERIFY(mgr.setZcbCount(3));
        // Setting KeyType on one key is what makes panel 3 count as defined. Panel 2 keeps its
        // seeded keys and stays undefined.
        exec("update KeyInfo set KeyType = 1 where ControllerID = 1 and PanelNo = 3 and KeyNo = 1");
        const QString file = m_project->filePath("QovFireSystem.db");
        // The bytes are read before the lock is taken, and the comparison after it shows that the
        // refused calls wrote nothing to the file.
        const QByteArray before = fileBytes(file);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QString refusal;
            // An empty list is ambiguous by itself. The text in refusal tells a failed read from a
            // controller without defined key panels.
            QVERIFY(mgr.definedZcbsAbove(1, &refusal).isEmpty());
            QVERIFY2(refusal.contains("database is locked"), qPrintable(refusal));
            QVERIFY(!mgr.setZcbCount(5));
        }
        QCOMPARE(fileBytes(file), before);
        QString refusal;
        // With the lock gone the same call lists panel 3 and leaves the reason empty, so the
        // earlier empty list was due to the lock alone.
        QCOMPARE(mgr.definedZcbsAbove(1, &refusal), QList<int>({3}));
        QVERIFY(refusal.isEmpty());
    }

    // Seeding joins an outer transaction: rolling that back leaves nothing.
    void seedingNestsInAnOuterTransaction()
    {
        panelinfoManager mgr;
        mgr.initData(1, 0);
        // The transaction is fetched for the "QovCfg" connection by name, so that the manager's
        // own begin and commit calls nest inside this one.
        DbTransaction* tx = DbTransaction::of(QSqlDatabase::database("QovCfg"));
        QVERIFY(tx->begin());
        mgr.setZcbCount(2);
        QVERIFY(mgr.setCardInfo(0, card(LoopCard, Double_Loop)));
        QVERIFY(mgr.setRepeater());
        // Still 1 after three seeding calls: each has closed the level it opened and has not ended
        // the outer transaction.
        QCOMPARE(tx->depth(), 1);
        QCOMPARE(keys(1, 2, LED), 40);
        QVERIFY(tx->rollback());
        QCOMPARE(TempProject::scalar("select count(*) from PanelInfo"), 0);
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo"), 0);
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo"), 0);

        QVERIFY(tx->begin());
        // The same count as before the rollback. The manager must not go by the 2 it set then, or
        // it would see nothing to do; seeding in full gives 2 * (20 + 40) = 120 rows.
        mgr.setZcbCount(2);
        QVERIFY(tx->commit());
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo"), 120);
    }

    void repeatersSeededOncePerPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("count");
        QTest::newRow("22") << 22 << 10;
        QTest::newRow("160") << 160 << 0;
        QTest::newRow("241") << 241 << 99;
        // A type with no rule of its own gets 99 repeaters, the same as 241.
        QTest::newRow("other type") << 250 << 99;
    }

    void repeatersSeededOncePerPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(int, count);
        panelinfoManager mgr;
        mgr.initData(6, 0);
        mgr.setPanelType(panelType);
        QVERIFY(mgr.setRepeater());
        // The second call succeeds as well but must add nothing, so the count stays the same. For
        // type 160 both calls succeed without seeding.
        QVERIFY(mgr.setRepeater());
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 6 and type = 3"), count);
        if (count > 0) {
            // The rows must also be numbered within 1 to count. The total alone would accept
            // numbers outside that range.
            QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 6 and type = 3 "
                            "and DeviceType = 40 and DevOneCode between 1 and ?", {count}),
                     count);
        }
    }

    void repeatersNotAddedToAnExistingOne()
    {
        // One repeater, numbered 4, is enough to stop the seeding. The other nine of a type 22
        // panel are not filled in.
        exec("insert into DeviceInfo (ControllerID, DevOneCode, DeviceType, type) values (6, 4, 40, 3)");
        panelinfoManager mgr;
        mgr.initData(6, 0);
        mgr.setPanelType(22);
        mgr.setRepeater();
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where type = 3"), 1);
    }

    void cardNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("subType");
        QTest::addColumn<QString>("name");
        QTest::newRow("single") << int(LoopCard) << 0 << "Single Loop";
        QTest::newRow("double") << int(LoopCard) << 1 << "Double Loop";
        QTest::newRow("loop other") << int(LoopCard) << 2 << "NONE";
        // A sub type is passed on purpose here and for "fiber": it matters for loop cards only and
        // must not change other names.
        QTest::newRow("network") << int(NetworkCard) << 1 << "Network Card";
        QTest::newRow("modbus") << int(ModbusCard) << 0 << "Modbus Card";
        QTest::newRow("dacr") << int(DACR) << 0 << "DACR Card";
        QTest::newRow("fiber") << int(FiberCard) << 5 << "Optical Fiber";
        QTest::newRow("hyper network") << int(Hyper_NetworkCard_Card) << 0 << "Hyper Network";
        QTest::newRow("hyper fiber") << int(Hyper_Fiber_Card) << 0 << "Hyper Fiber";
        QTest::newRow("hyper modbus") << int(Hyper_Modbus_Card) << 0 << "Hyper Modbus";
        // This kind and Skip have no name of their own and fall back to "NONE".
        QTest::newRow("bacnet") << int(BacnetCard) << 0 << "NONE";
        QTest::newRow("skip") << int(Skip) << 0 << "NONE";
        QTest::newRow("none") << int(NONE) << 0 << "NONE";
    }

    void cardNames()
    {
        QFETCH(int, kind);
        QFETCH(int, subType);
        QFETCH(QString, name);
        QCOMPARE(panelinfoManager::getNameByType(static_cast<CardName>(kind), static_cast<LoopCardSubType>(subType)),
                 name);
    }

    void summaryQueries()
    {
        exec("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerType) "
             "values (5, 'P5', 'North wing', 241)");
        panelinfoManager mgr;
        mgr.initData(5, 0);
        // The formulas are in a table per controller, named with its number. While FormulaInfo_5
        // does not exist the count has to be 0.
        QCOMPARE(mgr.getFormulaCount(), 0); // no formula table yet
        QCOMPARE(mgr.getPanelDescription(), QString("North wing"));
        for (int pos = 0; pos < 5; ++pos) {
            const CardName kinds[] = {NetworkCard, LoopCard, Hyper_Modbus_Card, BacnetCard, DACR};
            QVERIFY(mgr.setCardInfo(pos, card(kinds[pos])));
        }
        // All five slots are filled, yet only three count as network cards. The loop card, for
        // one, brings devices instead of a connection.
        QCOMPARE(mgr.getNetWorkCardCount(), 3);

        exec("create table FormulaInfo_5 (id integer)");
        exec("insert into FormulaInfo_5 values (1)");
        exec("insert into FormulaInfo_5 values (2)");
        QCOMPARE(mgr.getFormulaCount(), 2);

        panelinfoManager missing;
        // Controller 9 has no record, no formula table and no key panels, and each query has to
        // give its empty value.
        missing.initData(9, 0);
        QCOMPARE(missing.getPanelDescription(), QString());
        QCOMPARE(missing.getFormulaCount(), 0);
        QCOMPARE(missing.getZcbCount(), 0);
    }

    // Devices per loop come from the project's settings file; a file without
    // the value seeds none.
    void devicesPerLoopFromSettings_data()
    {
        QTest::addColumn<QString>("controllerType");
        QTest::addColumn<int>("count");
        QTest::newRow("10 a loop") << R"(<ControllerType deviceInLoop="10"/>)" << 10;
        QTest::newRow("not given") << "" << 0;
    }

    void devicesPerLoopFromSettings()
    {
        QFETCH(QString, controllerType);
        QFETCH(int, count);
        // Replaces the settings file in the project folder. Opening with WriteOnly drops the old
        // content, so the file holds nothing but the lines below.
        QFile file(m_project->folder() + "/SysSet.xml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("<QovSettings><LumoxFireController><Controller>%1</Controller>"
                           "</LumoxFireController></QovSettings>")
                       .arg(controllerType)
                       .toUtf8());
        // Closed before the settings are read again, so that the whole text is on disk by then.
        file.close();
        config::instance()->initSysSetXml(m_project->folder());

        panelinfoManager mgr;
        mgr.initData(1, 0);
        QVERIFY(mgr.setCardInfo(0, card(LoopCard, Double_Loop)));
        // Both loops of the double card take the count from the settings, 10 or 0, where the other
        // tests see 242.
        QCOMPARE(devices(1, 1), count);
        QCOMPARE(devices(1, 2), count);

        // Back to the template's settings for the tests that follow.
        QVERIFY(QFile::remove(file.fileName()));
        QVERIFY(QFile::copy(m_project->app().filePath("SysSet.xml"), file.fileName()));
        config::instance()->initSysSetXml(m_project->folder());
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxDevInLoop, 242);
    }
};

QTEST_GUILESS_MAIN(tst_panelinfoManager)
#include "tst_panelinfoManager.moc"
