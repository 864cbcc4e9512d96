#ifndef GLOBAL_H
#define GLOBAL_H

// Shared enumerations and records of the configuration program. The numeric
// values are stored in the project database, written to SysSet.xml and sent to
// panels, so every value is fixed. The enumerations are plain (unscoped) and
// fixed to int, so that a number outside a list (read from a table or received
// from a panel) is still a valid value of the enumeration and travels unchanged.

#include "config.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QSerialPort>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class dbManager;

// Kind of a project tree node; also names what a transfer sends or asks for.
enum eumTreeBranchType : int {
    bran_root = 0,
    bran_panel = 1,
    bran_loops = 2,
    bran_zcbs = 3,
    bran_loop = 4,
    bran_zcb = 5,
    bran_formula = 6,
    bran_repeater = 7,
    bran_formula_alarm = 8,
    bran_formula_fault = 9,
    bran_formula_action = 10,
    bran_formula_mix = 11,
    bran_devtype = 12,
    bran_spec = 13,
    bran_zone = 14,
    bran_group = 15,
    bran_log = 16
};

// Card in a panel slot. NONE is an empty slot; Skip is what the key panel
// count record carries in every slot.
enum CardName : int {
    DisplayBoard = 0,
    MainBoard = 1,
    IndicatorBoard = 2,
    ZCP = 3,
    PSU250 = 4,
    NACCard = 5,
    LoopCard = 6,
    NetworkCard = 7,
    ModbusCard = 8,
    BacnetCard = 9,
    DACR = 10,
    FiberCard = 11,
    Hyper_NetworkCard_Card = 12,
    Hyper_Fiber_Card = 13,
    Hyper_Modbus_Card = 14,
    Hyper_Repeater_Can_Card = 15,
    Hyper_Repeater_Fiber_Card = 16,
    Smoke_Control_Unit = 17,
    Skip = 98,
    NONE = 99
};
// Sub-type of a loop card.
enum LoopCardSubType : int {
    Single_Loop = 0,
    Double_Loop = 1
};

// What an entry of a manual key panel is.
enum eumHandKey : int {
    LED = 1,
    KEY = 2
};

// Function of a manual key (8 is not used).
enum eumHandKeyType : int {
    HK_UNDEFINE = 0,
    HK_DEVICE = 1,
    HK_ZONE = 2,
    HK_ACTION = 3,
    HK_BROADCAST = 4,
    HK_ZSERIES = 5,
    HK_FAN = 6,
    HK_EVAC = 7,
    HK_LINKAGE = 9
};

// Action of a key, or the state an LED shows.
enum eumHandKeyActionType : int {
    HKACTION_NONE = 0,
    HKACTION_ACTIVE = 1,
    HKACTION_FAULT = 2,
    HKACTION_SUPERVISORY = 3,
    HKACTION_START_ON = 4,
    HKACTION_START_OFF = 5,
    HKACTION_ACTIVE_ON = 6,
    HKACTION_ACTIVE_OFF = 7,
    HKACTION_FAULT_ON = 8,
    HKACTION_FAULT_OFF = 9,
    HKACTION_SUPERVISORY_ON = 10,
    HKACTION_SUPERVISORY_OFF = 11,
    HKACTION_START = 12,
    HKACTION_ISOLATE = 13,
    HKACTION_PAGE = 14,
    HKACTION_FIREPHONE = 15,
    HKACTION_PLAYMESSAGE = 16,
    HKACTION_ZONE = 17,
    HKACTION_EVAC = 18,
    HKACTION_ALLCALLSTART = 19,
    HKACTION_ALLCALLSTOP = 20,
    HKACTION_GROUPPAGE = 21,
    HKACTION_GROUPEVAC = 22,
    HKACTION_GENERALEVAC = 23,
    HKACTION_SIGNALSILENCE = 24,
    HKACTION_ALARMRESTORE = 25,
    HKACTION_STOP = 26,
    HKACTION_SILENCE = 27,
    HKACTION_FAN_RESET = 28,
    HKACTION_DISALARM = 29,
    HKACTION_FIRE_MODE_RESET = 30,
    HKACTION_ZONETEST = 31
};
// Colour of an LED.
enum eumLightColor : int {
    COLOR_NONE = 0,
    COLOR_RED = 1,
    COLOR_YELLOW = 2,
    COLOR_GREEN = 3,
    COLOR_GRAY = 4,
    COLOR_WHITE = 5
};

// Kind of a key panel's LED board.
enum eumHandKeyCardType : int {
    HandKey_MultiColor_Card = 0,
    HandKey_SingleColor_Card = 1
};

// Event kinds of the panels: formula element states, device type event types
// and log record types (84 is not used).
enum eumEventType : int {
    NORMAL = 0,
    ALARM = 1,
    SUPERVISE = 2,
    FAULT = 3,
    ISOLATE = 4,
    DELAY = 5,
    SWITCH = 6,
    FEEDBACK = 7,
    START = 8,
    MUTE = 9,
    EVAC = 10,
    RESET = 11,
    SELFCHECK = 12,
    SILENCE = 13,
    TURNON = 14,
    TURNOFF = 15,
    MANUALALARM = 16,
    TEST = 17,
    PREALARM = 18,
    CHECK = 19,
    REGISTER = 20,
    INDICATE_SYS = 21,
    INDICATE_HANDKEY = 22,
    SOUND = 23,
    ADDRECORD = 24,
    DOWNLOAD = 25,
    UPLOAD = 26,
    READ = 27,
    CRTQUERY = 28,
    UPDATE = 29,
    SYSTEMRUN = 30,
    REGISTERUPLOAD = 31,
    SETBOARDCOUNT = 32,
    SETMAINANCE = 33,
    ACKOK = 34,
    UPLOADMAC = 35,
    HANDKEYPRESS = 36,
    CONFIG = 37,
    SETCONTROLLERID = 38,
    SETPRINT = 39,
    ACFAULT = 40,
    LCD = 41,
    PRINTNOTE = 42,
    UPLOADDEVINFO = 43,
    CHECKCODE = 44,
    SETMODE = 45,
    MODIFYONECODE = 46,
    SETFAULTMODE = 47,
    SETTIME = 48,
    RESILENCE = 49,
    EXITTEST = 50,
    KEYPRESS = 51,
    UPLOADDEVCODE = 52,
    PASSWORD = 53,
    SETTCPMODE = 54,
    DISABLEALARM = 55,
    CHECKLOOP = 56,
    SETDATA = 57,
    SETDAYNIGHT = 58,
    BROADCASTEVAC = 59,
    BROADCASTSILENCE = 60,
    BROADCASTRESET = 61,
    TESTNAC = 62,
    RESETDEVICE = 63,
    SENDSCALE = 64,
    SETBACNETENABLE = 65,
    HEART = 66,
    SETBAUD = 67,
    NET_REQUEST = 68,
    NET_RESPOND = 69,
    NETDOWNLOAD_STATUS = 70,
    NETDOWNLOAD_DATA = 71,
    NETQUERY_STATUS = 72,
    MAKENET = 73,
    MAINBOARDSWITCH = 74,
    RESETFAN = 75,
    LOCK = 76,
    SETSPEED = 77,
    LOGIN = 78,
    LOGOUT = 79,
    ISOLATE_ALARMS = 80,
    CHARGER = 81,
    FARALARM = 82,
    AUTOREGISTER = 83,
    SYNC_TONE = 85,
    OTHER = 99
};
// Sub-values of panel events (2, 38 and 40 are not used).
enum eumEventValue : int {
    FAULT_RESTORE = 0,
    FAULT_FAULT = 1,
    ALARM_PAS = 3,
    RESET_START = 4,
    RESET_OVER = 5,
    START_STOP = 6,
    START_START = 7,
    ISOLATE_ENABLE = 8,
    ISOLATE_DISABLE = 9,
    SWITCH_RESTORE = 10,
    SWITCH_SWITCH = 11,
    FEEDBACK_RESTORE = 12,
    FEEDBACK_FEEDBACK = 13,
    SUPERVISE_RESTORE = 14,
    SUPERVISE_SUPERVISE = 15,
    DELAY_STOP = 16,
    DELAY_START = 17,
    DELAY_END = 18,
    SOUNDER_START = 19,
    SOUNDER_SILENCE = 20,
    SOUNDER_RESTORE = 21,
    VERIFY_OK = 22,
    VERIFY_FAIL = 23,
    START_STARTAUX24 = 24,
    START_STOPAUX24 = 25,
    FAULT_LOWVOLTAGE = 26,
    RESET_DISABLE = 27,
    DOWNLOAD_DEVICE = 28,
    REGISTER_ONLINE = 29,
    REGISTER_OFFLINE = 30,
    SET_LOOPBROAD = 31,
    SET_HANDKEY = 32,
    CONFIG_DOWNLOAD = 33,
    CONFIG_NACDOWNLOAD = 34,
    PREALARM_PREALARM = 35,
    PREALARM_RESTORE = 36,
    DELAY_STEP = 37,
    ALARM_ACK = 39,
    ALARM_ALARM = 41,
    FAULT_INTERFAULT = 99
};
// Detector kinds.
enum eumSensorType : int {
    MULTISENSOR = 1,
    HEAT = 2,
    OPTICAL = 3,
    MULTISENSOR_S = 51,
    MULTISENSOR_H = 52
};

// Indicator states.
enum eumIndicateState : int {
    LIGHT_OFF = 0,
    LIGHT_FLASH = 1,
    LIGHT_ON = 2
};

// Type of a linkage formula.
enum FormulaType : int {
    FormulaType_Unkown = 0,
    FormulaType_Alarm = 1,
    FormulaType_Fault = 3,
    FormulaType_Action = 6,
    FormulaType_Mix = 100
};

// How the input rows of a linkage formula combine.
enum FormulaLinkType : int {
    FormulaLinkType_Normal = 0,
    FormulaLinkType_NAND = 1,
    FormulaLinkType_NOR = 2,
    FormulaLinkType_NOT = 3
};

// Kind of a formula element, derived from its fields (FormulaElement::getType).
enum eumElementType : int {
    ZONEANYONE = 0,
    RANGEZONE = 1,
    RANGEDEV = 2,
    ONEDEV = 3,
    STEPZONE = 4,
    AllZONE = 5
};

// ---------------------------------------------------------------------------
// Shared records. Configuration records live in the managers' row maps as
// shared pointers inside QVariant values, so a view and its manager see the
// same object; clone() gives the independent copy kept for undo.

struct DeviceInfo;
struct RepeaterInfo;
struct ZoneInfo;
struct HandKey;
struct Group;
struct LogInfo;
struct Spec;
struct FormulaElement;
struct Formula;
struct FormulaEx;
typedef QSharedPointer<DeviceInfo> DevInfoPtr;
typedef QSharedPointer<RepeaterInfo> RepeaterInfoPtr;
typedef QSharedPointer<ZoneInfo> ZoneInfoPtr;
typedef QSharedPointer<HandKey> HKPtr;
typedef QSharedPointer<Group> GroupPtr;
typedef QSharedPointer<LogInfo> LogInfoPtr;
typedef QSharedPointer<Spec> SpecPtr;
typedef QSharedPointer<FormulaElement> FEPtr;
typedef QSharedPointer<Formula> FormulaPtr;
typedef QSharedPointer<FormulaEx> FormulaExPtr;

// One loop device (table DeviceInfo, rows with type 0).
struct DeviceInfo
{
    int nPanelId;
    int nLoopId;
    int nOneCode;           // address on the loop
    int nZoneLocalNo;       // number inside its zone
    int nDeviceType;
    int nPas;
    int nDayNight;
    int nIsOnline;
    int nSpec;              // ERP code of the model; anything else means no model
    int nPacked;            // the packed properties as stored; -1 when not read from the store
    QString strZoneNo;      // six digits
    QString strProperty1;
    QString strProperty2;
    QString strProperty3;
    QString strDescription;

    DeviceInfo()
        : nPanelId(0), nLoopId(0), nOneCode(0), nZoneLocalNo(0), nDeviceType(0),
          nPas(0), nDayNight(0), nIsOnline(0), nSpec(0), nPacked(-1),
          strZoneNo(QStringLiteral("000000")),
          strProperty1(QStringLiteral("N/A")),
          strProperty2(QStringLiteral("N/A")),
          strProperty3(QStringLiteral("N/A"))
    {
    }

    DevInfoPtr clone() const { return DevInfoPtr(new DeviceInfo(*this)); }
};

// One repeater (table DeviceInfo, rows with type 3).
struct RepeaterInfo
{
    int nOneCode;           // repeater number
    QString strZoneNo;
    int nZoneLocalNo;
    int nIsOnline;
    QString strDescription;

    RepeaterInfo() : nOneCode(0), strZoneNo(QStringLiteral("000000")), nZoneLocalNo(0), nIsOnline(0) {}
};

// One zone (table ZoneInfo).
struct ZoneInfo
{
    int nId;
    int nPanelId;
    QString strZoneId;      // six digits
    QString strDescription;
    int nWalkTest;
    int nProperty[4];       // PAS, sounder mode, resounder mode, delay mode
    QColor foreColor;

    ZoneInfo() : nId(0), nPanelId(0), nWalkTest(0), nProperty{0, 0, 0, 0}, foreColor(0, 0, 0, 255) {}

    ZoneInfoPtr clone() const { return ZoneInfoPtr(new ZoneInfo(*this)); }
};

// One card slot of a controller.
struct CardInfo
{
    CardName nCardType;
    LoopCardSubType nCardSubType;
    QString strName;

    CardInfo() : nCardType(NONE), nCardSubType(Single_Loop) {}
};

// The card layout of a controller: always 15 slots, whatever the panel type.
struct PanelCardInfo
{
    enum { SlotCount = 15 };
    CardInfo cardInfo[SlotCount];
    int nZcbCount;          // number of key panels; -1 where the record carries none

    PanelCardInfo() : nZcbCount(0) {}
};

// One controller (table ControllerInfo); held by value in QVariant.
struct PanelInfo
{
    eumControllerType type;
    uchar machineType;      // a Lumox_MachineType value
    int id;
    QString name;
    QString description;

    PanelInfo() : type(Lumox_LPCB), machineType(Lumox_Panel), id(0) {}
};

// One key or LED of a manual key panel (table KeyInfo).
struct HandKey
{
    int zcbId;              // key panel number
    int id;                 // key or LED number
    int devType;
    QString zone;
    QString endZone;
    QString devNum;
    QString endDevNum;
    eumHandKey type;
    eumHandKeyType keyDefineType;
    eumHandKeyActionType keyActionType;
    eumLightColor color;

    HandKey() : zcbId(0), id(0) { init(); }

    // Resets everything but the key panel and the number; type becomes KEY.
    void init()
    {
        devType = 0;
        zone.clear();
        endZone.clear();
        devNum.clear();
        endDevNum.clear();
        type = KEY;
        keyDefineType = HK_UNDEFINE;
        keyActionType = HKACTION_NONE;
        color = COLOR_NONE;
    }

    HKPtr clone() const { return HKPtr(new HandKey(*this)); }
};

// The group setting of a controller towards one other panel; data holds a
// 16-bit mask, high byte first.
struct Group
{
    uchar panelId;
    QByteArray data;

    Group() : panelId(0) {}
};

// One panel log record (tables LogInfo_<controller> in Log.db).
struct LogInfo
{
    int nId;
    QString strOperateType;
    int nRecordType;        // an eumEventType value
    QString strRecordName;
    QDateTime dtOccurTime;
    int nControllerId;
    QString strDeviceNumber;
    int nDeviceType;
    QString strContent;
    QDateTime dtShowTime;

    LogInfo() : nId(0), nRecordType(0), nControllerId(0), nDeviceType(0) {}
};

// One device model of the model table (spec_EN.csv).
struct Spec
{
    QString erp;
    QString name;
    QString defaultDevType;
    QStringList listDevType;
    QStringList listDevTypeCanInsert;
};

// Settings of a serial link; always filled completely before use.
struct comInfo
{
    QString comPort;
    QSerialPort::BaudRate baudRate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
};

// One node of the project tree. The node owns its manager and its children.
struct TreeNode
{
    eumTreeBranchType type;
    int nPanelType;
    int nPanelId;
    int id;                 // loop number, key panel number, or 0
    QSharedPointer<dbManager> pManager;
    QList<QSharedPointer<TreeNode>> children;

    TreeNode() : type(bran_root), nPanelType(Lumox_LPCB), nPanelId(0), id(0) {}
};

// ---------------------------------------------------------------------------
// Linkage formulas.

namespace FormulaText {
// Decimal value of a numeric text; empty or non-numeric texts count as 0.
inline int toInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
}

// One input or output item of a linkage formula. Codes from 900 on name
// special elements; below 900 the code is a device type.
struct FormulaElement
{
    bool bAlarm;
    bool bOut;
    int nNeighborCount;
    int nDevType;
    int nState;             // an eumEventType value
    int nAddition;
    int nStep;
    QString strZone0;
    QString strDevNum0;
    QString strZone1;
    QString strDevNum1;
    QString strDelayTime;

    FormulaElement()
        : bAlarm(false), bOut(false), nNeighborCount(0), nDevType(0), nState(0),
          nAddition(0), nStep(0)
    {
    }

    FEPtr clone() const { return FEPtr(new FormulaElement(*this)); }

    bool isRange() const
    {
        return FormulaText::toInt(strZone1) > 0 || FormulaText::toInt(strDevNum1) > 0;
    }

    eumElementType getType() const
    {
        if (nDevType >= 900)
            return ONEDEV;
        const int z0 = FormulaText::toInt(strZone0);
        const int d0 = FormulaText::toInt(strDevNum0);
        const int z1 = FormulaText::toInt(strZone1);
        const int d1 = FormulaText::toInt(strDevNum1);
        if (z0 > 0 && d0 == 0 && z1 == 0 && d1 == 0)
            return ZONEANYONE;
        if (z0 > 0 && d0 > 0 && z1 == 0 && d1 == 0)
            return ONEDEV;
        if (z0 > 0 && d0 > 0 && z1 == 0 && d1 > 0)
            return RANGEDEV;
        if (z0 > 0 && d0 == 0 && z1 > 0 && d1 == 0)
            return nStep > 0 ? STEPZONE : RANGEZONE;
        if (z0 == 0 && d0 == 0 && z1 == 0 && d1 == 0)
            return AllZONE;
        return ZONEANYONE;
    }
};

// A linkage formula of the network panel family: the OR of input rows, each
// row the AND of its items, and the output items.
struct Formula
{
    int nPanelId;
    int nId;
    FormulaType type;
    QString title;
    QString description;
    bool bCanRestore;
    FormulaLinkType linkType;
    int nActivedTimes;
    int nLifeTime;
    QList<QList<FEPtr>> listInItems;
    QList<FEPtr> listOutItems;

    Formula()
        : nPanelId(0), nId(0), type(FormulaType_Unkown), bCanRestore(false),
          linkType(FormulaLinkType_Normal), nActivedTimes(0), nLifeTime(0)
    {
    }

    // Deep copy: shares no element with this formula.
    FormulaPtr clone() const
    {
        FormulaPtr copy(new Formula);
        copy->nPanelId = nPanelId;
        copy->nId = nId;
        copy->type = type;
        copy->title = title;
        copy->description = description;
        copy->bCanRestore = bCanRestore;
        copy->linkType = linkType;
        copy->nActivedTimes = nActivedTimes;
        copy->nLifeTime = nLifeTime;
        for (const QList<FEPtr>& row : listInItems) {
            QList<FEPtr> newRow;
            for (const FEPtr& item : row)
                newRow.append(item ? item->clone() : FEPtr());
            copy->listInItems.append(newRow);
        }
        for (const FEPtr& item : listOutItems)
            copy->listOutItems.append(item ? item->clone() : FEPtr());
        return copy;
    }

    // Every item of the row is an alarm condition without a step.
    bool isRowInvoke(int row) const
    {
        if (row < 0 || row >= listInItems.size())
            return true;
        for (const FEPtr& item : listInItems.at(row)) {
            if (!item || !item->bAlarm || item->nStep > 0)
                return false;
        }
        return true;
    }

    bool isInvoke() const
    {
        const int rows = listInItems.size();
        const bool needsTwo = linkType == FormulaLinkType_NAND || linkType == FormulaLinkType_NOR;
        if (rows < (needsTwo ? 2 : 1))
            return false;
        switch (linkType) {
        case FormulaLinkType_NAND:
            for (int r = 0; r < rows; ++r)
                if (!isRowInvoke(r))
                    return true;
            return false;
        case FormulaLinkType_NOR:
        case FormulaLinkType_NOT:
            for (int r = 0; r < rows; ++r)
                if (isRowInvoke(r))
                    return false;
            return true;
        default:
            for (int r = 0; r < rows; ++r)
                if (isRowInvoke(r))
                    return true;
            return false;
        }
    }

    bool isStep() const
    {
        for (const FEPtr& item : listOutItems)
            if (item && item->nStep > 0)
                return true;
        return false;
    }

    bool isReceiveRestore() const
    {
        if (type == FormulaType_Fault || type == FormulaType_Action)
            return true;
        if (type != FormulaType_Mix)
            return false;
        for (const QList<FEPtr>& row : listInItems) {
            for (const FEPtr& item : row) {
                if (!item)
                    continue;
                if (item->nDevType >= 900 && item->nDevType != 903)
                    return false;
                if (item->nState == FAULT || item->nState == SWITCH || item->nState == START)
                    return true;
            }
        }
        return false;
    }
};

// One part of an extended formula's text: a condition item fills devCode,
// devQty and relation; an effect item fills devCode, devQty and delayTime.
struct FormulaExElement
{
    QString devCode;
    int devQty = 0;
    QString relation;
    int delayTime = 0;
};

// An extended formula of the serial panel families: the whole definition is
// one text "<conditions><=|=x><effects>".
struct FormulaEx
{
    int nId = 0;
    int nPanelId = 0;
    QString content;

    QString getActionMode() const
    {
        return content.contains(QLatin1String("=x")) ? QStringLiteral("=x") : QStringLiteral("=");
    }

    QList<FormulaExElement> getCondtionElements() const
    {
        QList<FormulaExElement> result;
        const QStringList parts = splitAtAction();
        if (parts.size() < 2)
            return result;
        // Items are joined by "x" (same row) or "+" (new row); the relation of
        // an item is the separator that follows it, empty after the last.
        const QString conditions = parts.at(0);
        FormulaExElement current;
        for (const QChar c : conditions) {
            if (c == QLatin1Char('x') || c == QLatin1Char('+')) {
                current.relation = QString(c);
                result.append(finishCondition(current));
                current = FormulaExElement();
            } else {
                current.devCode.append(c);
            }
        }
        result.append(finishCondition(current));
        return result;
    }

    QList<FormulaExElement> getEffectElements() const
    {
        QList<FormulaExElement> result;
        const QStringList parts = splitAtAction();
        if (parts.size() < 2)
            return result;
        const QStringList pieces = parts.at(1).split(QLatin1Char(' '), Qt::KeepEmptyParts);
        for (const QString& piece : pieces) {
            const int k = piece.length() == 11 ? 9 : 8;
            FormulaExElement e;
            e.devCode = piece.left(k);
            e.devQty = quantityOf(e.devCode);
            e.delayTime = FormulaText::toInt(piece.mid(k, 2));
            result.append(e);
        }
        return result;
    }

private:
    QStringList splitAtAction() const
    {
        return content.split(getActionMode(), Qt::KeepEmptyParts);
    }

    static FormulaExElement finishCondition(FormulaExElement e)
    {
        e.devQty = quantityOf(e.devCode);
        return e;
    }

    // Quantity of an "S" device code: its characters 4 to 6, counted from 0.
    static int quantityOf(const QString& code)
    {
        return code.startsWith(QLatin1Char('S')) ? FormulaText::toInt(code.mid(4, 3)) : 0;
    }
};

// ---------------------------------------------------------------------------
// Meta types. The names are those stored in QVariant values and used in
// queued signals; call registerRecordMetaTypes() once at start-up so that the
// names resolve before a value of the type was made.

void registerRecordMetaTypes();

Q_DECLARE_METATYPE(DeviceInfo)
Q_DECLARE_METATYPE(RepeaterInfo)
Q_DECLARE_METATYPE(ZoneInfo)
Q_DECLARE_METATYPE(HandKey)
Q_DECLARE_METATYPE(Group)
Q_DECLARE_METATYPE(LogInfo)
Q_DECLARE_METATYPE(Spec)
Q_DECLARE_METATYPE(CardInfo)
Q_DECLARE_METATYPE(PanelCardInfo)
Q_DECLARE_METATYPE(PanelInfo)
Q_DECLARE_METATYPE(comInfo)
Q_DECLARE_METATYPE(FormulaElement)
Q_DECLARE_METATYPE(Formula)
Q_DECLARE_METATYPE(FormulaEx)
Q_DECLARE_METATYPE(DevInfoPtr)
Q_DECLARE_METATYPE(RepeaterInfoPtr)
Q_DECLARE_METATYPE(ZoneInfoPtr)
Q_DECLARE_METATYPE(HKPtr)
Q_DECLARE_METATYPE(GroupPtr)
Q_DECLARE_METATYPE(LogInfoPtr)
Q_DECLARE_METATYPE(SpecPtr)
Q_DECLARE_METATYPE(FEPtr)
Q_DECLARE_METATYPE(FormulaPtr)
Q_DECLARE_METATYPE(FormulaExPtr)
Q_DECLARE_METATYPE(QHostAddress)

#endif // GLOBAL_H
