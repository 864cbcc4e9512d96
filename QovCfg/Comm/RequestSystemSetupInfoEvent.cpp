/*
 * Converts a request made of one integer to a text field and back.
 */
#include "Comm/RequestSystemSetupInfoEvent.h"

int RequestSystemSetupInfoEvent::type() const
{
    return CfgEvent::RequestSystemSetupInfo;
}

QStringList RequestSystemSetupInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nType);
    return fields;
}

bool RequestSystemSetupInfoEvent::deserialize(const QStringList& fields)
{
    // An empty list returns false and leaves the earlier type in place.
    if (fields.size() < FieldCount)
        return false;
    m_nType = toInt(fields.at(0));
    return true;
}
