#ifndef ZONEINFODEFINEEVENT_H
#define ZONEINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One zone.
class ZoneInfoDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 10 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZone = 0;  // zone record id
    QString m_strZoneCode;  // six-digit zone number
    int m_nZoneCount = 0;  // number of zones of the panel
    QString m_strZoneNote;  // description
    int m_nProperty[4] = {};  // PAS, sounder mode, resounder mode, delay mode
    int m_nWalkTest = 0;  // walk test flag
    int m_nControllerId = 0;  // controller id
};

#endif // ZONEINFODEFINEEVENT_H
