/*
 * Passes a field list through untouched: deserialize keeps it whole, serialize returns it, and an
 * empty list is refused.
 */
#include "Comm/UserSetupInfoDefineEvent.h"

int UserSetupInfoDefineEvent::type() const
{
    return CfgEvent::UserSetupInfoDefine;
}

QStringList UserSetupInfoDefineEvent::serialize() const
{
    return m_params;
}

bool UserSetupInfoDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < MinFieldCount)
        return false;
    m_params = fields;
    return true;
}
