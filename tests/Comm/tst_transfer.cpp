/*
 * Drives the transfer engine through a scripted link, so that a case decides which answer arrives,
 * under which serial number and at what moment. The engine queues requests from the rows it is
 * given, sends the head, counts answers against it and moves on when the head is complete; signal
 * spies record progress, the final list and errors. A case sets the link and the panel before the
 * rows, because the queue depends on the panel type: network runs open with a heartbeat, serial
 * runs do not. Answers are handled inside the call that delivers them, so most checks follow
 * directly, and waiting is needed for time-outs and resends.
 */
#include "COM/CGlobal.h"
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/AnswerMatcher.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestRepeaterInfoEvent.h"
#include "Comm/RequestZCPKeyEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Comm/transfer.h"
#include "ScriptedLink.h"

#include <QPointer>
#include <QtTest>

namespace {

// The addresses run from 1 to n without gaps. A network upload groups them into pages of ten, so
// 25 rows make three requests, while a serial upload asks for one row at a time.
QList<QVariant> loopRows(int n, int panelId = 1, int loopId = 1)
{
    QList<QVariant> rows;
    for (int i = 1; i <= n; ++i) {
        DevInfoPtr dev(new DeviceInfo);
        dev->nPanelId = panelId;
        dev->nLoopId = loopId;
        dev->nOneCode = i;
        rows << QVariant::fromValue(dev);
    }
    return rows;
}

// Serves both as the answer to a network heartbeat and, with serial 0, as the acknowledgement a
// serial panel gives to a define.
CfgEvent* heart(int serial, int panelId, int status = 0)
{
    HeartEvent* event = new HeartEvent;
    event->m_nSerialId = serial;
    event->m_nPanelId = panelId;
    event->m_nStatus = status;
    return event;
}

// Loop and address matter on serial links, where they are what ties the answer to its request. On
// network links the serial number does that.
CfgEvent* device(int serial, int panelId, int oneCode = 1, int loopId = 1)
{
    LoopInfoDefineEvent* event = new LoopInfoDefineEvent;
    event->m_nSerialId = serial;
    event->m_nPanelId = panelId;
    event->m_nLoopId = loopId;
    event->m_nOneCode = oneCode;
    return event;
}

// Names no item beyond its panel, so the engine can tell such records from one another by their
// number alone.
CfgEvent* logRecord(int serial, int panelId)
{
    LogInfoDefineEvent* event = new LogInfoDefineEvent;
    event->m_nSerialId = serial;
    event->m_nPanelId = panelId;
    return event;
}

// A new event of the class T with one field set, as a table cell.
template <typename T, typename Set>
QSharedPointer<CfgEvent> make(Set set)
{
    // The lambdas take auto&, so each sees the concrete class T and can set its own fields, while
    // the result is returned as the base class to fit one type of table column.
    QSharedPointer<T> event(new T);
    set(*event);
    return event;
}

// Takes up to four formula counts. A shorter list leaves the other counters as the event's
// constructor set them, and entries after the fourth are ignored.
CfgEvent* cardInfo(int serial, int panelId, const QList<int>& formulas, int zones, int logs)
{
    CardInfoDefineEvent* event = new CardInfoDefineEvent;
    event->m_nSerialId = serial;
    event->m_nPanelId = panelId;
    for (int i = 0; i < 4 && i < formulas.size(); ++i)
        event->m_nFormluaCount[i] = formulas.at(i);
    event->m_nZoneCount = zones;
    event->m_nLogCount = logs;
    return event;
}

// An engine wired to a scripted link, with short answer periods.
struct Engine {
    // Members are built in this order and destroyed in reverse: the spies need the engine's
    // address when they are created, and they are gone before the engine is.
    QSharedPointer<ScriptedLink> link{new ScriptedLink};
    transfer engine;
    QSignalSpy progress{&engine, &transfer::sigSendProcessValues};
    QSignalSpy all{&engine, &transfer::sigSendAllRecvData};
    QSignalSpy errors{&engine, &transfer::sigSendErrorMsg};
    QSignalSpy announced{&engine, &transfer::sigSendUploadCount};

    Engine(int panelId, int panelType)
    {
        // In milliseconds, and distinct so that a test can tell which period is running: three
        // silent answer periods take 180 ms, while the wait after a heartbeat lasts 600 ms for
        // each send.
        transfer::Periods periods;
        periods.answer = 60;
        periods.serialLog = 90;
        periods.afterHeart = 600;
        engine.setPeriods(periods);
        engine.setIO(link);
        engine.setPanelInfo(panelId, panelType);
    }

    // Valid only after something has been sent, since last() must not be called on an empty list.
    int lastSerial() const { return link->sentSerials().last(); }
    QString lastError() const { return errors.isEmpty() ? QString() : errors.last().at(0).toString(); }
};

} // namespace

class tst_transfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The spies store signal arguments as variants, which requires registered types. The list
        // is registered under the spelling that uses the alias, as a signal's parameter is looked
        // up by its written name.
        qRegisterMetaType<QList<EventPtr>>("QList<EventPtr>");
        qRegisterMetaType<QSharedPointer<CfgEvent>>();
        CfgEvent::registerMetaTypes();
    }

    void init()
    {
        // The mode is global and some rows of resultCheck switch it on; without this reset it
        // would leak into the tests that follow.
        CGlobal::instance()->setNetMode(false);
    }

    // A network upload of a loop: heartbeat, then pages of ten; every answer
    // counts, the head goes when its last answer is in, the run ends with
    // the whole list of answers.
    void countsAnswersAndSendsNextWhenComplete()
    {
        Engine e(1, Lumox_LPCB);
        e.engine.setSendData(loopRows(25), bran_loop, false);
        QVERIFY(e.engine.checkUpdownloadData());
        // The heartbeat counts as one expected answer, so 25 devices need 26.
        QCOMPARE(e.engine.getNeededRecvCount(), 1 + 10 + 10 + 5);

        e.engine.setCancelState(false);
        e.engine.send();
        // The pages are queued but held back until the panel has answered the heartbeat.
        QCOMPARE(e.link->sentTypes(), QList<int>{CfgEvent::Heart});

        e.link->answer(heart(e.lastSerial(), 1));
        QCOMPARE(e.link->sentTypes().last(), int(CfgEvent::RequestLoopInfo));
        int total = 1;
        for (int page = 0; page < 3; ++page) {
            // All answers of a page carry the serial number of its one request, so it is read
            // once, before the last answer makes the engine send the next page.
            const int serial = e.lastSerial();
            const int answers = page < 2 ? 10 : 5;
            for (int i = 0; i < answers; ++i) {
                // The heartbeat and the first page make 2, and each completed page adds one.
                QCOMPARE(e.link->sentCount(), 2 + page); // nothing new until the page is complete
                e.link->answer(device(serial, 1, i + 1));
                ++total;
            }
        }
        QCOMPARE(e.link->sentCount(), 4);
        QCOMPARE(e.progress.size(), total);
        QCOMPARE(e.progress.last().at(0).toInt(), 26);
        QCOMPARE(e.all.size(), 1);
        // The final list holds the heartbeat's answer too: 1 + 25 events.
        QCOMPARE(e.all.first().at(0).value<QList<EventPtr>>().size(), 26);
        QCOMPARE(e.engine.getNeededRecvCount(), 0);
        QVERIFY(e.errors.isEmpty());
    }

    // Once the first answer is in, the rest is waited for as long as answers
    // keep coming; after three silent periods the run ends, the lost answer
    // is never asked for again and nothing of the run is handed out.
    void pageShortOfAnswersTimesOut_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("period"); // ms, as set below
        QTest::newRow("network loop page") << int(Lumox_LPCB) << 200;
        QTest::newRow("serial log page") << int(CONTROLLER_Lumo8) << 300;
    }

    void pageShortOfAnswersTimesOut()
    {
        QFETCH(int, panelType);
        QFETCH(int, period);
        Engine e(1, panelType);
        transfer::Periods periods; // long enough for a busy machine
        periods.answer = 200;
        periods.serialLog = 300;
        periods.afterHeart = 2000;
        e.engine.setPeriods(periods);
        // The network case is one page of ten devices. The serial case needs no rows, since a log
        // upload plans its own pages.
        const bool network = panelType == Lumox_LPCB;
        e.engine.setSendData(network ? loopRows(10) : QList<QVariant>(),
                             network ? bran_loop : bran_log, false);
        e.engine.send();
        // Until the heartbeat is answered no page is in flight, and the device answers below would
        // belong to nothing.
        if (network)
            e.link->answer(heart(e.lastSerial(), 1));
        const int sent = e.link->sentCount();
        const int serial = e.lastSerial();
        auto answer = [&](int i) {
            e.link->answer(network ? device(serial, 1, i) : logRecord(0, 1));
        };
        // Answers keep coming, each a little inside the period: no time-out.
        for (int i = 1; i <= 5; ++i) {
            // Five waits of half a period add up to two and a half periods, 500 ms for the network
            // case. A period that was not restarted by each answer would have run out on the way.
            answer(i);
            QTest::qWait(period / 2);
        }
        // Stops at nine of ten answers, so the page stays incomplete and silence begins here.
        for (int i = 6; i <= 9; ++i)
            answer(i);
        QVERIFY(e.errors.isEmpty());
        QElapsedTimer silence;
        silence.start();
        QTRY_COMPARE_WITH_TIMEOUT(e.errors.size(), 1, 20 * period);
        // For a period of 200 ms the run must last at least 570 ms after the last answer, which
        // shows that all three periods were waited for.
        QVERIFY(silence.elapsed() >= 3 * period * 95 / 100); // coarse timers may fire 5% early
        QCOMPARE(e.lastError(), QStringLiteral("Communication time out!"));
        QCOMPARE(e.link->sentCount(), sent);
        QVERIFY(e.all.isEmpty());
        QVERIFY(e.engine.getCancelState());
        QCOMPARE(e.engine.getNeededRecvCount(), 0);
        answer(10); // too late
        // Longer than the three silent periods that end a run, so a second time-out or a late
        // final list would have appeared by then.
        QTest::qWait(4 * period);
        QVERIFY(e.all.isEmpty());
        QCOMPARE(e.errors.size(), 1);
    }

    void ignoresAnswersForUnknownSerials()
    {
        Engine e(1, Lumox_LPCB);
        e.engine.setSendData(loopRows(3), bran_loop, false);
        e.engine.send();
        const int needed = e.engine.getNeededRecvCount();
        // The offset gives a number that differs from the one in flight, and the remainder keeps
        // it within the range the engine uses, 0 to 999999.
        const int stranger = (e.lastSerial() + 500) % 1000000;
        e.link->answer(heart(stranger, 1));
        e.link->answer(heart(stranger, 1));
        QVERIFY(e.progress.isEmpty());
        QCOMPARE(e.engine.getNeededRecvCount(), needed);
        QCOMPARE(e.link->sentCount(), 1);
    }

    // Serial links give every answer serial 0: it counts against the event in flight.
    void serialPanelCountsAnswersAgainstEventInFlight()
    {
        Engine e(1, CONTROLLER_VelaN);
        e.engine.setSendData(loopRows(2), bran_loop, false);
        e.engine.send();
        // The number 777 was never sent, yet the answer counts: for a serial panel the engine goes
        // by kind and address and does not look at the serial number.
        e.link->answer(device(777, 1));
        QCOMPARE(e.progress.size(), 1);
        // There is no heartbeat here and one request per row, so the first answer completes the
        // head and the second request goes out at once.
        QCOMPARE(e.link->sentCount(), 2);
        e.link->answer(device(0, 1, 2));
        QCOMPARE(e.all.size(), 1);
    }

    // Serial answers carry no serial number: an answer to an earlier send
    // (the panel answered a resend too) is told by its kind and the item it
    // names. It is dropped: not counted, and no sign of life, so the event
    // in flight is still resent and the run finishes only with an answer
    // for every row.
    void lateSerialAnswerIsNotCounted()
    {
        Engine e(1, CONTROLLER_VelaN);
        e.engine.setSendData(loopRows(3), bran_loop, false);
        e.engine.send();
        // The first request stays unanswered for one period of 60 ms and is sent again, so the
        // panel now owes two answers to it.
        QTRY_COMPARE_WITH_TIMEOUT(e.link->sentCount(), 2, 1000); // a resend
        e.link->answer(device(0, 1, 1));
        // The first answer completes row 1 and the request for address 2 follows. From here on,
        // another answer for address 1 is surplus.
        QCOMPARE(e.link->sentCount(), 3);
        e.link->answer(device(0, 1, 1)); // the answer to the resend
        e.link->answer(heart(0, 1));     // a define's acknowledgement
        e.link->answer(device(0, 1, 2, 7)); // another loop
        QVERIFY(e.progress.size() == 1);
        // The fourth send repeats the request for address 2. Had one of the three stray answers
        // restarted the period or counted, this resend would be late or missing.
        QTRY_COMPARE_WITH_TIMEOUT(e.link->sentCount(), 4, 1000); // still resent
        e.link->answer(device(0, 1, 2));
        e.link->answer(device(0, 1, 3));
        QCOMPARE(e.all.size(), 1);
        // The addresses are compared in order, since a list of the right length could still hold
        // address 1 twice in place of a missing row.
        QList<int> addresses;
        for (const EventPtr& answer : e.all.first().at(0).value<QList<EventPtr>>())
            addresses << answer.dynamicCast<LoopInfoDefineEvent>()->m_nOneCode;
        QCOMPARE(addresses, (QList<int>{1, 2, 3}));
        QVERIFY(e.errors.isEmpty());
    }

    // Each row pairs an event in flight with an answer and says whether they belong together. The
    // matcher is called directly, so no engine, link or timer takes part.
    void serialAnswerBelongsToEvent_data()
    {
        QTest::addColumn<QSharedPointer<CfgEvent>>("event");
        QTest::addColumn<QSharedPointer<CfgEvent>>("answer");
        QTest::addColumn<bool>("belongs");

        // Asks for loop 2 from address 17. The rows below change one part at a time, so each shows
        // that this part alone decides.
        auto loopRequest = make<RequestLoopInfoEvent>([](auto& e) { e.m_nLoopId = 2; e.m_nStartOneCode = 17; });
        auto loopAnswer = [](int loop, int address) {
            return make<LoopInfoDefineEvent>([=](auto& e) { e.m_nLoopId = loop; e.m_nOneCode = address; });
        };
        QTest::newRow("loop device asked for") << loopRequest << loopAnswer(2, 17) << true;
        QTest::newRow("loop device, other address") << loopRequest << loopAnswer(2, 16) << false;
        QTest::newRow("loop device, other loop") << loopRequest << loopAnswer(3, 17) << false;
        QTest::newRow("loop request, acknowledgement") << loopRequest << make<HeartEvent>([](auto&) {}) << false;
        QTest::newRow("zone asked for")
            << make<RequestZoneInfoEvent>([](auto& e) { e.m_nStartZone = 300; })
            << make<ZoneInfoDefineEvent>([](auto& e) { e.m_nZone = 300; }) << true;
        QTest::newRow("other zone")
            << make<RequestZoneInfoEvent>([](auto& e) { e.m_nStartZone = 5; })
            << make<ZoneInfoDefineEvent>([](auto& e) { e.m_nZone = 4; }) << false;
        // A key above 127 comes back negative when its byte is read as signed: 200 becomes -56.
        // The matcher has to treat both as the same key.
        QTest::newRow("key, signed byte read back")
            << make<RequestZCPKeyEvent>([](auto& e) { e.m_nStartKey = 200; })
            << make<ZCPKeyDefineEvent>([](auto& e) { e.m_nKey = 200 - 256; }) << true;
        QTest::newRow("other key")
            << make<RequestZCPKeyEvent>([](auto& e) { e.m_nStartKey = 3; })
            << make<ZCPKeyDefineEvent>([](auto& e) { e.m_nKey = 2; }) << false;
        QTest::newRow("other repeater")
            << make<RequestRepeaterInfoEvent>([](auto& e) { e.m_nStartKey = 3; })
            << make<RepeaterInfoDefineEvent>([](auto& e) { e.m_nKey = 4; }) << false;
        QTest::newRow("device type asked for")
            << make<RequestDevNameEvent>([](auto& e) { e.m_nStartId = 25; })
            << make<DevNameDefineEvent>([](auto& e) { e.m_nId = 25; }) << true;
        QTest::newRow("other device type")
            << make<RequestDevNameEvent>([](auto& e) { e.m_nStartId = 25; })
            << make<DevNameDefineEvent>([](auto& e) { e.m_nId = 24; }) << false;
        QTest::newRow("card information")
            << make<RequestCardInfoEvent>([](auto&) {}) << make<CardInfoDefineEvent>([](auto&) {}) << true;
        QTest::newRow("card request, loop device")
            << make<RequestCardInfoEvent>([](auto&) {}) << loopAnswer(2, 17) << false;
        // Formula answers and log records name no item that could be compared, so the kind alone
        // decides.
        QTest::newRow("formula")
            << make<RequestFormulaEvent>([](auto&) {}) << make<FormulaDefineEvent>([](auto&) {}) << true;
        QTest::newRow("log record")
            << make<RequestLogInfoEvent>([](auto&) {}) << make<LogInfoDefineEvent>([](auto&) {}) << true;
        // A define is answered by a heartbeat event. The same heartbeat does not belong to a
        // request, as the loop row above shows.
        QTest::newRow("define, acknowledgement")
            << make<ZoneInfoDefineEvent>([](auto&) {}) << make<HeartEvent>([](auto&) {}) << true;
        QTest::newRow("define, loop device") << make<ZoneInfoDefineEvent>([](auto&) {}) << loopAnswer(2, 17)
                                             << false;
    }

    void serialAnswerBelongsToEvent()
    {
        QFETCH(QSharedPointer<CfgEvent>, event);
        QFETCH(QSharedPointer<CfgEvent>, answer);
        QFETCH(bool, belongs);
        QCOMPARE(AnswerMatcher::belongsTo(event.data(), answer.data()), belongs);
    }

    // A link the engine let go (a reset, a cancel) may live on in the link
    // factory; whatever it still delivers is no answer of the next run.
    void releasedLinkAnswersNoMore()
    {
        Engine e(1, CONTROLLER_VelaN);
        e.engine.setSendData(loopRows(1), bran_loop, false);
        e.engine.send();
        // Ends the first run while its request is still unanswered, so the old link has an answer
        // left to deliver.
        e.engine.setCancelState(true);

        QSharedPointer<ScriptedLink> next(new ScriptedLink);
        e.engine.setIO(next);
        e.engine.setPanelInfo(1, CONTROLLER_VelaN);
        e.engine.setSendData(loopRows(1), bran_loop, false);
        e.engine.setCancelState(false);
        e.engine.send();
        // The second run asks for the same loop and address, so the matcher would accept this
        // answer. It can be dropped only because the engine no longer listens to the old link.
        e.link->answer(device(0, 1, 1)); // the old link's late answer
        QVERIFY(e.progress.isEmpty());
        next->answer(device(0, 1, 1));
        QCOMPARE(e.all.size(), 1);
    }

    void cancelEmptiesTheRunAndDropsLateAnswers()
    {
        Engine e(1, Lumox_LPCB);
        e.engine.setSendData(loopRows(12), bran_loop, false);
        e.engine.send();
        // The number of a heartbeat that really was sent, taken before the cancel. Its late answer
        // is dropped because the run is over, not because the number is unknown.
        const int serial = e.lastSerial();
        e.engine.setCancelState(true);
        QVERIFY(e.engine.getCancelState());
        QCOMPARE(e.engine.getNeededRecvCount(), 0);
        QVERIFY(e.engine.sendQueue().isEmpty());
        e.link->answer(heart(serial, 1));
        QVERIFY(e.progress.isEmpty());
        QVERIFY(e.all.isEmpty());
        e.engine.setCancelState(false);
        QVERIFY(!e.engine.getCancelState());
    }

    void serialNumbersWrapAfter999999()
    {
        // Has to be set before setSendData, which gives out the numbers while it builds the queue;
        // send() is not needed for this check.
        CGlobal::instance()->m_nSerial = 999998;
        Engine e(1, CONTROLLER_VelaN);
        e.engine.setSendData(loopRows(3), bran_loop, false);
        QList<int> serials;
        for (const EventPtr& event : e.engine.sendQueue())
            serials << event->m_nSerialId;
        QCOMPARE(serials, (QList<int>{999998, 999999, 0}));
        // Zero is an ordinary number after the wrap, so the event that carries it must still be
        // found and expect its one answer.
        QCOMPARE(e.engine.expectedCount(0), 1);
    }

    // A silent serial panel: the event goes out three times, then the run
    // ends with "Communication time out!" and the cancel state, so that the
    // caller's wait ends.
    void silentSerialPanelTimesOutAndEndsTheRun()
    {
        Engine e(3, CONTROLLER_Lumo8);
        e.engine.setSendData(loopRows(2), bran_loop, false);
        e.engine.send();
        // Three periods of 60 ms are enough for the run to end; the larger limit allows for a busy
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(e.errors.size(), 1, 2000);
        QCOMPARE(e.lastError(), QStringLiteral("Communication time out!"));
        QCOMPARE(e.link->sentCount(), 3);
        const QStringList sent = e.link->sentTexts();
        // A resend repeats the text unchanged, its serial number included, and does not move on to
        // the second row.
        QCOMPARE(sent.at(1), sent.at(0));
        QCOMPARE(sent.at(2), sent.at(0));
        QVERIFY(e.engine.getCancelState());
        QCOMPARE(e.engine.getNeededRecvCount(), 0);
        // Five further periods in which neither a fourth send nor a second error may come.
        QTest::qWait(300);
        QCOMPARE(e.link->sentCount(), 3);
        QCOMPARE(e.errors.size(), 1);
    }

    // A network panel is waited for: the first event after the heartbeat
    // gets the long period, is resent twice and then the engine keeps
    // waiting without an error. The heartbeat itself is never resent.
    void networkPanelResendsAndKeepsWaiting()
    {
        Engine e(1, Lumox_LPCB);
        e.engine.setSendData(loopRows(3), bran_loop, false);
        e.engine.send();
        QTest::qWait(250); // several short periods: the heartbeat is not resent
        QCOMPARE(e.link->sentCount(), 1);
        e.link->answer(heart(e.lastSerial(), 1));
        QCOMPARE(e.link->sentCount(), 2);
        // Well past the short period of 60 ms but within the 600 ms that apply after the
        // heartbeat, so a resend at this point would mean that the wrong period runs.
        QTest::qWait(300);
        QCOMPARE(e.link->sentCount(), 2); // the long period after the heartbeat runs
        // Four sends are the heartbeat, the request and its two resends.
        QTRY_COMPARE_WITH_TIMEOUT(e.link->sentCount(), 4, 3000);
        // More than two long periods, enough for another resend or a time-out to show if the
        // engine had not settled into waiting.
        QTest::qWait(1400);
        QCOMPARE(e.link->sentCount(), 4);
        QVERIFY(e.errors.isEmpty());
        QVERIFY(!e.engine.getCancelState());
        // The resends kept the request's serial number, so late answers still complete it and the
        // run ends normally.
        for (int i = 1; i <= 3; ++i)
            e.link->answer(device(e.lastSerial(), 1, i));
        QCOMPARE(e.all.size(), 1);
    }

    // The last log page of a serial panel completes with the count the link
    // decoded from the panel's burst.
    void lastSerialLogPageTakesAnnouncedCount()
    {
        Engine e(1, CONTROLLER_VelaN);
        e.engine.setSendData({}, bran_log, false);
        // The pages are planned before the panel has said how many records it has: 50 requests of
        // ten records each, while the announced count is one higher than those 500.
        QCOMPARE(e.engine.sendQueue().size(), 50);
        QCOMPARE(e.announced.last().at(0).toInt(), 501);
        e.engine.send();
        for (int page = 0; page < 49; ++page) {
            // Sent ahead of each earlier page to show that an announced count does not disturb a
            // page that expects its full ten records.
            e.link->announce(10); // not the last page: no effect
            for (int i = 0; i < 10; ++i)
                e.link->answer(logRecord(0, 1));
        }
        QCOMPARE(e.link->sentCount(), 50);
        // The announcement must come before the records. It lowers what the last page waits for
        // from ten to three, so the third record ends the run.
        e.link->announce(3);
        for (int i = 0; i < 3; ++i)
            e.link->answer(logRecord(0, 1));
        QCOMPARE(e.all.size(), 1);
        // 49 full pages and the short one: 490 + 3 records.
        QCOMPARE(e.all.first().at(0).value<QList<EventPtr>>().size(), 493);
    }

    // Covers what the engine makes of an answer's result code and panel id. A selected id of 0
    // stands for no selection, and the rows with a null event are those where the link reports an
    // error without an answer.
    void resultCheck_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("netMode");
        QTest::addColumn<int>("answerPanel");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("nullEvent");
        QTest::addColumn<QString>("message"); // empty: accepted

        QTest::newRow("same panel") << 7 << false << 7 << int(CE_SUCCESS) << false << "";
        QTest::newRow("no panel selected") << 0 << false << 5 << int(CE_SUCCESS) << false << "";
        QTest::newRow("other panel") << 7 << false << 5 << int(CE_SUCCESS) << false
                                     << "Panel id is 5, def selected id is 7";
        // The ids differ just as in the row before, but network mode switches the comparison off.
        QTest::newRow("other panel, network mode") << 7 << true << 5 << int(CE_SUCCESS) << false << "";
        QTest::newRow("not in maintenance") << 7 << false << 0 << int(CE_NOTINMAINTAIN) << true
                                            << "Panel not in maintain mode";
        QTest::newRow("not one, selected") << 7 << false << 0 << int(CE_NOTONE) << true
                                           << "PanelId:7 not connected";
        QTest::newRow("not one, none selected") << 0 << false << 0 << int(CE_NOTONE) << true
                                                << "No panel connected";
        QTest::newRow("panel does not exist") << 7 << false << 7 << int(CE_ExistFail) << false
                                              << "The Target Panel is not Exist";
        // These two codes raise no error: the answer counts as if the result had been a success.
        QTest::newRow("unknown result") << 7 << false << 7 << int(CE_UNKOWN) << false << "";
        QTest::newRow("no panel result") << 7 << false << 7 << int(CE_NOPANEL) << false << "";
    }

    void resultCheck()
    {
        QFETCH(int, selected);
        QFETCH(bool, netMode);
        QFETCH(int, answerPanel);
        QFETCH(int, error);
        QFETCH(bool, nullEvent);
        QFETCH(QString, message);

        // Set before the engine is created, so that the mode holds for the whole run; init
        // switches it off again before the next row.
        CGlobal::instance()->setNetMode(netMode);
        Engine e(selected, Lumox_LPCB);
        e.engine.setSendData(loopRows(1), bran_loop, false);
        e.engine.send();
        // The error rows without an event must be judged by the code alone, before anything is
        // read from the answer.
        e.link->answer(nullEvent ? nullptr : heart(e.lastSerial(), answerPanel),
                       eumCONNECTERROR(error));
        if (message.isEmpty()) {
            // An accepted heartbeat counts once and releases the request behind it, which makes
            // two sends. A refused one counts nothing, empties the run and leaves the heartbeat as
            // the only send.
            QVERIFY(e.errors.isEmpty());
            QVERIFY(!e.engine.getCancelState());
            QCOMPARE(e.progress.size(), 1);
            QCOMPARE(e.link->sentCount(), 2);
        } else {
            QCOMPARE(e.errors.size(), 1);
            QCOMPARE(e.lastError(), message);
            QVERIFY(e.engine.getCancelState());
            QVERIFY(e.progress.isEmpty());
            QCOMPARE(e.engine.getNeededRecvCount(), 0);
            QCOMPARE(e.link->sentCount(), 1);
        }
    }

    // A refusal resets the engine inside the link's own signal: a link the
    // engine holds alone must outlive that signal.
    void refusalKeepsTheLinkAliveThroughItsSignal()
    {
        transfer engine;
        QPointer<ScriptedLink> link;
        {
            // The shared pointer ends with this block, so the engine is left as the sole owner,
            // and the QPointer watches the object without keeping it alive.
            QSharedPointer<ScriptedLink> owned(new ScriptedLink);
            link = owned.data();
            engine.setIO(owned);
        }
        engine.setPanelInfo(1, Lumox_LPCB);
        engine.setSendData(loopRows(1), bran_loop, false);
        engine.send();
        // The refusal is handled while this call is still running inside the link. If the engine
        // let go of its last reference directly, the link would be destroyed under its own
        // function.
        link->answer(nullptr, CE_NOTONE);
        QVERIFY(engine.getCancelState());
        QTRY_VERIFY(link.isNull()); // released from the event loop
    }

    // Follow-up requests come from the card info answer that completes the
    // head; the same answer again plans nothing.
    void cardInfoPlansFollowUpsOnce()
    {
        Engine e(1, Lumox_LPCB);
        e.engine.setSendData({}, bran_formula_alarm, false);
        e.engine.send();
        e.link->answer(heart(e.lastSerial(), 1));
        QCOMPARE(e.link->sentTypes().last(), int(CfgEvent::RequestCardInfo));
        // Kept in a variable because the first answer completes the request, after which
        // lastSerial() would give the number of the formula request.
        const int cardSerial = e.lastSerial();
        e.link->answer(cardInfo(cardSerial, 1, {3, 0, 0, 0}, 0, 0));
        e.link->answer(cardInfo(cardSerial, 1, {3, 0, 0, 0}, 0, 0));
        // Three formulas fit into one request that expects three answers. Planning them a second
        // time would give two requests and six answers.
        QCOMPARE(e.engine.sendQueue().size(), 1);
        QCOMPARE(e.engine.getNeededRecvCount(), 3);
        QCOMPARE(e.announced.last().at(0).toInt(), 4);
        QCOMPARE(e.link->sentTypes().last(), int(CfgEvent::RequestFormula));
        QVERIFY(e.link->sentTexts().last().endsWith(QStringLiteral("#11#1$1$0")));
    }

    void emptyQueueIsInvalid()
    {
        Engine e(1, CONTROLLER_VelaN);
        // A download without rows has nothing to send, so the queue stays empty. The check reports
        // this through the error signal as well as by its result, which lets a caller stop before
        // send().
        e.engine.setSendData({}, bran_loop, true);
        QVERIFY(!e.engine.checkUpdownloadData());
        QCOMPARE(e.lastError(), QStringLiteral("The send Data is invalid!"));
    }
};

QTEST_GUILESS_MAIN(tst_transfer)
#include "tst_transfer.moc"
