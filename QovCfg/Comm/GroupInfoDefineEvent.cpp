/*
 * Codes a panel number, a count and then one field for each mask byte.
 */
#include "Comm/GroupInfoDefineEvent.h"

int GroupInfoDefineEvent::type() const
{
    return CfgEvent::GroupInfoDefine;
}

QStringList GroupInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nCurPanelID) << fromInt(m_nCount);
    // The cast keeps a byte of 0x80 or more from being written as negative where char is signed:
    // panel 3, count 250 and mask 80 01 give 3, 250, 128, 1.
    for (char byte : m_arrayGroup)
        fields << fromInt(static_cast<uchar>(byte));
    return fields;
}

bool GroupInfoDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < MinFieldCount)
        return false;
    m_nCurPanelID = toInt(fields.at(0));
    m_nCount = toInt(fields.at(1));
    QByteArray bytes;
    bytes.reserve(fields.size() - 2);
    // Every field after the second joins the mask, however many come.
    for (int i = 2; i < fields.size(); ++i)
        bytes.append(static_cast<char>(toUChar(fields.at(i))));
    m_arrayGroup = bytes;
    return true;
}
