/*
 * Turns the fields of a formula element into the words and colours of the grid cells, without
 * painting anything. The functions keep no state; they read the element and, where device types
 * matter, the settings. Some fields change meaning with the kind: strDelayTime is a delay in one
 * place and an LED colour in another, and a timer keeps its clock parts and week days in the zone
 * and device texts. The caller therefore has to pick the function that fits the kind.
 */
#include "ElementText.h"

#include "CElementKind.h"
#include "Manager/FormulaText.h"

#include <QCoreApplication>

namespace ElementText {

namespace {

// This context differs from the one in CElementKind, so the same source text can have one
// translation in the grid and another in the palettes.
QString tr(const char* text)
{
    return QCoreApplication::translate("CElementGraphicsItem", text);
}

QString star(const QString& devNum)
{
    return devNum.isEmpty() ? QStringLiteral("*") : devNum;
}

QString twoDigits(int n)
{
    // Pads but never cuts: 7 gives 07, and 128 stays 128.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString zoneText(const FormulaElement& e)
{
    if (e.bOut && e.strZone0.isEmpty())
        return tr("All");
    // A second line follows only for a second zone or device, and a second device without a zone
    // of its own repeats the first zone. Zone 12 with no first device and second device 5 gives
    // "Z:12 D:*" above "Z:12 D:5".
    QString text = QStringLiteral("Z:%1 D:%2").arg(e.strZone0, star(e.strDevNum0));
    if (!e.strZone1.isEmpty())
        text += QStringLiteral("\nZ:") + e.strZone1 + QStringLiteral(" D:") + star(e.strDevNum1);
    else if (!e.strDevNum1.isEmpty())
        text += QStringLiteral("\nZ:") + e.strZone0 + QStringLiteral(" D:") + e.strDevNum1;
    return text;
}

QString stepZoneText(const FormulaElement& e)
{
    return QStringLiteral("Z:%1\nZ:%2").arg(e.strZone0, e.strZone1);
}

QString stepText(const FormulaElement& e)
{
    return QStringLiteral("=%1").arg(e.nStep);
}

QString neighborText(const FormulaElement& e)
{
    if (e.nNeighborCount == 0)
        return QString();
    return tr("Nb") + QLatin1Char(' ') + QString::number(e.nNeighborCount);
}

QString delayText(const FormulaElement& e)
{
    return e.strDelayTime + QLatin1Char('s');
}

QString effectStateWord(int state)
{
    switch (state) {
    case 7: return tr("Start");
    case 6: return tr("Stop");
    case 8: return tr("Enable");
    case 9: return tr("Disable");
    case 63: return tr("Dev Reset");
    default: return QString();
    }
}

QString outputStateWord(int state)
{
    // Only state 63 is worded differently from the other effects.
    return state == 63 ? tr("DevReset") : effectStateWord(state);
}

QString ledStateWord(int state)
{
    switch (state) {
    case 1: return tr("Blink");
    case 2: return tr("Steady");
    default: return tr("Off");
    }
}

QColor ledColor(const FormulaElement& e)
{
    // Here the delay text is a colour number. CElementKind::initSpecial starts an LED with 3,
    // green; numbers other than 1 and 3 give yellow.
    switch (FormulaText::toInt(e.strDelayTime)) {
    case 1: return QColor(Qt::red);
    case 3: return QColor(Qt::green);
    default: return QColor(Qt::yellow);
    }
}

QString causeStateWord(const FormulaElement& e, const SysSetXmlInfo& settings)
{
    // Causes and effects number their states differently: 6 is Action here but Stop in
    // effectStateWord, and 8 is Start here but Enable there.
    switch (e.nState) {
    case 1: {
        // State 1 reads Supervise only when the settings know the type and its event type is not
        // ALARM. An unknown type falls back to Alarm, and 91 and 92 skip the lookup.
        if (e.nDevType != 91 && e.nDevType != 92) {
            const DevTypePtr type = settings.deviceType.value(e.nDevType);
            if (type && type->uchEventType != ALARM)
                return tr("Supervise");
        }
        return tr("Alarm");
    }
    case 2: return tr("Supervise");
    case 3: return tr("Trouble");
    case 6: return tr("Action");
    case 8: return tr("Start");
    case 18: return tr("Pre-Alarm");
    case 55: return tr("Disable Alarm");
    case 63: return tr("Dev Reset");
    default: return QString();
    }
}

QString typeLabel(const FormulaElement& e)
{
    // The cast keeps only the low eight bits, so this label is meant for kinds below 256.
    return QStringLiteral("%1-%2").arg(twoDigits(e.nDevType),
                                       config::instance()->devType2name(static_cast<uchar>(e.nDevType)));
}

QString kindTopText(const FormulaElement& e)
{
    switch (e.nDevType) {
    case FormulaDev_ZcpKey:
    case FormulaDev_ZcpLed:
        return QStringLiteral("ZCP #%1 No.%2").arg(e.strZone0, e.strDevNum0);
    case FormulaDev_Button:
        return QStringLiteral("User Defined ") + twoDigits(FormulaText::toInt(e.strDevNum0));
    case FormulaDev_Variable:
        return e.strZone0;
    case FormulaDev_Timer:
        return timerText(e);
    default:
        return QString();
    }
}

QString kindBottomText(int kind)
{
    // The grid names the kinds as the palettes do, but for the NAC outputs
    // and the untranslated variable; pseudo devices are device elements.
    switch (kind) {
    case FormulaDev_NAC3:
    case FormulaDev_NAC4: return tr("NAC");
    case FormulaDev_Variable: return QStringLiteral("Variable");
    default: break;
    }
    // Takes the untranslated name, since CElementKind::name would already have translated it in
    // the other context.
    const char* text = CElementKind::isDevice(kind) ? nullptr : CElementKind::sourceName(kind);
    return text ? tr(text) : QString();
}

QString timerText(const FormulaElement& e)
{
    // Zone 8, device 5 and second device 0 give 08:05:00; the line break puts the week days below.
    QString text = QStringLiteral("%1:%2:%3 \n")
                       .arg(twoDigits(FormulaText::toInt(e.strZone0)),
                            twoDigits(FormulaText::toInt(e.strDevNum0)),
                            twoDigits(FormulaText::toInt(e.strDevNum1)));
    // An empty text or one with all seven digits in order means the whole week, and a lone 0 means
    // no day. Otherwise the zeros are dropped, so 1030500 reads "Week 135".
    if (e.strZone1.isEmpty() || e.strZone1.contains(QLatin1String("1234567")))
        text += QStringLiteral("All Week");
    else if (e.strZone1 == QLatin1String("0"))
        text += QStringLiteral("Week --");
    else
        text += QStringLiteral("Week ") + QString(e.strZone1).remove(QLatin1Char('0'));
    return text;
}

QString relationCounterText(int activations, int lifetime)
{
    return QStringLiteral("%1/%2").arg(activations).arg(lifetime);
}

bool showsDelay(const FormulaElement& e, const SysSetXmlInfo& settings)
{
    // Pseudo devices and special kinds lie above 80 and show their delay without a lookup. For the
    // rest only a known gas type hides it; a type missing from the settings still shows it.
    if (e.nDevType > 80)
        return true;
    const DevTypePtr type = settings.deviceType.value(e.nDevType);
    return !(type && type->isGasType());
}

} // namespace ElementText
