/*
 * Checks which requests a transfer engine queues for an upload, and which total it announces, by
 * panel type and tree branch. The data tables pair a panel type, a branch and its rows with the
 * expected queue, written as short texts that queueText makes from the real events. requests() and
 * serialLogPages() look at the queue right after setSendData, with no link attached. followUps()
 * and networkLogUploadIsCapped() attach a ScriptedLink, send, answer the heartbeat and the card
 * info, then look at the requests planned from that answer. Where records are expected, the
 * announced total is their number plus one.
 */
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/transfer.h"
#include "ScriptedLink.h"

#include <QtTest>

namespace {

// One queued event as "panel#type#fields xN", N the answers it expects; the
// serial number is left out.
QStringList queueText(const transfer& engine)
{
    // The serial number is cut from the text, yet expectedCount still looks the event up by it. A
    // text without '#' would be kept whole, since indexOf gives -1 and mid then starts at 0.
    QStringList out;
    for (const EventPtr& event : engine.sendQueue()) {
        const QString text = event->toString();
        out << text.mid(text.indexOf(QLatin1Char('#')) + 1) + QStringLiteral(" x")
                   + QString::number(engine.expectedCount(event->m_nSerialId));
    }
    return out;
}

// One row a value: a new record of Ptr's class, filled from the value.
template <typename Ptr, typename Value, typename Fill>
QList<QVariant> rowsOf(const QList<Value>& values, Fill fill)
{
    // Only Ptr is named by the callers; Value and Fill are deduced. A new record is made on each
    // pass, so no two rows point at the same object.
    QList<QVariant> rows;
    for (const Value& value : values) {
        Ptr record(new typename Ptr::value_type);
        fill(*record, value);
        rows << QVariant::fromValue(record);
    }
    return rows;
}

// The panel comes from the row, not from the engine: the loop cases use panel 4 while the engine
// is set to panel 1, and their requests start with "4#".
QList<QVariant> devices(const QList<int>& addresses, int panelId, int loopId)
{
    return rowsOf<DevInfoPtr>(addresses, [=](DeviceInfo& dev, int address) {
        dev.nPanelId = panelId;
        dev.nLoopId = loopId;
        dev.nOneCode = address;
    });
}

// Zone numbers are texts padded with zeros, as in "000005"; the request carries the plain number
// 5.
QList<QVariant> zones(const QStringList& numbers, int panelId)
{
    return rowsOf<ZoneInfoPtr>(numbers, [=](ZoneInfo& zone, const QString& number) {
        zone.nPanelId = panelId;
        zone.strZoneId = number;
    });
}

// No panel is set in these rows, so the 1 in the expected repeater requests can only come from
// setPanelInfo.
QList<QVariant> repeaters(const QList<int>& numbers)
{
    return rowsOf<RepeaterInfoPtr>(numbers, [](RepeaterInfo& repeater, int number) { repeater.nOneCode = number; });
}

QList<QVariant> devTypes(const QList<int>& ids)
{
    return rowsOf<DevTypePtr>(ids, [](DeviceType& type, int id) { type.id = id; });
}

// The key ids run from 1 to n without gaps, all on the key panel zcbId.
QList<QVariant> keys(int zcbId, int n)
{
    QList<int> ids;
    for (int i = 1; i <= n; ++i)
        ids << i;
    return rowsOf<HKPtr>(ids, [=](HandKey& key, int id) {
        key.zcbId = zcbId;
        key.id = id;
    });
}

// Default records for the cases where the number of rows matters and not their content.
QList<QVariant> plain(int n)
{
    QList<QVariant> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariant::fromValue(SpecPtr(new Spec));
    return rows;
}

// The count the run announced: -1 when none, -2 when more than one.
int announcedCount(const QSignalSpy& counts)
{
    // A run that announces 0 is a case of its own ("241 no zones"), so silence needs a value no
    // total can have.
    if (counts.isEmpty())
        return -1;
    return counts.size() == 1 ? counts.first().at(0).toInt() : -2;
}

// Answers the last event sent on the link, as panel 1.
void answerLast(ScriptedLink& link, CfgEvent* answer)
{
    // The answer takes the serial number of the latest request so that the two match. Something
    // must have been sent before: last() must not be called on an empty list.
    answer->m_nSerialId = link.sentSerials().last();
    answer->m_nPanelId = 1;
    link.answer(answer);
}

QStringList repeated(const QString& text, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << text;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<QVariant>)

class tst_uploadBuilding : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first case, so the event types are registered before any
    // engine exists.
    void initTestCase()
    {
        CfgEvent::registerMetaTypes();
    }

    // Panel type and branch travel as int columns; requests() casts the branch back to its enum.
    // The expected queue is compared in order, so a row also fixes which request goes first.
    void requests_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QList<QVariant>>("rows");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("announced"); // -1: nothing announced

        const QString heart = QStringLiteral("1#999#0$0 x1");
        // Addresses 101 to 125, so that a page start taken from the row's position instead of its
        // address would show.
        QList<int> addresses;
        for (int i = 1; i <= 25; ++i)
            addresses << 100 + i;

        // Rows 0, 10 and 20 hold the addresses 101, 111 and 121. The pages expect 10 + 10 + 5 = 25
        // answers, and the total is 25 + 1 = 26.
        QTest::newRow("241 loop of 25: pages of ten from rows 0, 10, 20")
            << int(Lumox_LPCB) << int(bran_loop) << devices(addresses, 4, 2)
            << QStringList{heart, "4#1#2$101$10 x10", "4#1#2$111$10 x10", "4#1#2$121$5 x5"} << 26;
        // The addresses are out of order on purpose of the check: the requests keep the order of
        // the rows, 7, 3, 9, and are not sorted.
        QTest::newRow("22 loop: one request per device")
            << int(CONTROLLER_VelaN) << int(bran_loop) << devices({7, 3, 9}, 4, 2)
            << QStringList{"4#1#2$7$1 x1", "4#1#2$3$1 x1", "4#1#2$9$1 x1"} << 4;
        QTest::newRow("241 empty loop announces 1")
            << int(Lumox_LPCB) << int(bran_loop) << QList<QVariant>() << QStringList{heart} << 1;
        // Zones 61 and 100 get no request and are not counted either: one zone left makes a total
        // of 2.
        QTest::newRow("22 zones above 60 skipped")
            << int(CONTROLLER_VelaN) << int(bran_zone) << zones({"000005", "000061", "000100"}, 6)
            << QStringList{"6#13#5$1 x1"} << 2;
        QTest::newRow("160 zones: one request per zone")
            << int(CONTROLLER_Lumo8) << int(bran_zone) << zones({"000005", "000061"}, 6)
            << QStringList{"6#13#5$1 x1", "6#13#61$1 x1"} << 3;
        // The zone row is not turned into a request here. The total stays unannounced until the
        // card info tells the zone count, as "241 zones in pages" checks.
        QTest::newRow("241 zones ask for the card info first")
            << int(Lumox_LPCB) << int(bran_zone) << zones({"000005"}, 6)
            << QStringList{heart, "1#15# x1"} << -1;
        // The 60 rows are covered by 2 pages of request type 3 and 4 pages of type 4, each of ten:
        // 20 + 40 = 60 answers, announced as 61.
        QTest::newRow("241 key panel: two key pages, four LED pages")
            << int(Lumox_LPCB) << int(bran_zcb) << keys(3, 60)
            << QStringList{heart, "1#3#3$1$10 x10", "1#3#3$11$10 x10", "1#4#3$1$10 x10",
                           "1#4#3$11$10 x10", "1#4#3$21$10 x10", "1#4#3$31$10 x10"}
            << 61;
        QStringList velaKeys;
        for (int key = 1; key <= 64; ++key)
            velaKeys << QStringLiteral("1#3#3$%1$1 x1").arg(key);
        // Every key of the 64 the key editor shows and To Panel sends.
        QTest::newRow("22 key panel: 64 single keys")
            << int(CONTROLLER_VelaN) << int(bran_zcb) << keys(3, 64) << velaKeys << 65;
        QTest::newRow("241 loops: card info per page of rows")
            << int(Lumox_LPCB) << int(bran_loops) << plain(1) << QStringList{heart, "1#15# x1"} << 2;
        QTest::newRow("241 formulas: card info, nothing announced")
            << int(Lumox_LPCB) << int(bran_formula_mix) << QList<QVariant>()
            << QStringList{heart, "1#15# x1"} << -1;
        QTest::newRow("22 extended formulas: card info")
            << int(CONTROLLER_VelaN) << int(bran_formula) << QList<QVariant>()
            << QStringList{"1#15# x1"} << -1;
        // The second page starts at 20 because row 10 holds repeater 20; counting on from the
        // first page would give 11.
        QTest::newRow("241 repeaters: pages from rows 0 and 10, panel from the engine")
            << int(Lumox_LPCB) << int(bran_repeater)
            << repeaters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30})
            << QStringList{heart, "1#6#1$1$10 x10", "1#6#1$20$2 x2"} << 13;
        QTest::newRow("160 repeaters: one per row")
            << int(CONTROLLER_Lumo8) << int(bran_repeater) << repeaters({5, 8})
            << QStringList{"1#6#1$5$1 x1", "1#6#1$8$1 x1"} << 3;
        QTest::newRow("160 device types: one per row")
            << int(CONTROLLER_Lumo8) << int(bran_devtype) << devTypes({13, 2})
            << QStringList{"1#17#13$1 x1", "1#17#2$1 x1"} << 3;
        // Both rows fit one page, which starts at the first row's id, 13, and expects 2 answers.
        // The 160 above asks for each id by itself.
        QTest::newRow("241 device types: pages from the row's id")
            << int(Lumox_LPCB) << int(bran_devtype) << devTypes({13, 2})
            << QStringList{heart, "1#17#13$2 x2"} << 3;
        // The records are blank, so the starts 1 and 11 come from the row positions 0 and 10.
        QTest::newRow("22 models: pages by position")
            << int(CONTROLLER_VelaN) << int(bran_spec) << plain(12)
            << QStringList{"1#26#1$10 x10", "1#26#11$2 x2"} << 13;
        // The size is fixed: no rows are passed, and still 250 answers are expected and 251
        // announced.
        QTest::newRow("group: 250 panels in one request")
            << int(CONTROLLER_Lumo8) << int(bran_group) << QList<QVariant>()
            << QStringList{"1#20#1$250 x250"} << 251;
        QTest::newRow("241 log: card info")
            << int(Lumox_LPCB) << int(bran_log) << QList<QVariant>{QVariant()}
            << QStringList{heart, "1#15# x1"} << -1;
        QTest::newRow("241 panel: the heartbeat alone")
            << int(Lumox_LPCB) << int(bran_panel) << QList<QVariant>() << QStringList{heart} << -1;
        QTest::newRow("22 root: nothing")
            << int(CONTROLLER_VelaN) << int(bran_root) << QList<QVariant>() << QStringList() << -1;
    }

    void requests()
    {
        QFETCH(int, panelType);
        QFETCH(int, branch);
        QFETCH(QList<QVariant>, rows);
        QFETCH(QStringList, queue);
        QFETCH(int, announced);

        transfer engine;
        // The spy must be there before setSendData, which announces the total while it builds the
        // queue. The panel type has to be set before that call too, as it decides the requests.
        QSignalSpy counts(&engine, &transfer::sigSendUploadCount);
        engine.setPanelInfo(1, panelType);
        engine.setSendData(rows, eumTreeBranchType(branch), false);
        QCOMPARE(queueText(engine), queue);
        QCOMPARE(announcedCount(counts), announced);
    }

    // These panels get a fixed number of log pages without asking for the card info first.
    void serialLogPages_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("pages");
        QTest::newRow("22") << int(CONTROLLER_VelaN) << 50;
        QTest::newRow("160") << int(CONTROLLER_Lumo8) << 205;
    }

    void serialLogPages()
    {
        QFETCH(int, panelType);
        QFETCH(int, pages);
        transfer engine;
        QSignalSpy counts(&engine, &transfer::sigSendUploadCount);
        engine.setPanelInfo(1, panelType);
        engine.setSendData({QVariant()}, bran_log, false);
        const QStringList queue = queueText(engine);
        QCOMPARE(queue.size(), pages);
        QCOMPARE(queue.first(), QStringLiteral("1#18#1$10 x10"));
        // Pages start at 1, 11, 21 and so on: the last of 50 starts at 1 + 10 * 49 = 491, the last
        // of 205 at 2041. The totals are 501 and 2051.
        QCOMPARE(queue.last(), QStringLiteral("1#18#%1$10 x10").arg(1 + 10 * (pages - 1)));
        QCOMPARE(counts.last().at(0).toInt(), pages * 10 + 1);
    }

    // Follow-ups planned from the card info answer of a run, by panel type
    // and branch: the queue after the card info request completed.
    void followUps_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("branch");
        // Four counts in the order alarm, fault, action, mix, the order getFormulaCountIndex
        // gives.
        QTest::addColumn<QList<int>>("formulas");
        QTest::addColumn<int>("zoneCount");
        QTest::addColumn<int>("logCount");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("announced");

        // Only index 0 holds 3; the nines would show up as "x9" if another count were read.
        QTest::newRow("241 alarm formulas")
            << int(Lumox_LPCB) << int(bran_formula_alarm) << QList<int>{3, 9, 9, 9} << 0 << 0
            << QStringList{"1#11#1$1$0 x3"} << 4;
        QTest::newRow("241 mix formulas")
            << int(Lumox_LPCB) << int(bran_formula_mix) << QList<int>{9, 9, 9, 2} << 0 << 0
            << QStringList{"1#11#1$100$0 x2"} << 3;
        // A zero formula count plans nothing and announces nothing, whereas a zero zone count
        // below announces 0.
        QTest::newRow("241 no fault formulas")
            << int(Lumox_LPCB) << int(bran_formula_fault) << QList<int>{9, 0, 9, 9} << 0 << 0
            << QStringList() << -1;
        QTest::newRow("241 zones in pages")
            << int(Lumox_LPCB) << int(bran_zone) << QList<int>{0, 0, 0, 0} << 25 << 0
            << QStringList{"1#13#1$10 x10", "1#13#11$10 x10", "1#13#21$5 x5"} << 26;
        QTest::newRow("241 no zones")
            << int(Lumox_LPCB) << int(bran_zone) << QList<int>{0, 0, 0, 0} << 0 << 0
            << QStringList() << 0;
        // A negative count is handled like zero: no page, and 0 announced.
        QTest::newRow("241 negative zone count")
            << int(Lumox_LPCB) << int(bran_zone) << QList<int>{0, 0, 0, 0} << -5 << 0
            << QStringList() << 0;
        QTest::newRow("241 logs in pages")
            << int(Lumox_LPCB) << int(bran_log) << QList<int>{0, 0, 0, 0} << 0 << 12
            << QStringList{"1#18#1$10 x10", "1#18#11$2 x2"} << 13;
        QTest::newRow("241 card info of a loops run plans nothing")
            << int(Lumox_LPCB) << int(bran_loops) << QList<int>{5, 5, 5, 5} << 5 << 5
            << QStringList() << -1;
        // The count is read from index 0, although getFormulaCountIndex gives -1 for this branch.
        // Each formula gets a request of its own, so 3 formulas make 3 requests and a total of 4.
        QTest::newRow("22 extended formulas one by one")
            << int(CONTROLLER_VelaN) << int(bran_formula) << QList<int>{3, 0, 0, 0} << 0 << 0
            << QStringList{"1#11#1$0$1 x1", "1#11#2$0$1 x1", "1#11#3$0$1 x1"} << 4;
        QTest::newRow("22 no extended formulas")
            << int(CONTROLLER_VelaN) << int(bran_formula) << QList<int>{0, 0, 0, 0} << 0 << 0
            << QStringList() << 0;
    }

    void followUps()
    {
        QFETCH(int, panelType);
        QFETCH(int, branch);
        QFETCH(QList<int>, formulas);
        QFETCH(int, zoneCount);
        QFETCH(int, logCount);
        QFETCH(QStringList, queue);
        QFETCH(int, announced);

        transfer engine;
        QSharedPointer<ScriptedLink> link(new ScriptedLink);
        engine.setIO(link);
        engine.setPanelInfo(1, panelType);
        // A loops run asks for card info once per page of rows, so it needs a row to have anything
        // to answer. The other branches here ask without rows.
        engine.setSendData(branch == bran_loops ? plain(1) : QList<QVariant>(),
                           eumTreeBranchType(branch), false);
        // Attached after setSendData, so a total announced there is not seen. That is why the
        // loops row expects -1 although "241 loops" in requests_data announces 2.
        QSignalSpy counts(&engine, &transfer::sigSendUploadCount);
        engine.send();
        // Only the 241 queue begins with a heartbeat. It must be answered first, or the card info
        // answer would carry the heartbeat's serial number.
        if (panelType == Lumox_LPCB)
            answerLast(*link, new HeartEvent);
        CardInfoDefineEvent* card = new CardInfoDefineEvent;
        for (int i = 0; i < 4; ++i)
            card->m_nFormluaCount[i] = formulas.at(i);
        card->m_nZoneCount = zoneCount;
        card->m_nLogCount = logCount;
        answerLast(*link, card);

        // The answered requests have left the queue, so just the planned follow-ups remain.
        QCOMPARE(queueText(engine), queue);
        QCOMPARE(announcedCount(counts), announced);
    }

    // The log count is believed up to 100000 records.
    void networkLogUploadIsCapped()
    {
        transfer engine;
        QSharedPointer<ScriptedLink> link(new ScriptedLink);
        engine.setIO(link);
        engine.setPanelInfo(1, Lumox_LPCB);
        engine.setSendData({QVariant()}, bran_log, false);
        QSignalSpy counts(&engine, &transfer::sigSendUploadCount);
        engine.send();
        answerLast(*link, new HeartEvent);
        CardInfoDefineEvent* card = new CardInfoDefineEvent;
        // Above the limit: 123456 is cut to 100000, which gives 10000 pages, the last from 1 + 10
        // * 9999 = 99991, and a total of 100001.
        card->m_nLogCount = 123456;
        answerLast(*link, card);
        const QStringList queue = queueText(engine);
        QCOMPARE(queue.size(), 10000);
        QCOMPARE(queue.last(), QStringLiteral("1#18#99991$10 x10"));
        QCOMPARE(counts.last().at(0).toInt(), 100001);
    }

    // The index points into m_nFormluaCount of the card info. Branches without a count of their
    // own give -1, which callers must not use as an index.
    void formulaCountIndex()
    {
        QCOMPARE(transfer::getFormulaCountIndex(bran_formula_alarm), 0);
        QCOMPARE(transfer::getFormulaCountIndex(bran_formula_fault), 1);
        QCOMPARE(transfer::getFormulaCountIndex(bran_formula_action), 2);
        QCOMPARE(transfer::getFormulaCountIndex(bran_formula_mix), 3);
        QCOMPARE(transfer::getFormulaCountIndex(bran_formula), -1);
        QCOMPARE(transfer::getFormulaCountIndex(bran_zone), -1);
    }
};

QTEST_GUILESS_MAIN(tst_uploadBuilding)
#include "tst_uploadBuilding.moc"
