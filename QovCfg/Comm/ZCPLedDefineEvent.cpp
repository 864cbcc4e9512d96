/*
 * Appends the light colour to the shared item fields and reads it back from behind them.
 */
#include "Comm/ZCPLedDefineEvent.h"

int ZCPLedDefineEvent::type() const
{
    return CfgEvent::ZCPLedInfoDefine;
}

QStringList ZCPLedDefineEvent::serialize() const
{
    return itemFields() << fromInt(m_nLightColor);
}

bool ZCPLedDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < FieldCount)
        return false;
    readItemFields(fields);
    // Index 8, just past the shared fields 0 to 7.
    m_nLightColor = toInt(fields.at(ItemFieldCount));
    return true;
}
