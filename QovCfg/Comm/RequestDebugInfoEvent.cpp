/*
 * Writes the request's one integer as text and reads it back from field 0.
 */
#include "Comm/RequestDebugInfoEvent.h"

int RequestDebugInfoEvent::type() const
{
    return CfgEvent::RequestDebugInfo;
}

QStringList RequestDebugInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nDebugOp);
    return fields;
}

bool RequestDebugInfoEvent::deserialize(const QStringList& fields)
{
    // Keeps fields.at(0) from being reached on an empty list.
    if (fields.size() < FieldCount)
        return false;
    m_nDebugOp = toInt(fields.at(0));
    return true;
}
