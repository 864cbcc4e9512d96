/*
 * Codes a formula type and a text as two fields.
 */
#include "Comm/FormulaClearEvent.h"

int FormulaClearEvent::type() const
{
    return CfgEvent::FormulaClearDefine;
}

QStringList FormulaClearEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nType);
    fields << m_strContend;
    return fields;
}

bool FormulaClearEvent::deserialize(const QStringList& fields)
{
    // Two fields are required even when the second is empty, as in "3$".
    if (fields.size() < FieldCount)
        return false;
    m_nType = toInt(fields.at(0));
    m_strContend = fields.at(1);
    return true;
}
