#include "RowOrder.h"

#include "COM/TextRules.h"

#include <algorithm>

QStringList keysByNumber(const QMap<QString, QVariant>& rows)
{
    QStringList keys = rows.keys();
    std::stable_sort(keys.begin(), keys.end(), caseLessThan);
    return keys;
}

QList<QVariant> valuesByNumber(const QMap<QString, QVariant>& rows)
{
    QList<QVariant> values;
    for (const QString& key : keysByNumber(rows))
        values << rows.value(key);
    return values;
}
