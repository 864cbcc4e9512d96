/*
 * Holds the field conversion shared by the key and LED requests, so a change here alters both.
 */
#include "Comm/RequestZCPItemsEvent.h"

QStringList RequestZCPItemsEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nZCPPanelId);
    fields << fromInt(m_nStartKey);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestZCPItemsEvent::deserialize(const QStringList& fields)
{
    // A short list is refused before any member is set.
    if (fields.size() < FieldCount)
        return false;
    m_nZCPPanelId = toInt(fields.at(0));
    m_nStartKey = toInt(fields.at(1));
    m_nCount = toInt(fields.at(2));
    return true;
}
