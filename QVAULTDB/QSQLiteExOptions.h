#ifndef QSQLITEEXOPTIONS_H
#define QSQLITEEXOPTIONS_H

#include <QString>

// The connect options of the keyed driver, read from the ";"-separated text
// handed to QSqlDatabase::setConnectOptions. Unknown or malformed options are
// ignored, as Qt's drivers do.
class QSQLiteExOptions
{
public:
    static constexpr int DefaultBusyTimeout = 5000;
    static constexpr int DefaultRegexpCacheSize = 25;

    static QSQLiteExOptions parse(const QString &connectOptions);

    int busyTimeout = DefaultBusyTimeout;
    bool openReadOnly = false;
    bool openUri = false;
    bool sharedCache = false;
    bool enableRegexp = false;
    int regexpCacheSize = DefaultRegexpCacheSize;

private:
    void applyBusyTimeout(const QString &rest);
    void applyRegexp(const QString &rest);
    static bool readAssignedNumber(const QString &rest, int *value);
};

#endif // QSQLITEEXOPTIONS_H
