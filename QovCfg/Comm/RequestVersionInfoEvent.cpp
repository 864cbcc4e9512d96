/*
 * Moves a start and a count between two integers and two text fields, in the same order both ways.
 */
#include "Comm/RequestVersionInfoEvent.h"

int RequestVersionInfoEvent::type() const
{
    return CfgEvent::RequestVersionInfo;
}

QStringList RequestVersionInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartId);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestVersionInfoEvent::deserialize(const QStringList& fields)
{
    // Both members keep their values when a field is lacking.
    if (fields.size() < FieldCount)
        return false;
    m_nStartId = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    return true;
}
