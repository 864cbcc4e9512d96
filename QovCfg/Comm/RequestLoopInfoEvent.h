#ifndef REQUESTLOOPINFOEVENT_H
#define REQUESTLOOPINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the devices of a loop; answered by one LoopInfoDefineEvent per device.
class RequestLoopInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nLoopId = 0;  // loop number
    int m_nStartOneCode = 0;  // first device address
    int m_nCount = 0;  // number of devices
};

#endif // REQUESTLOOPINFOEVENT_H
