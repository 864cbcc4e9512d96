#ifndef REQUESTZCPLEDEVENT_H
#define REQUESTZCPLEDEVENT_H

#include "Comm/RequestZCPItemsEvent.h"

// Asks for the LEDs of a manual key panel; answered by one ZCPLedDefineEvent per LED.
class RequestZCPLedEvent : public RequestZCPItemsEvent
{
public:
    int type() const override;
};

#endif // REQUESTZCPLEDEVENT_H
