#ifndef USERSETUPINFODEFINEEVENT_H
#define USERSETUPINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only: keeps all fields as they are.
class UserSetupInfoDefineEvent : public CfgEvent
{
public:
    enum { MinFieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    QStringList m_params;
};

#endif // USERSETUPINFODEFINEEVENT_H
