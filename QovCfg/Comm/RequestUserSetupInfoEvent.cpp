/*
 * Carries one integer as text, written by serialize and read back by deserialize.
 */
#include "Comm/RequestUserSetupInfoEvent.h"

int RequestUserSetupInfoEvent::type() const
{
    return CfgEvent::RequestUserSetupInfo;
}

QStringList RequestUserSetupInfoEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nType);
    return fields;
}

bool RequestUserSetupInfoEvent::deserialize(const QStringList& fields)
{
    // Field 0 is read only after this check has passed.
    if (fields.size() < FieldCount)
        return false;
    m_nType = toInt(fields.at(0));
    return true;
}
