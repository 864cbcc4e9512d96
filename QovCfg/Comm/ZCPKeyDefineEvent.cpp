/*
 * Adds nothing to the shared item fields: deserialize checks the count that readItemFields relies
 * on, then hands over.
 */
#include "Comm/ZCPKeyDefineEvent.h"

int ZCPKeyDefineEvent::type() const
{
    return CfgEvent::ZCPKeyInfoDefine;
}

QStringList ZCPKeyDefineEvent::serialize() const
{
    return itemFields();
}

bool ZCPKeyDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < FieldCount)
        return false;
    readItemFields(fields);
    return true;
}
