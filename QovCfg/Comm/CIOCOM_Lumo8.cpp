/*
 * Turns configuration events into the Lumo8 panel's frames and the panel's bytes back into events.
 * A request is a bare four-byte frame sent with mark parity. A define is a long frame with a sum
 * and an end byte, set up for space parity and written only after the panel has answered a
 * handshake. cfgEvent2String records the event type in m_eventType and String2cfgEvent picks the
 * decoder by it, so an answer is read as belonging to the last event encoded. m_bEventData is
 * false while a handshake waits for its answer, and no new event is encoded during that time.
 */
#include "Comm/CIOCOM_Lumo8.h"

#include "COM/ZoneSettings.h"
#include "COM/config.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/ISerialPort.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/PanelText.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {
// Element i of a zone's properties.
ZoneSettings::Setting propertySetting(int i)
{
    // Relies on the zone settings being consecutive enumerators from PreMode on, in the order of
    // m_nProperty. The callers pass 0 to 3.
    return ZoneSettings::Setting(ZoneSettings::PreMode + i);
}

// The marks are char, not int, because they are compared with QByteArray::at(): where char is
// signed, a received 0xBB is negative and would not equal the int 0xBB.
const char kDefineStart = char(0xA5);
const char kFormulaStart = char(0xC5);
const char kFrameEnd = char(0xBB);
const char kConfirm = 0x0F;
// The first two sizes follow from the checked range of the answer. A loop or zone answer sums
// bytes 1 to 51, has the sum at 52 and the end byte at 53, which makes 54; a name answer sums 1 to
// 18, with 19 and 20 closing it, which makes 21.
const int kLoopAnswerSize = 54;
const int kNameAnswerSize = 21;
const int kCardAnswerSize = 18;
const int kLogRecordSize = 9;
// A formula frame's one-byte length counts its data and three more bytes.
const int kMaxFormulaData = 255 - 3;

// A formula's text as its define carries it: blanks are not sent.
QString formulaWithoutBlanks(QString text)
{
    // Blanks must go because formulaFromData puts them between the effect items for display; a
    // formula read from the panel can so be sent back as it stands.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

struct RecordCode {
    const char* name;
    int category;
};

// The position in this table is the record code the panel sends, so entries may not be reordered
// or removed. Code 2, for instance, is "Fire" with category 1.
const RecordCode kRecordCodes[] = {
    {"Pre-alarm", 18}, {"Delay", 5}, {"Fire", 1}, {"Supervisory", 2}, {"Plant", 0},
    {"Fault", 3}, {"Walk Test", 0}, {"Disable", 0}, {"Start", 8}, {"Stop", 0},
    {"Enable", 0}, {"Resume", 0}, {"Turn on", 14}, {"Turn off", 15}, {"Reset", 11},
    {"Mute", 9}, {"Silence", 13}, {"Evac", 10}, {"ACK", 34}, {"Maintenance", 0},
    {"Cancel test", 0}, {"Resilence", 0}, {"TFire", 0}, {"ReMute", 0}, {"EvacPassword", 0},
    {"EvacConfirm", 0}, {"NetEvac", 0}, {"Password Unlock", 0}, {"Define Input OK", 0},
};
const int kRecordCodeCount = int(sizeof(kRecordCodes) / sizeof(kRecordCodes[0]));

// Each nibble is one decimal digit: 0x47 gives 47. A nibble above 9 is not rejected.
int fromBcd(uchar value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// Keeps the leading zero, so that joined bytes stay aligned: 0x05 gives "05".
QString hexByte(uchar value)
{
    return QString::asprintf("%02x", value);
}

// The text fields of the answers are as wide as the defines' (40 codes for
// a note or a zone name, 15 for a type name), so a text comes back whole.
int answerField(PanelText::Field field)
{
    return PanelText::answerWidth(CONTROLLER_Lumo8, field);
}

// Takes off the blanks textField pads with. Blanks at the start or inside the text stay.
QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
} // namespace

CIOCOM_Lumo8::CIOCOM_Lumo8(QObject* parent)
    : CIOCOM(parent)
{
    m_indexFormula = 1;
}

// ---------------------------------------------------------------- writing

QByteArray CIOCOM_Lumo8::cfgEvent2String(CfgEvent* event)
{
    if (!event)
        return QByteArray();
    // A resend from the transfer engine while a handshake waits for the panel
    // must not start a second one inside it.
    if (!m_bEventData) {
        qDebug() << "CIOCOM_Lumo8::cfgEvent2String=====busy with a handshake";
        return QByteArray();
    }
    // Set only after the busy check, so a refused resend leaves the type of the event under way,
    // and with it the choice of decoder, untouched.
    m_eventType = static_cast<CfgEvent::Type>(event->type());
    switch (event->type()) {
    case CfgEvent::RequestLoopInfo:
    case CfgEvent::RequestFormula:
    case CfgEvent::RequestZoneInfo:
    case CfgEvent::RequestCardInfo:
    case CfgEvent::RequestDevNameInfo:
    case CfgEvent::RequestLogInfo:
        // The parity is set before the frame is returned because frameSteps uses the parity in
        // force when it is called. The define encoders set space parity themselves.
        setParityInfo(QSerialPort::MarkParity);
        return encodeRequest(event);
    case CfgEvent::LoopInfoDefine:
    case CfgEvent::ZoneInfoDefine:
    case CfgEvent::DevNameInfoDefine:
    case CfgEvent::FormulaInfoDefine:
        return encodeDefine(event);
    default:
        return QByteArray();
    }
}

// Each request is an address byte, a command byte and two argument bytes, with no sum and no end
// byte.
QByteArray CIOCOM_Lumo8::encodeRequest(CfgEvent* event)
{
    QByteArray frame;
    switch (event->type()) {
    case CfgEvent::RequestLoopInfo: {
        auto* e = static_cast<RequestLoopInfoEvent*>(event);
        frame.append(link()).append(char(0x15)).append(bcdOrNone(e->m_nLoopId))
            .append(char(e->m_nStartOneCode));
        break;
    }
    case CfgEvent::RequestFormula: {
        auto* e = static_cast<RequestFormulaEvent*>(event);
        // The number is split into hundreds and the last two digits, each sent as one BCD byte:
        // formula 345 goes as 3 and 45.
        frame.append(link()).append(char(0x16)).append(byte2bcd(char(e->m_nStartId / 100)))
            .append(byte2bcd(char(e->m_nStartId % 100)));
        // Kept because decodeFormula takes the formula's number from here and not from the answer.
        m_indexFormula = e->m_nStartId;
        qDebug() << "==========formula request:" << e->m_nStartId;
        break;
    }
    case CfgEvent::RequestZoneInfo: {
        // The panel counts zones from 0 and marks the high byte with 0x90.
        auto* e = static_cast<RequestZoneInfoEvent*>(event);
        // Zone 300 becomes 299, which is 0x12B, and goes as 0x91 0x2B. decodeZone undoes both the
        // offset and the mark.
        const int zone = e->m_nStartZone - 1;
        frame.append(link()).append(char(0x15)).append(char(0x90 + (zone >> 8)))
            .append(char(zone & 0xFF));
        break;
    }
    case CfgEvent::RequestCardInfo:
        frame.append(char(event->m_nPanelId)).append(char(0x1A)).append(char(0)).append(char(0));
        qDebug() << "CfgEvent::RequestCardInfo=====cardinfo";
        break;
    case CfgEvent::RequestDevNameInfo: {
        auto* e = static_cast<RequestDevNameEvent*>(event);
        frame.append(link()).append(char(0x1C)).append(char(0)).append(char(e->m_nStartId));
        break;
    }
    case CfgEvent::RequestLogInfo: {
        auto* e = static_cast<RequestLogInfoEvent*>(event);
        const int start = e->m_nStartId;
        // Packs the thousands and hundreds digits into one byte by hand: start 1234 gives 0x12
        // here, and 34 goes into the next byte. Four decimal digits are all the request carries.
        const int hundreds = ((start / 1000) % 10) << 4 | ((start / 100) % 10);
        frame.append(link()).append(char(0x28)).append(char(hundreds))
            .append(byte2bcd(char(start % 100)));
        break;
    }
    default:
        break;
    }
    return frame;
}

QByteArray CIOCOM_Lumo8::encodeDefine(CfgEvent* event)
{
    switch (event->type()) {
    case CfgEvent::LoopInfoDefine: return encodeLoopDefine(event);
    case CfgEvent::ZoneInfoDefine: return encodeZoneDefine(event);
    case CfgEvent::DevNameInfoDefine: return encodeDevNameDefine(event);
    case CfgEvent::FormulaInfoDefine: return encodeFormulaDefine(event);
    default: return QByteArray();
    }
}

// Returns 0 for an event that needs no handshake, so the codes themselves must not be 0. A new
// define type has to be added here as well as in cfgEvent2String, encodeDefine and
// String2cfgEvent; left out here, it would be written without a handshake.
char CIOCOM_Lumo8::shakeCode(const CfgEvent* event)
{
    switch (event->type()) {
    case CfgEvent::LoopInfoDefine:
    case CfgEvent::ZoneInfoDefine: return char(ShakeLoopOrZone);
    case CfgEvent::DevNameInfoDefine: return char(ShakeDevName);
    case CfgEvent::FormulaInfoDefine: return char(ShakeFormula);
    default: return 0;
    }
}

// Queues the handshake as steps that run in this order: hold back the event data and switch to
// mark parity, send address and code, start the clock, wait for the answer. The define itself is
// not queued yet; shakeAnswered puts it in when the panel has agreed. Events without a handshake
// take the base class's way.
void CIOCOM_Lumo8::queueEventFrame(CfgEvent* event, const QByteArray& frame)
{
    const char code = shakeCode(event);
    if (code == 0) {
        CIOCOM::queueEventFrame(event, frame);
        return;
    }
    // The define follows only a handshake the panel answered; what follows
    // is made now, with the define's parity.
    const QList<FramePacer::Step> confirmed =
        frameSteps(QByteArray(1, kConfirm)) + frameSteps(frame) + QList<FramePacer::Step>{owedStep()};
    m_pPacer->append([this]() {
        m_bEventData = false; // the answer stays in the port for the handshake to read
        setPort(m_pPort, m_nBaudRate, QSerialPort::MarkParity, QSerialPort::Data8, QSerialPort::OneStop, false);
        return FramePacer::Rest::next();
    });
    writeCom(QByteArray().append(link()).append(code));
    // The clock starts in a step of its own, after the handshake's bytes, so the time spent
    // sending them or waiting in the queue does not count against the panel's answer time.
    m_pPacer->append([this]() {
        m_shakeClock.start();
        return FramePacer::Rest::next();
    });
    // The prepared steps are captured by value, since this function has long returned when the
    // step runs.
    m_pPacer->append([this, confirmed]() { return shakeAnswered(confirmed); });
}

// Runs again each time its rest ends or input arrives. The remaining time is worked out from
// m_shakeClock on each run, so being woken early does not lengthen the wait. Without a port it
// does not wait and counts as failed.
FramePacer::Rest CIOCOM_Lumo8::shakeAnswered(const QList<FramePacer::Step>& confirmed)
{
    // Input wakes this step before its rest is over.
    const qint64 left = ShakeTimeoutMs - m_shakeClock.elapsed();
    if (m_pPort && m_pPort->bytesAvailable() <= 0 && left > 0)
        return FramePacer::Rest::untilInput(int(left));
    bool ok = false;
    if (m_pPort && m_pPort->bytesAvailable() > 0) {
        // Takes everything that has arrived, so no handshake bytes are left over to be read as the
        // answer to the define. Only the first byte decides.
        const QByteArray answer = m_pPort->readAll();
        // Compared on its low 8 bits, like every other id byte of the protocol.
        ok = !answer.isEmpty() && answer.at(0) == link();
    }
    // Must be set again on failure too, otherwise cfgEvent2String would refuse each later event as
    // busy.
    m_bEventData = true;
    qDebug() << (ok ? "shakehand success" : "shakehand failed");
    // Put in front of whatever is already queued, so the confirm byte and the define follow the
    // handshake directly. After a failed handshake the owed step is not queued either, and the
    // line owes no answer for a define that was not sent.
    if (ok)
        m_pPacer->prepend(confirmed);
    return FramePacer::Rest::next();
}

// Bytes 0 and 1 are the start mark, 2 the loop, 3 the one-code, 4 to 6 the device code, 7 the
// type, 8 the property, 9 a fixed 0x01, 10 to 49 the note and 50 to 52 zeros. The sum covers 2 to
// 51; the zero at 52 lies outside it but would add nothing. The sum lands at 53 and the end byte
// at 54.
QByteArray CIOCOM_Lumo8::encodeLoopDefine(CfgEvent* event)
{
    auto* e = static_cast<LoopInfoDefineEvent*>(event);
    setParityInfo(QSerialPort::SpaceParity);
    QByteArray frame;
    frame.append(kDefineStart).append(kDefineStart).append(bcdOrNone(e->m_nLoopId))
        .append(char(e->m_nOneCode));
    // The last six characters of the device code, as three hexadecimal pairs.
    const QString code = e->m_strDevCode.right(6);
    for (int i = 0; i < 3; ++i)
        frame.append(String2Byte(code.mid(2 * i, 2)));
    frame.append(char(e->m_nDevType)).append(char(e->m_nProperty[0])).append(char(0x01));
    frame.append(textField(e->m_strNote, 40));
    frame.append(QByteArray(3, 0));
    return closeFrame(frame, 2, 51);
}

// Has the same length and summed range as a loop define and shares its handshake code. The 0x80
// stands where a loop define has its loop number, followed by the zone's high and low byte; the
// note starts at byte 10 in both.
QByteArray CIOCOM_Lumo8::encodeZoneDefine(CfgEvent* event)
{
    auto* e = static_cast<ZoneInfoDefineEvent*>(event);
    setParityInfo(QSerialPort::SpaceParity);
    QByteArray frame;
    frame.append(kDefineStart).append(kDefineStart).append(char(0x80))
        .append(char(e->m_nZone / 256)).append(char(e->m_nZone & 0xFF));
    // The properties as this family reads them (the sounder mode is reversed).
    for (int i = 0; i < 4; ++i)
        frame.append(char(ZoneSettings::toPanel(CONTROLLER_Lumo8, propertySetting(i), e->m_nProperty[i])));
    frame.append(char(0));
    frame.append(textField(e->m_strZoneNote, 40));
    frame.append(QByteArray(3, 0));
    return closeFrame(frame, 2, 51);
}

// The number is at byte 2, the name at 3 to 17 and a zero at 18. The sum covers 2 to 17 and
// follows the zero.
QByteArray CIOCOM_Lumo8::encodeDevNameDefine(CfgEvent* event)
{
    auto* e = static_cast<DevNameDefineEvent*>(event);
    setParityInfo(QSerialPort::SpaceParity);
    QByteArray frame;
    frame.append(kDefineStart).append(kDefineStart).append(char(e->m_nId));
    frame.append(textField(e->m_strName, 15));
    frame.append(char(0));
    return closeFrame(frame, 2, 17);
}

QByteArray CIOCOM_Lumo8::encodeFormulaDefine(CfgEvent* event)
{
    auto* e = static_cast<FormulaDefineEvent*>(event);
    // The stripped text is written back into the caller's event, so the event then holds what was
    // really sent.
    e->m_strContend = formulaWithoutBlanks(e->m_strContend);
    qDebug() << "CIOCOM_QovLumo8::cfgEvent2String=====down formula:" << e->m_strContend;
    setParityInfo(QSerialPort::SpaceParity);
    // Defining an empty formula is how a formula is cleared.
    if (e->m_strContend.isEmpty())
        return clearFormula();

    const QString hex = formulaToHexText(e->m_strContend);
    QByteArray frame;
    frame.append(kFormulaStart).append(kFormulaStart);
    frame.append(char(hex.contains(QStringLiteral("0000000000")) ? 0xF0 : 0xF2));
    // The three extra bytes are the ones appended next: the part count, the flag and 0xFD. The
    // byte holds at most 255, so the data must stay within kMaxFormulaData; this function does not
    // check that, formulaRefusal does.
    frame.append(char(hex.size() / 2 + 3));
    frame.append(char(0x01)); // one part: the converted text holds no "+" any more
    const bool flagged = hex.contains(QLatin1Char('#')) || hex.contains(QLatin1Char('&'));
    frame.append(char(flagged ? 0x01 : 0x00));
    frame.append(char(0xFD));
    frame.append(formulaData(e->m_strContend));
    // The sum starts at the length byte, index 3, and leaves out the two start marks and the 0xF0
    // or 0xF2 after them.
    frame.append(getSumVerify(frame, 3, frame.size(), CONTROLLER_Lumo8));
    frame.append(kFrameEnd);
    return frame;
}

QByteArray CIOCOM_Lumo8::clearFormula()
{
    // A ready-made formula frame whose ten data bytes are zeros around one 0xEB, the code of "=".
    // The length is 10 + 3 = 0x0D, and the sum 0x0D + 0x01 + 0xFD + 0xEB = 0x1F6 leaves 0xF6. A
    // change to any byte from the length on needs a new sum.
    static const uchar bytes[] = {0xC5, 0xC5, 0xF0, 0x0D, 0x01, 0x00, 0xFD, 0x00, 0x00, 0x00,
                                  0x00, 0xEB, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF6, 0xBB};
    return QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof(bytes)));
}

// Longer signs are replaced before the shorter ones they contain; with "=" first, "==x" would
// become three codes instead of the single "ee". For example "12*4=x5678" becomes "12A4ec5678",
// five bytes.
QString CIOCOM_Lumo8::formulaToHexText(const QString& content)
{
    QString text = content;
    text.replace(QLatin1String("*"), QLatin1String("A"));
    text.replace(QLatin1String("#"), QLatin1String("B"));
    text.replace(QLatin1String("==x"), QLatin1String("ee"));
    text.replace(QLatin1String("=x"), QLatin1String("ec"));
    text.replace(QLatin1String("=="), QLatin1String("ed"));
    text.replace(QLatin1String("="), QLatin1String("eb"));
    text.replace(QLatin1String("x"), QLatin1String("fb"));
    text.replace(QLatin1String("+"), QLatin1String("fd"));
    return text;
}

QByteArray CIOCOM_Lumo8::formulaData(const QString& content)
{
    const QString hex = formulaToHexText(content);
    QByteArray data;
    data.reserve(hex.size() / 2);
    // Works in pairs, so an odd last digit is dropped. formulaRefusal turns such formulas down
    // beforehand.
    for (int i = 0; i + 1 < hex.size(); i += 2)
        data.append(String2Byte(hex.mid(i, 2)));
    return data;
}

// Encodes and decodes the text without the panel, which gives the form a later read of the formula
// would show, with the same blanks between items and the same cut at kMaxFormulaData. A text
// without "=" comes back empty.
QString CIOCOM_Lumo8::formulaAsHeld(const QString& text)
{
    const QString sent = formulaWithoutBlanks(text);
    return sent.isEmpty() ? QString() : formulaFromData(formulaData(sent).left(kMaxFormulaData));
}

QString CIOCOM_Lumo8::charactersBesideSigns(const QString& sent)
{
    // What the odd count above counts: every character but the signs, which
    // go a byte each.
    QStringList signs;
    // Starts from the full length and takes off each sign character: "123=45" has six characters
    // and one sign, so the result speaks of 5 characters besides the "=". The listed signs are
    // only those that occur.
    int count = sent.size();
    for (const QChar sign : {QLatin1Char('='), QLatin1Char('x'), QLatin1Char('+')}) {
        const int times = sent.count(sign);
        count -= times;
        if (times > 0)
            signs << QLatin1Char('"') + sign + QLatin1Char('"');
    }
    const QString characters = count == 1 ? tr("1 character") : tr("%1 characters").arg(count);
    if (signs.isEmpty())
        return characters;
    const QString last = signs.takeLast();
    const QString named = signs.isEmpty() ? last : tr("%1 and %2").arg(signs.join(QStringLiteral(", ")), last);
    return tr("%1 besides the %2").arg(characters, named);
}

// Returns the reason a formula cannot be stored whole, or an empty string when it can. The blanks
// are removed first, so the counts are those of the text that is sent.
QString CIOCOM_Lumo8::formulaRefusal(const QString& text)
{
    const QString sent = formulaWithoutBlanks(text);
    if (sent.isEmpty())
        return tr("the formula is empty");
    // One character would go as a define without data (or a lone mark).
    if (sent.size() == 1)
        return tr("it has only one character");
    // The define sends the hexadecimal form two digits a byte: a code's
    // character is a digit, a sign ("=", "x", "+") a whole byte.
    const int digits = formulaToHexText(sent).size();
    // Each sign adds two digits and each other character one, so only the other characters can
    // make the total odd: "12=34" has 6 digits and passes, "12=345" has 7 and is refused.
    if (digits % 2 != 0)
        return tr("the panel stores a formula two characters to a byte (a sign such as \"=\" a byte of its own) "
                  "and this one has %1, an odd number: its last one would be lost; one with an even number goes "
                  "whole, such as one pattern on each side of \"=\"")
            .arg(charactersBesideSigns(sent));
    const int bytes = formulaData(sent).size();
    if (bytes > kMaxFormulaData)
        return tr("it needs %1 bytes, a formula frame holds %2").arg(bytes).arg(kMaxFormulaData);
    return QString();
}

QByteArray CIOCOM_Lumo8::textField(const QString& text, int width)
{
    // The text is encoded first and cut afterwards, so the width counts panel codes and not
    // characters. The padding keeps the fields behind it at their fixed places.
    QByteArray field = Description2QovCode(text).left(width);
    if (field.size() < width)
        field.append(QByteArray(width - field.size(), ' '));
    return field;
}

char CIOCOM_Lumo8::bcdOrNone(int loopId) const
{
    // 0x99 stands for no loop; it cannot be mistaken for a loop number below 99.
    return loopId < 1 ? char(0x99) : byte2bcd(char(loopId));
}

QByteArray CIOCOM_Lumo8::closeFrame(QByteArray frame, int from, int to)
{
    // The range is given with its last byte included, while getSumVerify stops before its end,
    // hence the + 1.
    frame.append(getSumVerify(frame, from, to + 1, CONTROLLER_Lumo8));
    frame.append(kFrameEnd);
    return frame;
}

// ---------------------------------------------------------------- reading

QList<CfgEvent*> CIOCOM_Lumo8::String2cfgEvent()
{
    // An empty list means that the bytes so far are no usable answer. The decoders leave
    // m_recvArray as it is, except decodeCardInfo, which drops a foreign answer. The caller owns
    // the events returned.
    switch (m_eventType) {
    case CfgEvent::RequestLoopInfo:
        return decodeLoop();
    case CfgEvent::RequestZoneInfo:
        return decodeZone();
    case CfgEvent::RequestDevNameInfo:
        return decodeDevName();
    case CfgEvent::RequestFormula:
        return decodeFormula();
    case CfgEvent::RequestCardInfo:
        return decodeCardInfo();
    case CfgEvent::RequestLogInfo:
        return decodeLog();
    case CfgEvent::LoopInfoDefine:
    case CfgEvent::DevNameInfoDefine:
    case CfgEvent::FormulaInfoDefine:
    case CfgEvent::ZoneInfoDefine:
        return decodeAcknowledge();
    case CfgEvent::Heart:
        return decodeHandshakeAnswer();
    default:
        return QList<CfgEvent*>();
    }
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeLoop()
{
    // The length is checked first because the sum and the end byte are looked up at 52 and 53.
    // Fields in the answer stand one byte earlier than in the define, as it has one leading byte
    // instead of two.
    if (m_recvArray.size() < kLoopAnswerSize || !dataVerify(1, 51, CONTROLLER_Lumo8, m_recvArray))
        return QList<CfgEvent*>();
    qDebug() << "Lumo8 upload======CfgEvent::RequestLoopInfo:" << m_recvArray.toHex(' ');
    auto* e = new LoopInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nLoopId = u(1);
    e->m_nOneCode = u(2);
    e->m_strDevCode = QStringLiteral("000") + hexByte(u(3)) + hexByte(u(4)) + hexByte(u(5));
    // The panel keeps the device type as two decimal digits in one byte.
    e->m_nDevType = hexByte(u(6)).toInt();
    // The one property byte fills both places, read as a signed number, so 0xFF gives -1.
    e->m_nProperty[0] = s(7);
    e->m_nProperty[3] = s(7);
    e->m_nIsOnline = s(51);
    // The note's 40 codes, as the define sent them: bytes 9 to 48.
    e->m_strNote = trimmedRight(QovCode2Description(m_recvArray.mid(9, answerField(PanelText::DeviceNote))));
    return {e};
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeZone()
{
    if (m_recvArray.size() < kLoopAnswerSize || !dataVerify(1, 51, CONTROLLER_Lumo8, m_recvArray))
        return QList<CfgEvent*>();
    auto* e = new ZoneInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    // Reverses the request's numbering: 0x91 0x2B gives 43 + 1 + 256 = 300, and the zone code
    // below becomes "000300".
    e->m_nZone = u(2) + 1 + (u(1) - 0x90) * 256;
    e->m_strZoneCode = QStringLiteral("%1").arg(e->m_nZone, 6, 10, QLatin1Char('0'));
    // The zone count comes from the system settings, not from the answer.
    e->m_nZoneCount = config::instance()->getSysSetXmlInfo().nMaxZone;
    // The panel fills the note with blanks, as the define did.
    e->m_strZoneNote = trimmedRight(QovCode2Description(m_recvArray.mid(8, answerField(PanelText::ZoneName))));
    for (int i = 0; i < 4; ++i)
        e->m_nProperty[i] = ZoneSettings::fromPanel(CONTROLLER_Lumo8, propertySetting(i), s(4 + i));
    return {e};
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeDevName()
{
    // The number is at byte 2 and the 15 name codes at 3 to 17.
    if (m_recvArray.size() < kNameAnswerSize || !dataVerify(1, 18, CONTROLLER_Lumo8, m_recvArray))
        return QList<CfgEvent*>();
    auto* e = new DevNameDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nId = u(2);
    e->m_strName = trimmedRight(QovCode2Description(m_recvArray.mid(3, answerField(PanelText::DevTypeName))));
    return {e};
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeFormula()
{
    // The length varies with the formula, so a closing byte in last place is what marks the answer
    // as complete. An answer of 11 bytes has its data at 4 to 8; one of six bytes or fewer still
    // yields an event, with empty content.
    if (m_recvArray.isEmpty() || m_recvArray.at(m_recvArray.size() - 1) != kFrameEnd)
        return QList<CfgEvent*>();
    qDebug() << "CIOCOM_Lumo8::String2cfgEvent=====up formula:" << m_recvArray.toHex(' ');
    auto* e = new FormulaDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nId = m_indexFormula;
    e->m_nType = u(0) == 0x48 ? 1 : (u(0) == 0x49 ? 2 : 0);
    // Between the four header bytes and the sum with its closing byte, and
    // never more than a frame can hold.
    const QByteArray data = m_recvArray.size() > 6
        ? m_recvArray.mid(4, qMin(m_recvArray.size() - 6, kMaxFormulaData))
        : QByteArray();
    e->m_strContend = formulaFromData(data);
    qDebug() << "uploadFormula=========read:" << e->m_nId << e->m_strContend;
    return {e};
}

// Turns the data bytes back into formula text: 12 A4 EC 56 78 reads "12a4ec5678" and becomes
// "12*4=x5678". The comparisons ignore case because toHex gives lower-case digits.
QString CIOCOM_Lumo8::formulaFromData(const QByteArray& data)
{
    QString text = QString::fromLatin1(data.toHex());
    // Text replacements, not byte by byte: the codes of "=" and "x" may stand
    // between two nibbles of the byte stream.
    text.replace(QLatin1String("EB"), QLatin1String("="), Qt::CaseInsensitive);
    text.replace(QLatin1String("EC"), QLatin1String("=x"), Qt::CaseInsensitive);
    text.replace(QLatin1String("ED"), QLatin1String("=="), Qt::CaseInsensitive);
    text.replace(QLatin1String("EE"), QLatin1String("==x"), Qt::CaseInsensitive);
    text.replace(QLatin1String("FB"), QLatin1String("x"), Qt::CaseInsensitive);
    text.replace(QLatin1String("FD"), QLatin1String("+"), Qt::CaseInsensitive);
    text.replace(QLatin1String("A"), QLatin1String("*"), Qt::CaseInsensitive);

    // Looking for "=x" first also finds the end of "==x", so the "x" stays with the left side in
    // both cases. Only without it is a plain "=" the dividing point.
    int split = text.indexOf(QLatin1String("=x"));
    int sepLength = 2;
    if (split < 0) {
        split = text.indexOf(QLatin1Char('='));
        sepLength = 1;
    }
    // Without any "=" the data is no formula, and the content stays empty.
    if (split < 0) {
        qDebug() << "error formular";
        return QString();
    }
    const QString left = text.left(split + sepLength);
    const QString right = text.mid(split + sepLength);
    // Effect items are ten characters each, counted from the end and
    // separated by blanks.
    const int size = right.size();
    // The first group takes what is left over after whole tens: 25 characters split into 5, 10 and
    // 10. The size - 1 keeps a full multiple from leaving an empty first group, so 20 gives 10 and
    // 10.
    const int head = size > 0 ? size - 10 * ((size - 1) / 10) : 0;
    QString content = left;
    content.reserve(left.size() + size + size / 10);
    content += right.leftRef(head);
    for (int pos = head; pos < size; pos += 10)
        content += QLatin1Char(' ') + right.midRef(pos, 10);
    return trimmedRight(content);
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeCardInfo()
{
    if (m_recvArray.size() < kCardAnswerSize)
        return QList<CfgEvent*>();
    qDebug() << "CIOCOM_Lumo8::String2cfgEvent=====up cardInfo:" << m_recvArray.toHex(' ');
    if (u(0) != 0x4C) {
        // Not a card information answer (a late answer to an earlier
        // request): no event, and the wait for the real answer goes on. No
        // byte that follows can make these bytes one, so they go.
        qDebug() << "CIOCOM_Lumo8::String2cfgEvent=====not a cardInfo answer, dropped";
        m_recvArray.clear();
        return QList<CfgEvent*>();
    }
    auto* e = new CardInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    // Byte 13 holds the hundreds and byte 12 the last two digits, both in BCD: 0x01 and 0x23 give
    // 123.
    e->m_nFormluaCount[0] = fromBcd(u(13)) * 100 + fromBcd(u(12));
    qDebug() << "upload=======formula count:" << e->m_nFormluaCount[0];
    return {e};
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeLog()
{
    QList<CfgEvent*> events;
    const int size = m_recvArray.size();
    // The count byte is read as signed, so a value above 127 is negative and yields no records,
    // like 0.
    if (size < 3 || m_recvArray.at(size - 1) != kFrameEnd || u(0) != 0x5A || u(1) != 0 || s(2) < 1)
        return events;
    const int count = s(2);
    // Only records that lie wholly before the closing byte are read.
    for (int k = 0; k < count && 3 + kLogRecordSize * (k + 1) <= size - 1; ++k)
        events.append(decodeLogRecord(m_recvArray.mid(3 + kLogRecordSize * k, kLogRecordSize)));
    return events;
}

// The record must be kLogRecordSize bytes long, since the reads here are not checked against its
// size; decodeLog cuts it so. The events belong to the caller.
CfgEvent* CIOCOM_Lumo8::decodeLogRecord(const QByteArray& record)
{
    auto r = [&record](int i) { return uchar(record.at(i)); };
    auto* e = new LogInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nControllerId = m_nPanelId;
    e->m_nId = 0;
    e->m_nRecordType = getRecordType(r(0));
    e->m_strRecordName = getRecordName(r(0));
    e->m_strOperateType = getOperateType(r(0));
    e->m_strShowTime = QString::asprintf("%02x-%02x %02x:%02d", r(1), r(2), r(3), r(4));
    e->m_strOccurTime = e->m_strShowTime;
    // A nibble of 0xA stands for "*", as in formulas: 01 2A 34 05 reads "012*3405".
    e->m_strDeviceNumber = QString::fromLatin1(record.mid(5, 4).toHex()).replace(QLatin1Char('a'), QLatin1Char('*'));
    e->m_nDeviceType = r(8);
    return e;
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeAcknowledge()
{
    // Fewer than three bytes cannot be judged yet. After that exactly 00 00 BB is a success with
    // status 0, and anything else gives status 4, which answerResult reports as a failure.
    if (m_recvArray.size() < 3)
        return QList<CfgEvent*>();
    auto* e = new HeartEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nVersion = 1;
    e->m_nStatus = (u(0) == 0 && u(1) == 0 && u(2) == 0xBB) ? 0 : 4;
    return {e};
}

QList<CfgEvent*> CIOCOM_Lumo8::decodeHandshakeAnswer()
{
    if (m_recvArray.isEmpty())
        return QList<CfgEvent*>();
    auto* e = new HeartEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nVersion = 1;
    // Uses the same status values as the acknowledge, so answerResult treats both alike.
    e->m_nStatus = m_recvArray.at(0) == link() ? 0 : 4;
    writeCom(QByteArray(1, kConfirm));
    return {e};
}

eumCONNECTERROR CIOCOM_Lumo8::answerResult(const CfgEvent* event) const
{
    // The cast gives null for events other than HeartEvent, so decoded loops, zones, names,
    // formulas and logs count as success. Only a status of 4 is a refusal.
    const auto* heart = dynamic_cast<const HeartEvent*>(event);
    return heart && heart->m_nStatus == 4 ? CE_ExistFail : CE_SUCCESS;
}

// ---------------------------------------------------------------- records

QString CIOCOM_Lumo8::getRecordName(int code)
{
    // A code beyond the table gives an empty name.
    return code >= 0 && code < kRecordCodeCount ? QString::fromLatin1(kRecordCodes[code].name)
                                                 : QString();
}

int CIOCOM_Lumo8::getRecordType(int code)
{
    // Stops at 18, the last entry with a category other than 0. An entry added later with a
    // category of its own needs this limit raised.
    return code >= 0 && code <= 18 ? kRecordCodes[code].category : 0;
}

QString CIOCOM_Lumo8::getOperateType(int code)
{
    Q_UNUSED(code)
    return tr("Operate");
}

char CIOCOM_Lumo8::link() const
{
    // Only the low 8 bits of the panel id go on the line, and answers are compared on the same
    // char.
    return char(m_nPanelId);
}

uchar CIOCOM_Lumo8::u(int index) const
{
    // An index beyond the received bytes reads as 0, which looks the same as a received 0; a
    // decoder that must tell them apart has to check the size first.
    return index >= 0 && index < m_recvArray.size() ? uchar(m_recvArray.at(index)) : 0;
}

int CIOCOM_Lumo8::s(int index) const
{
    // The signed counterpart of u: 0xFE gives -2 here and 254 there.
    return index >= 0 && index < m_recvArray.size() ? int(qint8(m_recvArray.at(index))) : 0;
}
