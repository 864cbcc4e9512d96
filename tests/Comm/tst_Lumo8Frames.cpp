/*
 * Checks the byte frames that CIOCOM_Lumo8 exchanges with a panel, in both directions and without
 * a serial device. On the way out, a test builds an event, has the link encode it with
 * cfgEvent2String() and compares the bytes; two tests go on to sendEventToPanel() and read what a
 * fake port recorded. On the way in, a probe subclass puts answer bytes straight into the receive
 * buffer and returns the decoded events. The fake port comes from a shared factory, so
 * initTestCase() must install it before a link is opened, and tests reach it through a static
 * pointer that init() clears.
 */
#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/ISerialPort.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "TestSupport.h"

#include <QFile>
#include <QScopedPointer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A port that keeps every byte written with the parity in force and, like a
// panel that is there, answers a handshake with the id it was given.
class ShakingPort : public ISerialPort
{
    Q_OBJECT
public:
    static bool s_answerHandshake;
    // The port created last, not owned here. The link gets its port from the factory, so this is a
    // test's way to the recorded bytes. The pointer is not cleared when the port is destroyed:
    // read it after openLink() and only while that link lives.
    static ShakingPort* s_last;

    explicit ShakingPort(QObject* parent) : ISerialPort(parent) { s_last = this; }

    void setPortName(const QString&) override {}
    bool setBaudRate(qint32, QSerialPort::Directions) override { return true; }
    bool setParity(QSerialPort::Parity parity) override { m_parity = parity; return true; }
    QSerialPort::Parity parity() const override { return m_parity; }
    bool setDataBits(QSerialPort::DataBits) override { return true; }
    bool setStopBits(QSerialPort::StopBits) override { return true; }
    bool open(QIODevice::OpenMode) override { m_open = true; return true; }
    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }
    bool clear(QSerialPort::Directions) override { return true; }
    // Records the bytes, then plays the panel. It answers only if the whole record is exactly two
    // bytes long after a call, and the record is never emptied, so one port confirms one handshake
    // at most. After 05 F5 the byte 05 becomes readable; a request such as 05 15 03 01 gets no
    // answer, as 0x15 is below 0xAA.
    qint64 write(const QByteArray& data) override
    {
        for (char byte : data) {
            m_written.append(byte);
            // A '?' marks a byte sent with neither mark nor space parity, for instance before
            // setParity() was called, so a parity comparison fails visibly.
            m_parities.append(m_parity == QSerialPort::MarkParity ? 'M'
                              : m_parity == QSerialPort::SpaceParity ? 'S' : '?');
        }
        // A handshake is two bytes, the second one its code.
        if (s_answerHandshake && m_written.size() == 2 && uchar(m_written.at(1)) >= 0xAA)
            m_input.append(m_written.at(0));
        return data.size();
    }
    bool flush() override { return true; }
    void drain() override {}
    // Returns at once, so the gaps a sender asks for cost no test time.
    int pause(int) override { return 0; }
    qint64 bytesAvailable() const override { return m_input.size(); }
    // Input is handed over once, so an id that confirmed a handshake cannot be read again as part
    // of a later answer.
    QByteArray readAll() override { QByteArray all = m_input; m_input.clear(); return all; }

    // Runs in step with m_parities: index i in both describes the same byte. Both are public so
    // that tests can compare them directly.
    QByteArray m_written;
    QByteArray m_parities;

private:
    QSerialPort::Parity m_parity = QSerialPort::NoParity;
    bool m_open = false;
    QByteArray m_input;
};

bool ShakingPort::s_answerHandshake = true;
ShakingPort* ShakingPort::s_last = nullptr;

// Reaches the reader with chosen bytes, as the end-of-frame timer would.
class Lumo8Probe : public CIOCOM_Lumo8
{
public:
    // Replaces the whole receive buffer on each call, so cases run one after another on the same
    // probe do not mix. No port needs to be open. The caller owns the returned events.
    QList<CfgEvent*> decode(CfgEvent::Type type, const QByteArray& bytes)
    {
        // An answer is read according to the request it belongs to, so the type has to be in place
        // before String2cfgEvent() runs.
        m_eventType = type;
        m_recvArray = bytes;
        return String2cfgEvent();
    }
    eumCONNECTERROR result(const CfgEvent* event) const { return answerResult(event); }
    QByteArray received() const { return m_recvArray; }
};

// Sum of bytes [from, to] as the panel computes it: 0xBB, its frame end, goes as 0xB5.
char panelSum(const QByteArray& bytes, int from, int to)
{
    // The total wraps at 8 bits. A name frame with id 0xDB and 15 blanks gives 0xDB + 15 * 0x20 =
    // 0x2BB, which wraps to 0xBB and is therefore returned as 0xB5.
    uchar total = 0;
    for (int i = from; i <= to; ++i)
        total = uchar(total + uchar(bytes.at(i)));
    return char(total == 0xBB ? 0xB5 : total);
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A 54-byte loop or zone answer around the given fields, with its sum and end.
QByteArray longAnswer(const std::function<void(QByteArray&)>& fill)
{
    // All bytes start at zero, so a test sets only the fields it cares about.
    QByteArray a(54, 0);
    a[0] = char(0xA5);
    fill(a);
    // Must follow fill(), because it covers the fields. The lead byte 0xA5 at index 0 is left out
    // of the sum.
    a[52] = panelSum(a, 1, 51);
    a[53] = char(0xBB);
    return a;
}

using EventFactory = std::function<CfgEvent*()>;

// Builds a table cell that creates its event only when the test runs, so each row gets a fresh
// object. T has to be named by the caller, since it cannot be deduced from a generic lambda.
// Whoever calls the factory owns the event.
template <typename T>
EventFactory make(std::function<void(T&)> fill)
{
    // The lambda keeps its own copy of fill, because the _data function has returned by the time a
    // row is run.
    return [fill]() {
        auto* e = new T;
        fill(*e);
        return e;
    };
}

} // namespace

// Needed for addColumn() and QFETCH to carry this type. It specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(EventFactory)

class tst_Lumo8Frames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void defines_data();
    void defines();
    void formulaDefineChangesTheEventText();
    void definesWaitForTheHandshake();
    void parityOfEachFrameKind();

    void loopAnswer();
    void zoneAnswer();
    void devNameAnswer();
    void formulaAnswer_data();
    void formulaAnswer();
    void formulaAnswerTakesTheRequestedNumber();
    void cardInfoAnswer();
    void logAnswer();
    void defineAcknowledge_data();
    void defineAcknowledge();
    void answersOfNoRequestGiveNothing();
    void recordNames();

private:
    std::unique_ptr<CIOCOM_Lumo8> openLink(int panelId);

    // Created in initTestCase() and kept for the whole run, so the temporary application directory
    // outlives every test.
    QScopedPointer<TempAppDir> m_app;
};

void tst_Lumo8Frames::initTestCase()
{
    m_app.reset(new TempAppDir);
    QVERIFY(m_app->isValid());
    // No character table: texts travel as their Latin-1 bytes.
    QFile::remove(m_app->filePath(QStringLiteral("QovCode.ini")));
    // From here on a link that opens a port gets a ShakingPort, whatever port name it asks for.
    ISerialPort::setFactory([](QObject* parent) { return new ShakingPort(parent); });
}

void tst_Lumo8Frames::init()
{
    ShakingPort::s_answerHandshake = true;
    ShakingPort::s_last = nullptr;
}

void tst_Lumo8Frames::cleanupTestCase()
{
    ISerialPort::setFactory(ISerialPort::Factory());
}

// Gives a link that is open on a fresh ShakingPort and addresses the given panel. As a side effect
// ShakingPort::s_last now points to that port.
std::unique_ptr<CIOCOM_Lumo8> tst_Lumo8Frames::openLink(int panelId)
{
    std::unique_ptr<CIOCOM_Lumo8> link(new CIOCOM_Lumo8);
    // The port name is arbitrary, as ShakingPort ignores it. Mark parity is the setting that
    // parityOfEachFrameKind() expects for handshakes and requests.
    comInfo info{QStringLiteral("fake"), QSerialPort::Baud9600, QSerialPort::Data8,
                 QSerialPort::MarkParity, QSerialPort::OneStop};
    link->open(QVariant::fromValue(info));
    link->setPanelId(panelId);
    link->setPanelType(CONTROLLER_Lumo8);
    return link;
}

void tst_Lumo8Frames::requests_data()
{
    QTest::addColumn<EventFactory>("event");
    QTest::addColumn<QByteArray>("frame");

    // The frame is panel id, command, then two bytes of argument. The loop goes as BCD and the
    // start address as a plain byte: loop 12 from address 200 ends in 12 C8.
    QTest::newRow("loop 3 from address 1") << make<RequestLoopInfoEvent>([](auto& e) {
        e.m_nLoopId = 3; e.m_nStartOneCode = 1; }) << hex("05150301");
    QTest::newRow("loop 12 in BCD") << make<RequestLoopInfoEvent>([](auto& e) {
        e.m_nLoopId = 12; e.m_nStartOneCode = 200; }) << hex("051512c8");
    // Loop 0 is sent as 0x99, not as 0x00.
    QTest::newRow("loop 0") << make<RequestLoopInfoEvent>([](auto& e) {
        e.m_nLoopId = 0; e.m_nStartOneCode = 1; }) << hex("05159901");
    // Zones are counted from 0 on the wire, with 0x90 added to the high byte. Zone 256 becomes
    // 255, so 90 FF; zone 300 becomes 299 = 0x12B, so 91 2B. The rows at 256 and 300 lie on either
    // side of the carry into the high byte.
    QTest::newRow("zone 1") << make<RequestZoneInfoEvent>([](auto& e) { e.m_nStartZone = 1; })
                            << hex("05159000");
    QTest::newRow("zone 256") << make<RequestZoneInfoEvent>([](auto& e) { e.m_nStartZone = 256; })
                              << hex("051590ff");
    QTest::newRow("zone 300") << make<RequestZoneInfoEvent>([](auto& e) { e.m_nStartZone = 300; })
                              << hex("0515912b");
    // Formula and log numbers are packed two decimal digits to a byte: 123 goes as 01 23 and 1234
    // as 12 34.
    QTest::newRow("formula 123") << make<RequestFormulaEvent>([](auto& e) { e.m_nStartId = 123; })
                                 << hex("05160123");
    QTest::newRow("log 1234") << make<RequestLogInfoEvent>([](auto& e) { e.m_nStartId = 1234; })
                              << hex("05281234");
    QTest::newRow("log 1") << make<RequestLogInfoEvent>([](auto& e) { e.m_nStartId = 1; })
                           << hex("05280001");
    // The link is opened for panel 5, yet the frame starts with 07: here the id in the event wins.
    QTest::newRow("card info goes to the event's panel")
        << make<RequestCardInfoEvent>([](auto& e) { e.m_nPanelId = 7; }) << hex("071a0000");
    QTest::newRow("device name 9") << make<RequestDevNameEvent>([](auto& e) { e.m_nStartId = 9; })
                                   << hex("051c0009");
    // An empty frame stands for an event that has nothing to transmit.
    QTest::newRow("heartbeat sends nothing") << make<HeartEvent>([](auto&) {}) << QByteArray();
    QTest::newRow("repeater sends nothing")
        << make<RepeaterInfoDefineEvent>([](auto&) {}) << QByteArray();
}

void tst_Lumo8Frames::requests()
{
    QFETCH(EventFactory, event);
    QFETCH(QByteArray, frame);
    auto link = openLink(5);
    QScopedPointer<CfgEvent> e(event());
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(link->cfgEvent2String(e.data()).toHex(' '), frame.toHex(' '));
}

void tst_Lumo8Frames::defines_data()
{
    QTest::addColumn<EventFactory>("event");
    QTest::addColumn<QByteArray>("frame");

    // After two lead bytes come the loop in BCD (12), the address (07), the last six digits of the
    // device code (01 20 07) and the type in plain binary (25 = 0x19). Property 0 follows as 03,
    // while the 99 in property 3 appears nowhere in the frame. The note is padded with blanks to
    // 40 characters.
    QTest::newRow("loop device") << make<LoopInfoDefineEvent>([](auto& e) {
        e.m_nLoopId = 12; e.m_nOneCode = 7; e.m_strDevCode = QStringLiteral("000012007");
        e.m_nDevType = 25; e.m_nProperty[0] = 3; e.m_nProperty[3] = 99;
        e.m_strNote = QStringLiteral("Hall"); })
        << hex("a5a5120701200719030148616c6c202020202020202020202020202020202020202020"
               "2020202020202020202020202020200000005fbb");
    // A stored sounder mode other than 0 is off in the project; this
    // family reads off as 0.
    QTest::newRow("zone") << make<ZoneInfoDefineEvent>([](auto& e) {
        e.m_nZone = 300; e.m_nProperty[0] = 1; e.m_nProperty[1] = 2; e.m_nProperty[3] = 3;
        e.m_strZoneNote = QStringLiteral("Stair B"); })
        << hex("a5a580012c010000030053746169722042202020202020202020202020202020202020"
               "20202020202020202020202020202000000036bb");
    // Leaves property 1 at its initial value, which is sent as 01: the project's 0 means on, the
    // panel's 0 means off.
    QTest::newRow("zone sounder on") << make<ZoneInfoDefineEvent>([](auto& e) {
        e.m_nZone = 300; e.m_strZoneNote = QStringLiteral("Stair B"); })
        << [] { QByteArray f = hex("a5a580012c00010000");
                f.append(char(0)).append(QByteArray("Stair B").leftJustified(40, ' ')).append(QByteArray(3, 0));
                // The sum starts at index 2, behind the two lead bytes.
                f.append(panelSum(f, 2, 51)).append(char(0xBB)); return f; }();
    QTest::newRow("device name") << make<DevNameDefineEvent>([](auto& e) {
        e.m_nId = 9; e.m_strName = QStringLiteral("Smoke"); })
        << hex("a5a509536d6f6b65202020202020202020200048bb");
    QTest::newRow("a sum of 0xBB goes as 0xB5") << make<DevNameDefineEvent>([](auto& e) {
        e.m_nId = 0xDB; })
        << hex("a5a5db20202020202020202020202020202000b5bb");
    // The name field holds 15 characters and a zero byte, so the last four letters of this
    // 19-letter name are dropped.
    QTest::newRow("a long name is cut") << make<DevNameDefineEvent>([](auto& e) {
        e.m_nId = 1; e.m_strName = QStringLiteral("ABCDEFGHIJKLMNOPQRS"); })
        << [] { QByteArray f = hex("a5a501") + "ABCDEFGHIJKLMNO" + QByteArray(1, 0);
                f.append(panelSum(f, 2, 17)).append(char(0xBB)); return f; }();
    // The 0D is the number of bytes from 01 up to the sum, 13 here. The sum starts at that count,
    // so it leaves out C5 C5 F2. The equals sign travels as EB.
    QTest::newRow("formula") << make<FormulaDefineEvent>([](auto& e) {
        e.m_strContend = QStringLiteral("00101203=0020040105"); })
        << hex("c5c5f20d0100fd00101203eb002004010545bb");
    // Digits take one nibble and operators one or two, so a code can straddle two bytes. The count
    // is 07 here, as seven bytes stand between it and the sum.
    QTest::newRow("formula codes between nibbles") << make<FormulaDefineEvent>([](auto& e) {
        e.m_strContend = QStringLiteral("1=x2+*3"); })
        // 1 ec 2 fd A 3 -> 1e c2 fd a3
        << [] { QByteArray f = hex("c5c5f2070100fd1ec2fda3");
                f.append(panelSum(f, 3, f.size() - 1)).append(char(0xBB)); return f; }();
    // Clearing uses F0 in place of F2 and a body of zeros around EB, with the same count 0D as a
    // full formula. Text made only of white space has to take this path too.
    QTest::newRow("empty formula clears") << make<FormulaDefineEvent>([](auto&) {})
        << hex("c5c5f00d0100fd00000000eb0000000000f6bb");
    QTest::newRow("blank formula clears") << make<FormulaDefineEvent>([](auto& e) {
        e.m_strContend = QStringLiteral(" \t "); })
        << hex("c5c5f00d0100fd00000000eb0000000000f6bb");
}

void tst_Lumo8Frames::defines()
{
    QFETCH(EventFactory, event);
    QFETCH(QByteArray, frame);
    auto link = openLink(5);
    QScopedPointer<CfgEvent> e(event());
    QCOMPARE(link->cfgEvent2String(e.data()).toHex(' '), frame.toHex(' '));
}

void tst_Lumo8Frames::formulaDefineChangesTheEventText()
{
    auto link = openLink(5);
    FormulaDefineEvent e;
    e.m_strContend = QStringLiteral("00101203 = 0020040105 ");
    QCOMPARE(link->cfgEvent2String(&e).toHex(), hex("c5c5f20d0100fd00101203eb002004010545bb").toHex());
    // The encoder strips the blanks in the event itself, so a caller sees the changed text after
    // encoding.
    QCOMPARE(e.m_strContend, QStringLiteral("00101203=0020040105"));
}

void tst_Lumo8Frames::definesWaitForTheHandshake()
{
    // The handshake announces each kind of define with its code; the panel's
    // id confirms it and 0x0F closes it.
    struct Case { EventFactory event; uchar code; };
    const QList<Case> cases = {
        {make<LoopInfoDefineEvent>([](auto&) {}), 0xF5},
        {make<ZoneInfoDefineEvent>([](auto&) {}), 0xF5},
        {make<DevNameDefineEvent>([](auto&) {}), 0xF9},
        {make<FormulaDefineEvent>([](auto&) {}), 0xAA},
    };
    for (const Case& c : cases) {
        // A new link for each case, because a ShakingPort answers only the first handshake written
        // to it.
        auto link = openLink(5);
        QScopedPointer<CfgEvent> e(c.event());
        const QByteArray define = link->cfgEvent2String(e.data());
        QVERIFY(!define.isEmpty());
        QVERIFY(ShakingPort::s_last->m_written.isEmpty()); // encoding writes nothing
        link->sendEventToPanel(e.data());
        // Runs the event loop until the link has finished or the time limit is reached.
        QTRY_VERIFY(!link->isWriting());
        // For panel 5 and a loop define the record reads 05 F5, then 0F, then the same 55 bytes
        // that encoding alone produced.
        QCOMPARE(ShakingPort::s_last->m_written.toHex(),
                 (QByteArray(1, 5) + char(c.code) + char(0x0F) + define).toHex());
    }
}

void tst_Lumo8Frames::parityOfEachFrameKind()
{
    auto link = openLink(5);
    // Taken once: both sends below go through the same port, so its record holds them in order.
    ShakingPort* port = ShakingPort::s_last;
    LoopInfoDefineEvent define;
    link->sendEventToPanel(&define);
    RequestLoopInfoEvent request;
    request.m_nLoopId = 1;
    link->sendEventToPanel(&request);
    // Handshake and confirmation with mark parity, the define with space
    // parity, the request after it with mark parity again.
    QCOMPARE(port->m_written.size(), 2 + 1 + 55 + 4);
    QCOMPARE(port->m_parities, QByteArray("MMM") + QByteArray(55, 'S') + QByteArray("MMMM"));
}

void tst_Lumo8Frames::loopAnswer()
{
    const QByteArray answer = longAnswer([](QByteArray& a) {
        // The answer is coded differently from the define: the loop is plain binary here (12 =
        // 0x0C), while the type in byte 6 is BCD, so 0x25 means 25.
        a[1] = 12; a[2] = 7; a[3] = 0x01; a[4] = 0x20; a[5] = 0x07;
        a[6] = 0x25; a[7] = char(-3); a[8] = 1;
        a.replace(9, 40, QByteArray("Plant room, east wing, level 2, riser 14")); // the whole field, no blank
        a[51] = 1;
    });
    Lumo8Probe link;
    link.setPanelId(5);
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestLoopInfo, answer);
    QCOMPARE(events.size(), 1);
    QScopedPointer<LoopInfoDefineEvent> e(dynamic_cast<LoopInfoDefineEvent*>(events.first()));
    QVERIFY(e);
    QCOMPARE(e->m_nPanelId, 5);
    QCOMPARE(e->m_nLoopId, 12);
    QCOMPARE(e->m_nOneCode, 7);
    // Bytes 3 to 5 give 012007, which is filled up with zeros to nine digits.
    QCOMPARE(e->m_strDevCode, QStringLiteral("000012007"));
    QCOMPARE(e->m_nDevType, 25);
    // Byte 7 is read as a signed value, and the same value is expected in property 0 and property
    // 3.
    QCOMPARE(e->m_nProperty[0], -3);
    QCOMPARE(e->m_nProperty[3], -3);
    QCOMPARE(e->m_nIsOnline, 1);
    QCOMPARE(e->m_strNote, QStringLiteral("Plant room, east wing, level 2, riser 14"));

    // A device type of two decimal digits above 79 stays a number.
    QByteArray high = answer;
    // 0x85 is negative as a signed char, so the reader must take the byte as unsigned before it
    // splits the digits.
    high[6] = char(0x85);
    high[52] = panelSum(high, 1, 51);
    events = link.decode(CfgEvent::RequestLoopInfo, high);
    QCOMPARE(events.size(), 1);
    QCOMPARE(static_cast<LoopInfoDefineEvent*>(events.first())->m_nDevType, 85);
    qDeleteAll(events);

    // Three frames that must be dropped whole: a sum that is off by one, a frame one byte short,
    // and a last byte other than 0xBB.
    QByteArray wrongSum = answer;
    wrongSum[52] = char(wrongSum.at(52) + 1);
    QVERIFY(link.decode(CfgEvent::RequestLoopInfo, wrongSum).isEmpty());
    QVERIFY(link.decode(CfgEvent::RequestLoopInfo, answer.left(53)).isEmpty());
    QByteArray noEnd = answer;
    noEnd[53] = 0;
    QVERIFY(link.decode(CfgEvent::RequestLoopInfo, noEnd).isEmpty());
}

void tst_Lumo8Frames::zoneAnswer()
{
    const QByteArray answer = longAnswer([](QByteArray& a) {
        a[1] = char(0x91); a[2] = 0x2B; // zone 300, counted from 0
        a[4] = 1; a[5] = 2; a[6] = 0; a[7] = char(-1);
        a.replace(8, 40, QByteArray("Stair B, north core, floors 3 to 7 lobby"));
    });
    Lumo8Probe link;
    link.setPanelId(5);
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestZoneInfo, answer);
    QCOMPARE(events.size(), 1);
    QScopedPointer<ZoneInfoDefineEvent> e(dynamic_cast<ZoneInfoDefineEvent*>(events.first()));
    QVERIFY(e);
    // 0x91 0x2B is 0x12B = 299 once the 0x90 is taken off, and counting from 1 makes it zone 300.
    QCOMPARE(e->m_nZone, 300);
    QCOMPARE(e->m_strZoneCode, QStringLiteral("000300"));
    QCOMPARE(e->m_nProperty[0], 1);
    QCOMPARE(e->m_nProperty[1], 0); // the panel's on (non-zero) is the project's on (0)
    // Byte 5 was 2, so any reading that copies it unchanged fails here.
    QCOMPARE(e->m_nProperty[3], -1);
    QCOMPARE(e->m_strZoneNote, QStringLiteral("Stair B, north core, floors 3 to 7 lobby"));

    QByteArray wrongSum = answer;
    wrongSum[52] = char(wrongSum.at(52) ^ 0x01);
    QVERIFY(link.decode(CfgEvent::RequestZoneInfo, wrongSum).isEmpty());
}

void tst_Lumo8Frames::devNameAnswer()
{
    // Layout of the 21 bytes: id at 2, name at 3 to 17, a zero at 18, sum at 19 over bytes 1 to
    // 18, end at 20.
    QByteArray answer(21, 0);
    // An id above 127 shows that the byte is read as unsigned.
    answer[2] = char(200);
    answer.replace(3, 15, QByteArray("Heat ROR detect"));
    answer[19] = panelSum(answer, 1, 18);
    answer[20] = char(0xBB);
    Lumo8Probe link;
    link.setPanelId(5);
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestDevNameInfo, answer);
    QCOMPARE(events.size(), 1);
    QScopedPointer<DevNameDefineEvent> e(dynamic_cast<DevNameDefineEvent*>(events.first()));
    QVERIFY(e);
    QCOMPARE(e->m_nId, 200);
    QCOMPARE(e->m_strName, QStringLiteral("Heat ROR detect"));

    answer[19] = char(answer.at(19) + 1);
    QVERIFY(link.decode(CfgEvent::RequestDevNameInfo, answer).isEmpty());
}

void tst_Lumo8Frames::formulaAnswer_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("content");

    QTest::newRow("the example") << hex("00101203eb0020040105") << "00101203=0020040105";
    // The right side is split into groups of ten digits, separated by a blank.
    QTest::newRow("twenty on the right") << hex("0001eb00200400100030060012")
                                         << "0001=0020040010 0030060012";
    // Groups are counted from the right end, so with 25 digits the short group of five comes
    // first.
    QTest::newRow("twenty-five on the right")
        << hex("1eb1234567890123456789012345") << "1=12345 6789012345 6789012345";
    QTest::newRow("codes between nibbles") << hex("1ec2fda3") << "1=x2+*3";
    // Together with the other rows this gives the codes: EB for =, EC for =x, ED for == and EE for
    // ==x.
    QTest::newRow("== and ==x") << hex("01ed02ee03") << "01==02==x03";
    QTest::newRow("no = gives nothing") << hex("00101203") << "";
    QTest::newRow("no data") << QByteArray() << "";
    // An overlong answer is read up to what a frame holds: 252 data bytes.
    QStringList groups;
    // 252 bytes less 01 EB leave 250 bytes of 0x12, which is 500 digits or 50 groups of ten.
    for (int i = 0; i < 50; ++i)
        groups << QStringLiteral("1212121212");
    QTest::newRow("256 KB answer") << hex("01eb") + QByteArray(256 * 1024, char(0x12)) << "01=" + groups.join(QLatin1Char(' '));
}

void tst_Lumo8Frames::formulaAnswer()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, content);
    // The third byte stays 0D however long the data is, so the content has to come from the bytes
    // that are present.
    QByteArray answer = QByteArray("H") + hex("f20dfd") + data;
    answer.append(panelSum(answer, 2, answer.size() - 1)).append(char(0xBB));
    Lumo8Probe link;
    link.setPanelId(5);
    if (content.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, "error formular");
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestFormula, answer);
    // One event is expected even when the formula cannot be read; its content is then empty.
    QCOMPARE(events.size(), 1);
    QScopedPointer<FormulaDefineEvent> e(dynamic_cast<FormulaDefineEvent*>(events.first()));
    QVERIFY(e);
    QCOMPARE(e->m_strContend, content);
    // The lead letter selects the type: "H" gives 1 here, and "I" gives 2 in the next test.
    QCOMPARE(e->m_nType, 1);
}

void tst_Lumo8Frames::formulaAnswerTakesTheRequestedNumber()
{
    Lumo8Probe link;
    link.setPanelId(5);
    RequestFormulaEvent request;
    request.m_nStartId = 17;
    // Called for its side effect: encoding the request makes the link remember number 17. The
    // answer does not carry the number, so the decoded event can only take it from there.
    link.cfgEvent2String(&request);
    QByteArray answer = QByteArray("I") + hex("f20dfd00101203eb0020040105");
    answer.append(char(0x45)).append(char(0xBB));
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestFormula, answer);
    QCOMPARE(events.size(), 1);
    QScopedPointer<FormulaDefineEvent> e(static_cast<FormulaDefineEvent*>(events.first()));
    QCOMPARE(e->m_nId, 17);
    QCOMPARE(e->m_nType, 2);

    // Drops the end byte, which makes the frame unreadable.
    answer.chop(1);
    QVERIFY(link.decode(CfgEvent::RequestFormula, answer).isEmpty());
}

void tst_Lumo8Frames::cardInfoAnswer()
{
    Lumo8Probe link;
    link.setPanelId(5);
    QByteArray answer(18, 0);
    answer[0] = 'L';
    // The count is BCD with the low pair first: 0x34 then 0x12 reads as 1234.
    answer[12] = 0x34;
    answer[13] = 0x12;
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestCardInfo, answer);
    QCOMPARE(events.size(), 1);
    QScopedPointer<CardInfoDefineEvent> e(dynamic_cast<CardInfoDefineEvent*>(events.first()));
    QVERIFY(e);
    QCOMPARE(e->m_nFormluaCount[0], 1234);
    QCOMPARE(e->m_nPanelId, 5);

    // Without the "L" it is another answer (a late loop answer of 54 bytes,
    // say): no event, and its bytes do not spoil the real answer after them.
    answer[0] = 'X';
    QVERIFY(link.decode(CfgEvent::RequestCardInfo, answer).isEmpty());
    // The rejected bytes must be gone from the buffer, or the next answer would be appended to
    // them.
    QVERIFY(link.received().isEmpty());

    QVERIFY(link.decode(CfgEvent::RequestCardInfo, answer.left(17)).isEmpty());
}

void tst_Lumo8Frames::logAnswer()
{
    Lumo8Probe link;
    link.setPanelId(5);
    // Two bytes after the "Z" hold the record count, high byte first, and nine-byte records
    // follow: code, month and day, hour, minute, then four bytes for the device.
    QByteArray answer = QByteArray("Z") + char(0) + char(2);
    answer += hex("02" "1231" "08" "09" "0a012319"); // fire, 12-31 08:09
    answer += hex("0e" "0102" "23" "59" "00000185"); // reset
    answer += char(0) + char(0xBB);
    QList<CfgEvent*> events = link.decode(CfgEvent::RequestLogInfo, answer);
    QCOMPARE(events.size(), 2);
    auto* fire = dynamic_cast<LogInfoDefineEvent*>(events.at(0));
    auto* reset = dynamic_cast<LogInfoDefineEvent*>(events.at(1));
    QVERIFY(fire && reset);
    QCOMPARE(fire->m_nControllerId, 5);
    QCOMPARE(fire->m_strRecordName, QStringLiteral("Fire"));
    QCOMPARE(fire->m_nRecordType, 1);
    QCOMPARE(fire->m_strOperateType, QStringLiteral("Operate"));
    QCOMPARE(fire->m_strShowTime, QStringLiteral("12-31 08:09"));
    QCOMPARE(fire->m_strOccurTime, QStringLiteral("12-31 08:09"));
    // The device bytes 0A 01 23 19 are written out nibble by nibble, with A shown as an asterisk
    // as in formulas.
    QCOMPARE(fire->m_strDeviceNumber, QStringLiteral("0*012319"));
    // The last device byte serves twice: as the final two digits of the number and, unconverted,
    // as the type.
    QCOMPARE(fire->m_nDeviceType, 0x19);
    QCOMPARE(reset->m_strRecordName, QStringLiteral("Reset"));
    QCOMPARE(reset->m_nRecordType, 11);
    QCOMPARE(reset->m_strShowTime, QStringLiteral("01-02 23:89"));
    QCOMPARE(reset->m_nDeviceType, 0x85);
    qDeleteAll(events);

    // A count larger than the records sent reads only those that arrived.
    QByteArray short_ = answer;
    // Announces five records where only two are present, so reading has to stop at the end of the
    // data.
    short_[2] = 5;
    events = link.decode(CfgEvent::RequestLogInfo, short_);
    QCOMPARE(events.size(), 2);
    qDeleteAll(events);

    QByteArray none = answer;
    none[2] = 0;
    QVERIFY(link.decode(CfgEvent::RequestLogInfo, none).isEmpty());
    QVERIFY(link.decode(CfgEvent::RequestLogInfo, answer.left(answer.size() - 1)).isEmpty());
}

void tst_Lumo8Frames::defineAcknowledge_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("result");

    // A refusal shows in either of two places: 01 in the middle byte, or B5 instead of BB at the
    // end. Both give status 4.
    QTest::newRow("loop accepted") << int(CfgEvent::LoopInfoDefine) << hex("0000bb") << 0 << int(CE_SUCCESS);
    QTest::newRow("loop refused") << int(CfgEvent::LoopInfoDefine) << hex("0001bb") << 4 << int(CE_ExistFail);
    QTest::newRow("zone accepted") << int(CfgEvent::ZoneInfoDefine) << hex("0000bb") << 0 << int(CE_SUCCESS);
    QTest::newRow("name refused") << int(CfgEvent::DevNameInfoDefine) << hex("0000b5") << 4 << int(CE_ExistFail);
    QTest::newRow("formula accepted") << int(CfgEvent::FormulaInfoDefine) << hex("0000bb") << 0 << int(CE_SUCCESS);
}

void tst_Lumo8Frames::defineAcknowledge()
{
    QFETCH(int, type);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(int, result);
    Lumo8Probe link;
    link.setPanelId(5);
    QList<CfgEvent*> events = link.decode(CfgEvent::Type(type), answer);
    QCOMPARE(events.size(), 1);
    // An acknowledge has no event class of its own here; it comes as a HeartEvent whose status
    // answerResult() turns into the link's result code.
    QScopedPointer<HeartEvent> e(dynamic_cast<HeartEvent*>(events.first()));
    QVERIFY(e);
    QCOMPARE(e->m_nVersion, 1);
    QCOMPARE(e->m_nStatus, status);
    QCOMPARE(int(link.result(e.data())), result);
    QVERIFY(link.decode(CfgEvent::Type(type), answer.left(2)).isEmpty());
}

void tst_Lumo8Frames::answersOfNoRequestGiveNothing()
{
    Lumo8Probe link;
    link.setPanelId(5);
    QVERIFY(link.decode(CfgEvent::Unknown, hex("0000bb")).isEmpty());
    // Sixty bytes are longer than the fixed-size answers above, so it is the request type and not
    // a short buffer that has to prevent an event.
    QVERIFY(link.decode(CfgEvent::RequestZCPKeyInfo, QByteArray(60, 0)).isEmpty());
}

void tst_Lumo8Frames::recordNames()
{
    QCOMPARE(CIOCOM_Lumo8::getRecordName(0), QStringLiteral("Pre-alarm"));
    QCOMPARE(CIOCOM_Lumo8::getRecordType(0), 18);
    QCOMPARE(CIOCOM_Lumo8::getRecordName(18), QStringLiteral("ACK"));
    QCOMPARE(CIOCOM_Lumo8::getRecordType(18), 34);
    // 28 is the last code with a name. Its type is 0, so a type of 0 does not mean an unknown
    // code; an empty name does.
    QCOMPARE(CIOCOM_Lumo8::getRecordName(28), QStringLiteral("Define Input OK"));
    QCOMPARE(CIOCOM_Lumo8::getRecordType(28), 0);
    QCOMPARE(CIOCOM_Lumo8::getRecordName(29), QString());
    QCOMPARE(CIOCOM_Lumo8::getRecordName(-1), QString());
}

// Runs on a QCoreApplication, which supplies the event loop without needing a display. The moc
// output is included below because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(tst_Lumo8Frames)
#include "tst_Lumo8Frames.moc"
