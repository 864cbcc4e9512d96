/*
 * Declares a request event with a single integer, which travels as one text field.
 */
#ifndef REQUESTCOMPATIBILITYINFOEVENT_H
#define REQUESTCOMPATIBILITYINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestCompatibilityInfoEvent : public CfgEvent
{
public:
    // The fewest fields deserialize accepts; extra ones are ignored.
    enum { FieldCount = 1 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nRequestPanelId = 0;
};

#endif // REQUESTCOMPATIBILITYINFOEVENT_H
