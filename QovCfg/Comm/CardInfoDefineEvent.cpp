/*
 * Turns the card layout and counts into 14 text fields and back. The fields have no names, so
 * serialize and deserialize must keep the same order.
 */
#include "Comm/CardInfoDefineEvent.h"

int CardInfoDefineEvent::type() const
{
    return CfgEvent::CardInfoDefine;
}

QStringList CardInfoDefineEvent::serialize() const
{
    QStringList fields;
    for (int value : m_nSlot)
        fields << fromInt(value);
    fields << fromInt(m_nZcbCount);
    fields << fromInt(m_nMulkeyPanelCount);
    fields << fromInt(m_nRepeaterCount);
    for (int value : m_nFormluaCount)
        fields << fromInt(value);
    fields << fromInt(m_nZoneCount);
    fields << fromInt(m_nLogCount);
    return fields;
}

bool CardInfoDefineEvent::deserialize(const QStringList& fields)
{
    // A short list is rejected before any member changes; surplus fields are ignored.
    if (fields.size() < FieldCount)
        return false;
    for (int i = 0; i < 5; ++i)
        m_nSlot[i] = toInt(fields.at(0 + i));
    m_nZcbCount = toInt(fields.at(5));
    m_nMulkeyPanelCount = toInt(fields.at(6));
    m_nRepeaterCount = toInt(fields.at(7));
    // Slots fill fields 0 to 4 and three counts 5 to 7, so formulas take 8 to 11.
    for (int i = 0; i < 4; ++i)
        m_nFormluaCount[i] = toInt(fields.at(8 + i));
    m_nZoneCount = toInt(fields.at(12));
    m_nLogCount = toInt(fields.at(13));
    return true;
}
