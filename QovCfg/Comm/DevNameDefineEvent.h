#ifndef DEVNAMEDEFINEEVENT_H
#define DEVNAMEDEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One device type.
class DevNameDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 6 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nId = 0;  // device type code
    int m_nCount = 0;  // size of the whole set of device types
    int m_nCurID = 0;  // current record number
    QString m_strName;  // name
    QString m_strEventType;  // event type as a decimal text
    QString m_strPic;  // picture name
};

#endif // DEVNAMEDEFINEEVENT_H
