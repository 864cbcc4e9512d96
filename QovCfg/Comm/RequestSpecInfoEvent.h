#ifndef REQUESTSPECINFOEVENT_H
#define REQUESTSPECINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the device models; answered by one SpecInfoDefineEvent per model.
class RequestSpecInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartId = 0;  // first device model
    int m_nCount = 0;  // number of models
};

#endif // REQUESTSPECINFOEVENT_H
