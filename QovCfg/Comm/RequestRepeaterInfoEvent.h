#ifndef REQUESTREPEATERINFOEVENT_H
#define REQUESTREPEATERINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the repeaters of a controller; answered by one RepeaterInfoDefineEvent per repeater.
class RequestRepeaterInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nRepeaterPanelId = 0;  // controller id
    int m_nStartKey = 0;  // first repeater address
    int m_nCount = 0;  // number of repeaters
};

#endif // REQUESTREPEATERINFOEVENT_H
