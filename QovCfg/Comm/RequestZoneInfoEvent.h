#ifndef REQUESTZONEINFOEVENT_H
#define REQUESTZONEINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the zones; answered by one ZoneInfoDefineEvent per zone.
class RequestZoneInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartZone = 0;  // first zone
    int m_nCount = 0;  // number of zones
};

#endif // REQUESTZONEINFOEVENT_H
