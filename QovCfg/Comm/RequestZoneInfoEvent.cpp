/*
 * Writes a range of zones, start then count, as two text fields and reads it back alike.
 */
#include "Comm/RequestZoneInfoEvent.h"

int RequestZoneInfoEvent::type() const
{
    return CfgEvent::RequestZoneInfo;
}

QStringList RequestZoneInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartZone);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestZoneInfoEvent::deserialize(const QStringList& fields)
{
    // With one field only, neither member is changed.
    if (fields.size() < FieldCount)
        return false;
    m_nStartZone = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    return true;
}
