#ifndef CFGEVENT_H
#define CFGEVENT_H

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// Base of every configuration event exchanged with a panel. An event is a
// plain data carrier: a type code and its fields as a list of texts. The
// network panels exchange events in a text form ("@serial#panel#type#f1$f2..."),
// the serial protocols build their frames from the fields directly.
class CfgEvent
{
public:
    enum Type {
        Unknown = 0,
        RequestLoopInfo = 1,
        RequestZCPKeyInfo = 3,
        RequestZCPLedInfo = 4,
        RequestRepeaterInfo = 6,
        RequestFormula = 11,
        RequestZoneInfo = 13,
        RequestCardInfo = 15,
        RequestDevNameInfo = 17,
        RequestLogInfo = 18,
        RequestUserSetupInfo = 19,
        RequestGroupInfo = 20,
        RequestSystemSetupInfo = 21,
        RequestConfigInfo = 22,
        RequestVersionInfo = 23,
        RequestCompatibilityInfo = 24,
        RequestDebugInfo = 25,
        RequestSpecInfo = 26,
        LoopInfoDefine = 101,
        ZCPKeyInfoDefine = 103,
        ZCPLedInfoDefine = 104,
        RepeaterInfoDefine = 106,
        DevNameInfoDefine = 107,
        FormulaInfoDefine = 109,
        FormulaClearDefine = 111,
        ZoneInfoDefine = 113,
        CardInfoDefine = 116,
        LogInfoDefine = 117,
        SpecInfoDefine = 118,
        UserSetupInfoDefine = 119,
        GroupInfoDefine = 120,
        SystemSetupInfoDefine = 121,
        VersionInfoDefine = 122,
        CompatibilityInfoDefine = 123,
        Heart = 999
    };

    CfgEvent() = default;
    virtual ~CfgEvent() = default;

    virtual int type() const = 0;
    // The text form of this event; the same for every class.
    virtual QString toString() const;
    virtual QStringList serialize() const = 0;
    // Fills the fields from their texts. Returns false, changing nothing,
    // when the list is shorter than the class needs.
    virtual bool deserialize(const QStringList& fields) = 0;

    // Every event that can be read from a text holding one or more events,
    // in text order. The caller owns the events. Malformed parts are skipped.
    static QList<CfgEvent*> Factory(const QString& str);
    // A new default event of the class with this type code, or null when the
    // code is not one that a received text may carry.
    static CfgEvent* create(int type);

    // Field escapes of the text form: "@", "#", "$" travel as U+0009,
    // U+0007, U+0008.
    static QString translate(const QString& field);
    static QString unTranslate(const QString& field);

    // Makes the event types known to queued connections and QSignalSpy.
    // Runs at start-up; calling it again is harmless.
    static void registerMetaTypes();

    int m_nPanelId = 0;
    int m_nSerialId = 0;

protected:
    CfgEvent(const CfgEvent&) = default;
    CfgEvent& operator=(const CfgEvent&) = default;

    // Field coding shared by the event classes: numbers in decimal, read
    // without an error check (a text that is no number reads as 0).
    static QString fromInt(int value);
    static QString fromFlag(bool value);
    static int toInt(const QString& field);
    static uchar toUChar(const QString& field);
    static bool toFlag(const QString& field);
};

typedef QSharedPointer<CfgEvent> EventPtr;

Q_DECLARE_METATYPE(CfgEvent*)
Q_DECLARE_METATYPE(EventPtr)

#endif // CFGEVENT_H
