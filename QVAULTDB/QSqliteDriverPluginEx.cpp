/*
 * Returns a new driver only for an exact, case-sensitive key match.
 */
#include "QSqliteDriverPluginEx.h"

#include "QSQLiteExDriver.h"

QSqlDriver *QSqliteDriverPluginEx::create(const QString &key)
{
    if (key == QLatin1String("QVAULTDB"))
        return new QSQLiteExDriver();
    return nullptr;
}
