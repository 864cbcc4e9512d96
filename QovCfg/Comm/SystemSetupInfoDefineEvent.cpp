/*
 * Keeps the setup fields as one undecoded list and writes that same list out.
 */
#include "Comm/SystemSetupInfoDefineEvent.h"

int SystemSetupInfoDefineEvent::type() const
{
    return CfgEvent::SystemSetupInfoDefine;
}

QStringList SystemSetupInfoDefineEvent::serialize() const
{
    return m_params;
}

bool SystemSetupInfoDefineEvent::deserialize(const QStringList& fields)
{
    // Too short a list leaves m_params unchanged.
    if (fields.size() < MinFieldCount)
        return false;
    m_params = fields;
    return true;
}
