#ifndef FORMULADEFINEEVENT_H
#define FORMULADEFINEEVENT_H

#include "Comm/CfgEvent.h"

#include <QByteArray>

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
    // The byte form a serial answer carried, as it came (not part of the
    // text form): what the panel holds, whatever text reads it.
    QByteArray m_baFormula;
};

#endif // FORMULADEFINEEVENT_H
