/*
 * Answers from the kind number what an element is called, which side of a formula it may stand on
 * and which editor it gets, and fills in the starting values of a new special element. Each answer
 * has its own switch, so a new special kind has to be added to each one that concerns it; where it
 * is left out it gets no name, side, editor or starting values. The pseudo devices 91, 92, 94 and
 * 95 also pass isDevice, so the order of the tests matters for them.
 */
#include "CElementKind.h"

#include <QCoreApplication>

namespace CElementKind {

namespace {
// The context has to match the one in the QT_TRANSLATE_NOOP marks below; with another context the
// lookup misses and the source text is shown.
QString tr(const char* text)
{
    return QCoreApplication::translate("QWidgetFormula", text);
}
}

bool isPseudoDevice(int kind)
{
    return kind == 91 || kind == 92 || kind == 94 || kind == 95;
}

const char* sourceName(int kind)
{
    // The macro only marks the literal for lupdate and returns it unchanged. The caller gets a
    // static string that it must not free and may translate in a context of its own, as
    // ElementText does.
    switch (kind) {
    case 91: return QT_TRANSLATE_NOOP("QWidgetFormula", "Any Detector");
    case 92: return QT_TRANSLATE_NOOP("QWidgetFormula", "Any Alarm");
    case 94: return QT_TRANSLATE_NOOP("QWidgetFormula", "All Sounder");
    case 95: return QT_TRANSLATE_NOOP("QWidgetFormula", "All Sounder/Strobe");
    case FormulaDev_ZcpKey: return QT_TRANSLATE_NOOP("QWidgetFormula", "ZCP Button");
    case FormulaDev_ZcpLed: return QT_TRANSLATE_NOOP("QWidgetFormula", "ZCP Led");
    case FormulaDev_Button: return QT_TRANSLATE_NOOP("QWidgetFormula", "Indicator Button");
    case FormulaDev_InputPoint: return QT_TRANSLATE_NOOP("QWidgetFormula", "Input Point");
    case FormulaDev_AlarmOutput: return QT_TRANSLATE_NOOP("QWidgetFormula", "Alarm Output");
    case FormulaDev_SounderOutput: return QT_TRANSLATE_NOOP("QWidgetFormula", "Sounder Output");
    case FormulaDev_FireRelay: return QT_TRANSLATE_NOOP("QWidgetFormula", "Fire Relay");
    case FormulaDev_AlarmRouting: return QT_TRANSLATE_NOOP("QWidgetFormula", "Alarm Routing");
    case FormulaDev_NAC3: return QT_TRANSLATE_NOOP("QWidgetFormula", "NAC3");
    case FormulaDev_NAC4: return QT_TRANSLATE_NOOP("QWidgetFormula", "NAC4");
    case FormulaDev_Reset: return QT_TRANSLATE_NOOP("QWidgetFormula", "Reset");
    case FormulaDev_SelfCheck: return QT_TRANSLATE_NOOP("QWidgetFormula", "SelfCheck");
    case FormulaDev_Variable: return QT_TRANSLATE_NOOP("QWidgetFormula", "Variable");
    case FormulaDev_Timer: return QT_TRANSLATE_NOOP("QWidgetFormula", "Timer");
    default: return nullptr;
    }
}

QString name(int kind)
{
    const char* text = sourceName(kind);
    return text ? tr(text) : QString();
}

Side sides(int kind)
{
    // The pseudo devices need their own cases here: in the default branch isDevice would hold for
    // them and they would be allowed on both sides.
    switch (kind) {
    case 91:
    case 92:
    case FormulaDev_ZcpKey:
    case FormulaDev_Button:
    case FormulaDev_InputPoint:
    case FormulaDev_Reset:
    case FormulaDev_SelfCheck:
    case FormulaDev_Timer:
        return Side_Cause;
    case 94:
    case 95:
    case FormulaDev_ZcpLed:
    case FormulaDev_AlarmOutput:
    case FormulaDev_SounderOutput:
    case FormulaDev_FireRelay:
    case FormulaDev_AlarmRouting:
    case FormulaDev_NAC3:
    case FormulaDev_NAC4:
        return Side_Effect;
    case FormulaDev_Variable:
        return Side_Both;
    default:
        return isDevice(kind) ? Side_Both : Side_None;
    }
}

Editor editor(int kind)
{
    // This test comes first, so pseudo devices get the device editor as well.
    if (isDevice(kind))
        return Editor_Device;
    switch (kind) {
    case FormulaDev_ZcpKey:
    case FormulaDev_ZcpLed:
        return Editor_KeyLed;
    case FormulaDev_Button:
        return Editor_ButtonNo;
    case FormulaDev_AlarmOutput:
    case FormulaDev_SounderOutput:
    case FormulaDev_FireRelay:
        return Editor_NAC;
    case FormulaDev_Variable:
        return Editor_Variable;
    case FormulaDev_Timer:
        return Editor_Timer;
    default:
        // Input point, alarm routing, NAC3, NAC4, reset and self check end here, along with
        // unknown kinds.
        return Editor_None;
    }
}

void initSpecial(FormulaElement& e, int panelId)
{
    if (isDevice(e.nDevType))
        return;
    // Pads the panel id with zeros to three digits: panel 5 gives 005, so its alarm output starts
    // in zone 900501. A longer id is not cut and makes the zone text longer.
    const QString ppp = QStringLiteral("%1").arg(panelId, 3, 10, QLatin1Char('0'));
    // Writes only the state and the first zone and device; the second pair keeps what the element
    // already holds.
    auto set = [&e](int state, const QString& zone, const QString& dev) {
        e.nState = state;
        e.strZone0 = zone;
        e.strDevNum0 = dev;
    };
    const QString zero = QStringLiteral("0");
    switch (e.nDevType) {
    case FormulaDev_ZcpKey: set(HANDKEYPRESS, zero, zero); break;
    case FormulaDev_ZcpLed:
        set(LIGHT_ON, zero, zero);
        // The delay text carries the colour of an LED, and ElementText::ledColor reads it back.
        e.strDelayTime = QStringLiteral("3"); // green
        break;
    case FormulaDev_Button: set(KEYPRESS, QStringLiteral("999999"), QStringLiteral("01")); break;
    case FormulaDev_InputPoint: set(SWITCH, QStringLiteral("900001"), QStringLiteral("00")); break;
    // These three kinds start with the same zone, device and state, so only nDevType tells them
    // apart. The sounder output shares their zone but takes device 01.
    case FormulaDev_AlarmOutput:
    case FormulaDev_FireRelay:
    case FormulaDev_AlarmRouting:
        set(START_START, QLatin1Char('9') + ppp + QStringLiteral("01"), QStringLiteral("00"));
        break;
    case FormulaDev_SounderOutput:
        set(START_START, QLatin1Char('9') + ppp + QStringLiteral("01"), QStringLiteral("01"));
        break;
    case FormulaDev_NAC3:
        set(START_START, QLatin1Char('9') + ppp + QStringLiteral("02"), QStringLiteral("02"));
        break;
    case FormulaDev_NAC4:
        set(START_START, QLatin1Char('9') + ppp + QStringLiteral("02"), QStringLiteral("03"));
        break;
    case FormulaDev_Reset: set(RESET, zero, zero); break;
    case FormulaDev_SelfCheck: set(SELFCHECK, zero, zero); break;
    case FormulaDev_Variable: set(SWITCH, zero, zero); break;
    case FormulaDev_Timer: set(SETTIME, zero, zero); break;
    default: break;
    }
}

} // namespace CElementKind
