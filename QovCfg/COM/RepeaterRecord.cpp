/*
 * Compares repeater records field by field, zones padded first, so an empty zone equals "0".
 */
#include "COM/RepeaterRecord.h"

#include "COM/global.h"

QString RepeaterRecord::storedZone(const QString& zone)
{
    // Pads on the left only: "12" becomes "000012", but longer text is not cut.
    return zone.rightJustified(6, QLatin1Char('0'));
}

bool RepeaterRecord::same(const RepeaterInfo& a, const RepeaterInfo& b)
{
    return a.nOneCode == b.nOneCode && storedZone(a.strZoneNo) == storedZone(b.strZoneNo)
        && a.nZoneLocalNo == b.nZoneLocalNo && a.nIsOnline == b.nIsOnline && a.strDescription == b.strDescription;
}
