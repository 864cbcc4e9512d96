/*
 * Moves a request for a run of repeaters between three integers and text fields: controller, first
 * address, count.
 */
#include "Comm/RequestRepeaterInfoEvent.h"

int RequestRepeaterInfoEvent::type() const
{
    return CfgEvent::RequestRepeaterInfo;
}

QStringList RequestRepeaterInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nRepeaterPanelId);
    fields << fromInt(m_nStartKey);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestRepeaterInfoEvent::deserialize(const QStringList& fields)
{
    // Fewer than three fields return false with the earlier values kept; later extras are ignored.
    if (fields.size() < FieldCount)
        return false;
    m_nRepeaterPanelId = toInt(fields.at(0));
    m_nStartKey = toInt(fields.at(1));
    m_nCount = toInt(fields.at(2));
    return true;
}
