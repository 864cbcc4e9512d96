/*
 * Declares a request event that holds one integer and converts it to and from one field.
 */
#ifndef REQUESTCONFIGINFOEVENT_H
#define REQUESTCONFIGINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestConfigInfoEvent : public CfgEvent
{
public:
    // Lower bound for deserialize, not an exact count.
    enum { FieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nRequestPanelId = 0;
};

#endif // REQUESTCONFIGINFOEVENT_H
