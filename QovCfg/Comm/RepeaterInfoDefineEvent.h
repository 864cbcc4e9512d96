#ifndef REPEATERINFODEFINEEVENT_H
#define REPEATERINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One repeater of a controller.
class RepeaterInfoDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 5 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nRepeaterPanelId = 0;  // controller id
    int m_nKey = 0;  // repeater address
    QString m_strDevCode;  // zone number and local number
    QString m_strNote;  // description
    int m_nIsOnline = 0;  // online flag
};

#endif // REPEATERINFODEFINEEVENT_H
