/*
 * Moves a request for part of a loop between three integers and text fields: loop, first address,
 * count.
 */
#include "Comm/RequestLoopInfoEvent.h"

int RequestLoopInfoEvent::type() const
{
    return CfgEvent::RequestLoopInfo;
}

QStringList RequestLoopInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nLoopId);
    fields << fromInt(m_nStartOneCode);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestLoopInfoEvent::deserialize(const QStringList& fields)
{
    // Refusing here keeps a short list from replacing only some members.
    if (fields.size() < FieldCount)
        return false;
    m_nLoopId = toInt(fields.at(0));
    m_nStartOneCode = toInt(fields.at(1));
    m_nCount = toInt(fields.at(2));
    return true;
}
