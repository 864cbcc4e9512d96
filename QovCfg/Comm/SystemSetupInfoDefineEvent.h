#ifndef SYSTEMSETUPINFODEFINEEVENT_H
#define SYSTEMSETUPINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only: keeps all fields as they are.
class SystemSetupInfoDefineEvent : public CfgEvent
{
public:
    enum { MinFieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    QStringList m_params;
};

#endif // SYSTEMSETUPINFODEFINEEVENT_H
