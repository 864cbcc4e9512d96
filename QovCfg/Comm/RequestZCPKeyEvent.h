#ifndef REQUESTZCPKEYEVENT_H
#define REQUESTZCPKEYEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the keys of a manual key panel; answered by one ZCPKeyDefineEvent per key.
class RequestZCPKeyEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nZCPPanelId = 0;  // key panel number
    int m_nStartKey = 0;  // first key
    int m_nCount = 0;  // number of keys
};

#endif // REQUESTZCPKEYEVENT_H
