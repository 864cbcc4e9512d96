#ifndef REQUESTDEVNAMEEVENT_H
#define REQUESTDEVNAMEEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the device types; answered by one DevNameDefineEvent per device type.
class RequestDevNameEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartId = 0;  // first device type
    int m_nCount = 0;  // number of device types
};

#endif // REQUESTDEVNAMEEVENT_H
