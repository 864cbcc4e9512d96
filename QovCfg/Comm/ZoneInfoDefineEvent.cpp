/*
 * Turns one zone record into ten text fields and back, with the four properties as a run in the
 * middle.
 */
#include "Comm/ZoneInfoDefineEvent.h"

int ZoneInfoDefineEvent::type() const
{
    return CfgEvent::ZoneInfoDefine;
}

QStringList ZoneInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nZone);
    fields << m_strZoneCode;
    fields << fromInt(m_nZoneCount);
    fields << m_strZoneNote;
    for (int value : m_nProperty)
        fields << fromInt(value);
    fields << fromInt(m_nWalkTest);
    fields << fromInt(m_nControllerId);
    return fields;
}

bool ZoneInfoDefineEvent::deserialize(const QStringList& fields)
{
    // A short list is refused before any member changes.
    if (fields.size() < FieldCount)
        return false;
    m_nZone = toInt(fields.at(0));
    m_strZoneCode = fields.at(1);
    m_nZoneCount = toInt(fields.at(2));
    m_strZoneNote = fields.at(3);
    // The properties fill indexes 4 to 7: i = 3 reads field 7, so the walk test follows at 8.
    for (int i = 0; i < 4; ++i)
        m_nProperty[i] = toInt(fields.at(4 + i));
    m_nWalkTest = toInt(fields.at(8));
    m_nControllerId = toInt(fields.at(9));
    return true;
}
