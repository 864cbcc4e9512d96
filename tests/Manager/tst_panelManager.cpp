/*
 * Checks panelManager against rows written straight into the project database. One test loads a
 * controller record, one sets panel types and counts the repeater devices this seeds, and one asks
 * for loops, key panels, network cards and formulas of a prepared layout. initData selects the
 * controller and has to come first, and setPanelType then changes how slots are turned into loop
 * numbers.
 */
#include "COM/global.h"
#include "Manager/panelManager.h"
#include "ProjectTest.h"

#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Returns -1 when the query fails, so a database error cannot pass for "no repeaters" in the
// comparisons with 0.
int repeaters(int panelId)
{
    QSqlQuery query(QSqlDatabase::database("QovCfg"));
    query.prepare("select count(*) from DeviceInfo where ControllerID = ? and type = 3 and DeviceType = 40");
    query.addBindValue(panelId);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}
} // namespace

class tst_panelManager : public ProjectTest
{
    Q_OBJECT
private:
    // A failed check returns from this helper only. The calling test is marked as failed but runs
    // on.
    void exec(const QString& sql) { QVERIFY2(TempProject::exec(sql), qPrintable(sql)); }

private slots:
    void loadsControllerRecord()
    {
        exec("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerType, MachineType) "
             "values (7, 'Main', 'Lobby', 22, 1)");
        exec("insert into ControllerInfo (ControllerID, ControllerName, ControllerType) values (8, 'Other', 241)");
        panelManager mgr;
        mgr.initData(7, 0);
        // The map is keyed by the controller number as text and holds the loaded controller only,
        // so row 8 must not appear.
        QCOMPARE(mgr.m_mapData.keys(), QStringList({"7"}));
        const PanelInfo info = mgr.m_mapData.value("7").value<PanelInfo>();
        QCOMPARE(int(info.type), 22);
        QCOMPARE(int(info.machineType), int(Lumox_Repeater));
        QCOMPARE(info.name, QString("Main"));
        QCOMPARE(info.description, QString("Lobby"));
        QCOMPARE(info.id, 0);

        panelManager missing;
        // Controller 3 has neither a record nor a formula table. The queries have to answer with
        // empty results.
        missing.initData(3, 0);
        QVERIFY(missing.m_mapData.isEmpty());
        QCOMPARE(missing.getZCBIds(), QList<int>());
        QCOMPARE(missing.getFormulaCount(), 0);
    }

    void setPanelTypeSeedsRepeatersOnce()
    {
        panelManager mgr;
        mgr.setPanelType(22); // before initData: nothing to seed, no crash
        QCOMPARE(repeaters(0), 0);
        mgr.initData(1, 0);
        mgr.setPanelType(22);
        QCOMPARE(repeaters(1), 10);
        // Setting the type again, or changing it to 241, must not add to the ten repeaters already
        // there.
        mgr.setPanelType(22);
        mgr.setPanelType(241);
        QCOMPARE(repeaters(1), 10);

        panelManager lumo8;
        lumo8.initData(2, 0);
        // Type 160 seeds no repeaters.
        lumo8.setPanelType(160);
        QCOMPARE(repeaters(2), 0);
    }

    void layoutQueries()
    {
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (4, 2, 6, '0')");
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (4, 5, 6, '0')");
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (4, 6, 6, '1')");
        exec("insert into PanelInfo (controllerId, panelNo, panelType, panelName) values (4, 3, 12, '0')");
        // Type 3 rows are key panels. They share the table and even the numbers with the cards, as
        // panelNo 2 shows, so only the type tells them apart.
        exec("insert into PanelInfo (controllerId, panelNo, panelType) values (4, 1, 3)");
        exec("insert into PanelInfo (controllerId, panelNo, panelType) values (4, 2, 3)");
        exec("create table FormulaInfo_4 (id integer)");
        exec("insert into FormulaInfo_4 values (1)");

        panelManager mgr;
        mgr.initData(4, 0);
        // Without the panel type: five slots, two loops a slot.
        QCOMPARE(mgr.getLoopIds(), QList<int>({3, 9}));
        mgr.setPanelType(160);
        // Now loops equal slot numbers, and the double card in slot 6 (panelName '1') adds loop 7
        // to loop 6.
        QCOMPARE(mgr.getLoopIds(), QList<int>({2, 5, 6, 7}));
        QCOMPARE(mgr.getZCBIds(), QList<int>({1, 2}));
        QCOMPARE(mgr.getNetworkCardCount(), 1);
        QCOMPARE(mgr.getFormulaCount(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_panelManager)
#include "tst_panelManager.moc"
