/*
 * Declares an event whose values start as zero, empty or false until deserialize fills them.
 */
#ifndef VERSIONINFODEFINEEVENT_H
#define VERSIONINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class VersionInfoDefineEvent : public CfgEvent
{
public:
    // One for each member below: deserialize reads indexes 0 to 7, so an added field must raise
    // this too.
    enum { FieldCount = 8 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nCount = 0;
    int m_nCurID = 0;
    uchar m_nCardType = 0;
    uchar m_nCardSubType = 0;
    uchar m_nCardNo = 0;
    QString m_strHardware;  // hardware version
    QString m_strSoftware;  // software version
    bool m_bCompatibility = false;
};

#endif // VERSIONINFODEFINEEVENT_H
