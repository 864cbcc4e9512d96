#ifndef COLUMNINDEX_H
#define COLUMNINDEX_H

#include <QSqlQuery>
#include <QVariant>
#include <QVector>

#include <initializer_list>

class QSqlRecord;

// The positions of named columns in one result, looked up once: a lookup by
// name for every row costs more than reading the row. A manager lists its
// column names in the order of an enumeration of its own and reads values by
// that enumeration.
class ColumnIndex
{
public:
    ColumnIndex() = default;
    ColumnIndex(const QSqlRecord& record, std::initializer_list<const char*> names);

    // -1 for a name the result does not have (its values read as invalid).
    int position(int column) const { return m_positions.value(column, -1); }
    QVariant value(const QSqlQuery& query, int column) const { return query.value(position(column)); }
    // The value as QVariant::toInt() gives it. SQLite hands integers over as
    // 64-bit values: those are taken directly, as the general conversion
    // costs more than the rest of reading the value.
    int toInt(const QSqlQuery& query, int column) const
    {
        const QVariant v = value(query, column);
        return v.userType() == QMetaType::LongLong ? int(v.toLongLong()) : v.toInt();
    }

private:
    QVector<int> m_positions;
};

#endif // COLUMNINDEX_H
