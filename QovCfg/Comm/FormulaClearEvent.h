#ifndef FORMULACLEAREVENT_H
#define FORMULACLEAREVENT_H

#include "Comm/CfgEvent.h"

// Makes the panel clear its formulas of one type.
class FormulaClearEvent : public CfgEvent
{
public:
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nType = 0;  // formula type to clear (1, 3, 6 or 100)
    QString m_strContend;  // empty when sent
};

#endif // FORMULACLEAREVENT_H
