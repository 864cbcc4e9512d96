/*
 * Turns one log record into a flat list of ten strings and back; the position in the list is all
 * that identifies a field, so serialize and deserialize must keep the same order.
 */
#include "Comm/LogInfoDefineEvent.h"

int LogInfoDefineEvent::type() const
{
    return CfgEvent::LogInfoDefine;
}

QStringList LogInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nId);
    fields << m_strOperateType;
    fields << fromInt(m_nRecordType);
    fields << m_strRecordName;
    fields << m_strOccurTime;
    fields << fromInt(m_nControllerId);
    fields << m_strDeviceNumber;
    fields << fromInt(m_nDeviceType);
    fields << m_strContent;
    fields << m_strShowTime;
    return fields;
}

bool LogInfoDefineEvent::deserialize(const QStringList& fields)
{
    // Checked before the first assignment, so a short list leaves the record as it was; an
    // eleventh field would be ignored.
    if (fields.size() < FieldCount)
        return false;
    m_nId = toInt(fields.at(0));
    m_strOperateType = fields.at(1);
    m_nRecordType = toInt(fields.at(2));
    m_strRecordName = fields.at(3);
    m_strOccurTime = fields.at(4);
    m_nControllerId = toInt(fields.at(5));
    m_strDeviceNumber = fields.at(6);
    m_nDeviceType = toInt(fields.at(7));
    m_strContent = fields.at(8);
    m_strShowTime = fields.at(9);
    return true;
}
