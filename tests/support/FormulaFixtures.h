#ifndef FORMULAFIXTURES_H
#define FORMULAFIXTURES_H

#include "COM/global.h"

// Builders of formula items for the formula tests.
namespace FormulaFixtures {

// One input item: device type or element code, state, first zone and device
// number, and optionally the end of a range.
inline FEPtr item(int devType, int state, const QString& z0, const QString& d0,
                  const QString& z1 = QString(), const QString& d1 = QString())
{
    FEPtr e(new FormulaElement);
    e->nDevType = devType;
    e->nState = state;
    e->strZone0 = z0;
    e->strDevNum0 = d0;
    e->strZone1 = z1;
    e->strDevNum1 = d1;
    return e;
}

} // namespace FormulaFixtures

#endif // FORMULAFIXTURES_H
