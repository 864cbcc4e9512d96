/*
 * Codes one formula as six fields, with its text in the middle, between the numbers.
 */
#include "Comm/FormulaDefineEvent.h"

int FormulaDefineEvent::type() const
{
    return CfgEvent::FormulaInfoDefine;
}

QStringList FormulaDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nId);
    fields << fromInt(m_nType);
    fields << fromInt(m_nLevel);
    fields << m_strContend;
    fields << fromInt(m_nCount);
    fields << fromInt(m_nCurID);
    return fields;
}

bool FormulaDefineEvent::deserialize(const QStringList& fields)
{
    // A short list changes nothing. On success m_baFormula also keeps its old value, since the
    // byte form is no part of the fields.
    if (fields.size() < FieldCount)
        return false;
    m_nId = toInt(fields.at(0));
    m_nType = toInt(fields.at(1));
    m_nLevel = toInt(fields.at(2));
    m_strContend = fields.at(3);
    m_nCount = toInt(fields.at(4));
    m_nCurID = toInt(fields.at(5));
    return true;
}
