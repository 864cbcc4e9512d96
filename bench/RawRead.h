#ifndef RAWREAD_H
#define RAWREAD_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

// Every value of every row of `sql`, read forward only: the baselines'
// plain read, with none of the program's code.
inline QVector<QVariant> readAll(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(sql);
    QVector<QVariant> values;
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            values << query.value(i);
    }
    return values;
}

#endif // RAWREAD_H
