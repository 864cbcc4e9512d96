/*
 * Moves a formula request between three integers and three text fields; the type sits between
 * start and count.
 */
#include "Comm/RequestFormulaEvent.h"

int RequestFormulaEvent::type() const
{
    return CfgEvent::RequestFormula;
}

QStringList RequestFormulaEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nStartId);
    fields << fromInt(m_nType);
    fields << fromInt(m_nCount);
    return fields;
}

bool RequestFormulaEvent::deserialize(const QStringList& fields)
{
    // Two fields, for example, are refused before any member changes.
    if (fields.size() < FieldCount)
        return false;
    m_nStartId = toInt(fields.at(0));
    m_nType = toInt(fields.at(1));
    m_nCount = toInt(fields.at(2));
    return true;
}
