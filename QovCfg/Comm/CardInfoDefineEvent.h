#ifndef CARDINFODEFINEEVENT_H
#define CARDINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// The card layout and the counts of a controller; its counts also plan the rest of an upload.
class CardInfoDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 14 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nSlot[5] = {};  // card kind of each slot
    int m_nZcbCount = 0;  // number of key panels
    int m_nMulkeyPanelCount = 0;  // number of multi-key panels
    int m_nRepeaterCount = 0;  // number of repeaters
    int m_nFormluaCount[4] = {};  // formulas of type Alarm, Fault, Action, Mix
    int m_nZoneCount = 0;  // number of zones
    int m_nLogCount = 0;  // number of log records
};

#endif // CARDINFODEFINEEVENT_H
