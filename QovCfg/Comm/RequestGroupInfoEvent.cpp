/*
 * Moves a range request, start panel then count, between two integers and two text fields.
 */
#include "Comm/RequestGroupInfoEvent.h"

int RequestGroupInfoEvent::type() const
{
    return CfgEvent::RequestGroupInfo;
}

QStringList RequestGroupInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartPanelId);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestGroupInfoEvent::deserialize(const QStringList& fields)
{
    // A lone start without a count is refused, leaving both members unchanged.
    if (fields.size() < FieldCount)
        return false;
    m_nStartPanelId = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    return true;
}
