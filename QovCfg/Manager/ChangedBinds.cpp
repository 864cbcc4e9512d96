/*
 * Remembers the last value bound at each position and passes a new one to the query only when its
 * kind or content differs.
 */
#include "Manager/ChangedBinds.h"

#include <QVariant>

ChangedBinds::ChangedBinds(const QSqlDatabase& db, const QString& statement)
    : m_query(db)
{
    m_query.prepare(statement);
}

ChangedBinds::Bound& ChangedBinds::at(int pos)
{
    // New entries start unset, so a position's first value is bound even if it is 0 or empty.
    if (pos >= m_bound.size())
        m_bound.resize(pos + 1);
    return m_bound[pos];
}

void ChangedBinds::bind(int pos, int value)
{
    Bound& bound = at(pos);
    if (bound.set && !bound.isText && bound.number == value)
        return;
    m_query.bindValue(pos, value);
    bound.set = true;
    bound.isText = false;
    bound.number = value;
    bound.text.clear();
}

void ChangedBinds::bind(int pos, const QString& value)
{
    Bound& bound = at(pos);
    // QString compares null equal to empty, hence the separate null test.
    if (bound.set && bound.isText && bound.text.isNull() == value.isNull() && bound.text == value)
        return;
    m_query.bindValue(pos, value);
    bound.set = true;
    bound.isText = true;
    bound.text = value;
}
