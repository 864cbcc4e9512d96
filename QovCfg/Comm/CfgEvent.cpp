/*
 * Turns configuration events into the panel text form and back. toString writes a head of serial,
 * panel and type, then the escaped field texts joined by "$". Factory goes the other way: it cuts
 * the text at the separators, has create pick the class from the type code, undoes the escapes and
 * hands the fields to deserialize. The field order belongs to the subclasses, so a serialize and
 * its deserialize must change together. The small number helpers at the end are the shared coding
 * for single fields.
 */
#include "Comm/CfgEvent.h"

#include "Comm/CardInfoDefineEvent.h"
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

namespace {

// Sender and receiver must agree on these three characters. A field must not hold one itself,
// since unTranslate would turn it into a separator.
const QChar kAtEscape(0x09);
const QChar kHashEscape(0x07);
const QChar kDollarEscape(0x08);

} // namespace

QString CfgEvent::toString() const
{
    // Fields are appended later rather than passed through arg, so a "%1" inside a name stays as
    // it is. Serial 5, panel 2, type 999 and the fields 1 and 0 give "@5#2#999#1$0".
    QString text = QString("@%1#%2#%3#").arg(m_nSerialId).arg(m_nPanelId).arg(type());
    const QStringList fields = serialize();
    for (int i = 0; i < fields.size(); ++i) {
        text += translate(fields.at(i));
        if (i + 1 < fields.size())
            text += QLatin1Char('$');
    }
    return text;
}

QList<CfgEvent*> CfgEvent::Factory(const QString& str)
{
    QList<CfgEvent*> events;
    // What stands before the first "@" becomes a part too; when empty it has a single piece and
    // fails the size check below.
    const QStringList parts = str.split(QLatin1Char('@'));
    for (const QString& part : parts) {
        const QStringList pieces = part.split(QLatin1Char('#'));
        if (pieces.size() < 4)
            continue;
        // A type that is no number reads as 0, which create answers with null, so the part is
        // skipped.
        CfgEvent* event = create(toInt(pieces.at(2)));
        if (!event)
            continue;

        const QString& body = pieces.at(3);
        // The split must come before the unescaping, or an escaped "$" would cut its field in two.
        // An empty body gives one empty field, not an empty list.
        QStringList fields = body.split(QLatin1Char('$'));
        if (body.contains(kAtEscape) || body.contains(kHashEscape) || body.contains(kDollarEscape)) {
            for (QString& field : fields)
                field = unTranslate(field);
        }

        if (!event->deserialize(fields)) {
            // The event is not in the list yet, so nobody else would free it.
            delete event;
            continue;
        }
        // The head decides serial and panel, whatever the fields held.
        event->m_nSerialId = toInt(pieces.at(0));
        event->m_nPanelId = toInt(pieces.at(1));
        events.append(event);
    }
    return events;
}

// A new event class needs a case here, or Factory drops its texts without a word.
CfgEvent* CfgEvent::create(int type)
{
    // RequestLogInfo is only ever sent, so a received one is not built.
    switch (type) {
    case RequestLoopInfo:
        return new RequestLoopInfoEvent;
    case RequestZCPKeyInfo:
        return new RequestZCPKeyEvent;
    case RequestZCPLedInfo:
        return new RequestZCPLedEvent;
    case RequestRepeaterInfo:
        return new RequestRepeaterInfoEvent;
    case RequestFormula:
        return new RequestFormulaEvent;
    case RequestZoneInfo:
        return new RequestZoneInfoEvent;
    case RequestCardInfo:
        return new RequestCardInfoEvent;
    case RequestDevNameInfo:
        return new RequestDevNameEvent;
    case RequestUserSetupInfo:
        return new RequestUserSetupInfoEvent;
    case RequestGroupInfo:
        return new RequestGroupInfoEvent;
    case RequestSystemSetupInfo:
        return new RequestSystemSetupInfoEvent;
    case RequestConfigInfo:
        return new RequestConfigInfoEvent;
    case RequestVersionInfo:
        return new RequestVersionInfoEvent;
    case RequestCompatibilityInfo:
        return new RequestCompatibilityInfoEvent;
    case RequestDebugInfo:
        return new RequestDebugInfoEvent;
    case RequestSpecInfo:
        return new RequestSpecInfoEvent;
    case LoopInfoDefine:
        return new LoopInfoDefineEvent;
    case ZCPKeyInfoDefine:
        return new ZCPKeyDefineEvent;
    case ZCPLedInfoDefine:
        return new ZCPLedDefineEvent;
    case RepeaterInfoDefine:
        return new RepeaterInfoDefineEvent;
    case DevNameInfoDefine:
        return new DevNameDefineEvent;
    case FormulaInfoDefine:
        return new FormulaDefineEvent;
    case FormulaClearDefine:
        return new FormulaClearEvent;
    case ZoneInfoDefine:
        return new ZoneInfoDefineEvent;
    case CardInfoDefine:
        return new CardInfoDefineEvent;
    case LogInfoDefine:
        return new LogInfoDefineEvent;
    case SpecInfoDefine:
        return new SpecInfoDefineEvent;
    case UserSetupInfoDefine:
        return new UserSetupInfoDefineEvent;
    case GroupInfoDefine:
        return new GroupInfoDefineEvent;
    case SystemSetupInfoDefine:
        return new SystemSetupInfoDefineEvent;
    case VersionInfoDefine:
        return new VersionInfoDefineEvent;
    case CompatibilityInfoDefine:
        return new CompatibilityInfoDefineEvent;
    case Heart:
        return new HeartEvent;
    default:
        return nullptr;
    }
}

QString CfgEvent::translate(const QString& field)
{
    QString out = field;
    out.replace(QLatin1Char('@'), kAtEscape);
    out.replace(QLatin1Char('#'), kHashEscape);
    out.replace(QLatin1Char('$'), kDollarEscape);
    return out;
}

QString CfgEvent::unTranslate(const QString& field)
{
    QString out = field;
    out.replace(kAtEscape, QLatin1Char('@'));
    out.replace(kHashEscape, QLatin1Char('#'));
    out.replace(kDollarEscape, QLatin1Char('$'));
    return out;
}

void CfgEvent::registerMetaTypes()
{
    qRegisterMetaType<CfgEvent*>();
    // Queued connections look an argument type up by the name written in the signal, so the
    // spelled names are registered beside the types.
    qRegisterMetaType<CfgEvent*>("CfgEvent*");
    qRegisterMetaType<EventPtr>();
    qRegisterMetaType<EventPtr>("EventPtr");
    qRegisterMetaType<QList<EventPtr>>();
    qRegisterMetaType<QList<EventPtr>>("QList<EventPtr>");
}

namespace {
// Signals carrying events must be usable as soon as the program runs.
void registerEventMetaTypesAtStartUp()
{
    CfgEvent::registerMetaTypes();
}
// Runs during static initialisation, before main, so the function must not count on an application
// object.
Q_CONSTRUCTOR_FUNCTION(registerEventMetaTypesAtStartUp)
} // namespace

QString CfgEvent::fromInt(int value)
{
    return QString::number(value, 10);
}

QString CfgEvent::fromFlag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// With no ok flag passed, a number too large for int also reads as 0, and the caller cannot tell
// it from a real 0.
int CfgEvent::toInt(const QString& field)
{
    return field.toInt(nullptr, 10);
}

// Keeps the low eight bits instead of clamping: "300" gives 44 and "-1" gives 255.
uchar CfgEvent::toUChar(const QString& field)
{
    return static_cast<uchar>(toInt(field) & 0xFF);
}

// Any number but 0 is true, so "2" reads as true and an empty text as false.
bool CfgEvent::toFlag(const QString& field)
{
    return toInt(field) != 0;
}
