#ifndef REQUESTFORMULAEVENT_H
#define REQUESTFORMULAEVENT_H

#include "Comm/CfgEvent.h"

// Asks for the linkage formulas of one type; answered by one FormulaDefineEvent per formula.
class RequestFormulaEvent : public CfgEvent
{
public:
    enum { FieldCount = 3 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartId = 0;  // first formula
    int m_nType = 0;  // formula type (FormulaType)
    int m_nCount = 0;  // number of formulas
};

#endif // REQUESTFORMULAEVENT_H
