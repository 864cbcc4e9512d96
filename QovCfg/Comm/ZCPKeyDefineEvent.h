#ifndef ZCPKEYDEFINEEVENT_H
#define ZCPKEYDEFINEEVENT_H

#include "Comm/ZCPItemDefineEvent.h"

// One key of a manual key panel: the fields of ZCPItemDefineEvent.
class ZCPKeyDefineEvent : public ZCPItemDefineEvent
{
public:
    enum { FieldCount = ItemFieldCount };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;
};

#endif // ZCPKEYDEFINEEVENT_H
