/*
 * Keeps each name's position at its place in the list, -1 when absent.
 */
#include "ColumnIndex.h"

#include <QSqlRecord>

ColumnIndex::ColumnIndex(const QSqlRecord& record, std::initializer_list<const char*> names)
{
    m_positions.reserve(int(names.size()));
    for (const char* name : names)
        m_positions << record.indexOf(QLatin1String(name));
}
