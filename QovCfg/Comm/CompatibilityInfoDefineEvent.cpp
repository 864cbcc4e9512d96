/*
 * Carries two numbers and three texts, in the same order in both directions.
 */
#include "Comm/CompatibilityInfoDefineEvent.h"

int CompatibilityInfoDefineEvent::type() const
{
    return CfgEvent::CompatibilityInfoDefine;
}

QStringList CompatibilityInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nCount);
    fields << fromInt(m_nNumber);
    fields << m_strBoardName;
    fields << m_strHWVer;
    fields << m_strSWVer;
    return fields;
}

bool CompatibilityInfoDefineEvent::deserialize(const QStringList& fields)
{
    // Checked before the first assignment, so a short list leaves the event as it was; fields
    // beyond the fifth are ignored.
    if (fields.size() < FieldCount)
        return false;
    m_nCount = toInt(fields.at(0));
    m_nNumber = toInt(fields.at(1));
    m_strBoardName = fields.at(2);
    m_strHWVer = fields.at(3);
    m_strSWVer = fields.at(4);
    return true;
}
