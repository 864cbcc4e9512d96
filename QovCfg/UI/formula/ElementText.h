#ifndef ELEMENTTEXT_H
#define ELEMENTTEXT_H

#include "COM/config.h"
#include "COM/global.h"

#include <QColor>
#include <QString>

// The texts of the formula grid's cells, apart from any painting. Number
// parts and the zone texts of device elements are not translated.
namespace ElementText {

// Top band of a device element without step: "Z:001 D:005", "Z:001 D:*",
// a second line for a range, "All" for an effect without zone.
QString zoneText(const FormulaElement& e);
// Top band of a stepped device element: "Z:<from>\nZ:<to>" and "=<step>".
QString stepZoneText(const FormulaElement& e);
QString stepText(const FormulaElement& e);
// "Nb <count>" of an effect; empty without neighbours.
QString neighborText(const FormulaElement& e);
// The delay text of a started effect: "<seconds>s".
QString delayText(const FormulaElement& e);
// State word of a device effect (7 Start, 6 Stop, 8 Enable, 9 Disable,
// 63 Dev Reset), of a panel output (the same, 63 DevReset) and of a LED.
QString effectStateWord(int state);
QString outputStateWord(int state);
QString ledStateWord(int state);
// Colour of a LED element from its colour number in strDelayTime.
QColor ledColor(const FormulaElement& e);
// State word of a cause of a Mix formula. State 1 reads "Supervise" for a
// device type of the settings that reports anything but alarms; a type the
// settings miss reads "Alarm".
QString causeStateWord(const FormulaElement& e, const SysSetXmlInfo& settings);
// Bottom band of a device element: "<type, two digits>-<type name>".
QString typeLabel(const FormulaElement& e);
// Top and bottom band of a kind from 900 up; empty where the kind draws none.
QString kindTopText(const FormulaElement& e);
QString kindBottomText(int kind);
// Timer: "hh:mm:ss \n" and the week days ("All Week", "Week --", "Week 135").
QString timerText(const FormulaElement& e);
// Counter of the relation cell: "<activations>/<execution count>".
QString relationCounterText(int activations, int lifetime);
// A device effect in state 7 shows its delay unless it is a gas device.
bool showsDelay(const FormulaElement& e, const SysSetXmlInfo& settings);

} // namespace ElementText

#endif // ELEMENTTEXT_H
