#ifndef QSQLITEEXDRIVER_P_H
#define QSQLITEEXDRIVER_P_H

#include "QSQLiteExDriver.h"

#include <QList>
#include <QStringList>
#include <QtSql/private/qsqldriver_p.h>

class QSQLiteExResult;

class QSQLiteExDriverPrivate : public QSqlDriverPrivate
{
    Q_DECLARE_PUBLIC(QSQLiteExDriver)

public:
    QSQLiteExDriverPrivate();

    sqlite3 *access = nullptr;
    // Every live result of this driver; the results add and remove themselves.
    QList<QSQLiteExResult *> results;
    QStringList notificationid;
};

#endif // QSQLITEEXDRIVER_P_H
