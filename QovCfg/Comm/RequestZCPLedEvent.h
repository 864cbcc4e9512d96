#ifndef REQUESTZCPLEDEVENT_H
#define REQUESTZCPLEDEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the LEDs of a manual key panel; answered by one ZCPLedDefineEvent per LED.
class RequestZCPLedEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZCPPanelId = 0;  // key panel number
    int m_nStartKey = 0;  // first LED
    int m_nCount = 0;  // number of LEDs
};

#endif // REQUESTZCPLEDEVENT_H
