/*
 * Writes a range of records, start then count, as two text fields and reads them back alike.
 */
#include "Comm/RequestLogInfoEvent.h"

int RequestLogInfoEvent::type() const
{
    return CfgEvent::RequestLogInfo;
}

QStringList RequestLogInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartId);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestLogInfoEvent::deserialize(const QStringList& fields)
{
    // Both fields must be there before either member is set.
    if (fields.size() < FieldCount)
        return false;
    m_nStartId = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    return true;
}
