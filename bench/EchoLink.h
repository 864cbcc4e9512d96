#ifndef ECHOLINK_H
#define ECHOLINK_H

#include "Comm/CIODevice.h"

// An in-process panel: every event handed to it goes through the network
// text form and comes back, from the event loop, as its own answer.
class EchoLink : public CIODevice
{
    Q_OBJECT
public:
    void sendEventToPanel(CfgEvent* event) override;
};

#endif // ECHOLINK_H
