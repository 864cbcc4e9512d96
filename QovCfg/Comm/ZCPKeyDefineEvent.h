#ifndef ZCPKEYDEFINEEVENT_H
#define ZCPKEYDEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One key of a manual key panel.
class ZCPKeyDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 8 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZCPPanelId = 0;  // key panel number
    int m_nKey = 0;  // key number
    int m_nKeyType = 0;  // key function (eumHandKeyType)
    int m_nKeyActionType = 0;  // key action (eumHandKeyActionType)
    QString m_strZone;  // first zone
    QString m_strEndZone;  // last zone
    int m_nDevNum = 0;  // device number
    int m_nDevType = 0;  // device type code
};

#endif // ZCPKEYDEFINEEVENT_H
