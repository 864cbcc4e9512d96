/*
 * Runs the serial link against a port that records its pauses, writes and parity changes, and
 * compares those steps as one line of text. A small protocol class supplies frames and decodes
 * answers, which leaves the transport to be tested: pacing by panel type, gathering of chunks,
 * delivery of events and the tally of answers owed. The recording port has to be installed before
 * a link is opened, and last() then gives the port of the latest one. The tally outlives a link,
 * so the case that counts it first clears what others left.
 */
#include "Comm/CIOCOM.h"
#include "Comm/HeartEvent.h"
#include "RecordingSerialPort.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A protocol whose frame is the event's panel id repeated, and whose answer
// is complete once `m_answerSize` bytes are in: one heartbeat per byte.
class TestLink : public CIOCOM
{
    Q_OBJECT
public:
    // The panel id sets the length of the frame, not its content: id 2 gives "xx" and id 0 an
    // empty frame.
    QByteArray cfgEvent2String(CfgEvent* event) override
    {
        m_eventType = static_cast<CfgEvent::Type>(event->type());
        return QByteArray(event->m_nPanelId, 'x');
    }
    // An empty list tells the link that the answer is still incomplete. The bytes are left in
    // place here, so dropping them after a successful decode is up to the link. Whoever receives
    // the events has to delete them.
    QList<CfgEvent*> String2cfgEvent() override
    {
        ++m_decodeCalls;
        QList<CfgEvent*> events;
        if (m_recvArray.size() >= m_answerSize)
            for (int i = 0; i < m_recvArray.size(); ++i)
                events.append(new HeartEvent);
        return events;
    }
    QByteArray received() const { return m_recvArray; }

    // With 1, whatever arrives is a complete answer; cases about incomplete answers raise it.
    int m_answerSize = 1;
    // Counts attempts, including those that found the answer incomplete.
    int m_decodeCalls = 0;
};

comInfo portSettings(const QString& name, QSerialPort::Parity parity = QSerialPort::MarkParity)
{
    return comInfo{name, QSerialPort::Baud9600, QSerialPort::Data8, parity, QSerialPort::OneStop};
}

// The recorded steps as text: "pause350 clear M w01 flush drain S ..."
QString trace(const RecordingSerialPort* port)
{
    QStringList parts;
    for (const RecordingSerialPort::Step& step : port->steps) {
        switch (step.op) {
        case RecordingSerialPort::Pause: parts << QStringLiteral("pause%1").arg(step.value); break;
        case RecordingSerialPort::Clear: parts << QStringLiteral("clear"); break;
        case RecordingSerialPort::Flush: parts << QStringLiteral("flush"); break;
        case RecordingSerialPort::Drain: parts << QStringLiteral("drain"); break;
        case RecordingSerialPort::Write:
            // Two hex digits, so the byte 7 reads "w07".
            parts << QStringLiteral("w%1").arg(step.value, 2, 16, QLatin1Char('0'));
            break;
        case RecordingSerialPort::SetParity:
            parts << (step.value == QSerialPort::MarkParity ? QStringLiteral("M")
                      : step.value == QSerialPort::SpaceParity ? QStringLiteral("S")
                      : QStringLiteral("P%1").arg(step.value));
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_CIOCOM : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;

    // An open link of the panel type on a fresh recording port, its
    // opening steps forgotten.
    TestLink* openLink(int panelType, QSerialPort::Parity parity = QSerialPort::MarkParity)
    {
        // The caller owns the link. One that failed to open is returned too, with the recorded
        // steps left alone.
        auto* link = new TestLink;
        link->setPanelType(panelType);
        link->setPanelId(1);
        if (!link->open(QVariant::fromValue(portSettings(QStringLiteral("/dev/ttyTEST"), parity))))
            return link;
        RecordingSerialPort::last()->steps.clear();
        return link;
    }

private slots:
    void initTestCase()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        // Needed before the first open(), so that links get a recording port instead of a real
        // one.
        RecordingSerialPort::install();
    }
    void cleanupTestCase()
    {
        RecordingSerialPort::uninstall();
        delete m_app;
    }

    void openAppliesSettingsAndCloseReleasesPort()
    {
        TestLink link;
        QVERIFY(!link.isOpen());
        QVERIFY(link.close()); // never opened

        // Speed, parity and stop bits differ from those in portSettings(), so a value fixed in the
        // link would show.
        comInfo info{QStringLiteral("/dev/ttyUSB3"), QSerialPort::Baud19200, QSerialPort::Data8,
                     QSerialPort::SpaceParity, QSerialPort::TwoStop};
        QVERIFY(link.open(QVariant::fromValue(info)));
        QVERIFY(link.isOpen());
        RecordingSerialPort* port = RecordingSerialPort::last();
        QCOMPARE(port->m_name, QStringLiteral("/dev/ttyUSB3"));
        QCOMPARE(port->m_baudRate, 19200);
        QCOMPARE(port->parity(), QSerialPort::SpaceParity);
        QCOMPARE(port->m_dataBits, QSerialPort::Data8);
        QCOMPARE(port->m_stopBits, QSerialPort::TwoStop);
        QCOMPARE(link.getBaudRate(), QSerialPort::Baud19200);

        // Turns null when the port is destroyed. It is checked straight after close(), with no
        // event loop in between, so the port has to be deleted at once and not just closed.
        QPointer<RecordingSerialPort> guard(port);
        QVERIFY(link.close());
        QVERIFY(!link.isOpen());
        QVERIFY(guard.isNull());
    }

    void openFailsAndNoPortWritesNothing()
    {
        TestLink link;
        QVERIFY(!link.open(QVariant::fromValue(portSettings(QStringLiteral("/dev/missing")))));
        QVERIFY(!link.open(QVariant(42))); // no comInfo: an empty port name
        QVERIFY(!link.isOpen());

        TestLink closed;
        closed.setPanelType(CONTROLLER_VelaN);
        closed.writeCom(QByteArray("\x01\x02", 2)); // no port: must not crash
    }

    // The address byte with mark parity, the rest with space parity, each
    // byte on its own after its pause; the parity switch waits until the
    // address byte has left the line.
    void velaNFramePacing()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        RecordingSerialPort* port = RecordingSerialPort::last();
        // Byte 21 goes out with mark parity after the long pause of 350. The port then drains
        // before space parity is set, and 07 and 05 each follow a pause of 5.
        link->writeCom(QByteArray::fromHex("210705"));
        QCOMPARE(trace(port), QStringLiteral("pause350 clear M w21 flush drain S pause5 w07 flush pause5 w05 flush"));
        // The parity in force as each byte was written: mark for the first, space for the other
        // two.
        QCOMPARE(port->parities(), QStringLiteral("MSS"));

        port->steps.clear();
        // With no byte to follow there is nothing to switch for, so neither a drain nor space
        // parity appears. The new frame also has to return to mark parity, since the one before
        // ended on space.
        link->writeCom(QByteArray::fromHex("51"));
        QCOMPARE(trace(port), QStringLiteral("pause350 clear M w51 flush"));
    }

    // A line still sending the address byte holds the frame at the parity
    // switch; the drain's end lets it go on.
    void velaNParitySwitchWaitsForTheDrain()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        RecordingSerialPort* port = RecordingSerialPort::last();
        port->holdDrains = true;
        link->writeCom(QByteArray::fromHex("210705"));
        // Gives the event loop time to go on wrongly; the trace still has to end at the drain.
        QTest::qWait(50);
        QCOMPARE(trace(port), QStringLiteral("pause350 clear M w21 flush drain"));
        // The frame is unfinished while it waits, so the link still counts as writing although no
        // byte is moving.
        QVERIFY(link->isWriting());
        port->endDrain();
        // The remaining bytes are sent from the event loop, so the trace is polled until it is
        // complete.
        QTRY_COMPARE(trace(port), QStringLiteral("pause350 clear M w21 flush drain S pause5 w07 flush pause5 w05 flush"));
        QCOMPARE(port->parities(), QStringLiteral("MSS"));
    }

    void lumo8FramePacing()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_Lumo8, QSerialPort::SpaceParity));
        RecordingSerialPort* port = RecordingSerialPort::last();
        // After a pause of 50 each byte waits another 20. In this frame the port is given its
        // parity once and cleared before each byte.
        link->writeCom(QByteArray::fromHex("a5a5bb"));
        QCOMPARE(trace(port), QStringLiteral("pause50 clear S pause20 clear wa5 flush "
                                             "pause20 clear wa5 flush pause20 clear wbb flush"));

        // Short frames keep the parity the port has and clear nothing between bytes.
        link->setParityInfo(QSerialPort::MarkParity);
        port->steps.clear();
        // The link was just told to use mark parity, but a two-byte frame does not apply it, so
        // both bytes still go out with space.
        link->writeCom(QByteArray::fromHex("010f"));
        QCOMPARE(trace(port), QStringLiteral("pause50 clear pause20 w01 flush pause20 w0f flush"));
        QCOMPARE(port->parities(), QStringLiteral("SS"));

        port->steps.clear();
        // An empty frame passed straight to writeCom() still pauses and clears the port, but
        // writes nothing.
        link->writeCom(QByteArray());
        QCOMPARE(trace(port), QStringLiteral("pause50 clear"));
    }

    void emptyFrameIsNotWritten()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        HeartEvent event; // panel id 0: the test protocol gives an empty frame
        link->sendEventToPanel(&event);
        // No steps at all: sendEventToPanel() drops an empty frame before the pause and clear that
        // writeCom() would make.
        QVERIFY(RecordingSerialPort::last()->steps.isEmpty());
    }

    void writeClearsBytesOfEarlierAnswer()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        // Far more than the three bytes fed, so they are decoded without success and stay in the
        // buffer.
        link->m_answerSize = 100;
        link->writeCom("\x01");
        RecordingSerialPort::last()->feed("abc");
        QTRY_COMPARE(link->m_decodeCalls, 1);
        QCOMPARE(link->received(), QByteArray("abc"));
        // A new question makes the leftover bytes worthless; kept, they would be taken for the
        // start of its answer.
        link->writeCom("\x01");
        QVERIFY(link->received().isEmpty());
    }

    // The line keeps what is owed across links: every frame written is owed
    // an answer until one is decoded or thrown away unread by a write; input
    // on a link that has not written yet is a late answer to the link before.
    void lineOwesAnswersAcrossLinks()
    {
        // Much longer than the case takes, so nothing owed passes the limit while it runs.
        const int limit = 60000;
        HeartEvent event;
        event.m_nPanelId = 2; // the test protocol's frame: two bytes
        {
            QScopedPointer<TestLink> first(openLink(CONTROLLER_VelaN));
            // Earlier cases wrote frames that got no answer, and those would still be counted
            // here.
            first->forgetOwedAnswers();
            first->sendEventToPanel(&event);
            // Two frames are now owed two answers, even though they carry the same event.
            first->sendEventToPanel(&event); // a resend
            QCOMPARE(first->owedAnswersFor(0), 0); // owed no longer than the limit
            QVERIFY(first->owedAnswersFor(limit) > 0);
            RecordingSerialPort::last()->feed("a");
            QTRY_COMPARE(first->m_decodeCalls, 1);
            QVERIFY(first->owedAnswersFor(limit) > 0); // one of two answers came
        }
        // The first link is gone by now, yet one of its answers is still owed and the new link has
        // to know.
        QScopedPointer<TestLink> next(openLink(CONTROLLER_VelaN));
        QVERIFY(next->owedAnswersFor(limit) > 0);
        RecordingSerialPort::last()->feed("b");
        // This link has written nothing, so the byte settles the debt left by the first one and
        // brings the tally to zero.
        QTRY_COMPARE(next->owedAnswersFor(limit), 0);
        QCOMPARE(next->m_decodeCalls, 1);
        QVERIFY(next->received().isEmpty());

        next->sendEventToPanel(&event);
        QVERIFY(next->owedAnswersFor(limit) > 0);
        // Clears the debt without an answer, which is the other way to get back to zero.
        next->forgetOwedAnswers();
        QCOMPARE(next->owedAnswersFor(limit), 0);
    }

    // Chunks closer than 10 ms are one answer; an incomplete answer stays
    // and is decoded again with the bytes that follow.
    void chunksAreDecodedOnceAfterSilence()
    {
        QScopedPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        // Three bytes are too few and five are enough, so the first decode fails and the second
        // succeeds.
        link->m_answerSize = 5;
        RecordingSerialPort* port = link.isNull() ? nullptr : RecordingSerialPort::last();
        QSignalSpy events(link.data(), &CIODevice::sendCfgEvent);
        QSignalSpy counts(link.data(), &CIODevice::sendCfgEventCount);
        link->writeCom("\x01");

        port->feed("a");
        // Shorter than the 10 ms of silence that ends an answer, so a, b and c are decoded in one
        // go.
        QTest::qWait(4);
        port->feed("b");
        QTest::qWait(4);
        port->feed("c");
        QTRY_COMPARE(link->m_decodeCalls, 1);
        QCOMPARE(link->received(), QByteArray("abc"));
        QCOMPARE(counts.size(), 1);
        // The count is signalled even when nothing could be decoded, with 0.
        QCOMPARE(counts.at(0).at(0).toInt(), 0);
        QCOMPARE(events.size(), 0);

        // Joins the "abc" still waiting, which makes five bytes and so five events.
        port->feed("de");
        QTRY_COMPARE(link->m_decodeCalls, 2);
        QCOMPARE(events.size(), 5);
        QVERIFY(link->received().isEmpty());
        QCOMPARE(counts.size(), 2);
        QCOMPARE(counts.at(1).at(0).toInt(), 5);
        // The spy stores bare pointers, so the events have to be deleted here.
        for (const QList<QVariant>& args : events) {
            auto* event = args.at(0).value<CfgEvent*>();
            QCOMPARE(event->m_nSerialId, 0);
            QCOMPARE(args.at(1).value<eumCONNECTERROR>(), CE_SUCCESS);
            delete event;
        }
    }

    void countIsSignalledBeforeEventsOnSerialPanelsOnly()
    {
        // 241 stands for a panel type that gets no count signal. The casts give the list one
        // element type, which the loop needs.
        for (int panelType : {int(CONTROLLER_VelaN), int(CONTROLLER_Lumo8), 241}) {
            QScopedPointer<TestLink> link(openLink(panelType));
            // Both handlers write to one list, which shows the order across two signals; separate
            // spies would not.
            QStringList order;
            connect(link.data(), &CIODevice::sendCfgEventCount, [&order](int n) { order << QStringLiteral("count%1").arg(n); });
            connect(link.data(), &CIODevice::sendCfgEvent, [&order](CfgEvent* e, eumCONNECTERROR) {
                order << QStringLiteral("event");
                delete e;
            });
            RecordingSerialPort::last()->feed("xy");
            QTRY_COMPARE(link->m_decodeCalls, 1);
            if (panelType == 241)
                QCOMPARE(order, QStringList({"event", "event"}));
            else
                QCOMPARE(order, QStringList({"count2", "event", "event"}));
        }
    }

    // A receiver that releases the link on the first answer ends the delivery.
    void receiverMayReleaseTheLink()
    {
        // A QPointer because the handler below deletes the link itself; a scoped pointer would
        // delete it a second time.
        QPointer<TestLink> link(openLink(CONTROLLER_VelaN));
        int delivered = 0;
        connect(link.data(), &CIODevice::sendCfgEvent, [&](CfgEvent* e, eumCONNECTERROR) {
            ++delivered;
            delete e;
            // Deletes the sender in the middle of its own signal. Three events were decoded, so
            // the delivery loop has to notice this and touch the link no further.
            delete link.data();
        });
        RecordingSerialPort::last()->feed("xyz");
        QTRY_VERIFY(link.isNull());
        // Leaves time for a late second delivery, which would raise the count above 1.
        QTest::qWait(20);
        QCOMPARE(delivered, 1);
    }

    // The sum keeps its low byte: 21 + 07 + 05 + d5 + 02 + 01 is 105 in hex, so 05. The end is
    // exclusive and is cut to the size of the array. 0 to 0 means all the bytes, while another
    // empty or reversed range gives 0. On type 160 a sum of BB, as from a0 + 1b, becomes B5.
    void sumVerify_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sum");
        QTest::newRow("whole array") << QByteArray::fromHex("210705d50201") << 0 << 0 << 22 << 0x05;
        QTest::newRow("0xBB on type 22") << QByteArray::fromHex("bb") << 0 << 0 << 22 << 0xBB;
        QTest::newRow("0xBB on type 160") << QByteArray::fromHex("a01b") << 0 << 0 << 160 << 0xB5;
        QTest::newRow("range") << QByteArray::fromHex("ff0102ff") << 1 << 3 << 160 << 0x03;
        QTest::newRow("start equals end") << QByteArray::fromHex("0102") << 1 << 1 << 22 << 0;
        QTest::newRow("start after end") << QByteArray::fromHex("0102") << 2 << 1 << 22 << 0;
        QTest::newRow("end past the bytes") << QByteArray::fromHex("0102") << 0 << 9 << 22 << 0x03;
    }
    void sumVerify()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, type);
        QFETCH(int, sum);
        // Goes through uchar because char may be signed, and 0xBB would then compare as a negative
        // number.
        QCOMPARE(int(uchar(CIOCOM::getSumVerify(bytes, start, end, eumControllerType(type)))), sum);
    }

    // Unlike in getSumVerify(), the second index is the last byte summed. With 1 and 2 the sum is
    // expected at index 3 and the closing byte at index 4.
    void dataVerify()
    {
        // a0 + 11 = b1, then the closing 0xBB
        QVERIFY(CIOCOM::dataVerify(1, 2, CONTROLLER_Lumo8, QByteArray::fromHex("ffa011b1bb")));
        // a sum of 0xBB travels as 0xB5
        QVERIFY(CIOCOM::dataVerify(0, 1, CONTROLLER_Lumo8, QByteArray::fromHex("a01bb5bb")));
        // The sum is right, but it stands there as a plain BB, which is refused.
        QVERIFY(!CIOCOM::dataVerify(0, 1, CONTROLLER_Lumo8, QByteArray::fromHex("a01bbbbb")));
        QVERIFY(!CIOCOM::dataVerify(1, 2, CONTROLLER_Lumo8, QByteArray::fromHex("ffa011b1bc")));
        // The same bytes pass for the other panel type, so it is the type that decides here.
        QVERIFY(!CIOCOM::dataVerify(1, 2, CONTROLLER_VelaN, QByteArray::fromHex("ffa011b1bb")));
        QVERIFY(!CIOCOM::dataVerify(1, 2, CONTROLLER_Lumo8, QByteArray::fromHex("ffa011b1"))); // too short
    }

    void byteHelpers()
    {
        // Each decimal digit takes half a byte: 59 becomes 5 * 16 + 9, which is 0x59.
        QCOMPARE(uchar(CIOCOM::byte2bcd(59)), uchar(0x59));
        QCOMPARE(uchar(CIOCOM::byte2bcd(7)), uchar(0x07));
        // The text is read as hex, in either case, and a single digit fills the low half.
        QCOMPARE(uchar(CIOCOM::String2Byte(QStringLiteral("1a"))), uchar(0x1A));
        QCOMPARE(uchar(CIOCOM::String2Byte(QStringLiteral("7"))), uchar(0x07));
        QCOMPARE(uchar(CIOCOM::String2Byte(QStringLiteral("FF"))), uchar(0xFF));
    }
};

// Pauses and silence are waited out in an event loop, for which an application without a GUI is
// enough.
QTEST_GUILESS_MAIN(tst_CIOCOM)
#include "tst_CIOCOM.moc"
