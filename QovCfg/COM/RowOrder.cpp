/*
 * Lists a map's rows by the number their keys read as, since the map itself puts "10" before "2".
 * Values follow the key list, so both results match index by index.
 */
#include "RowOrder.h"

#include "COM/TextRules.h"

#include <QPair>
#include <QVector>

#include <algorithm>

QStringList keysByNumber(const QMap<QString, QVariant>& rows)
{
    // Each key's number is read once, not at every comparison: the order is
    // caseLessThan's.
    QVector<QPair<int, QString>> numbered;
    numbered.reserve(rows.size());
    for (auto key = rows.keyBegin(); key != rows.keyEnd(); ++key)
        numbered.append(qMakePair(key->toInt(), *key));
    // Stable, so keys of equal number keep the map's text order: "01" before "1", and non-numeric
    // keys, which toInt() reads as 0, among themselves.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const QPair<int, QString>& a, const QPair<int, QString>& b) { return a.first < b.first; });
    QStringList keys;
    keys.reserve(numbered.size());
    for (const QPair<int, QString>& key : qAsConst(numbered))
        keys << key.second;
    return keys;
}

QList<QVariant> valuesByNumber(const QMap<QString, QVariant>& rows)
{
    QList<QVariant> values;
    for (const QString& key : keysByNumber(rows))
        values << rows.value(key);
    return values;
}
