#ifndef FORMULAEXZONES_H
#define FORMULAEXZONES_H

#include <QList>
#include <QString>

// The zone fields of the device codes inside an extended formula text. A
// code names a zone by the last three digits of its number: on the VelaN
// panel a "G" or "S" code at its characters 1 to 3 (counted from 0; "***"
// for any zone names none), on the other serial panels a device code of
// eight digits at its characters 0 to 2 (the pattern codes name none).
// A VelaN formula kept as the panel's bytes names a zone in the zone byte
// of each item of one device or of devices in one zone.
namespace FormulaExZones {

// The zone numbers (as numbers) the codes of the text name, once each.
QList<int> named(const QString& content, int panelType);

// The text with every code that names zone `from` naming zone `to`.
// *count gets how many codes named `from`; *fits is false when one did and
// `to` cannot be written in a code's field (then the text is returned as
// it was).
QString renumbered(const QString& content, int panelType, int from, int to, int* count, bool* fits);

} // namespace FormulaExZones

#endif // FORMULAEXZONES_H
