/*
 * Differs from the key request only in the type returned.
 */
#include "Comm/RequestZCPLedEvent.h"

int RequestZCPLedEvent::type() const
{
    return CfgEvent::RequestZCPLedInfo;
}
