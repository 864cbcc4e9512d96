/*
 * Carries one repeater record as five text fields, written and read in the same order; a change of
 * order in one method must be made in the other.
 */
#include "Comm/RepeaterInfoDefineEvent.h"

int RepeaterInfoDefineEvent::type() const
{
    return CfgEvent::RepeaterInfoDefine;
}

QStringList RepeaterInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nRepeaterPanelId);
    fields << fromInt(m_nKey);
    fields << m_strDevCode;
    fields << m_strNote;
    fields << fromInt(m_nIsOnline);
    return fields;
}

bool RepeaterInfoDefineEvent::deserialize(const QStringList& fields)
{
    // Checked before any member is set, so a short list changes nothing.
    if (fields.size() < FieldCount)
        return false;
    m_nRepeaterPanelId = toInt(fields.at(0));
    m_nKey = toInt(fields.at(1));
    m_strDevCode = fields.at(2);
    m_strNote = fields.at(3);
    m_nIsOnline = toInt(fields.at(4));
    return true;
}
