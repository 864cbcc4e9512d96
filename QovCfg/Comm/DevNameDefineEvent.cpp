/*
 * Maps a device type record to six fields and back, three numbers followed by three texts.
 */
#include "Comm/DevNameDefineEvent.h"

int DevNameDefineEvent::type() const
{
    return CfgEvent::DevNameInfoDefine;
}

QStringList DevNameDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nId);
    fields << fromInt(m_nCount);
    fields << fromInt(m_nCurID);
    fields << m_strName;
    fields << m_strEventType;
    fields << m_strPic;
    return fields;
}

bool DevNameDefineEvent::deserialize(const QStringList& fields)
{
    // A short list is refused before anything is assigned; surplus fields are ignored. The event
    // type stays text and is not checked.
    if (fields.size() < FieldCount)
        return false;
    m_nId = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    m_nCurID = toInt(fields.at(2));
    m_strName = fields.at(3);
    m_strEventType = fields.at(4);
    m_strPic = fields.at(5);
    return true;
}
