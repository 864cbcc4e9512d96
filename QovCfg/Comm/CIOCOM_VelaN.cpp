/*
 * Turns configuration events into serial frames for a panel and turns the panel's answers in
 * m_recvArray back into events. cfgEvent2String remembers the type of the event it encodes, and
 * String2cfgEvent picks the decoder by that type, so an answer has to be decoded before the next
 * event is encoded. Requests bring back data events, while defines bring back an acknowledgement
 * that answerResult turns into success or refusal. Formulas have a codec of their own between text
 * and five-byte items. Byte forms that no text can reproduce are carried as marked hexadecimal
 * text, so that they can go back to the panel unchanged.
 */
#include "Comm/CIOCOM_VelaN.h"

#include "COM/config.h"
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

#include <QDebug>
#include <QRegularExpression>

namespace {
// Commands of the frames the program sends.
const char kCmdLoopDefine = char(0xD1);
const char kCmdFormula = char(0xD2);
const char kCmdZoneDefine = char(0xD3);
const char kCmdCardInfo = char(0xD4);
const char kCmdLoopRequest = char(0xD5);
const char kCmdFormulaRequest = char(0xD6);
const char kCmdZoneRequest = char(0xD7);
const char kCmdKeyDefine = char(0xD8);
const char kCmdKeyRequest = char(0xD9);
const char kCmdRepeaterDefine = char(0xDA);
const char kCmdRepeaterRequest = char(0xDB);
// Shared by the name request and the name define; the length byte and the bytes after the command
// tell the two frames apart.
const char kCmdDevName = char(0xDF);
const char kCmdLogRequest = char(0xE1);

// Byte 0 of a frame is the panel id plus an offset that gives its direction and kind. For panel 5
// a request starts with 0x25, a data answer with 0x15 and an acknowledgement with 0x55; a define
// carries the plain id 0x05.
const int kRequestAddress = 0x20;
const int kDataAnswerAddress = 0x10;
const int kAckAddress = 0x50;
const int kLogRecordSize = 10;

// Byte form of a formula.
const uchar kItemOneDevice = 0x01;
// The first byte of an item gives its kind. The next three are the address or quantity, the zone
// and the device type, in that order, which differs from the text, where the zone comes first.
const uchar kItemAnyZoneAnyType = 0xF0;
const uchar kItemAnyZone = 0xF1;
const uchar kItemInZone = 0xF3;
const uchar kWildcard = 0xAA;
// These three stand for "x", "+" and "=" in the text. Each takes the fifth byte of a condition
// item, the place where an effect item has its delay, so both sorts of item are five bytes long.
const uchar kSameRow = 0xF6;
const uchar kNextRow = 0xF7;
const uchar kEffects = 0xF4;
// Lengths in characters: a letter, three digits of zone, three of address or quantity and two of
// device type make 9, and an effect adds two digits of delay.
const int kConditionItemLength = 9;
const int kEffectItemLength = 11;
// The define's one length byte counts the formula bytes and six more.
const int kMaxFormulaBytes = 255 - 6;

// A formula's text as its define carries it: blanks are not sent.
QString withoutBlanks(QString text)
{
    // The pattern takes out all white space, line breaks included. The blanks itemsText puts
    // between effects have to go, because string2List_out cuts the effects every 11 characters.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Written by decodeAcknowledge and read by answerResult; no other status passes between them.
const int kStatusOk = 0;
const int kStatusRefused = 4;

struct RecordKind
{
    const char* name;
    int category;
};

// Indexed by the low five bits of a log record's code, so it needs exactly 32 entries and their
// order is part of the protocol. decodeLogRecord and isFieldDeviceRecord compare these names as
// text, so a changed spelling here has to be changed there too.
const RecordKind kRecordKinds[32] = {
    {"!FIRE!", 1},         {"PreAlarm", 18},      {"Stop", 0},          {"Turnoff", 15},
    {"KeyBoard Reset", 0}, {"Detector dirty", 0}, {"ACTION", 0},        {"TestAlarm", 0},
    {"FAULT", 3},          {"AC Fault", 3},       {"Battery Fault", 3}, {"Line Fault", 3},
    {"COM Fault", 3},      {"Disabled", 0},       {"Enabled", 0},       {"Start", 8},
    {"Manual ACK", 0},     {"Silence", 0},        {"OUTFIRE", 0},       {"Evacuate", 0},
    {"AUTO Stop", 0},      {"Delaying", 0},       {"Recover", 0},       {"AC Reset", 0},
    {"Battery Reset", 0},  {"Line Reset", 0},     {"Superv.", 0},       {"Register", 20},
    {"Setting", 0},        {"Download", 25},      {"Reset", 11},        {"Boot-Strap", 0},
};

// Keeps the low eight bits: 256 becomes 0, 300 becomes 0x2C and -1 becomes 0xFF.
char byteOf(int value)
{
    return static_cast<char>(value & 0xFF);
}

// A decimal text as a byte; a text that is no number is 0.
char numberByte(const QString& text)
{
    // Base 10 is given explicitly so that leading zeros do no harm: "012" is 12. An empty field
    // and "***" both give 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return byteOf(ok ? value : 0);
}

// Pads with zeros on the left, 7 at width 3 giving "007"; a number wider than the field is not
// cut.
QString digits(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// A trailing run of white space that ends in at least one blank goes.
QString trimTrailingBlanks(const QString& text)
{
    // A text whose last character is a tab or a line break is returned as it is, whereas one
    // ending in a tab and then a blank loses both.
    if (!text.endsWith(QLatin1Char(' ')))
        return text;
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Tells whether a record's number is built from zone, address and type whatever the range of its
// code. The names have to match those in kRecordKinds letter for letter.
bool isFieldDeviceRecord(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("!FIRE!"), QStringLiteral("PreAlarm"), QStringLiteral("Stop"),
        QStringLiteral("Detector dirty"), QStringLiteral("ACTION"), QStringLiteral("TestAlarm"),
        QStringLiteral("FAULT"), QStringLiteral("Start"), QStringLiteral("Delaying"),
        QStringLiteral("Recover")};
    return names.contains(name);
}
} // namespace

CIOCOM_VelaN::CIOCOM_VelaN(QObject* parent)
    : CIOCOM(parent)
{
}

QByteArray CIOCOM_VelaN::clearFormula()
{
    // Builds 15 bytes without the sum, which encodeFormula adds; the length byte 0x10 already
    // counts it. The ten bytes after the type are one zeroed condition item closed by the effects
    // mark and one zeroed effect item, the shortest complete formula.
    QByteArray body;
    body.append(byteOf(m_nPanelId));
    body.append(char(0x10));
    body.append(char(0x01));
    body.append(kCmdFormula);
    body.append(char(0x01));
    body.append(QByteArray(4, '\0'));
    body.append(char(kEffects));
    body.append(QByteArray(5, '\0'));
    return body;
}

QByteArray CIOCOM_VelaN::withSum(QByteArray frame)
{
    // Has to be the last step on a frame, because bytes appended later would follow the sum.
    frame.append(getSumVerify(frame, 0, 0, CONTROLLER_VelaN));
    return frame;
}

QByteArray CIOCOM_VelaN::textField(const QString& text, int width)
{
    // The cut is made on the encoded bytes, not on the characters of the text. The result is
    // exactly width bytes long, which the fixed length bytes in encodeDefine rely on: five codes
    // in a field of eight get three blanks.
    QByteArray codes = Description2QovCode(text).left(width);
    codes.append(QByteArray(width - codes.size(), ' '));
    return codes;
}

QByteArray CIOCOM_VelaN::cfgEvent2String(CfgEvent* event)
{
    if (!event)
        return QByteArray();
    // Stored before the early returns, so that a heartbeat also replaces the previous type and
    // String2cfgEvent then decodes nothing.
    m_eventType = static_cast<CfgEvent::Type>(event->type());
    if (event->type() == CfgEvent::Heart)
        return QByteArray();
    // Formulas are taken out first because neither encodeRequest nor encodeDefine has a case for
    // them.
    if (event->type() == CfgEvent::FormulaInfoDefine)
        return encodeFormula(event);
    // An empty result means that the type is not a request, since a request frame holds at least
    // its header and sum; the event is then tried as a define.
    const QByteArray request = encodeRequest(event);
    if (!request.isEmpty())
        return request;
    return encodeDefine(event);
}

QByteArray CIOCOM_VelaN::encodeRequest(CfgEvent* event)
{
    // Frames are laid out as address, length, serial id, command, arguments and sum. The length
    // counts the whole frame including the sum: six bytes written here and one of sum give 0x07.
    const char pid = byteOf(event->m_nPanelId + kRequestAddress);
    // Zone and log requests are addressed with the panel id of this object, the others with the
    // one in the event.
    const char link = byteOf(m_nPanelId + kRequestAddress);
    const char ser = byteOf(event->m_nSerialId);
    QByteArray f;
    switch (event->type()) {
    case CfgEvent::RequestLoopInfo: {
        auto* e = static_cast<RequestLoopInfoEvent*>(event);
        f = QByteArray() + pid + char(0x07) + ser + kCmdLoopRequest + byteOf(e->m_nLoopId)
            + byteOf(e->m_nStartOneCode);
        break;
    }
    case CfgEvent::RequestZCPKeyInfo: {
        auto* e = static_cast<RequestZCPKeyEvent*>(event);
        f = QByteArray() + pid + char(0x06) + ser + kCmdKeyRequest + byteOf(e->m_nStartKey);
        break;
    }
    case CfgEvent::RequestRepeaterInfo: {
        auto* e = static_cast<RequestRepeaterInfoEvent*>(event);
        f = QByteArray() + pid + char(0x06) + ser + kCmdRepeaterRequest + byteOf(e->m_nStartKey);
        break;
    }
    case CfgEvent::RequestFormula: {
        auto* e = static_cast<RequestFormulaEvent*>(event);
        f = QByteArray() + pid + char(0x07) + ser + kCmdFormulaRequest + char(0x01) + byteOf(e->m_nStartId);
        // decodeFormula takes the formula's id from here and not from the answer. A second formula
        // request encoded before the first answer is decoded would give that answer the wrong id.
        m_indexFormula = e->m_nStartId;
        break;
    }
    case CfgEvent::RequestZoneInfo: {
        auto* e = static_cast<RequestZoneInfoEvent*>(event);
        f = QByteArray() + link + char(0x07) + ser + kCmdZoneRequest + char(0x01) + byteOf(e->m_nStartZone);
        break;
    }
    case CfgEvent::RequestCardInfo:
        f = QByteArray() + pid + char(0x07) + ser + kCmdCardInfo + char(0x01) + byteOf(event->m_nPanelId);
        break;
    case CfgEvent::RequestDevNameInfo: {
        auto* e = static_cast<RequestDevNameEvent*>(event);
        f = QByteArray() + pid + char(0x07) + ser + kCmdDevName + char(0x02) + byteOf(e->m_nStartId);
        break;
    }
    case CfgEvent::RequestLogInfo: {
        auto* e = static_cast<RequestLogInfoEvent*>(event);
        // The log request is the one request here that sets the parity itself; the others go out
        // with whatever is in force.
        setParityInfo(QSerialPort::MarkParity);
        // The start id takes two bytes, the high one first: 300 goes out as 0x01 0x2C.
        f = QByteArray() + link + char(0x07) + ser + kCmdLogRequest + byteOf(e->m_nStartId / 256)
            + byteOf(e->m_nStartId);
        break;
    }
    default:
        return QByteArray();
    }
    return withSum(f);
}

QByteArray CIOCOM_VelaN::encodeDefine(CfgEvent* event)
{
    // A define starts with the plain panel id, without the offset that requests add.
    const char pid = byteOf(event->m_nPanelId);
    const char ser = byteOf(event->m_nSerialId);
    QByteArray f;
    switch (event->type()) {
    case CfgEvent::LoopInfoDefine: {
        auto* e = static_cast<LoopInfoDefineEvent*>(event);
        // The zone is the last three digits of the six-digit zone the
        // device code begins with (characters 4 to 6 counted from 1).
        f = QByteArray() + pid + char(0x2C) + ser + kCmdLoopDefine + byteOf(e->m_nLoopId)
            + byteOf(e->m_nOneCode) + numberByte(e->m_strDevCode.mid(3, 3)) + byteOf(e->m_nDevType)
            + byteOf(e->m_nProperty[0]) + textField(e->m_strNote, 32) + char(0x20) + char(0x20);
        break;
    }
    case CfgEvent::ZCPKeyInfoDefine: {
        auto* e = static_cast<ZCPKeyDefineEvent*>(event);
        // The device number holds two values: 12045 is address 45 with 12 above it. decodeKey
        // joins them again as 45 + 12 * 1000.
        const int address = e->m_nDevNum % 1000;
        f = QByteArray() + pid + char(0x09) + ser + kCmdKeyDefine + byteOf(e->m_nKey) + byteOf(address);
        // The last byte marks the kind of key: 1 for a zone, 3 for an undefined key, 2 for a
        // device and 4 for a device number whose address part is 0. The byte before it holds the
        // zone, or the thousands of the device number.
        if (e->m_nKeyType == HK_ZONE)
            f = f + numberByte(e->m_strZone) + char(0x01);
        else if (e->m_nKeyType == HK_UNDEFINE)
            f = f + numberByte(e->m_strZone) + char(0x03);
        else
            f = f + byteOf(e->m_nDevNum / 1000) + char(address == 0 ? 0x04 : 0x02);
        // The sum is added here so that the log shows the complete frame. Returning at once keeps
        // the common end of the method from adding a second sum.
        f = withSum(f);
        qDebug() << "form ZCParray-->" << f.size() << f.toHex(' ');
        return f;
    }
    case CfgEvent::RepeaterInfoDefine: {
        auto* e = static_cast<RepeaterInfoDefineEvent*>(event);
        f = QByteArray() + pid + char(0x0E) + ser + kCmdRepeaterDefine + byteOf(e->m_nKey) + textField(e->m_strNote, 8);
        break;
    }
    case CfgEvent::DevNameInfoDefine: {
        auto* e = static_cast<DevNameDefineEvent*>(event);
        f = QByteArray() + pid + char(0x12) + ser + kCmdDevName + char(0x01) + char(0x02) + byteOf(e->m_nId)
            + textField(e->m_strName, 9) + char(0x00);
        break;
    }
    case CfgEvent::ZoneInfoDefine: {
        auto* e = static_cast<ZoneInfoDefineEvent*>(event);
        f = QByteArray() + pid + char(0x10) + ser + kCmdZoneDefine + char(0x02) + char(0x01) + byteOf(e->m_nZone)
            + textField(e->m_strZoneNote, 8);
        break;
    }
    default:
        break; // no frame of its own: an empty body with its sum
    }
    return withSum(f);
}

QByteArray CIOCOM_VelaN::encodeFormula(CfgEvent* event)
{
    auto* e = static_cast<FormulaDefineEvent*>(event);
    qDebug() << "CIOCOM_VelaN::cfgEvent2String=====down formula:" << e->m_strContend;
    // Bytes kept as a panel held them go back as they came.
    QByteArray body;
    // Tested before any blanks are removed, because the mark of held bytes contains a blank and
    // would no longer be recognised without it.
    if (!isHeldBytes(e->m_strContend, &body)) {
        // This changes the text inside the event, so the caller sees it without blanks afterwards.
        e->m_strContend = withoutBlanks(e->m_strContend);
        if (e->m_strContend.isEmpty())
            return withSum(clearFormula());
        body = formula_string2Array(e->m_strContend);
    }
    // The six bytes beside the body are address, length, serial id, command, type and sum. A body
    // of 10 bytes gives length 16, and 249 is the most that one byte can count; frameRoomRefusal
    // holds that test.
    QByteArray f = QByteArray() + byteOf(e->m_nPanelId) + byteOf(body.size() + 6) + byteOf(e->m_nSerialId + 6)
        + kCmdFormula + byteOf(e->m_nType) + body;
    return withSum(f);
}

// ---------------------------------------------------------------- answers

uchar CIOCOM_VelaN::u(int index) const
{
    // Does no range check of its own: each decoder tests the size of the answer before it reads.
    return static_cast<uchar>(m_recvArray.at(index));
}

int CIOCOM_VelaN::s(int index) const
{
    // Reads the byte as signed, so 0xC8 comes out as -56 where u gives 200.
    return static_cast<signed char>(m_recvArray.at(index));
}

// Byte 0 compared in its low 8 bits, so that every panel id can match.
bool CIOCOM_VelaN::isDataAnswer() const
{
    // Panel 245 shows why the cast matters: 245 + 16 is 261, which is sent as 5. Byte 0 has to
    // exist, so callers test the size first.
    return u(0) == static_cast<uchar>(m_nPanelId + kDataAnswerAddress);
}

QList<CfgEvent*> CIOCOM_VelaN::String2cfgEvent()
{
    // The choice rests on the last event encoded, not on the command in the answer. An empty list
    // means that nothing could be decoded, for instance because the answer is still too short.
    // Decoded events are newly allocated and no pointer to them is kept here.
    switch (m_eventType) {
    case CfgEvent::RequestLoopInfo:
        return decodeLoop();
    case CfgEvent::RequestZCPKeyInfo:
        return decodeKey();
    case CfgEvent::RequestRepeaterInfo:
        return decodeRepeater();
    case CfgEvent::RequestFormula:
        return decodeFormula();
    case CfgEvent::RequestZoneInfo:
        return decodeZone();
    case CfgEvent::RequestCardInfo:
        return decodeCardInfo();
    case CfgEvent::RequestDevNameInfo:
        return decodeDevName();
    case CfgEvent::RequestLogInfo:
        return decodeLog();
    // Defines share one form of answer, which says whether the panel took them.
    case CfgEvent::LoopInfoDefine:
    case CfgEvent::ZCPKeyInfoDefine:
    case CfgEvent::RepeaterInfoDefine:
    case CfgEvent::DevNameInfoDefine:
    case CfgEvent::FormulaInfoDefine:
    case CfgEvent::ZoneInfoDefine:
        return decodeAcknowledge();
    default:
        return {};
    }
}

QList<CfgEvent*> CIOCOM_VelaN::decodeLoop()
{
    if (m_recvArray.size() < 43)
        return {};
    auto* e = new LoopInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nLoopId = u(3);
    e->m_nOneCode = u(4);
    // Builds the nine-digit device code from zone and address: zone 12 and address 45 give
    // "000012045". The loop define takes the zone back from characters 4 to 6.
    e->m_strDevCode = QStringLiteral("000") + digits(u(5), 3) + digits(u(4), 3);
    e->m_nDevType = s(6);
    // The same byte fills two property slots; the define sends slot 0.
    e->m_nProperty[0] = s(7);
    e->m_nProperty[3] = s(7);
    e->m_strNote = trimTrailingBlanks(QovCode2Description(m_recvArray.mid(8, 32)));
    // Any value other than 1 counts as offline.
    e->m_nIsOnline = m_recvArray.size() > 41 && u(41) == 1 ? 1 : 0;
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeKey()
{
    if (m_recvArray.size() < 8 || !isDataAnswer())
        return {};
    auto* e = new ZCPKeyDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nZCPPanelId = 1;
    e->m_nKey = s(3);
    // The address is read unsigned so that addresses from 128 up stay positive.
    e->m_nDevNum = u(4) + s(5) * 1000;
    // Byte 5 serves both as the thousands of the device number and as the zone, so both fields are
    // filled and the key type says which one counts.
    e->m_strZone = QString::asprintf("%03d", s(5));
    switch (u(6)) {
    case 2:
        e->m_nKeyType = HK_DEVICE;
        break;
    case 1:
        e->m_nKeyType = HK_ZONE;
        break;
    // The define's markers 3 and 4 both end here.
    default:
        e->m_nKeyType = HK_UNDEFINE;
        break;
    }
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeRepeater()
{
    if (m_recvArray.size() < 13)
        return {};
    auto* e = new RepeaterInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nRepeaterPanelId = 1;
    e->m_nKey = u(3);
    // The code is made from the key number: key 7 gives "007".
    e->m_strDevCode = digits(e->m_nKey, 3);
    // The define filled the note with blanks; they are no part of the text.
    e->m_strNote = trimTrailingBlanks(QovCode2Description(m_recvArray.mid(4, 8)));
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeFormula()
{
    qDebug() << "VelaN=====up formula:" << m_recvArray.toHex(' ');
    // 15 bytes are the shortest formula answer: four of header, one condition item, one effect
    // item and the sum.
    if (m_recvArray.size() < 15 || !isDataAnswer())
        return {};
    // The length byte is unsigned: an answer of 123 formula bytes or more
    // says 128 or more.
    const int len = u(1);
    // The length byte is not trusted: an answer that claims more than came
    // waits for the rest, and nothing past the received bytes is read.
    if (len > m_recvArray.size())
        return {};
    // Four header bytes and the sum are not part of the formula, so a length of 15 leaves 10
    // bytes. A length of 5 or less leaves the body empty and still yields an event.
    QByteArray body;
    if (len > 5)
        body = m_recvArray.mid(4, len - 5);
    auto* e = new FormulaDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_strContend = formula_array2String(body);
    // The raw bytes are kept beside the text because the text shows wildcard bytes as plain
    // numbers; formulaText can work out a better text from them.
    e->m_baFormula = body;
    e->m_nId = m_indexFormula;
    qDebug() << "======up formula:" << e->m_nId << e->m_strContend;
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeZone()
{
    if (m_recvArray.size() < 12 || !isDataAnswer())
        return {};
    auto* e = new ZoneInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nZone = s(3);
    e->m_strZoneCode = QString::asprintf("%06d", e->m_nZone);
    // The zone count comes from the program's system settings, not from the answer.
    e->m_nZoneCount = config::instance()->getSysSetXmlInfo().nMaxZone;
    // Seven codes of the eight the define sent: the zone name's entry limit
    // on this family is seven (PanelText), so what was sent comes back.
    e->m_strZoneNote = trimTrailingBlanks(QovCode2Description(m_recvArray.mid(4, 7)));
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeCardInfo()
{
    qDebug() << "--------------formula count:" << m_recvArray.toHex(' ');
    if (m_recvArray.size() < 12 || !isDataAnswer())
        return {};
    auto* e = new CardInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nFormluaCount[0] = u(9);
    qDebug() << "upload=======formula count:" << e->m_nFormluaCount[0];
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeDevName()
{
    if (m_recvArray.size() < 15 || !isDataAnswer())
        return {};
    auto* e = new DevNameDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nId = s(3);
    e->m_strName = trimTrailingBlanks(QovCode2Description(m_recvArray.mid(4, 9)));
    return {e};
}

QList<CfgEvent*> CIOCOM_VelaN::decodeAcknowledge()
{
    if (m_recvArray.isEmpty())
        return {};
    // The result travels as a heartbeat event, with the status as its message. Any answer that
    // does not begin with the acknowledgement address counts as a refusal, a data answer included.
    auto* e = new HeartEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nVersion = 1;
    if (u(0) == static_cast<uchar>(m_nPanelId + kAckAddress)) {
        e->m_nStatus = kStatusOk;
        qDebug() << "CIOCOM_VelaN::String2cfgEvent======1:ok";
    } else {
        e->m_nStatus = kStatusRefused;
        qDebug() << "CIOCOM_VelaN::String2cfgEvent======1:error";
    }
    return {e};
}

eumCONNECTERROR CIOCOM_VelaN::answerResult(const CfgEvent* event) const
{
    // The status has a meaning only in the heartbeat that decodeAcknowledge makes. Every other
    // event, and a null one, counts as success.
    if (event && event->type() == CfgEvent::Heart
        && static_cast<const HeartEvent*>(event)->m_nStatus == kStatusRefused)
        return CE_ExistFail;
    return CE_SUCCESS;
}

QList<CfgEvent*> CIOCOM_VelaN::decodeLog()
{
    if (m_recvArray.size() < 4 || !isDataAnswer())
        return {};
    const int count = u(3);
    // The records are decoded only when all of them have arrived: three records need 34 bytes.
    // Until then the result is empty, just as it is for a count of 0.
    if (m_recvArray.size() < count * kLogRecordSize + 4)
        return {};
    QList<CfgEvent*> events;
    for (int k = 0; k < count; ++k)
        events.append(decodeLogRecord(m_recvArray.mid(4 + k * kLogRecordSize, kLogRecordSize)));
    return events;
}

CfgEvent* CIOCOM_VelaN::decodeLogRecord(const QByteArray& record)
{
    auto r = [&record](int i) { return static_cast<uchar>(record.at(i)); };
    auto* e = new LogInfoDefineEvent;
    e->m_nPanelId = m_nPanelId;
    e->m_nControllerId = m_nPanelId;
    e->m_nId = 0;

    // Read as signed, so codes from 0x80 up are negative and fall outside the range tested below.
    // The low five bits are unaffected: 0xE8 is -24 and still gives kind 8, "FAULT".
    const int code = static_cast<signed char>(record.at(8));
    e->m_strRecordName = getRecordName(code & 0x1F);
    e->m_nRecordType = getRecordType(code & 0x1F);
    e->m_strOperateType = getOperateType(code);

    // The first three bytes are printed in hexadecimal, so 0x12 0x34 reads as 12:34.
    e->m_strShowTime = QString::asprintf("%02x:%02x %02x-%02d", r(0), r(1), r(2), r(3));
    e->m_strOccurTime = e->m_strShowTime;

    // In this range the code is 0x60 plus the kind; 0x68 is a "FAULT" of this sort.
    const bool fieldDeviceCode = code >= 0x60 && code <= 0x7F;
    const QString name = e->m_strRecordName;
    QString number;
    // These two print their first three number bytes in hexadecimal, which is what lets the
    // wildcard 0xAA appear as "aa".
    if (name == QLatin1String("Disabled") || name == QLatin1String("Enabled")) {
        number = QString::asprintf("%02x%02x%02x%02d", r(4), r(5), r(6), r(7));
    } else if (isFieldDeviceRecord(name)) {
        // Faults and recoveries with a type above 65 show the type alone: type 70 gives
        // "00000070". Otherwise the number is zone, address and type, so zone 12, address 45 and
        // type 3 give "01204503".
        const bool byType = (name == QLatin1String("FAULT") || name == QLatin1String("Recover"))
            && r(7) > 0x41 && fieldDeviceCode;
        number = byType ? QStringLiteral("000000") + QString::asprintf("%02d", r(7))
                        : QString::asprintf("%03d%03d%02d", r(5), r(4), r(7));
    } else if (fieldDeviceCode) {
        number = QString::asprintf("%03d%03d%02d", r(5), r(4), r(7));
    }

    // Turns the "aa" of a wildcard byte into "**". The decimal forms hold no letters and pass
    // unchanged.
    number.replace(QLatin1Char('a'), QLatin1Char('*'));
    // The number is longer than eight characters only when the type needs three digits. 170 is the
    // wildcard byte 0xAA and becomes "**", a type above 128 is replaced by 322 minus itself (250
    // becomes 72), and 100 to 128 stay as they are.
    if (number.size() > 8) {
        const int v = number.right(3).toInt();
        if (v == 170)
            number = number.left(number.size() - 3) + QStringLiteral("**");
        else if (v > 128)
            number = number.left(number.size() - 3) + QString::number(322 - v);
    }
    e->m_strDeviceNumber = number;
    bool ok = false;
    // An empty number or one ending in "**" does not convert and gives device type 0.
    const int devType = number.right(2).toInt(&ok, 10);
    e->m_nDeviceType = ok ? devType : 0;
    return e;
}

QString CIOCOM_VelaN::getRecordName(int code)
{
    // The mask keeps any code, even a negative one, inside the table, so callers may pass the code
    // with its upper bits.
    return QString::fromLatin1(kRecordKinds[code & 0x1F].name);
}

int CIOCOM_VelaN::getRecordType(int code)
{
    return kRecordKinds[code & 0x1F].category;
}

QString CIOCOM_VelaN::getOperateType(int code)
{
    Q_UNUSED(code)
    return tr("Operate");
}

// ---------------------------------------------------------------- formula codec

QByteArray CIOCOM_VelaN::formula_string2Array(QString text)
{
    // Expects a text without blanks and with exactly one "="; any other gives no bytes. For
    // example "G01204503=G0120460510" becomes 01 2D 0C 03 F4 for the condition and 01 2E 0C 05 0A
    // for the effect.
    const QStringList parts = text.split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return QByteArray();
    int nMaxCol = 0;
    const QList<QStringList> rows = string2List_in(parts.at(0), nMaxCol);
    qDebug() << "formula rows:" << rows;
    const QStringList effects = string2List_out(parts.at(1));

    QByteArray bytes;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        for (int i = 0; i < row.size(); ++i) {
            bytes.append(translateElement(row.at(i)));
            // Separators stand only between items, and the last condition item gets the effects
            // mark instead. Each four-byte condition item thus grows to the five bytes itemsText
            // steps by.
            if (i + 1 < row.size())
                bytes.append(char(kSameRow));
        }
        if (r + 1 < rows.size())
            bytes.append(char(kNextRow));
    }
    bytes.append(char(kEffects));
    for (const QString& item : effects)
        bytes.append(translateElement(item));
    return bytes;
}

QList<QStringList> CIOCOM_VelaN::string2List_in(QString text, int& nMaxCol)
{
    QList<QStringList> rows;
    nMaxCol = 0;
    // Without this an empty text would split into one row holding one empty item.
    if (text.isEmpty())
        return rows;
    // "+" separates rows and a small "x" the items in a row. Empty parts are kept, so a doubled
    // sign yields an empty item that formulaRefusal can report.
    const QStringList rowTexts = text.split(QLatin1Char('+'), Qt::KeepEmptyParts);
    for (const QString& rowText : rowTexts) {
        const QStringList items = rowText.split(QLatin1Char('x'), Qt::KeepEmptyParts);
        nMaxCol = qMax(nMaxCol, items.size());
        rows.append(items);
    }
    return rows;
}

QStringList CIOCOM_VelaN::string2List_out(QString text)
{
    if (text.size() % kEffectItemLength != 0)
        qDebug() << "incorrect out len";
    QStringList items;
    // Only complete items are taken: 25 characters give two items and the last three are dropped.
    for (int pos = 0; pos + kEffectItemLength <= text.size(); pos += kEffectItemLength)
        items.append(text.mid(pos, kEffectItemLength));
    return items;
}

ElementInfo CIOCOM_VelaN::getElement(QString item)
{
    ElementInfo info;
    // The length alone decides whether an item is a condition, and with it whether
    // translateElement adds a delay.
    info.bIn = item.size() == kConditionItemLength;
    info.strZone = item.mid(1, 3);
    if (item.startsWith(QLatin1Char('S'))) {
        info.strOneCode = QString();
        info.strDevNum = item.mid(4, 3);
    } else {
        info.strOneCode = item.mid(4, 3);
        // The single "0" marks one device for translateElement. A quantity cut from a full item
        // has three digits, so even "000" is not mistaken for it.
        info.strDevNum = QStringLiteral("0");
    }
    info.strDevType = item.mid(7, 2);
    if (!info.bIn)
        info.strDelayTime = item.mid(9, 2);
    return info;
}

QByteArray CIOCOM_VelaN::translateElement(QString item)
{
    const ElementInfo info = getElement(item);
    // One asterisk anywhere in the field makes the whole field a wildcard.
    const bool anyZone = info.strZone.contains(QLatin1Char('*'));
    const bool anyType = info.strDevType.contains(QLatin1Char('*'));
    const bool oneDevice = info.strDevNum == QLatin1String("0");

    QByteArray bytes;
    if (!anyZone && !anyType && oneDevice) {
        bytes = QByteArray() + char(kItemOneDevice) + numberByte(info.strOneCode) + numberByte(info.strZone)
            + numberByte(info.strDevType);
    } else if (anyZone && anyType) {
        // "S***002**" becomes F0 02 AA AA.
        bytes = QByteArray() + char(kItemAnyZoneAnyType) + numberByte(info.strDevNum) + char(kWildcard)
            + char(kWildcard);
    } else if (anyZone) {
        // "S***00203" becomes F1 02 AA 03.
        bytes = QByteArray() + char(kItemAnyZone) + numberByte(info.strDevNum) + char(kWildcard)
            + numberByte(info.strDevType);
    } else if (!anyType) {
        // "S01200203" becomes F3 02 0C 03.
        bytes = QByteArray() + char(kItemInZone) + numberByte(info.strDevNum) + numberByte(info.strZone)
            + numberByte(info.strDevType);
    }
    // A concrete zone with any device type has no byte form.
    if (!info.bIn)
        bytes.append(numberByte(info.strDelayTime));
    return bytes;
}

QString CIOCOM_VelaN::formulaAsHeld(const QString& text)
{
    QByteArray kept;
    // Encodes and decodes the text so that it reads as the panel's answer would. Wildcards do not
    // survive this: "S***00203" comes back as "S17000203", because 0xAA is read as 170.
    if (isHeldBytes(text, &kept))
        return formula_array2String(kept);
    const QString sent = withoutBlanks(text);
    return sent.isEmpty() ? QString() : formula_array2String(formula_string2Array(sent));
}

QString CIOCOM_VelaN::formula_array2String(QByteArray bytes)
{
    return itemsText(bytes, false);
}

QString CIOCOM_VelaN::itemsText(const QByteArray& bytes, bool wildcards)
{
    // Reads five-byte items one after the other. The fifth byte is a separator up to the effects
    // mark and a delay after it, so the same value means different things on the two sides.
    auto at = [&bytes](int i) { return static_cast<uchar>(bytes.at(i)); };
    QString text;
    bool inCondition = true;
    // Only complete items: four item bytes and the one that follows them.
    for (int pos = 0; pos + 5 <= bytes.size(); pos += 5) {
        const uchar kind = at(pos);
        QString item = kind == kItemOneDevice ? QStringLiteral("G") : QStringLiteral("S");
        // The wildcard positions of the any-zone kinds as the formula page
        // writes them; the caller checks that the text sends the bytes back.
        const bool anyZone = wildcards && (kind == kItemAnyZone || kind == kItemAnyZoneAnyType)
            && at(pos + 2) == kWildcard;
        const bool anyType = anyZone && kind == kItemAnyZoneAnyType && at(pos + 3) == kWildcard;
        // The zone is the third byte of the item but comes first in the text, so bytes 2 and 1 are
        // read in reverse order.
        item += anyZone ? QStringLiteral("***") : QString::asprintf("%03d", at(pos + 2));
        item += QString::asprintf("%03d", at(pos + 1));
        item += anyType ? QStringLiteral("**") : QString::asprintf("%02d", at(pos + 3));
        const uchar next = at(pos + 4);
        if (inCondition) {
            if (next == kSameRow) {
                item += QLatin1Char('x');
            } else if (next == kNextRow) {
                item += QLatin1Char('+');
            } else if (next == kEffects) {
                item += QLatin1Char('=');
                inCondition = false;
            }
        } else {
            // The delay is printed as signed, so 0xFF reads "-1". The blank sets the effects
            // apart, and the last one is trimmed at the end.
            item += QString::asprintf("%02d", static_cast<int>(static_cast<signed char>(next))) + QLatin1Char(' ');
        }
        text += item;
    }
    return trimTrailingBlanks(text);
}

// ---------------------------------------------------------------- whole byte forms

namespace {

// Marks a formula text as raw bytes. Texts already stored with this mark would be taken for
// ordinary formulas if its spelling changed.
const QString kHeldBytesMark = QStringLiteral("Panel bytes: ");

// A number field of an item as one byte: three (or two) decimal digits of
// at most 255; *why says what is wrong otherwise.
bool byteField(const QString& item, const QString& field, const QString& name, int most, QString* why)
{
    bool digits = !field.isEmpty();
    for (const QChar c : field)
        digits = digits && c.isDigit();
    if (!digits) {
        *why = CIOCOM_VelaN::tr("%1 of item %2 is no number").arg(name, item);
        return false;
    }
    // Without this limit the number would be reduced to its low eight bits: a zone of 300 would be
    // sent as 44.
    if (field.toInt() > most) {
        *why = CIOCOM_VelaN::tr("%1 of item %2 is above %3").arg(name, item).arg(most);
        return false;
    }
    return true;
}

// Whether one item has a byte form that keeps it: its length, numbers of
// one byte each, and a kind the wildcards allow ("S" alone counts devices
// of any zone or type; one device names its zone and type).
bool wholeItem(const QString& item, bool effect, QString* why)
{
    const int length = effect ? kEffectItemLength : kConditionItemLength;
    // Checked first because the fields below are cut at fixed positions and mean nothing in an
    // item of another length.
    if (item.size() != length) {
        const QString kind = effect ? CIOCOM_VelaN::tr("an effect item has %1").arg(length)
                                    : CIOCOM_VelaN::tr("a condition item has %1").arg(length);
        *why = item.isEmpty() ? CIOCOM_VelaN::tr("an item is empty")
                              : CIOCOM_VelaN::tr("item %1 has %2 characters, %3").arg(item).arg(item.size()).arg(kind);
        return false;
    }
    const bool devices = item.startsWith(QLatin1Char('S'));
    const QString zone = item.mid(1, 3);
    const QString type = item.mid(7, 2);
    const bool anyZone = zone.contains(QLatin1Char('*'));
    const bool anyType = type.contains(QLatin1Char('*'));
    // The any-zone byte forms hold a quantity where a single device has its address, so the
    // address of such an item would be lost.
    if ((anyZone || anyType) && !devices) {
        *why = CIOCOM_VelaN::tr("item %1 names one device in any zone or of any type").arg(item);
        return false;
    }
    // translateElement has no bytes for this combination, so the item would vanish from the
    // formula.
    if (anyType && !anyZone) {
        *why = CIOCOM_VelaN::tr("item %1 names any device type in one zone").arg(item);
        return false;
    }
    if (!anyZone && !byteField(item, zone, CIOCOM_VelaN::tr("the zone"), 255, why))
        return false;
    if (!byteField(item, item.mid(4, 3), devices ? CIOCOM_VelaN::tr("the quantity") : CIOCOM_VelaN::tr("the address"),
                   255, why))
        return false;
    if (!anyType && !byteField(item, type, CIOCOM_VelaN::tr("the device type"), 99, why))
        return false;
    return !effect || byteField(item, item.mid(9, 2), CIOCOM_VelaN::tr("the delay"), 99, why);
}

} // namespace

// The define carries the whole byte form only where its length byte can
// count it.
QString CIOCOM_VelaN::frameRoomRefusal(const QByteArray& bytes)
{
    // At five bytes an item, 49 items make 245 bytes and fit, while 50 make 250 and do not.
    if (bytes.size() <= kMaxFormulaBytes)
        return QString();
    return tr("it needs %1 bytes, a formula frame holds %2").arg(bytes.size()).arg(kMaxFormulaBytes);
}

QString CIOCOM_VelaN::formulaRefusal(const QString& text)
{
    // An empty result means that the define carries the formula whole; otherwise the first
    // obstacle found is returned as text. Held bytes skip the checks on items, since they are not
    // translated.
    QByteArray kept;
    if (isHeldBytes(text, &kept))
        return frameRoomRefusal(kept);
    const QString sent = withoutBlanks(text);
    if (sent.isEmpty())
        return tr("the formula is empty");
    const QStringList parts = sent.split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return parts.size() < 2 ? tr("it has no \"=\" between its conditions and its effects")
                                : tr("it has more than one \"=\"");
    if (parts.at(0).isEmpty())
        return tr("it has no condition");
    QString why;
    int columns = 0;
    for (const QStringList& row : string2List_in(parts.at(0), columns)) {
        for (const QString& item : row) {
            if (!wholeItem(item, false, &why))
                return why;
        }
    }
    const QString& effects = parts.at(1);
    // Steps over the effects including a short remainder, which string2List_out would drop
    // silently; wholeItem refuses it by its length. An empty effects part passes.
    for (int pos = 0; pos < effects.size(); pos += kEffectItemLength) {
        if (!wholeItem(effects.mid(pos, kEffectItemLength), true, &why))
            return why;
    }
    // The size is checked last, once each item is known to have its full byte form.
    return frameRoomRefusal(formula_string2Array(sent));
}

QByteArray CIOCOM_VelaN::formulaBytes(const QString& text)
{
    QByteArray bytes;
    if (isHeldBytes(text, &bytes))
        return bytes;
    const QString sent = withoutBlanks(text);
    return sent.isEmpty() ? QByteArray() : formula_string2Array(sent);
}

QString CIOCOM_VelaN::formulaText(const QByteArray& bytes, const QString& stored)
{
    // Only a text To Panel sends (a whole one) sends the bytes back.
    const auto sendsBack = [&bytes](const QString& text) {
        // Equal bytes are not enough: a delay of "-1" encodes to 0xFF and so gives the same bytes,
        // but formulaRefusal rejects it as no number.
        return formulaBytes(text) == bytes && formulaRefusal(text).isEmpty();
    };
    // The stored text comes first, so the user's own blanks and wildcards stay as long as they
    // still stand for the same bytes.
    if (!stored.isEmpty() && sendsBack(stored))
        return stored;
    const QString read = itemsText(bytes, true);
    // An empty text is right only for empty bytes. One to four bytes also read as empty, being no
    // complete item, and have to be shown as held bytes.
    if (read.isEmpty() ? bytes.isEmpty() : sendsBack(read))
        return read;
    return heldBytesText(bytes);
}

QString CIOCOM_VelaN::heldBytesText(const QByteArray& bytes)
{
    // Upper case and single blanks are the form isHeldBytes accepts: 01 2D gives "Panel bytes: 01
    // 2D". Empty bytes would give the mark alone, which it does not accept; formulaText returns an
    // empty text before that.
    return kHeldBytesMark + QString::fromLatin1(bytes.toHex(' ').toUpper());
}

bool CIOCOM_VelaN::isHeldBytes(const QString& text, QByteArray* bytes)
{
    if (!text.startsWith(kHeldBytesMark))
        return false;
    // The whole remainder has to match, so small letters, a trailing blank or a single digit make
    // the text an ordinary formula.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-F]{2}( [0-9A-F]{2})*\\z"));
    const QString digits = text.mid(kHeldBytesMark.size());
    if (!hex.match(digits).hasMatch())
        return false;
    // The pointer may be null when only the answer is wanted, and its target is left alone when
    // the text is not held bytes.
    if (bytes)
        *bytes = QByteArray::fromHex(digits.toLatin1());
    return true;
}
