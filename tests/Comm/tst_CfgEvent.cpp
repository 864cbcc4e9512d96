/*
 * Checks how configuration events turn into text and back. A table of rows holds a filled event,
 * the field list it must produce and a reader of its members; the round-trip test, the test of
 * creatable type codes and the garbage test all draw on it. The path runs from members through
 * serialize() to toString(), which adds the head and escapes the fields, then through Factory()
 * back to an event. Further tests pin number coercion, malformed text, escapes and metatype
 * registration. Events returned by Factory(), create() and the table's makers belong to the
 * caller, who must delete them.
 */
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/CfgEvent.h"
#include "Comm/CompatibilityInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaClearEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestCompatibilityInfoEvent.h"
#include "Comm/RequestConfigInfoEvent.h"
#include "Comm/RequestDebugInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestGroupInfoEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestRepeaterInfoEvent.h"
#include "Comm/RequestSpecInfoEvent.h"
#include "Comm/RequestSystemSetupInfoEvent.h"
#include "Comm/RequestUserSetupInfoEvent.h"
#include "Comm/RequestVersionInfoEvent.h"
#include "Comm/RequestZCPKeyEvent.h"
#include "Comm/RequestZCPLedEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/SpecInfoDefineEvent.h"
#include "Comm/SystemSetupInfoDefineEvent.h"
#include "Comm/UserSetupInfoDefineEvent.h"
#include "Comm/VersionInfoDefineEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZCPLedDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One event class: a filled event, the exact fields it must serialize to,
// the class minimum, and every member read by name, so that a field that
// lands in the wrong member is caught even when serialize and deserialize
// agree with each other.
struct EventCase
{
    // Doubles as the QtTest row name, so a class with two rows, such as SpecInfoDefineEvent, gives
    // each its own.
    const char* name;
    int type;
    // Fewest fields deserialize() accepts. The refusal check runs only where the field list has
    // exactly this length; the SpecInfoDefine row with lists has 11 fields against a minimum of 6
    // and skips it.
    int min;
    bool variableLength; // extra fields are data (bytes, parameters), not ignored
    QStringList fields;
    std::function<CfgEvent*()> makeFilled;
    std::function<CfgEvent*()> makeEmpty;
    std::function<QVariantList(const CfgEvent&)> members;
};

// Wraps the typed lambdas of one class into functions on CfgEvent, so that rows of different
// classes fit in one vector. E has to be named at each call, because the compiler cannot deduce it
// from a lambda passed as a std::function.
template <class E>
EventCase eventCase(const char* name, int type, int min, QStringList fields, std::function<void(E&)> fill,
                    std::function<QVariantList(const E&)> members, bool variableLength = false)
{
    EventCase c;
    c.name = name;
    c.type = type;
    c.min = min;
    c.variableLength = variableLength;
    c.fields = fields;
    // The fill function is captured by copy: the row lives on in a static table long after this
    // parameter is gone.
    c.makeFilled = [fill] {
        auto* e = new E;
        fill(*e);
        // Set after the fill, so each row ends up with the same serial number and panel id, which
        // everyClass() expects back from the text head.
        e->m_nSerialId = 999999;
        e->m_nPanelId = 42;
        return e;
    };
    c.makeEmpty = [] { return new E; };
    // A cast to a reference throws std::bad_cast if the event is of another class, so a wrong
    // object can never be read as if it were an E.
    c.members = [members](const CfgEvent& e) { return members(dynamic_cast<const E&>(e)); };
    return c;
}

QVariantList ints(const int* values, int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << values[i];
    return out;
}

// Gives one comparable line per event: a heartbeat with serial number 12 from panel 1 becomes
// "999|12|1|0$0". The fields are joined unescaped, so a "$" inside a text looks like a separator
// here. They go in with the last arg(), which keeps a "%1" within them from being replaced.
QString describe(const CfgEvent* e)
{
    return QString("%1|%2|%3|%4").arg(e->type()).arg(e->m_nSerialId).arg(e->m_nPanelId).arg(e->serialize().join('$'));
}

// Takes ownership of the events and deletes them, so the result of Factory() can be passed
// straight in.
QStringList describeAll(const QList<CfgEvent*>& events)
{
    QStringList out;
    for (CfgEvent* e : events)
        out << describe(e);
    qDeleteAll(events);
    return out;
}

// The table is built on the first call and then kept, so indexes, references and name pointers
// taken from it stay valid for the whole run. An event class that create() learns to build needs a
// row here, or createCoversExactlyTheReceivableCodes() fails.
const std::vector<EventCase>& eventCases()
{
    static const std::vector<EventCase> cases = {
        eventCase<RequestLoopInfoEvent>("RequestLoopInfo", 1, 3, {"2", "5", "200"},
            [](auto& e) { e.m_nLoopId = 2; e.m_nStartOneCode = 5; e.m_nCount = 200; },
            [](auto& e) { return QVariantList{e.m_nLoopId, e.m_nStartOneCode, e.m_nCount}; }),
        eventCase<RequestZCPKeyEvent>("RequestZCPKey", 3, 3, {"4", "1", "20"},
            [](auto& e) { e.m_nZCPPanelId = 4; e.m_nStartKey = 1; e.m_nCount = 20; },
            [](auto& e) { return QVariantList{e.m_nZCPPanelId, e.m_nStartKey, e.m_nCount}; }),
        eventCase<RequestZCPLedEvent>("RequestZCPLed", 4, 3, {"4", "3", "40"},
            [](auto& e) { e.m_nZCPPanelId = 4; e.m_nStartKey = 3; e.m_nCount = 40; },
            [](auto& e) { return QVariantList{e.m_nZCPPanelId, e.m_nStartKey, e.m_nCount}; }),
        eventCase<RequestRepeaterInfoEvent>("RequestRepeaterInfo", 6, 3, {"9", "1", "64"},
            [](auto& e) { e.m_nRepeaterPanelId = 9; e.m_nStartKey = 1; e.m_nCount = 64; },
            [](auto& e) { return QVariantList{e.m_nRepeaterPanelId, e.m_nStartKey, e.m_nCount}; }),
        eventCase<RequestFormulaEvent>("RequestFormula", 11, 3, {"1", "100", "17"},
            [](auto& e) { e.m_nStartId = 1; e.m_nType = 100; e.m_nCount = 17; },
            [](auto& e) { return QVariantList{e.m_nStartId, e.m_nType, e.m_nCount}; }),
        eventCase<RequestZoneInfoEvent>("RequestZoneInfo", 13, 2, {"3", "250"},
            [](auto& e) { e.m_nStartZone = 3; e.m_nCount = 250; },
            [](auto& e) { return QVariantList{e.m_nStartZone, e.m_nCount}; }),
        eventCase<RequestCardInfoEvent>("RequestCardInfo", 15, 0, {}, [](auto&) {},
            [](auto&) { return QVariantList(); }),
        eventCase<RequestDevNameEvent>("RequestDevName", 17, 2, {"6", "120"},
            [](auto& e) { e.m_nStartId = 6; e.m_nCount = 120; },
            [](auto& e) { return QVariantList{e.m_nStartId, e.m_nCount}; }),
        eventCase<RequestLogInfoEvent>("RequestLogInfo", 18, 2, {"1", "100"},
            [](auto& e) { e.m_nStartId = 1; e.m_nCount = 100; },
            [](auto& e) { return QVariantList{e.m_nStartId, e.m_nCount}; }),
        eventCase<RequestGroupInfoEvent>("RequestGroupInfo", 20, 2, {"1", "250"},
            [](auto& e) { e.m_nStartPanelId = 1; e.m_nCount = 250; },
            [](auto& e) { return QVariantList{e.m_nStartPanelId, e.m_nCount}; }),
        eventCase<RequestSpecInfoEvent>("RequestSpecInfo", 26, 2, {"11", "10"},
            [](auto& e) { e.m_nStartId = 11; e.m_nCount = 10; },
            [](auto& e) { return QVariantList{e.m_nStartId, e.m_nCount}; }),
        eventCase<RequestUserSetupInfoEvent>("RequestUserSetupInfo", 19, 1, {"-3"},
            [](auto& e) { e.m_nType = -3; }, [](auto& e) { return QVariantList{e.m_nType}; }),
        eventCase<RequestSystemSetupInfoEvent>("RequestSystemSetupInfo", 21, 1, {"8"},
            [](auto& e) { e.m_nType = 8; }, [](auto& e) { return QVariantList{e.m_nType}; }),
        eventCase<RequestConfigInfoEvent>("RequestConfigInfo", 22, 1, {"33"},
            [](auto& e) { e.m_nRequestPanelId = 33; }, [](auto& e) { return QVariantList{e.m_nRequestPanelId}; }),
        eventCase<RequestVersionInfoEvent>("RequestVersionInfo", 23, 2, {"2", "9"},
            [](auto& e) { e.m_nStartId = 2; e.m_nCount = 9; },
            [](auto& e) { return QVariantList{e.m_nStartId, e.m_nCount}; }),
        eventCase<RequestCompatibilityInfoEvent>("RequestCompatibilityInfo", 24, 1, {"34"},
            [](auto& e) { e.m_nRequestPanelId = 34; }, [](auto& e) { return QVariantList{e.m_nRequestPanelId}; }),
        eventCase<RequestDebugInfoEvent>("RequestDebugInfo", 25, 1, {"5"},
            [](auto& e) { e.m_nDebugOp = 5; }, [](auto& e) { return QVariantList{e.m_nDebugOp}; }),

        eventCase<LoopInfoDefineEvent>("LoopInfoDefine", 101, 12,
            {"2", "17", "000003-005", "41", "Hall @1 #2 $3", "11", "12", "13", "14", "15", "1", "SD-851"},
            [](auto& e) {
                e.m_nLoopId = 2; e.m_nOneCode = 17; e.m_strDevCode = "000003-005"; e.m_nDevType = 41;
                // The note holds all three separators. serialize() must leave them alone, and
                // toString() must escape them so that Factory() does not split the note.
                e.m_strNote = "Hall @1 #2 $3";
                for (int i = 0; i < 5; ++i)
                    e.m_nProperty[i] = 11 + i;
                e.m_nIsOnline = 1; e.m_strSpec = "SD-851";
            },
            [](auto& e) {
                return QVariantList{e.m_nLoopId, e.m_nOneCode, e.m_strDevCode, e.m_nDevType, e.m_strNote}
                       + ints(e.m_nProperty, 5) + QVariantList{e.m_nIsOnline, e.m_strSpec};
            }),
        eventCase<ZCPKeyDefineEvent>("ZCPKeyDefine", 103, 8, {"2", "19", "9", "31", "000001", "000250", "-7", "64"},
            [](auto& e) {
                e.m_nZCPPanelId = 2; e.m_nKey = 19; e.m_nKeyType = 9; e.m_nKeyActionType = 31;
                e.m_strZone = "000001"; e.m_strEndZone = "000250"; e.m_nDevNum = -7; e.m_nDevType = 64;
            },
            [](auto& e) {
                return QVariantList{e.m_nZCPPanelId, e.m_nKey, e.m_nKeyType, e.m_nKeyActionType,
                                    e.m_strZone, e.m_strEndZone, e.m_nDevNum, e.m_nDevType};
            }),
        eventCase<ZCPLedDefineEvent>("ZCPLedDefine", 104, 9, {"3", "40", "2", "6", "000010", "", "12", "5", "4"},
            [](auto& e) {
                // The end zone stays unset on purpose: its empty field must still hold the sixth
                // place, or the number, type and colour after it would move up by one.
                e.m_nZCPPanelId = 3; e.m_nKey = 40; e.m_nKeyType = 2; e.m_nKeyActionType = 6;
                e.m_strZone = "000010"; e.m_nDevNum = 12; e.m_nDevType = 5; e.m_nLightColor = 4;
            },
            [](auto& e) {
                return QVariantList{e.m_nZCPPanelId, e.m_nKey, e.m_nKeyType, e.m_nKeyActionType, e.m_strZone,
                                    e.m_strEndZone, e.m_nDevNum, e.m_nDevType, e.m_nLightColor};
            }),
        eventCase<RepeaterInfoDefineEvent>("RepeaterInfoDefine", 106, 5, {"8", "64", "000002-001", "Lobby", "1"},
            [](auto& e) {
                e.m_nRepeaterPanelId = 8; e.m_nKey = 64; e.m_strDevCode = "000002-001"; e.m_strNote = "Lobby";
                e.m_nIsOnline = 1;
            },
            [](auto& e) {
                return QVariantList{e.m_nRepeaterPanelId, e.m_nKey, e.m_strDevCode, e.m_strNote, e.m_nIsOnline};
            }),
        eventCase<DevNameDefineEvent>("DevNameDefine", 107, 6, {"31", "120", "7", "Heat detector", "1", "31"},
            [](auto& e) {
                e.m_nId = 31; e.m_nCount = 120; e.m_nCurID = 7; e.m_strName = "Heat detector";
                e.m_strEventType = "1"; e.m_strPic = "31";
            },
            [](auto& e) {
                return QVariantList{e.m_nId, e.m_nCount, e.m_nCurID, e.m_strName, e.m_strEventType, e.m_strPic};
            }),
        eventCase<FormulaDefineEvent>("FormulaDefine", 109, 6, {"12", "6", "2", "f#000001$a@2", "30", "11"},
            [](auto& e) {
                // The text contains "#", "$" and "@", which must come back unchanged after the
                // trip through the text form.
                e.m_nId = 12; e.m_nType = 6; e.m_nLevel = 2; e.m_strContend = "f#000001$a@2"; e.m_nCount = 30;
                e.m_nCurID = 11;
            },
            [](auto& e) {
                return QVariantList{e.m_nId, e.m_nType, e.m_nLevel, e.m_strContend, e.m_nCount, e.m_nCurID};
            }),
        eventCase<FormulaClearEvent>("FormulaClear", 111, 2, {"100", ""},
            [](auto& e) { e.m_nType = 100; }, [](auto& e) { return QVariantList{e.m_nType, e.m_strContend}; }),
        eventCase<ZoneInfoDefineEvent>("ZoneInfoDefine", 113, 10,
            {"5", "000005", "250", "Stair B", "1", "2", "3", "4", "1", "9"},
            [](auto& e) {
                e.m_nZone = 5; e.m_strZoneCode = "000005"; e.m_nZoneCount = 250; e.m_strZoneNote = "Stair B";
                for (int i = 0; i < 4; ++i)
                    e.m_nProperty[i] = i + 1;
                e.m_nWalkTest = 1; e.m_nControllerId = 9;
            },
            [](auto& e) {
                return QVariantList{e.m_nZone, e.m_strZoneCode, e.m_nZoneCount, e.m_strZoneNote}
                       + ints(e.m_nProperty, 4) + QVariantList{e.m_nWalkTest, e.m_nControllerId};
            }),
        eventCase<CardInfoDefineEvent>("CardInfoDefine", 116, 14,
            {"1", "6", "99", "3", "7", "2", "1", "64", "10", "20", "30", "40", "250", "1000"},
            [](auto& e) {
                const int kinds[5] = {1, 6, 99, 3, 7};
                for (int i = 0; i < 5; ++i)
                    e.m_nSlot[i] = kinds[i];
                e.m_nZcbCount = 2; e.m_nMulkeyPanelCount = 1; e.m_nRepeaterCount = 64;
                for (int i = 0; i < 4; ++i)
                    e.m_nFormluaCount[i] = 10 * (i + 1);
                e.m_nZoneCount = 250; e.m_nLogCount = 1000;
            },
            [](auto& e) {
                return ints(e.m_nSlot, 5) + QVariantList{e.m_nZcbCount, e.m_nMulkeyPanelCount, e.m_nRepeaterCount}
                       + ints(e.m_nFormluaCount, 4) + QVariantList{e.m_nZoneCount, e.m_nLogCount};
            }),
        eventCase<LogInfoDefineEvent>("LogInfoDefine", 117, 10,
            {"77", "Op", "1", "Fire", "2026-01-02 03:04:05", "3", "01-017", "41", "Alarm in hall", "03:04"},
            [](auto& e) {
                e.m_nId = 77; e.m_strOperateType = "Op"; e.m_nRecordType = 1; e.m_strRecordName = "Fire";
                e.m_strOccurTime = "2026-01-02 03:04:05"; e.m_nControllerId = 3; e.m_strDeviceNumber = "01-017";
                e.m_nDeviceType = 41; e.m_strContent = "Alarm in hall"; e.m_strShowTime = "03:04";
            },
            [](auto& e) {
                return QVariantList{e.m_nId, e.m_strOperateType, e.m_nRecordType, e.m_strRecordName,
                                    e.m_strOccurTime, e.m_nControllerId, e.m_strDeviceNumber, e.m_nDeviceType,
                                    e.m_strContent, e.m_strShowTime};
            }),
        eventCase<SpecInfoDefineEvent>("SpecInfoDefine empty lists", 118, 6, {"4", "ERP4", "Base", "41", "0", "0"},
            [](auto& e) { e.m_nId = 4; e.m_strErp = "ERP4"; e.m_strName = "Base"; e.m_strDefault = "41"; },
            [](auto& e) {
                return QVariantList{e.m_nId, e.m_strErp, e.m_strName, e.m_strDefault, e.m_listDevType,
                                    e.m_listInsert};
            }),
        eventCase<SpecInfoDefineEvent>("SpecInfoDefine with lists", 118, 6,
            {"5", "ERP5", "Multi", "41", "2", "41", "42", "3", "50", "", "52"},
            [](auto& e) {
                e.m_nId = 5; e.m_strErp = "ERP5"; e.m_strName = "Multi"; e.m_strDefault = "41";
                // Gives "2", "41", "42", then "3", "50", "", "52". The empty entry in the middle
                // is counted and must keep its place.
                e.m_listDevType = QStringList{"41", "42"}; e.m_listInsert = QStringList{"50", "", "52"};
            },
            [](auto& e) {
                return QVariantList{e.m_nId, e.m_strErp, e.m_strName, e.m_strDefault, e.m_listDevType,
                                    e.m_listInsert};
            }),
        eventCase<UserSetupInfoDefineEvent>("UserSetupInfoDefine", 119, 1, {"only"},
            [](auto& e) { e.m_params = QStringList{"only"}; }, [](auto& e) { return QVariantList{e.m_params}; }, true),
        eventCase<SystemSetupInfoDefineEvent>("SystemSetupInfoDefine", 121, 1, {"a", "", "c$d"},
            [](auto& e) { e.m_params = QStringList{"a", "", "c$d"}; },
            [](auto& e) { return QVariantList{e.m_params}; }, true),
        eventCase<GroupInfoDefineEvent>("GroupInfoDefine two bytes", 120, 4, {"5", "250", "255", "7"},
            [](auto& e) { e.m_nCurPanelID = 5; e.m_nCount = 250; e.m_arrayGroup = QByteArray("\xFF\x07", 2); },
            [](auto& e) { return QVariantList{e.m_nCurPanelID, e.m_nCount, e.m_arrayGroup}; }, true),
        eventCase<GroupInfoDefineEvent>("GroupInfoDefine more bytes", 120, 4, {"250", "250", "128", "0", "1"},
            [](auto& e) { e.m_nCurPanelID = 250; e.m_nCount = 250; e.m_arrayGroup = QByteArray("\x80\x00\x01", 3); },
            [](auto& e) { return QVariantList{e.m_nCurPanelID, e.m_nCount, e.m_arrayGroup}; }, true),
        eventCase<VersionInfoDefineEvent>("VersionInfoDefine", 122, 8, {"3", "2", "6", "1", "255", "HW 1.2", "SW 3.4", "1"},
            [](auto& e) {
                // 255 is the largest value the 8-bit card number holds; coercion_data() shows what
                // happens to larger ones.
                e.m_nCount = 3; e.m_nCurID = 2; e.m_nCardType = 6; e.m_nCardSubType = 1; e.m_nCardNo = 255;
                e.m_strHardware = "HW 1.2"; e.m_strSoftware = "SW 3.4"; e.m_bCompatibility = true;
            },
            [](auto& e) {
                // The 8-bit members are widened to int so that the variants hold plain numbers.
                return QVariantList{e.m_nCount, e.m_nCurID, int(e.m_nCardType), int(e.m_nCardSubType),
                                    int(e.m_nCardNo), e.m_strHardware, e.m_strSoftware, e.m_bCompatibility};
            }),
        eventCase<CompatibilityInfoDefineEvent>("CompatibilityInfoDefine", 123, 5, {"4", "1", "Loop card", "H2", "S9"},
            [](auto& e) {
                e.m_nCount = 4; e.m_nNumber = 1; e.m_strBoardName = "Loop card"; e.m_strHWVer = "H2"; e.m_strSWVer = "S9";
            },
            [](auto& e) { return QVariantList{e.m_nCount, e.m_nNumber, e.m_strBoardName, e.m_strHWVer, e.m_strSWVer}; }),
        eventCase<HeartEvent>("Heart", 999, 2, {"3", "4"},
            [](auto& e) { e.m_nVersion = 3; e.m_nStatus = 4; },
            [](auto& e) { return QVariantList{e.m_nVersion, e.m_nStatus}; }),
    };
    return cases;
}

} // namespace

// Each private slot is a test of its own. One whose name ends in _data fills the table of rows,
// and its namesake then runs once for each row.
class tst_CfgEvent : public QObject
{
    Q_OBJECT
private slots:
    void everyClass_data()
    {
        QTest::addColumn<int>("index");
        // Only the index goes into the test table, because a column needs a type known to
        // QMetaType and EventCase is not declared as one.
        for (size_t i = 0; i < eventCases().size(); ++i)
            QTest::newRow(eventCases()[i].name) << int(i);
    }
    // Follows one row through all the forms of an event: members to fields, fields to members, and
    // members to text and back. The expected fields are literals from the table, so an error made
    // alike in writing and reading still fails.
    void everyClass()
    {
        QFETCH(int, index);
        const EventCase& c = eventCases()[size_t(index)];
        std::unique_ptr<CfgEvent> filled(c.makeFilled());
        QCOMPARE(filled->type(), c.type);

        // Fields in order and coding.
        QCOMPARE(filled->serialize(), c.fields);

        // Reading them back fills every member from its own position.
        std::unique_ptr<CfgEvent> read(c.makeEmpty());
        // Reads the literal fields and not the output of serialize(), which keeps the two
        // directions independent of each other.
        QVERIFY(read->deserialize(c.fields));
        QCOMPARE(c.members(*read), c.members(*filled));

        // Through the text form: the head gives serial and panel.
        const QList<CfgEvent*> parsed = CfgEvent::Factory(filled->toString());
        if (c.type == CfgEvent::RequestLogInfo) {
            QVERIFY(parsed.isEmpty()); // only ever sent, never built from a text
        } else {
            // QCOMPARE leaves the function when it fails, so first() below is never called on an
            // empty list.
            QCOMPARE(parsed.size(), 1);
            std::unique_ptr<CfgEvent> back(parsed.first());
            QCOMPARE(back->type(), c.type);
            QCOMPARE(back->m_nSerialId, 999999);
            QCOMPARE(back->m_nPanelId, 42);
            QCOMPARE(c.members(*back), c.members(*filled));
        }

        // The class minimum: one field less is refused and changes nothing.
        if (c.fields.size() == c.min && c.min > 0) {
            std::unique_ptr<CfgEvent> empty(c.makeEmpty());
            std::unique_ptr<CfgEvent> refused(c.makeEmpty());
            // A heartbeat needs two fields and is given only {"3"} here. The reader must check the
            // length before it stores anything, or the refused event would already hold the 3.
            // Rows with a minimum of 0 are left out because no shorter list exists.
            QVERIFY(!refused->deserialize(c.fields.mid(0, c.min - 1)));
            QCOMPARE(c.members(*refused), c.members(*empty));
        }

        // Extra fields are ignored by the fixed-length classes.
        if (!c.variableLength) {
            std::unique_ptr<CfgEvent> extra(c.makeEmpty());
            // This also covers SpecInfoDefineEvent with its lists: the counts say where the lists
            // end, so the two additional fields lie behind them and are not read.
            QVERIFY(extra->deserialize(c.fields + QStringList{"99", "junk"}));
            QCOMPARE(c.members(*extra), c.members(*filled));
        }
    }

    void createCoversExactlyTheReceivableCodes()
    {
        // A set, because two rows may share a code, as 118 and 120 do.
        QSet<int> receivable;
        for (const EventCase& c : eventCases()) {
            if (c.type != CfgEvent::RequestLogInfo)
                receivable << c.type;
        }
        // Runs a little past both ends of the codes in the table, 1 and 999, so that zero,
        // negative and too large codes are tried as well.
        for (int code = -2; code <= 1001; ++code) {
            std::unique_ptr<CfgEvent> e(CfgEvent::create(code));
            // Works in both directions: a code in the table must give an event, and any other code
            // in the range must give null, including 18, which has a row but is left out of the
            // set.
            QCOMPARE(bool(e), receivable.contains(code));
            if (e)
                QCOMPARE(e->type(), code);
        }
    }

    // Events a panel sends that serialize to a list their own reader refuses.
    void unsendableEventsAreRefusedByTheirOwnReader()
    {
        GroupInfoDefineEvent group;
        // One byte makes three fields, namely panel, count and byte, while the reader wants at
        // least four.
        group.m_arrayGroup = QByteArray(1, '\x01');
        QVERIFY(!GroupInfoDefineEvent().deserialize(group.serialize()));

        // Without parameters serialize() returns an empty list, which misses the minimum of one
        // field.
        UserSetupInfoDefineEvent setup;
        QVERIFY(!UserSetupInfoDefineEvent().deserialize(setup.serialize()));
        // An empty text field still is one field.
        QCOMPARE(describeAll(CfgEvent::Factory(SystemSetupInfoDefineEvent().toString())), QStringList{"121|0|0|"});
    }

    // Fields re-read after deserialize, shown as the class writes them again,
    // or "refused".
    void coercion_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("result");

        // A text that is not a number as a whole reads as 0; "12x" does not become 12.
        QTest::newRow("int not a number") << 999 << QStringList{"abc", "12x"} << "0$0";
        QTest::newRow("int negative and padded") << 999 << QStringList{"-12", " 7 "} << "-12$7";
        // A value beyond the range of int also reads as 0 and is not clamped to the largest int.
        QTest::newRow("int overflow") << 999 << QStringList{"99999999999", "1"} << "0$1";
        // Only the low 8 bits are kept: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0.
        QTest::newRow("uchar cut to 8 bits") << 122 << QStringList{"1", "2", "300", "-1", "256", "h", "s", "0"}
                                             << "1$2$44$255$0$h$s$0";
        // Any number other than 0 sets the flag, which is then written back as 1 and not as the 2
        // that came in.
        QTest::newRow("flag 2 is true") << 122 << QStringList{"0", "0", "0", "0", "0", "", "", "2"}
                                        << "0$0$0$0$0$$$1";
        // The flag is read as a number, so a word counts as 0 and means false.
        QTest::newRow("flag text is false") << 122 << QStringList{"0", "0", "0", "0", "0", "", "", "yes"}
                                            << "0$0$0$0$0$$$0";
        QTest::newRow("group bytes") << 120 << QStringList{"5", "250", "255", "7"} << "5$250$255$7";
        // Each byte is cut like the 8-bit members: -1 gives 255, 256 gives 0, 511 gives 255, and a
        // text gives 0.
        QTest::newRow("group bytes cut") << 120 << QStringList{"5", "250", "-1", "256", "511", "x"}
                                         << "5$250$255$0$255$0";
        QTest::newRow("group three fields") << 120 << QStringList{"5", "250", "255"} << "refused";
        // The second count is 0, so both lists are complete before the "x", which is left over and
        // dropped.
        QTest::newRow("spec extra after lists ignored") << 118 << QStringList{"1", "e", "n", "d", "1", "a", "0", "x"}
                                                        << "1$e$n$d$1$a$0";
        QTest::newRow("spec first count past end") << 118 << QStringList{"1", "e", "n", "d", "5", "a"} << "refused";
        // The second count promises three entries but only two fields follow it.
        QTest::newRow("spec second count past end")
            << 118 << QStringList{"1", "e", "n", "d", "1", "a", "3", "x", "y"} << "refused";
        // The first list uses up the last field, so there is nothing left to read the second count
        // from.
        QTest::newRow("spec second count missing") << 118 << QStringList{"1", "e", "n", "d", "1", "a"} << "refused";
        QTest::newRow("spec negative count") << 118 << QStringList{"1", "e", "n", "d", "-1", "0"} << "refused";
        // This is the largest int. A bounds check that adds the current position to the count
        // would overflow, so the count has to be compared with the number of fields that remain.
        QTest::newRow("spec huge count") << 118 << QStringList{"1", "e", "n", "d", "2147483647", "0"} << "refused";
        // Both texts read as a count of 0, so "x" and "y" are taken as the counts of two empty
        // lists.
        QTest::newRow("spec counts not numbers") << 118 << QStringList{"1", "e", "n", "d", "x", "y"} << "1$e$n$d$0$0";
        QTest::newRow("setup empty list") << 119 << QStringList() << "refused";
        QTest::newRow("card request takes anything") << 15 << QStringList{"1", "2"} << "";
    }
    void coercion()
    {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(QString, result);

        std::unique_ptr<CfgEvent> e(CfgEvent::create(type));
        QVERIFY(e);
        // Kept to prove that a refused list leaves the event as it was, even when the fault is
        // only found deep in the field list.
        const QStringList before = e->serialize();
        if (!e->deserialize(fields)) {
            QCOMPARE(QString("refused"), result);
            QCOMPARE(e->serialize(), before);
            return;
        }
        QCOMPARE(e->serialize().join('$'), result);
    }

    void groupBytesAreWrittenUnsigned()
    {
        GroupInfoDefineEvent e;
        e.m_nCurPanelID = 1;
        e.m_nCount = 250;
        // char is signed on many platforms, where these bytes would print as -128 and -1 unless
        // they are converted to unsigned first.
        e.m_arrayGroup = QByteArray("\x80\xFF", 2);
        QCOMPARE(e.toString(), QString("@0#0#120#1$250$128$255"));
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events"); // type|serial|panel|fields joined by $

        // The closing "#" matters: it makes an empty fourth piece. The same head without it is the
        // "three pieces" row below, which yields nothing.
        QTest::newRow("head only") << "@7#3#15#" << QStringList{"15|7|3|"};
        QTest::newRow("heartbeat") << "@12#1#999#0$0" << QStringList{"999|12|1|0$0"};
        QTest::newRow("two events") << "@1#2#999#0$0@3#2#999#0$4" << QStringList{"999|1|2|0$0", "999|3|2|0$4"};
        QTest::newRow("no leading @") << "1#2#999#0$0" << QStringList{"999|1|2|0$0"};
        // The text is split at "@", so "xx" is a piece of its own with too few parts and is
        // skipped without harming the event after it.
        QTest::newRow("garbage before @") << "xx@1#2#999#0$0" << QStringList{"999|1|2|0$0"};
        QTest::newRow("pieces after the fourth") << "@1#2#999#0$0#junk#" << QStringList{"999|1|2|0$0"};
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x07c" would be a single character, not a bell followed by "c".
        QTest::newRow("escapes restored") << QString("@1#2#111#1$a\tb\x07" "c\x08" "d")
                                          << QStringList{"111|1|2|1$a@b#c$d"};
        QTest::newRow("empty field list") << "@1#2#111#1$" << QStringList{"111|1|2|1$"};
        // The middle heartbeat has one field and needs two. Only that event is lost; reading goes
        // on at the next "@".
        QTest::newRow("bad event between good")
            << "@1#2#999#0$0@9#2#999#0@3#2#999#0$4" << QStringList{"999|1|2|0$0", "999|3|2|0$4"};
        // Serial number and panel fall back to 0 when they are not numbers, whereas an unreadable
        // type drops the event, as a later row shows.
        QTest::newRow("non-numeric head") << "@x#y#999#0$0" << QStringList{"999|0|0|0$0"};

        QTest::newRow("three pieces") << "@1#2#15" << QStringList();
        QTest::newRow("type not recognised") << "@1#2#500#0" << QStringList();
        QTest::newRow("log request") << "@1#2#18#1$10" << QStringList();
        QTest::newRow("too few fields") << "@1#2#999#0" << QStringList();
        QTest::newRow("type not a number") << "@1#2#abc#0$0" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("only separators") << "@@##$$" << QStringList();
    }
    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, events);
        QCOMPARE(describeAll(CfgEvent::Factory(text)), events);
    }

    void textOfEvents()
    {
        RequestCardInfoEvent card;
        card.m_nSerialId = 7;
        card.m_nPanelId = 3;
        // An event without fields still ends in "#", which gives the reader the fourth piece it
        // insists on.
        QCOMPARE(card.toString(), QString("@7#3#15#"));

        HeartEvent heart;
        heart.m_nSerialId = 12;
        heart.m_nPanelId = 1;
        QCOMPARE(heart.toString(), QString("@12#1#999#0$0"));

        FormulaClearEvent clear;
        clear.m_nType = 1;
        // The empty second field leaves a closing "$", so the reader still counts the two fields
        // this class needs.
        QVERIFY(clear.toString().endsWith("111#1$"));

        FormulaDefineEvent formula;
        formula.m_nSerialId = -1;
        formula.m_strContend = "a@b#c$d";
        // Only characters within a field are replaced: "@" by tab, "#" by 0x07 and "$" by 0x08.
        // The separators that toString() adds itself stay as they are.
        QCOMPARE(formula.toString(), QString("@-1#0#109#0$0$0$a\tb\x07" "c\x08" "d$0$0"));
    }

    void escapes()
    {
        QCOMPARE(CfgEvent::translate("x@y#z$w"), QString("x\ty\x07z\x08w"));
        QCOMPARE(CfgEvent::unTranslate("x\ty\x07z\x08w"), QString("x@y#z$w"));
        // A tab received from a panel cannot be told from an escaped "@".
        FormulaDefineEvent formula;
        // translate() has nothing to do for a tab, so it travels as it is and is turned into "@"
        // on the way back.
        formula.m_strContend = "tab\there";
        const QList<CfgEvent*> back = CfgEvent::Factory(formula.toString());
        QCOMPARE(back.size(), 1);
        QCOMPARE(static_cast<FormulaDefineEvent*>(back.first())->m_strContend, QString("tab@here"));
        qDeleteAll(back);
    }

    // Texts come from the network: random and cut texts must never crash the
    // reader or read out of range (run it in the sanitizer build too).
    void factorySurvivesGarbage()
    {
        // A fixed seed gives the same texts in each run, so a failure can be repeated.
        QRandomGenerator rng(20261214);
        QStringList samples;
        for (const EventCase& c : eventCases()) {
            std::unique_ptr<CfgEvent> e(c.makeFilled());
            samples << e->toString();
        }
        // Holds the separators, their three replacement characters, digits, signs and a zero
        // character. The control characters are appended as QChar because a zero byte within the
        // literal would end it.
        const QString alphabet = QString("@#$0123456789-+ ax") + QChar(0x09) + QChar(0x07) + QChar(0x08) + QChar(0);

        int events = 0;
        for (int round = 0; round < 4000; ++round) {
            QString text;
            const QString& sample = samples.at(int(rng.bounded(samples.size())));
            // The rounds are shared out evenly, 1000 to each of the four ways of making a text.
            switch (round % 4) {
            case 0: // cut a valid text anywhere
                // bounded() excludes its upper limit, so the + 1 lets the whole text through as
                // well as the empty one.
                text = sample.left(int(rng.bounded(sample.size() + 1)));
                break;
            case 1: // flip characters of a valid text
                text = sample;
                // Changes one to four characters, possibly the same one twice. The check for an
                // empty text keeps text.size() from becoming a limit of 0.
                for (int i = 0, n = int(rng.bounded(4)) + 1; i < n && !text.isEmpty(); ++i)
                    text[int(rng.bounded(text.size()))] = alphabet.at(int(rng.bounded(alphabet.size())));
                break;
            case 2: // random text over the structuring characters
                for (int i = 0, n = int(rng.bounded(60)); i < n; ++i)
                    text += alphabet.at(int(rng.bounded(alphabet.size())));
                break;
            default: // several cut events glued together
                for (int i = 0, n = int(rng.bounded(4)) + 1; i < n; ++i) {
                    const QString& s = samples.at(int(rng.bounded(samples.size())));
                    // The start is halved, so at least half of each sample remains: for 12
                    // characters it lies between 0 and 6. Often the head is cut off while the
                    // fields survive.
                    text += s.mid(int(rng.bounded(s.size() + 1)) / 2);
                }
                break;
            }
            const QList<CfgEvent*> parsed = CfgEvent::Factory(text);
            // A text with n "@" splits into at most n + 1 pieces, and a piece yields at most one
            // event.
            QVERIFY(parsed.size() <= text.count('@') + 1);
            for (CfgEvent* e : parsed)
                QVERIFY(e->toString().startsWith('@'));
            events += parsed.size();
            qDeleteAll(parsed);
        }
        // Without this the test would also pass if Factory() rejected every text.
        QVERIFY(events > 0); // the mix also held readable events
    }

    void eventPointerTravelsThroughQueuedSignals()
    {
        // type() looks up the exact name and gives UnknownType if it was not registered. Queued
        // connections depend on these names to copy their arguments. Nothing is registered in this
        // test, so it has to have happened before.
        QVERIFY(QMetaType::type("EventPtr") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("CfgEvent*") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QList<EventPtr>") != QMetaType::UnknownType);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CfgEvent)
#include "tst_CfgEvent.moc"
