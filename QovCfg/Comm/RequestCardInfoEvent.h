#ifndef REQUESTCARDINFOEVENT_H
#define REQUESTCARDINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the card layout and the counts of a controller; answered by one CardInfoDefineEvent.
// Carries no fields.
class RequestCardInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 0 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

};

#endif // REQUESTCARDINFOEVENT_H
