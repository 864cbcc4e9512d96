#ifndef REQUESTLOGINFOEVENT_H
#define REQUESTLOGINFOEVENT_H

#include "Comm/CfgEvent.h"

// Asks for panel log records; answered by one LogInfoDefineEvent per record. Only ever sent: a
// received text of this type is skipped.
class RequestLogInfoEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartId = 0;  // first log record
    int m_nCount = 0;  // number of records
};

#endif // REQUESTLOGINFOEVENT_H
