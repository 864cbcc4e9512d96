#ifndef FORMULADEFINEEVENT_H
#define FORMULADEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One linkage formula, as the panel formula text (network panels) or the extended formula text
// (serial panels).
class FormulaDefineEvent : public CfgEvent
{
public:
    enum { FieldCount = 6 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nId = 0;  // formula number
    int m_nType = 0;  // formula type (FormulaType)
    int m_nLevel = 0;  // level
    QString m_strContend;  // formula text
    int m_nCount = 0;  // size of the whole set
    int m_nCurID = 0;  // current record number
};

#endif // FORMULADEFINEEVENT_H
