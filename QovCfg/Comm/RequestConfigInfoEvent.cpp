/*
 * Converts a one-integer request to its text field and back.
 */
#include "Comm/RequestConfigInfoEvent.h"

int RequestConfigInfoEvent::type() const
{
    return CfgEvent::RequestConfigInfo;
}

QStringList RequestConfigInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nRequestPanelId);
    return fields;
}

bool RequestConfigInfoEvent::deserialize(const QStringList& fields)
{
    // With no field to read, the old id stays and false is returned.
    if (fields.size() < FieldCount)
        return false;
    m_nRequestPanelId = toInt(fields.at(0));
    return true;
}
