/*
 * Adds only the type; the inherited methods convert the fields.
 */
#include "Comm/RequestZCPKeyEvent.h"

int RequestZCPKeyEvent::type() const
{
    return CfgEvent::RequestZCPKeyInfo;
}
