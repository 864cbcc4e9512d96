/*
 * Writes a range of models, start then count, as two text fields and reads it back in that order.
 */
#include "Comm/RequestSpecInfoEvent.h"

int RequestSpecInfoEvent::type() const
{
    return CfgEvent::RequestSpecInfo;
}

QStringList RequestSpecInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartId);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestSpecInfoEvent::deserialize(const QStringList& fields)
{
    // A list of one field changes neither member.
    if (fields.size() < FieldCount)
        return false;
    m_nStartId = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    return true;
}
