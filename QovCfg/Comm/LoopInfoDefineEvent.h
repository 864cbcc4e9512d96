#ifndef LOOPINFODEFINEEVENT_H
#define LOOPINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One loop device.
class LoopInfoDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 12 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nLoopId = 0;  // loop number
    int m_nOneCode = 0;  // device address in the loop
    QString m_strDevCode;  // zone number and local number
    int m_nDevType = 0;  // device type code
    QString m_strNote;  // description
    int m_nProperty[5] = {};  // the five property values
    int m_nIsOnline = 0;  // online flag
    QString m_strSpec;  // device model
};

#endif // LOOPINFODEFINEEVENT_H
