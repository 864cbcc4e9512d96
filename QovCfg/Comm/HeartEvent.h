#ifndef HEARTEVENT_H
#define HEARTEVENT_H

#include "Comm/CfgEvent.h"

// Heartbeat: opens every network transfer and the panel search. Status 0 is maintenance mode or
// an acknowledgement, 4 an addressed panel that does not exist.
class HeartEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nVersion = 0;  // version number
    int m_nStatus = 0;  // panel state
};

#endif // HEARTEVENT_H
