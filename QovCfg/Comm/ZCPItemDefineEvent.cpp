/*
 * Converts the eight shared fields to text and back, so the derived key and LED events add only
 * what is their own.
 */
#include "Comm/ZCPItemDefineEvent.h"

QStringList ZCPItemDefineEvent::itemFields() const
{
    QStringList fields;
    // Same order as in readItemFields: m_strZone goes out fifth and is read at index 4.
    fields << fromInt(m_nZCPPanelId);
    fields << fromInt(m_nKey);
    fields << fromInt(m_nKeyType);
    fields << fromInt(m_nKeyActionType);
    fields << m_strZone;
    fields << m_strEndZone;
    fields << fromInt(m_nDevNum);
    fields << fromInt(m_nDevType);
    return fields;
}

void ZCPItemDefineEvent::readItemFields(const QStringList& fields)
{
    m_nZCPPanelId = toInt(fields.at(0));
    m_nKey = toInt(fields.at(1));
    m_nKeyType = toInt(fields.at(2));
    m_nKeyActionType = toInt(fields.at(3));
    m_strZone = fields.at(4);
    m_strEndZone = fields.at(5);
    m_nDevNum = toInt(fields.at(6));
    m_nDevType = toInt(fields.at(7));
}
