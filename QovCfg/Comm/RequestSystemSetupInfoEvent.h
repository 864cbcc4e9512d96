/*
 * Declares a request event that carries one integer, zero until set or read.
 */
#ifndef REQUESTSYSTEMSETUPINFOEVENT_H
#define REQUESTSYSTEMSETUPINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestSystemSetupInfoEvent : public CfgEvent
{
public:
    // Fields after the first do not make deserialize fail.
    enum { FieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nType = 0;
};

#endif // REQUESTSYSTEMSETUPINFOEVENT_H
