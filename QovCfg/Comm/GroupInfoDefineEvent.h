#ifndef GROUPINFODEFINEEVENT_H
#define GROUPINFODEFINEEVENT_H

#include <QByteArray>

#include "Comm/CfgEvent.h"

// The group mask of the controller towards one other panel. Every mask byte
// is a field of its own, written as 0-255; downloads carry the two bytes of
// the 16-bit mask, high byte first.
class GroupInfoDefineEvent : public CfgEvent
{
public:
    enum { MinFieldCount = 4 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nCurPanelID = 0;    // the other panel (1 to 250)
    int m_nCount = 0;         // size of the whole set (250 in downloads)
    QByteArray m_arrayGroup;  // the mask bytes
};

#endif // GROUPINFODEFINEEVENT_H
