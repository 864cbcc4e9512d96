#ifndef ZCPLEDDEFINEEVENT_H
#define ZCPLEDDEFINEEVENT_H

#include "Comm/ZCPItemDefineEvent.h"

// One LED of a manual key panel: the fields of ZCPItemDefineEvent (m_nKey is
// the LED number, m_nKeyActionType the state shown), then its colour.
class ZCPLedDefineEvent : public ZCPItemDefineEvent
{
public:
    enum { FieldCount = ItemFieldCount + 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nLightColor = 0;  // LED colour (eumLightColor)
};

#endif // ZCPLEDDEFINEEVENT_H
