/*
 * Declares an event of two numbers and three texts that travel by position, not by name.
 */
#ifndef COMPATIBILITYINFODEFINEEVENT_H
#define COMPATIBILITYINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class CompatibilityInfoDefineEvent : public CfgEvent
{
public:
    // deserialize takes this as its minimum, so it must grow with serialize.
    enum { FieldCount = 5 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nCount = 0;
    int m_nNumber = 0;
    QString m_strBoardName;
    QString m_strHWVer;
    QString m_strSWVer;
};

#endif // COMPATIBILITYINFODEFINEEVENT_H
