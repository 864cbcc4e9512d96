/*
 * Converts one loop device to a list of twelve strings and back by position alone, so both methods
 * must change together with FieldCount.
 */
#include "Comm/LoopInfoDefineEvent.h"

int LoopInfoDefineEvent::type() const
{
    return CfgEvent::LoopInfoDefine;
}

QStringList LoopInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nLoopId);
    fields << fromInt(m_nOneCode);
    fields << m_strDevCode;
    fields << fromInt(m_nDevType);
    fields << m_strNote;
    for (int value : m_nProperty)
        fields << fromInt(value);
    fields << fromInt(m_nIsOnline);
    fields << m_strSpec;
    return fields;
}

bool LoopInfoDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < FieldCount)
        return false;
    m_nLoopId = toInt(fields.at(0));
    m_nOneCode = toInt(fields.at(1));
    m_strDevCode = fields.at(2);
    m_nDevType = toInt(fields.at(3));
    m_strNote = fields.at(4);
    // The property values fill positions 5 to 9 (i = 4 reads field 9), which is why the online
    // flag is read from 10 and the model from 11.
    for (int i = 0; i < 5; ++i)
        m_nProperty[i] = toInt(fields.at(5 + i));
    m_nIsOnline = toInt(fields.at(10));
    m_strSpec = fields.at(11);
    return true;
}
