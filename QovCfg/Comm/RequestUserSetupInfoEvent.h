/*
 * Declares a request event with one integer that travels as a single text field.
 */
#ifndef REQUESTUSERSETUPINFOEVENT_H
#define REQUESTUSERSETUPINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestUserSetupInfoEvent : public CfgEvent
{
public:
    // A minimum for deserialize; further fields are passed over.
    enum { FieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nType = 0;
};

#endif // REQUESTUSERSETUPINFOEVENT_H
