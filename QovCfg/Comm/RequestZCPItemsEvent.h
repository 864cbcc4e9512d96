#ifndef REQUESTZCPITEMSEVENT_H
#define REQUESTZCPITEMSEVENT_H

#include "Comm/CfgEvent.h"

// The fields of a request for keys or LEDs of a manual key panel, in the
// order both send them. RequestZCPKeyEvent and RequestZCPLedEvent are the events.
class RequestZCPItemsEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZCPPanelId = 0;  // key panel number
    int m_nStartKey = 0;  // first key or LED
    int m_nCount = 0;  // number of keys or LEDs

protected:
    RequestZCPItemsEvent() = default;
};

#endif // REQUESTZCPITEMSEVENT_H
