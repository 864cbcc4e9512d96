#ifndef ZCPLEDDEFINEEVENT_H
#define ZCPLEDDEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One LED of a manual key panel.
class ZCPLedDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 9 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZCPPanelId = 0;  // key panel number
    int m_nKey = 0;  // LED number
    int m_nKeyType = 0;  // function (eumHandKeyType)
    int m_nKeyActionType = 0;  // state shown (eumHandKeyActionType)
    QString m_strZone;  // first zone
    QString m_strEndZone;  // last zone
    int m_nDevNum = 0;  // device number
    int m_nDevType = 0;  // device type code
    int m_nLightColor = 0;  // LED colour (eumLightColor)
};

#endif // ZCPLEDDEFINEEVENT_H
