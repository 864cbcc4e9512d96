/*
 * Sends and reads a request whose only content is one integer in field 0.
 */
#include "Comm/RequestCompatibilityInfoEvent.h"

int RequestCompatibilityInfoEvent::type() const
{
    return CfgEvent::RequestCompatibilityInfo;
}

QStringList RequestCompatibilityInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nRequestPanelId);
    return fields;
}

bool RequestCompatibilityInfoEvent::deserialize(const QStringList& fields)
{
    // An empty list is refused with the id left as it was.
    if (fields.size() < FieldCount)
        return false;
    m_nRequestPanelId = toInt(fields.at(0));
    return true;
}
