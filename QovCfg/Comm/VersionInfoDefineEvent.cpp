/*
 * Maps eight positional text fields to typed members and back. serialize and deserialize must keep
 * the same order, since only its position tells which member a field belongs to.
 */
#include "Comm/VersionInfoDefineEvent.h"

int VersionInfoDefineEvent::type() const
{
    return CfgEvent::VersionInfoDefine;
}

QStringList VersionInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nCount);
    fields << fromInt(m_nCurID);
    fields << fromInt(m_nCardType);
    fields << fromInt(m_nCardSubType);
    fields << fromInt(m_nCardNo);
    fields << m_strHardware;
    fields << m_strSoftware;
    fields << fromFlag(m_bCompatibility);
    return fields;
}

bool VersionInfoDefineEvent::deserialize(const QStringList& fields)
{
    // Checked before the first at() call, so a short list fails with the members unchanged; fields
    // past the eighth are ignored.
    if (fields.size() < FieldCount)
        return false;
    m_nCount = toInt(fields.at(0));
    m_nCurID = toInt(fields.at(1));
    m_nCardType = toUChar(fields.at(2));
    m_nCardSubType = toUChar(fields.at(3));
    m_nCardNo = toUChar(fields.at(4));
    m_strHardware = fields.at(5);
    m_strSoftware = fields.at(6);
    m_bCompatibility = toFlag(fields.at(7));
    return true;
}
