/*
 * Codes the heartbeat as two decimal fields, version then status.
 */
#include "Comm/HeartEvent.h"

int HeartEvent::type() const
{
    return CfgEvent::Heart;
}

QStringList HeartEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nVersion);
    fields << fromInt(m_nStatus);
    return fields;
}

bool HeartEvent::deserialize(const QStringList& fields)
{
    // A short list is refused before either number changes.
    if (fields.size() < FieldCount)
        return false;
    m_nVersion = toInt(fields.at(0));
    m_nStatus = toInt(fields.at(1));
    return true;
}
