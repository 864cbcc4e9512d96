#ifndef REQUESTZCPKEYEVENT_H
#define REQUESTZCPKEYEVENT_H

#include "Comm/RequestZCPItemsEvent.h"

// Asks for the keys of a manual key panel; answered by one ZCPKeyDefineEvent per key.
class RequestZCPKeyEvent : public RequestZCPItemsEvent
{
public:
    int type() const override;
};

#endif // REQUESTZCPKEYEVENT_H
