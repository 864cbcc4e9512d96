/*
 * Declares a request event whose one integer is its whole content.
 */
#ifndef REQUESTDEBUGINFOEVENT_H
#define REQUESTDEBUGINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestDebugInfoEvent : public CfgEvent
{
public:
    // A longer list is accepted too; only field 0 is read.
    enum { FieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nDebugOp = 0;
};

#endif // REQUESTDEBUGINFOEVENT_H
