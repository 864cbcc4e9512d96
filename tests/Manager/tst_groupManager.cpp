/*
 * Checks how groupManager converts, seeds, repairs, saves and imports the group mask of each
 * panel. A mask is looked at in two forms, four hex digits in the table GroupInfo_<controller> and
 * two raw bytes in m_mapData, so the helpers read both sides and the tests compare them.
 * initData(4, 0) selects the controller and fills the map; saves and imports afterwards go to that
 * controller's table. A TempAppDb made before each test carries the connection that the helpers
 * look up by name, so it has to exist before a manager or a helper is used.
 */
#include "Manager/groupManager.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "TempAppDb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

QSqlDatabase db()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

// A failed statement marks the test as failed, but QVERIFY2 returns only from this helper, so the
// calling test still runs on.
void exec(const QString& sql)
{
    QSqlQuery query(db());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

// Gives the first column of every row as text. The "<failed>" entry keeps a refused statement,
// such as one on a table that does not exist, apart from a query that found no rows.
QStringList column(const QString& sql)
{
    QSqlQuery query(db());
    QStringList values;
    if (!query.exec(sql))
        return {"<failed>"};
    while (query.next())
        values << query.value(0).toString();
    return values;
}

QString stored(int controller, int panel)
{
    return column(QString("select groupdata from GroupInfo_%1 where panelid = %2").arg(controller).arg(panel)).value(0);
}

QByteArray mask(const dbManager& manager, const QString& key)
{
    const GroupPtr group = manager.m_mapData.value(key).value<GroupPtr>();
    return group ? group->data : QByteArray("<none>");
}

GroupPtr group(int panel, const QByteArray& data)
{
    GroupPtr g(new Group);
    g->panelId = static_cast<uchar>(panel);
    g->data = data;
    return g;
}

EventPtr groupEvent(int panel, const QByteArray& data)
{
    QSharedPointer<GroupInfoDefineEvent> ev(new GroupInfoDefineEvent);
    ev->m_nCurPanelID = panel;
    ev->m_nCount = 250;
    ev->m_arrayGroup = data;
    return ev;
}

} // namespace

class tst_groupManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;

private slots:
    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
    }

    // QtTest calls this after a failed check too. The managers local to the test function are
    // already destroyed by then, so none of them outlives m_app.
    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    void textsAndBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ffff") << "ffff" << QByteArray("\xff\xff", 2);
        // The explicit length is needed: without it the constructor would stop at the first zero
        // byte and give an empty array.
        QTest::newRow("0000") << "0000" << QByteArray("\x00\x00", 2);
        QTest::newRow("0fe0") << "0fe0" << QByteArray("\x0f\xe0", 2);
        QTest::newRow("empty") << "" << QByteArray();
    }

    void textsAndBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(groupManager::byte2String(bytes), text);
        QCOMPARE(groupManager::string2Byte(text), bytes);
        // An odd number of digits gives no bytes at all, not the one byte that the first pair
        // would make.
        QCOMPARE(groupManager::string2Byte("fff"), QByteArray());
        // The pair "zz" becomes a zero byte and does not reject the whole text; "0F" shows that
        // upper case digits are read as well.
        QCOMPARE(groupManager::string2Byte("zz0F"), QByteArray("\x00\x0f", 2));
        // The pairs are "-f", "+f" and " f". A general number parser could accept a sign and read
        // -15 or 15, so each must come out as zero.
        QCOMPARE(groupManager::string2Byte("-f+f f"), QByteArray(3, '\0')); // signs and blanks are no digits
    }

    void newControllerIsSeededWithAllBitsSet()
    {
        groupManager manager;
        manager.initData(4, 0);
        QCOMPARE(manager.m_mapData.size(), 250);
        QCOMPARE(column("select count(*) from GroupInfo_4 where panelid between 1 and 250"), QStringList{"250"});
        // SQLite never treats a blob and a text as equal, even with the same bytes, so both forms
        // are asked for and either storage passes.
        QCOMPARE(column("select count(*) from GroupInfo_4 where groupdata = cast('ffff' as blob) or groupdata = 'ffff'"),
                 QStringList{"250"});
        QCOMPARE(mask(manager, "1"), QByteArray("\xff\xff", 2));
        QCOMPARE(mask(manager, "250"), QByteArray("\xff\xff", 2));
    }

    void seedingNeverOverwritesAStoredMask()
    {
        // The table is made before initData runs, so the manager meets existing rows. Only panels
        // 1 and 5 have one; the other 248 are to be filled with "ffff".
        exec("CREATE TABLE GroupInfo_4 (panelid INTEGER PRIMARY KEY, groupdata INTEGER)");
        exec("insert into GroupInfo_4 values (1, 'abcd'), (5, '0fe0')");
        groupManager manager;
        manager.initData(4, 0);
        QCOMPARE(manager.m_mapData.size(), 250);
        QCOMPARE(stored(4, 5), QString("0fe0"));
        QCOMPARE(mask(manager, "5"), QByteArray("\x0f\xe0", 2));
        QCOMPARE(stored(4, 3), QString("ffff"));
    }

    void numericLookingMasksReloadExactly()
    {
        groupManager manager;
        manager.initData(4, 0);
        // "0000" and "0100" look like numbers. Stored as plain text in a column with INTEGER
        // affinity they would turn into 0 and 100 and lose their leading zeros, so the save has to
        // keep all four digits.
        QVERIFY(manager.saveValue(QVariant::fromValue(group(7, QByteArray("\x00\x00", 2)))));
        QVERIFY(manager.saveValue(QVariant::fromValue(group(8, QByteArray("\x01\x00", 2)))));
        QCOMPARE(stored(4, 7), QString("0000"));
        QCOMPARE(stored(4, 8), QString("0100"));
        // A second manager has nothing in memory, so its masks can only come from the table.
        groupManager reloaded;
        reloaded.initData(4, 0);
        QCOMPARE(mask(reloaded, "7"), QByteArray("\x00\x00", 2));
        QCOMPARE(mask(reloaded, "8"), QByteArray("\x01\x00", 2));
        QCOMPARE(stored(4, 7), QString("0000"));
    }

    void damagedMasksAreRepaired()
    {
        exec("CREATE TABLE GroupInfo_4 (panelid INTEGER PRIMARY KEY, groupdata INTEGER)");
        // INTEGER affinity changes some of these on the way in: '0000' becomes 0, '0e10' is read
        // as 0 times ten to the tenth and becomes 0, and '1234' becomes the integer 1234, which
        // still reads back as the same four digits and gives the bytes 12 34. 'fff' and 'abcdef'
        // stay text but have the wrong length. Panel 0 lies outside the range 1 to 250.
        exec("insert into GroupInfo_4 values (0, '0000'), (1, 'fff'), (2, 'abcdef'), (3, '0e10'), (4, '1234')");
        groupManager manager;
        manager.initData(4, 0);
        QVERIFY(!manager.m_mapData.contains("0"));
        QCOMPARE(mask(manager, "1"), QByteArray("\xff\xff", 2));
        QCOMPARE(mask(manager, "2"), QByteArray("\xff\xff", 2));
        QCOMPARE(mask(manager, "3"), QByteArray("\xff\xff", 2)); // stored by SQLite as a number
        QCOMPARE(mask(manager, "4"), QByteArray("\x12\x34", 2));
        QCOMPARE(stored(4, 1), QString("ffff"));
        QCOMPARE(stored(4, 2), QString("ffff"));
        QCOMPARE(stored(4, 3), QString("ffff"));
        QCOMPARE(stored(4, 0), QString("0")); // not loaded, not touched
    }

    void saveIsAnUpsert()
    {
        groupManager manager;
        manager.initData(4, 0);
        const GroupPtr g = group(7, QByteArray("\x0f\xe0", 2));
        QVERIFY(manager.saveValue(QVariant::fromValue(g)));
        QCOMPARE(stored(4, 7), QString("0fe0"));
        // Pointers are compared here: the map holds the very object that was passed in. The change
        // to g->data below is therefore visible in the map at once, and the second save is what
        // brings it into the table.
        QCOMPARE(manager.m_mapData.value("7").value<GroupPtr>(), g);
        g->data = QByteArray("\x00\x01", 2);
        QVERIFY(manager.saveValue(QVariant::fromValue(g)));
        QCOMPARE(stored(4, 7), QString("0001"));
        QCOMPARE(column("select count(*) from GroupInfo_4"), QStringList{"250"});
        // The query fails because no table for controller 5 exists; saving went only to the
        // controller given to initData.
        QCOMPARE(column("select count(*) from GroupInfo_5"), QStringList{"<failed>"});
    }

    void importStoresGroupsAndRefusesForeignIds()
    {
        groupManager manager;
        manager.initData(4, 0);
        QList<EventPtr> events;
        // Each panel gets its own number as the first byte, so a mask stored under the wrong panel
        // shows: 44 gives "2c00" and 250 gives "fa00".
        for (int panel = 1; panel <= 250; ++panel)
            events << groupEvent(panel, QByteArray(1, char(panel)) + QByteArray(1, '\0'));
        events.insert(10, EventPtr(new HeartEvent));
        // Cut down to one byte, 300 would become 300 - 256 = 44 and overwrite that panel with
        // "0000". Number 0 is just below the valid range.
        events << groupEvent(300, QByteArray("\x00\x00", 2)) << groupEvent(0, QByteArray("\x00\x00", 2));
        QSignalSpy progress(&manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(&manager, &dbManager::sigRefreshUI);
        QVERIFY(manager.saveValue(events));

        // Progress starts at the number of events, 250 groups + 1 heart event + 2 foreign ids =
        // 253, and ends at 503, which makes 251 reports.
        QList<int> expected;
        for (int value = 253; value <= 503; ++value)
            expected << value;
        QCOMPARE(progress.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(progress.at(i).at(0).toInt(), expected.at(i));
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(stored(4, 44), QString("2c00")); // panel 300 did not land on panel 44
        QCOMPARE(stored(4, 250), QString("fa00"));
        QCOMPARE(column("select count(*) from GroupInfo_4"), QStringList{"250"});
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include is required because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_groupManager)
#include "tst_groupManager.moc"
