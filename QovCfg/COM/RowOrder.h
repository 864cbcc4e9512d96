#ifndef ROWORDER_H
#define ROWORDER_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Row maps key their records by decimal text, which QMap orders as text
// ("10" before "9"); tables and transfers take them by number.

// The keys in ascending integer order (caseLessThan); equal values keep
// their text order.
QStringList keysByNumber(const QMap<QString, QVariant>& rows);
// The records in that order.
QList<QVariant> valuesByNumber(const QMap<QString, QVariant>& rows);

#endif // ROWORDER_H
