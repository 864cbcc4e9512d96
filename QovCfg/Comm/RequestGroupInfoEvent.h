#ifndef REQUESTGROUPINFOEVENT_H
#define REQUESTGROUPINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the network group masks; answered by one GroupInfoDefineEvent per panel.
class RequestGroupInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartPanelId = 0;  // first panel
    int m_nCount = 0;  // number of panels
};

#endif // REQUESTGROUPINFOEVENT_H
