#ifndef LOGINFODEFINEEVENT_H
#define LOGINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One panel log record (received only).
class LogInfoDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 10 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nId = 0;  // record number
    QString m_strOperateType;  // operation type
    int m_nRecordType = 0;  // record type
    QString m_strRecordName;  // record name
    QString m_strOccurTime;  // time of occurrence; the format depends on the panel type
    int m_nControllerId = 0;
    QString m_strDeviceNumber;
    int m_nDeviceType = 0;
    QString m_strContent;
    QString m_strShowTime;  // time shown
};

#endif // LOGINFODEFINEEVENT_H
