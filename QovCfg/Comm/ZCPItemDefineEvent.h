#ifndef ZCPITEMDEFINEEVENT_H
#define ZCPITEMDEFINEEVENT_H

#include "Comm/CfgEvent.h"

// The fields a key and an LED of a manual key panel both carry, in the order
// both send them. ZCPKeyDefineEvent and ZCPLedDefineEvent are the events.
class ZCPItemDefineEvent : public CfgEvent
{
public:
    enum { ItemFieldCount = 8 };

    int m_nZCPPanelId = 0;  // key panel number
    int m_nKey = 0;  // key or LED number
    int m_nKeyType = 0;  // function (eumHandKeyType)
    int m_nKeyActionType = 0;  // key action or state shown (eumHandKeyActionType)
    QString m_strZone;  // first zone
    QString m_strEndZone;  // last zone
    int m_nDevNum = 0;  // device number
    int m_nDevType = 0;  // device type code

protected:
    ZCPItemDefineEvent() = default;

    QStringList itemFields() const;
    // Reads the shared fields from the front of `fields`; the caller has
    // checked that they are there.
    void readItemFields(const QStringList& fields);
};

#endif // ZCPITEMDEFINEEVENT_H
