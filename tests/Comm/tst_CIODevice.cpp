/*
 * Checks the base device class and the signals that carry its answers. A plain device accepts each
 * call made here and emits nothing, while a small derived link produces answers and failures on
 * demand. Events travel as raw pointers whose ownership passes to whoever receives them, so a test
 * deletes what it takes out of a spy. Shared pointers to links and events are sent through a
 * separate emitter. Queued delivery needs the event loop, hence the waits before results are read.
 */
#include "Comm/CIODevice.h"
#include "Comm/HeartEvent.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A link that answers every event it is sent with a copy of it, as a real
// link reports a decoded answer, and remembers its target.
class EchoLink : public CIODevice
{
    Q_OBJECT
public:
    void sendEventToPanel(CfgEvent* event) override
    {
        auto* answer = new HeartEvent(*static_cast<HeartEvent*>(event));
        // The copy carries the panel id of the request, so it is replaced by the link's own; the 5
        // expected below can only come from setPanelId().
        answer->m_nPanelId = m_nPanelId;
        emit sendCfgEventCount(1);
        emit sendCfgEvent(answer, CE_SUCCESS);
    }
    void failSearch(eumCONNECTERROR error) { emit sendCfgEvent(nullptr, error); }
    void deliver(CfgEvent* event) { deliverAnswer(event, CE_SUCCESS); }
    int panelId() const { return m_nPanelId; }
    int panelType() const { return m_nPanelType; }
};

// An answer that counts its own end.
struct CountedHeart : HeartEvent {
    // Compared as an absolute number, so each test must free its events or later counts are off.
    static int alive;
    CountedHeart() { ++alive; }
    ~CountedHeart() override { --alive; }
};
int CountedHeart::alive = 0;

// Signals as the link factory and the transfer engine hand links and events on.
class Carrier : public QObject
{
    Q_OBJECT
signals:
    void sigLink(IOPTR link);
    void sigEvent(EventPtr event);
    void sigEvents(QList<EventPtr> events);
};

} // namespace

class tst_CIODevice : public QObject
{
    Q_OBJECT
private slots:
    void bareDeviceAcceptsEverythingAndAnswersNothing()
    {
        CIODevice device;
        QVERIFY(!device.parent());
        QSignalSpy answers(&device, &CIODevice::sendCfgEvent);
        QSignalSpy counts(&device, &CIODevice::sendCfgEventCount);
        QVERIFY(answers.isValid());

        QVERIFY(device.open(QVariant(QStringLiteral("127.0.0.1"))));
        QVERIFY(device.open(QVariant()));
        QVERIFY(device.isOpen());
        HeartEvent heart;
        device.sendEventToPanel(&heart);
        device.sendEventToPanel(nullptr);
        QVERIFY(device.close());
        // Gives anything posted to the event loop a chance to arrive before the counts are taken
        // as zero.
        QCoreApplication::processEvents();
        QCOMPARE(answers.count(), 0);
        QCOMPARE(counts.count(), 0);
    }

    void answersCanBeQueuedAndSpied()
    {
        EchoLink link;
        link.setPanelId(5);
        link.setPanelType(241);
        QCOMPARE(link.panelId(), 5);
        QCOMPARE(link.panelType(), 241);

        QSignalSpy spy(&link, &CIODevice::sendCfgEvent);
        QVERIFY(spy.isValid());
        QList<QPair<int, eumCONNECTERROR>> queued;
        QObject receiver;
        connect(&link, &CIODevice::sendCfgEvent, &receiver,
                [&](CfgEvent* event, eumCONNECTERROR error) {
                    queued.append({event ? event->m_nPanelId : -1, error});
                },
                Qt::QueuedConnection);

        HeartEvent heart;
        heart.m_nSerialId = 3;
        link.sendEventToPanel(&heart);
        link.failSearch(CE_NOTONE);
        link.failSearch(CE_NOTINMAINTAIN);
        QTRY_COMPARE(queued.size(), 3);

        QCOMPARE(queued.at(0), qMakePair(5, CE_SUCCESS));
        QCOMPARE(queued.at(1), qMakePair(-1, CE_NOTONE));
        QCOMPARE(queued.at(2), qMakePair(-1, CE_NOTINMAINTAIN));

        QCOMPARE(spy.count(), 3);
        // The queued lambda only reads the panel id, so the answer is freed here, and only after
        // the wait above has shown that the lambda has run.
        std::unique_ptr<CfgEvent> answer(spy.at(0).at(0).value<CfgEvent*>());
        QCOMPARE(answer->m_nSerialId, 3);
        QCOMPARE(spy.at(0).at(1).value<eumCONNECTERROR>(), CE_SUCCESS);
        QVERIFY(!spy.at(1).at(0).value<CfgEvent*>());
    }

    // The receiver owns an answer; a link nobody listens to any more frees
    // it instead of losing it.
    void answerWithoutReceiverIsFreed()
    {
        EchoLink link;
        link.deliver(new CountedHeart);
        QCOMPARE(CountedHeart::alive, 0);

        QSignalSpy spy(&link, &CIODevice::sendCfgEvent);
        // The spy counts as a connected receiver, so this time the answer must outlive the call
        // and is deleted by hand below.
        link.deliver(new CountedHeart);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(CountedHeart::alive, 1);
        delete spy.at(0).at(0).value<CfgEvent*>();
    }

    void linksAndEventsTravelThroughQueuedSignals()
    {
        Carrier carrier;
        IOPTR gotLink;
        EventPtr gotEvent;
        QList<EventPtr> gotEvents;
        QObject receiver;
        connect(&carrier, &Carrier::sigLink, &receiver, [&](IOPTR l) { gotLink = l; }, Qt::QueuedConnection);
        connect(&carrier, &Carrier::sigEvent, &receiver, [&](EventPtr e) { gotEvent = e; }, Qt::QueuedConnection);
        connect(&carrier, &Carrier::sigEvents, &receiver, [&](QList<EventPtr> l) { gotEvents = l; },
                Qt::QueuedConnection);
        QSignalSpy spy(&carrier, &Carrier::sigLink);
        QVERIFY(spy.isValid());

        IOPTR link(new CIODevice);
        EventPtr event(new HeartEvent);
        emit carrier.sigLink(link);
        emit carrier.sigEvent(event);
        emit carrier.sigEvents({event, event});
        // Queued calls to one receiver run in the order they were posted. The list was emitted
        // last, so once its two entries are here the link and the single event have arrived too.
        QTRY_COMPARE(gotEvents.size(), 2);
        QCOMPARE(gotLink, link);
        QCOMPARE(gotEvent, event);
        QCOMPARE(spy.at(0).at(0).value<IOPTR>(), link);
    }
};

QTEST_GUILESS_MAIN(tst_CIODevice)
#include "tst_CIODevice.moc"
