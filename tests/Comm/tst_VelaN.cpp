/*
 * Drives a CIOCOM_VelaN link over a recording serial port and checks both directions of its
 * traffic: the bytes an event is written as, and the events decoded from bytes fed in. Link, port
 * and temporary directory are built once in initTestCase() and shared, so a test that changes the
 * link has to put it back. Outgoing frames are checked from a table of event makers and expected
 * bytes. Answers go through answer() or single(), which send a request first, since the answer
 * bytes alone do not tell which kind of event they hold, and then collect what the link signals.
 */
#include "COM/config.h"
#include "Comm/CIOCOM_VelaN.h"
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
#include "Comm/ZCPLedDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "RecordingSerialPort.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using EventMaker = std::function<CfgEvent*()>;
// A QTest column stores its values as QVariant, so the function type has to be known to the
// meta-type system before addColumn() and QFETCH can use it. The macro has to stay at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(EventMaker)

namespace {

// The expected bytes rest on this id: answers begin with 0x10 + 1 = 0x11, a stored define is
// acknowledged with 0x50 + 1 = 0x51, and requests go out with 0x20 + 1 = 0x21. Another id here
// means other literals in the tests.
const int kLinkId = 1;

// Appends the checksum that ends a frame: the sum of the bytes before it, modulo 256. For 23 06 02
// d9 07 the sum is 0x10b, so 0b is appended.
QByteArray withSum(const char* hex)
{
    // fromHex() skips characters that are no hex digits, so callers may group the digits with
    // blanks.
    QByteArray frame = QByteArray::fromHex(hex);
    uchar sum = 0;
    // A plain char may be signed; the cast to uchar makes bytes from 0x80 up count as 128 to 255,
    // and the outer cast drops the carry.
    for (char b : frame)
        sum = uchar(sum + uchar(b));
    return frame + char(sum);
}

// Builds an event on the heap and hands it to the caller, who has to delete it. E must be named in
// the call, as it cannot be deduced from a lambda passed as fill.
template <class E>
E* make(int panelId, int serial, const std::function<void(E*)>& fill = {})
{
    // Fields that fill does not touch keep what the constructor of E gives them; several expected
    // frames below count on zeros there.
    auto* e = new E;
    e->m_nPanelId = panelId;
    e->m_nSerialId = serial;
    if (fill)
        fill(e);
    return e;
}

// Panel 1, serial 2 and key 9 are fixed, so the key rows share the start 01 09 02 d8 09 and differ
// in the last three bytes before the sum.
ZCPKeyDefineEvent* key(int keyType, int devNum, const QString& zone = QString())
{
    return make<ZCPKeyDefineEvent>(1, 2, [=](ZCPKeyDefineEvent* e) {
        e->m_nKey = 9;
        e->m_nKeyType = keyType;
        e->m_nDevNum = devNum;
        e->m_strZone = zone;
    });
}

// Ten bytes of one log record: time r0..r3, device r4..r7, code r8.
QByteArray logRecord(const char* hex)
{
    // Nine bytes are spelled out by the callers and resize() adds the tenth without giving it a
    // defined value, so no expectation may depend on that byte.
    QByteArray r = QByteArray::fromHex(hex);
    r.resize(10);
    return r;
}

} // namespace

class tst_VelaN : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;
    CIOCOM_VelaN* m_link = nullptr;
    // Set once the link is open, because the port does not exist for the test before that. It is
    // used here without being owned: cleanupTestCase() does not delete it.
    RecordingSerialPort* m_port = nullptr;

    // Sends the request through the link, feeds the answer and returns the
    // decoded events with their results.
    QList<QPair<CfgEvent*, eumCONNECTERROR>> answer(CfgEvent* request, const QByteArray& bytes)
    {
        // Both spies have to exist before the request is sent, or a signal raised during the send
        // or the feed would be missed.
        QSignalSpy events(m_link, &CIODevice::sendCfgEvent);
        QSignalSpy counts(m_link, &CIODevice::sendCfgEventCount);
        m_link->sendEventToPanel(request);
        // The request is gone before the answer arrives, so whatever decoding needs from it, such
        // as the start id of a formula request, must have been taken over by the link during the
        // send.
        delete request;
        m_port->feed(bytes);
        // Waits for the count signal for at most 500 ms. The return value is ignored on purpose of
        // the callers that expect nothing: a timeout is no failure, it just leaves the list as it
        // is.
        counts.wait(500);
        QList<QPair<CfgEvent*, eumCONNECTERROR>> result;
        // The first signal argument is the event and the second its result. The pointers are
        // passed on raw, so the caller takes care of deleting the events.
        for (const QList<QVariant>& args : events)
            result.append({args.at(0).value<CfgEvent*>(), args.at(1).value<eumCONNECTERROR>()});
        return result;
    }
    // For answers that must give exactly one event. Returns null when there are none or several,
    // or when the event is of another class, so a QVERIFY on the pointer covers these cases. The
    // caller owns the event.
    template <class E>
    E* single(CfgEvent* request, const QByteArray& bytes, eumCONNECTERROR* result = nullptr)
    {
        const auto events = answer(request, bytes);
        if (events.size() != 1)
            return nullptr;
        // Written when exactly one event came, even if its class turns out wrong; otherwise the
        // caller's value stays as it was.
        if (result)
            *result = events.first().second;
        return dynamic_cast<E*>(events.first().first);
    }

private slots:
    void initTestCase()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        // Has to come before open(), so that the link gets a recording port and last() below
        // returns it.
        RecordingSerialPort::install();
        m_link = new CIOCOM_VelaN;
        m_link->setPanelId(kLinkId);
        m_link->setPanelType(CONTROLLER_VelaN);
        // Mark parity is the state for the first byte of a frame; frames() checks that the port
        // goes to space parity for the rest.
        comInfo info{QStringLiteral("/dev/ttyTEST"), QSerialPort::Baud9600, QSerialPort::Data8,
                     QSerialPort::MarkParity, QSerialPort::OneStop};
        QVERIFY(m_link->open(QVariant::fromValue(info)));
        m_port = RecordingSerialPort::last();
    }
    void cleanupTestCase()
    {
        // The link goes first, while the recording port support and the directory it was created
        // with are still in place.
        delete m_link;
        RecordingSerialPort::uninstall();
        delete m_app;
    }

    // The rows hold makers, not events, so an event is built when its row runs. Frames share one
    // layout: address byte, length of the whole frame with its sum, serial, command, data, sum.
    // Requests put 0x20 + panel in the address byte, defines the panel alone.
    void frames_data()
    {
        QTest::addColumn<EventMaker>("event");
        QTest::addColumn<QByteArray>("frame");

        // The sum is written out here instead of coming from withSum(), which ties the helper to a
        // known frame: 21 + 07 + 05 + d5 + 02 + 01 = 0x105, sent as 05.
        QTest::newRow("loop request") << EventMaker([] {
            return make<RequestLoopInfoEvent>(1, 5, [](RequestLoopInfoEvent* e) { e->m_nLoopId = 2; e->m_nStartOneCode = 1; });
        }) << QByteArray::fromHex("210705d5020105");
        QTest::newRow("key request") << EventMaker([] {
            return make<RequestZCPKeyEvent>(3, 2, [](RequestZCPKeyEvent* e) { e->m_nStartKey = 7; });
        }) << withSum("230602d907");
        // Serial 258 is 0x102 and the frame has one byte for it, so 02 goes out.
        QTest::newRow("repeater request") << EventMaker([] {
            return make<RequestRepeaterInfoEvent>(1, 258, [](RequestRepeaterInfoEvent* e) { e->m_nStartKey = 4; });
        }) << withSum("210602db04");
        QTest::newRow("formula request") << EventMaker([] {
            return make<RequestFormulaEvent>(1, 3, [](RequestFormulaEvent* e) { e->m_nStartId = 12; });
        }) << withSum("210703d6010c");
        // The event names panel 9, but the address byte is 0x21: this request follows the id set
        // on the link. The loop, key, repeater, formula and card rows cannot show this for panel
        // 1, while panel 3 in the key and card rows gives 0x23.
        QTest::newRow("zone request to the link's panel") << EventMaker([] {
            return make<RequestZoneInfoEvent>(9, 3, [](RequestZoneInfoEvent* e) { e->m_nStartZone = 60; });
        }) << withSum("210703d7013c");
        QTest::newRow("card request") << EventMaker([] { return make<RequestCardInfoEvent>(3, 1); })
                                      << withSum("230701d40103");
        QTest::newRow("device name request") << EventMaker([] {
            return make<RequestDevNameEvent>(1, 1, [](RequestDevNameEvent* e) { e->m_nStartId = 33; });
        }) << withSum("210701df0221");
        // The start id takes two bytes, 0x123 as 01 23. Like the zone request it goes to the
        // link's panel, not to the 9 of the event.
        QTest::newRow("log request, high byte first") << EventMaker([] {
            return make<RequestLogInfoEvent>(9, 4, [](RequestLogInfoEvent* e) { e->m_nStartId = 0x123; });
        }) << withSum("210704e10123");

        // The note field has 34 bytes, of which the text may fill 32; the 40 letters are cut there
        // and two blanks follow. From the device code "000012007" the middle three digits are
        // sent, 012 as 0c. The length is 9 + 34 + 1 = 44 = 0x2c.
        QTest::newRow("loop define, long note cut") << EventMaker([] {
            return make<LoopInfoDefineEvent>(1, 7, [](LoopInfoDefineEvent* e) {
                e->m_nLoopId = 2;
                e->m_nOneCode = 5;
                e->m_strDevCode = QStringLiteral("000012007");
                e->m_nDevType = 3;
                e->m_nProperty[0] = 4;
                e->m_strNote = QString(40, QLatin1Char('N'));
            });
        }) << withSum(QByteArray("012c07d10205 0c 03 04" + QByteArray(32, 'N').toHex() + "2020").constData());
        // A short note is filled with blanks to the same 34 bytes, 3 + 31. Middle digits 255 give
        // ff, the largest value the byte can hold.
        QTest::newRow("loop define, short note filled") << EventMaker([] {
            return make<LoopInfoDefineEvent>(2, 1, [](LoopInfoDefineEvent* e) {
                e->m_strDevCode = QStringLiteral("000255001");
                e->m_strNote = QStringLiteral("Hal");
            });
        }) << withSum(QByteArray("022c01d10000ff0000" + QByteArray("Hal").toHex() + QByteArray(31, ' ').toHex()).constData());
        // A device number is split at the thousands: 2000 gives 00 and 02. With a remainder of 0
        // the last byte is 04, while 2015 in the next row gives 0f, 02 and the last byte 02.
        QTest::newRow("key: device 2000") << EventMaker([] { return key(HK_DEVICE, 2000); }) << withSum("010902d809000204");
        QTest::newRow("key: device 2015") << EventMaker([] { return key(HK_DEVICE, 2015); }) << withSum("010902d8090f0202");
        // For a zone key the second byte comes from the zone text, "012" as 0c, and not from the
        // thousands of 1003; the remainder 3 is still sent.
        QTest::newRow("key: zone") << EventMaker([] { return key(HK_ZONE, 1003, "012"); }) << withSum("010902d809030c01");
        QTest::newRow("key: undefined") << EventMaker([] { return key(HK_UNDEFINE, 0, "5"); }) << withSum("010902d809000503");
        // The note is filled with blanks to 8 bytes, so the frame has 5 + 8 + 1 = 14 = 0x0e bytes.
        QTest::newRow("repeater define") << EventMaker([] {
            return make<RepeaterInfoDefineEvent>(1, 2, [](RepeaterInfoDefineEvent* e) { e->m_nKey = 3; e->m_strNote = "Rep"; });
        }) << withSum("010e02da03" "526570" "2020202020");
        // The name is filled with blanks to 9 bytes and a zero byte follows, before the sum.
        QTest::newRow("device name define") << EventMaker([] {
            return make<DevNameDefineEvent>(1, 2, [](DevNameDefineEvent* e) { e->m_nId = 6; e->m_strName = "Smoke"; });
        }) << withSum("011202df010206" "536d6f6b65" "20202020" "00");
        // The zone note holds 8 bytes, so "Lobby 1st" loses its last letter.
        QTest::newRow("zone define") << EventMaker([] {
            return make<ZoneInfoDefineEvent>(1, 2, [](ZoneInfoDefineEvent* e) { e->m_nZone = 7; e->m_strZoneNote = "Lobby 1st"; });
        }) << withSum("011002d3020107" "4c6f626279203173");
        // The serial goes out as 5 + 6 = 0b, unlike in the other defines. The blanks around "=" do
        // not reach the conversion, and the ten formula bytes make a length of 5 + 10 + 1 = 16 =
        // 0x10.
        QTest::newRow("formula define, serial plus 6") << EventMaker([] {
            return make<FormulaDefineEvent>(1, 5, [](FormulaDefineEvent* e) { e->m_nType = 1; e->m_strContend = "G00101203 = G0020040105"; });
        }) << withSum("01100bd201" "010c0103f40104020105");
        // Text of white space alone sends a fixed frame of zeros around f4. It is addressed to the
        // link's panel 1 although the event says 4, and its serial byte is 01, not 5 + 6.
        QTest::newRow("blank formula clears, to the link's panel") << EventMaker([] {
            return make<FormulaDefineEvent>(4, 5, [](FormulaDefineEvent* e) { e->m_strContend = " \t "; });
        }) << QByteArray::fromHex("011001d20100000000f40000000000d9");
        // LED and card defines put a single zero byte on the line, and the heartbeat puts none, so
        // these rows skip the parity check in frames().
        QTest::newRow("LED define") << EventMaker([] { return make<ZCPLedDefineEvent>(1, 2); }) << QByteArray(1, '\0');
        QTest::newRow("card define") << EventMaker([] { return make<CardInfoDefineEvent>(1, 2); }) << QByteArray(1, '\0');
        QTest::newRow("heartbeat") << EventMaker([] { return make<HeartEvent>(1, 2); }) << QByteArray();
    }
    void frames()
    {
        QFETCH(EventMaker, event);
        QFETCH(QByteArray, frame);
        QScopedPointer<CfgEvent> e(event());
        // Drops what earlier rows and tests recorded, so that written() and parities() describe
        // this event alone.
        m_port->steps.clear();
        m_link->sendEventToPanel(e.data());
        // Compared as spaced hex, so a failure shows the differing byte in readable form.
        QCOMPARE(m_port->written().toHex(' '), frame.toHex(' '));
        // The first byte is sent with mark parity and the rest with space parity, which lets a
        // receiver tell the start of a frame by the ninth bit.
        if (frame.size() > 1)
            QCOMPARE(m_port->parities(), QStringLiteral("M") + QString(frame.size() - 1, QLatin1Char('S')));
    }

    void formulaDefineStripsWhiteSpaceFromTheEvent()
    {
        FormulaDefineEvent e;
        e.m_strContend = QStringLiteral("G00101203=G0020040105 G0020050100\n");
        // The conversion changes the event it is given: blanks and the line end are gone from its
        // text afterwards, those between two effects included.
        m_link->cfgEvent2String(&e);
        QCOMPARE(e.m_strContend, QStringLiteral("G00101203=G0020040105G0020050100"));
    }

    void loopAnswer()
    {
        // 8 leading bytes, a note of 4 + 28 = 32 and 3 closing bytes make 43.
        QByteArray bytes = QByteArray::fromHex("990000" "02" "05" "0c" "03" "81") + "Hall" + QByteArray(28, ' ')
            + QByteArray::fromHex("00" "01" "00");
        QCOMPARE(bytes.size(), 43);
        // one byte short: nothing yet, the rest completes it
        QVERIFY(answer(make<RequestLoopInfoEvent>(1, 1), bytes.left(42)).isEmpty());
        // answer() has returned with nothing, yet the link must still hold the 42 bytes, as the
        // last one is fed without a new request. A new spy is needed because the one in answer()
        // is gone.
        QSignalSpy events(m_link, &CIODevice::sendCfgEvent);
        m_port->feed(bytes.mid(42));
        QVERIFY(events.wait(500));
        QScopedPointer<LoopInfoDefineEvent> e(dynamic_cast<LoopInfoDefineEvent*>(events.first().first().value<CfgEvent*>()));
        QVERIFY(e);
        QCOMPARE(e->m_nPanelId, kLinkId);
        QCOMPARE(e->m_nLoopId, 2);
        QCOMPARE(e->m_nOneCode, 5);
        // The last three digits come from the one code 5 and the middle three from 0c = 12.
        QCOMPARE(e->m_strDevCode, QStringLiteral("000012005"));
        QCOMPARE(e->m_nDevType, 3);
        // The property byte 0x81 is read as signed, 129 - 256 = -127, and the one byte fills more
        // than the first property.
        QCOMPARE(e->m_nProperty[0], -127);
        QCOMPARE(e->m_nProperty[3], -127);
        QCOMPARE(e->m_strNote, QStringLiteral("Hall"));
        QCOMPARE(e->m_nIsOnline, 1);
    }

    void keyAnswer()
    {
        // The reverse of the split in the key define: 2 * 1000 + 0x0f = 2015. The same 02 is also
        // given as the zone text "002", whatever the key type says.
        QScopedPointer<ZCPKeyDefineEvent> e(single<ZCPKeyDefineEvent>(make<RequestZCPKeyEvent>(1, 1),
                                                                       QByteArray::fromHex("11000004 0f 02 02 00")));
        QVERIFY(e);
        QCOMPARE(e->m_nZCPPanelId, 1);
        QCOMPARE(e->m_nKey, 4);
        QCOMPARE(e->m_nDevNum, 2015);
        QCOMPARE(e->m_strZone, QStringLiteral("002"));
        QCOMPARE(e->m_nKeyType, int(HK_DEVICE));
        // 0x12 belongs to panel 2, so this link gives no event for it.
        QVERIFY(answer(make<RequestZCPKeyEvent>(1, 1), QByteArray::fromHex("120000040f020200")).isEmpty());
    }

    void repeaterAnswer()
    {
        QScopedPointer<RepeaterInfoDefineEvent> e(single<RepeaterInfoDefineEvent>(
            make<RequestRepeaterInfoEvent>(1, 1), QByteArray::fromHex("110000fa") + "Stairs  " + QByteArray(1, '\0')));
        QVERIFY(e);
        // 0xfa has to be read as unsigned; as a signed char it would give -6.
        QCOMPARE(e->m_nKey, 250);
        QCOMPARE(e->m_strDevCode, QStringLiteral("250"));
        // The blanks that filled the field are no part of the note.
        QCOMPARE(e->m_strNote, QStringLiteral("Stairs"));
    }

    void formulaAnswer()
    {
        // A lambda builds a new request each time, since answer() deletes the one it gets. The id
        // 4 expected below is the start id of the request.
        auto request = [] { return make<RequestFormulaEvent>(1, 1, [](RequestFormulaEvent* e) { e->m_nStartId = 4; }); };
        // The length byte counts the whole answer: 4 leading bytes, 10 formula bytes and the sum
        // make 15 = 0x0f.
        const QByteArray good = withSum("110f0001" "010c0103f40104020105");
        QScopedPointer<FormulaDefineEvent> e(single<FormulaDefineEvent>(request(), good));
        QVERIFY(e);
        QCOMPARE(e->m_nId, 4);
        QCOMPARE(e->m_strContend, QStringLiteral("G00101203=G0020040105"));
        // another panel's answer and an answer that claims more bytes than came give nothing
        QVERIFY(answer(request(), QByteArray(good).replace(0, 1, "\x12")).isEmpty());
        QVERIFY(answer(request(), QByteArray(good).replace(1, 1, "\x40")).isEmpty());
    }

    // Every answer length the one length byte counts is read: 24 effects
    // or more (123 formula bytes and up) make it 128 or more.
    void formulaAnswerLengths_data()
    {
        QTest::addColumn<int>("effects");
        QTest::newRow("23 effects") << 23;
        QTest::newRow("24 effects") << 24;
        QTest::newRow("49 effects, the longest answer") << 49;
    }
    void formulaAnswerLengths()
    {
        QFETCH(int, effects);
        const QByteArray bytes = QByteArray("010c0103f4") + QByteArray("0104020105").repeated(effects);
        // bytes holds hex text, two characters a byte, hence the division; 5 stands for the 4
        // leading bytes and the sum. 24 effects give 125 + 5 = 130, and 49 give 250 + 5 = 255, the
        // most one byte can say.
        const int length = bytes.size() / 2 + 5;
        const QByteArray hex = "11" + QByteArray::number(length, 16).rightJustified(2, '0') + "0001" + bytes;
        QScopedPointer<FormulaDefineEvent> e(single<FormulaDefineEvent>(
            make<RequestFormulaEvent>(1, 1, [](RequestFormulaEvent* r) { r->m_nStartId = 4; }), withSum(hex.constData())));
        QVERIFY(e);
        QCOMPARE(e->m_baFormula.toHex(), bytes);
        QCOMPARE(e->m_strContend, "G00101203=" + QStringLiteral("G0020040105 ").repeated(effects).trimmed());
    }

    void zoneCardAndNameAnswers()
    {
        QScopedPointer<ZoneInfoDefineEvent> zone(single<ZoneInfoDefineEvent>(
            make<RequestZoneInfoEvent>(1, 1), QByteArray::fromHex("11000007") + "Lobby A" + QByteArray(1, '\0')));
        QVERIFY(zone);
        QCOMPARE(zone->m_nZone, 7);
        QCOMPARE(zone->m_strZoneCode, QStringLiteral("000007"));
        // Taken from the configuration and not from the answer, so the test compares with the
        // setting instead of a fixed number.
        QCOMPARE(zone->m_nZoneCount, config::instance()->getSysSetXmlInfo().nMaxZone);
        QCOMPARE(zone->m_strZoneNote, QStringLiteral("Lobby A"));
        // Long enough for a zone answer, but 0x31 is not the 0x11 expected from panel 1, so it is
        // dropped.
        QVERIFY(answer(make<RequestZoneInfoEvent>(1, 1), QByteArray::fromHex("310000070000000000000000")).isEmpty());

        QScopedPointer<CardInfoDefineEvent> card(single<CardInfoDefineEvent>(
            make<RequestCardInfoEvent>(1, 1), QByteArray::fromHex("1100000000000000002a0000")));
        QVERIFY(card);
        QCOMPARE(card->m_nFormluaCount[0], 42);
        QCOMPARE(card->m_nZoneCount, 0);

        QScopedPointer<DevNameDefineEvent> name(single<DevNameDefineEvent>(
            make<RequestDevNameEvent>(1, 1), QByteArray::fromHex("11000006") + "Smoke    " + QByteArray(2, '\0')));
        QVERIFY(name);
        QCOMPARE(name->m_nId, 6);
        QCOMPARE(name->m_strName, QStringLiteral("Smoke"));
    }

    // A refusal ends the run instead of being counted as a stored define.
    void defineAcknowledgement()
    {
        eumCONNECTERROR result = CE_UNKOWN;
        // A define is answered by a single byte, reported as a HeartEvent. 0x50 + panel 1 = 0x51
        // means stored, with status 0.
        QScopedPointer<HeartEvent> ok(single<HeartEvent>(make<ZoneInfoDefineEvent>(1, 1), QByteArray("\x51"), &result));
        QVERIFY(ok);
        QCOMPARE(ok->m_nStatus, 0);
        QCOMPARE(ok->m_nVersion, 1);
        QCOMPARE(result, CE_SUCCESS);

        // One above the success byte, 0x52, is the refusal: status 4 and CE_ExistFail. result
        // still holds CE_SUCCESS here, so the check below also fails if no event sets it.
        QScopedPointer<HeartEvent> refused(single<HeartEvent>(make<LoopInfoDefineEvent>(1, 1), QByteArray("\x52"), &result));
        QVERIFY(refused);
        QCOMPARE(refused->m_nStatus, 4);
        QCOMPARE(result, CE_ExistFail);
    }

    void highPanelIdsAreMatchedInTheirLowByte()
    {
        // Panel 120 moves the expected bytes past 127: 0x50 + 120 = 0xC8 and 0x10 + 120 = 0x88.
        // Compared as signed chars with the plain sums they would not match.
        m_link->setPanelId(120);
        QScopedPointer<HeartEvent> ok(single<HeartEvent>(make<ZoneInfoDefineEvent>(120, 1), QByteArray("\xC8")));
        QScopedPointer<CardInfoDefineEvent> card(single<CardInfoDefineEvent>(
            make<RequestCardInfoEvent>(120, 1), QByteArray::fromHex("8800000000000000002a0000")));
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests with panel 120.
        m_link->setPanelId(kLinkId);
        QVERIFY(ok);
        QCOMPARE(ok->m_nStatus, 0);
        QVERIFY(card);
    }

    void logAnswer()
    {
        const QByteArray records = logRecord("12342611 02 01 00 50 68")   // FAULT by device type
            + logRecord("0805260c 02 01 00 c8 60")                          // fire, last digits 200
            + logRecord("0000250a 0a 0b aa 07 0d");                         // disabled, hex fields
        QByteArray bytes = QByteArray::fromHex("110000 03") + records;
        QCOMPARE(bytes.size(), 34);
        // Four leading bytes and 3 * 10 for the records make 34. With one byte missing nothing is
        // reported, not even the two records that are whole.
        QVERIFY(answer(make<RequestLogInfoEvent>(1, 1), bytes.left(33)).isEmpty());

        QSignalSpy counts(m_link, &CIODevice::sendCfgEventCount);
        const auto events = answer(make<RequestLogInfoEvent>(1, 1), bytes);
        QCOMPARE(events.size(), 3);
        QList<QSharedPointer<LogInfoDefineEvent>> logs;
        // The shared pointers take over the events that answer() returned, so they are freed when
        // the test ends.
        for (const auto& pair : events)
            logs.append(QSharedPointer<LogInfoDefineEvent>(dynamic_cast<LogInfoDefineEvent*>(pair.first)));

        QCOMPARE(logs[0]->m_strRecordName, QStringLiteral("FAULT"));
        QCOMPARE(logs[0]->m_nRecordType, 3);
        QCOMPARE(logs[0]->m_strOperateType, QStringLiteral("Operate"));
        // Hour, minute and day are shown by their hex digits, 12 34 26, while the last byte is
        // converted: 0x11 gives 17.
        QCOMPARE(logs[0]->m_strShowTime, QStringLiteral("12:34 26-17"));
        QCOMPARE(logs[0]->m_strOccurTime, logs[0]->m_strShowTime);
        // For this code the number is built from the type byte alone, 0x50 = 80; zone and address
        // 01 and 02 are left out.
        QCOMPARE(logs[0]->m_strDeviceNumber, QStringLiteral("00000080"));
        QCOMPARE(logs[0]->m_nDeviceType, 80);
        QCOMPARE(logs[0]->m_nControllerId, kLinkId);

        QCOMPARE(logs[1]->m_strRecordName, QStringLiteral("!FIRE!"));
        QCOMPARE(logs[1]->m_nRecordType, 1);
        QCOMPARE(logs[1]->m_strShowTime, QStringLiteral("08:05 26-12"));
        // Zone 01 comes first and address 02 second, the reverse of their order in the record. The
        // byte 200 then gives 122, with 22 as device type.
        QCOMPARE(logs[1]->m_strDeviceNumber, QStringLiteral("001002122"));
        QCOMPARE(logs[1]->m_nDeviceType, 22);

        QCOMPARE(logs[2]->m_strRecordName, QStringLiteral("Disabled"));
        // Here the four bytes keep their order and are shown as hex digits, with the digit a
        // replaced by a star: 0a 0b aa 07 gives 0*, 0b, ** and 07.
        QCOMPARE(logs[2]->m_strDeviceNumber, QStringLiteral("0*0b**07"));
        QCOMPARE(logs[2]->m_nDeviceType, 7);
    }

    void logDeviceNumbers_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("devType");
        QTest::newRow("any type 170") << logRecord("00000000 02 01 00 aa 00") << "001002**" << 0;
        // Past 128 the number gets three last digits instead of two. 0x82 = 130 gives type 92 and
        // the 200 in logAnswer() gives 22, in both cases 222 minus the byte.
        QTest::newRow("type above 128") << logRecord("00000000 02 01 00 82 00") << "001002192" << 92;
        QTest::newRow("recover, not a device code") << logRecord("00000000 02 01 00 50 16") << "00100280" << 80;
        // The record code decides: with 1e the device bytes are ignored although they are the same
        // as in the row above.
        QTest::newRow("reset has no device") << logRecord("00000000 02 01 00 50 1e") << "" << 0;
        QTest::newRow("other name, device code") << logRecord("00000000 02 01 00 05 71") << "00100205" << 5;
    }
    void logDeviceNumbers()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, number);
        QFETCH(int, devType);
        QScopedPointer<LogInfoDefineEvent> e(single<LogInfoDefineEvent>(make<RequestLogInfoEvent>(1, 1),
                                                                         QByteArray::fromHex("11000001") + record));
        QVERIFY(e);
        QCOMPARE(e->m_strDeviceNumber, number);
        QCOMPARE(e->m_nDeviceType, devType);
    }

    void recordTables()
    {
        // Name and type are looked up by the same record code but are separate values: code 1 has
        // type 18, and code 31 has a name while its type is 0.
        QCOMPARE(CIOCOM_VelaN::getRecordName(1), QStringLiteral("PreAlarm"));
        QCOMPARE(CIOCOM_VelaN::getRecordType(1), 18);
        QCOMPARE(CIOCOM_VelaN::getRecordName(27), QStringLiteral("Register"));
        QCOMPARE(CIOCOM_VelaN::getRecordType(27), 20);
        QCOMPARE(CIOCOM_VelaN::getRecordName(31), QStringLiteral("Boot-Strap"));
        QCOMPARE(CIOCOM_VelaN::getRecordType(31), 0);
    }
};

// Runs with a QCoreApplication, which gives the spies the event loop they wait in, without needing
// a display.
QTEST_GUILESS_MAIN(tst_VelaN)
#include "tst_VelaN.moc"
