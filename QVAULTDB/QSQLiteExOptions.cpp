/*
 * Turns the connect-option text into a plain value object that the driver reads while opening.
 * parse starts from the defaults and lets each recognised part overwrite its field, so a later
 * duplicate wins.
 */
#include "QSQLiteExOptions.h"

#include <QStringList>

namespace {
const QLatin1String kBusyTimeout("QSQLITE3_BUSY_TIMEOUT");
const QLatin1String kOpenReadOnly("QSQLITE3_OPEN_READONLY");
const QLatin1String kOpenUri("QSQLITE3_OPEN_URI");
const QLatin1String kSharedCache("QSQLITE3_ENABLE_SHARED_CACHE");
const QLatin1String kEnableRegexp("QSQLITE3_ENABLE_REGEXP");
}

QSQLiteExOptions QSQLiteExOptions::parse(const QString &connectOptions)
{
    QSQLiteExOptions options;
    const QStringList parts = connectOptions.split(QLatin1Char(';'));
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        // A prefix match, because the number follows the name in the same part; the plain flags
        // below must match exactly.
        if (part.startsWith(kBusyTimeout)) {
            options.applyBusyTimeout(part.mid(kBusyTimeout.size()));
        } else if (part == kOpenReadOnly) {
            options.openReadOnly = true;
        } else if (part == kOpenUri) {
            options.openUri = true;
        } else if (part == kSharedCache) {
            options.sharedCache = true;
        } else if (part.startsWith(kEnableRegexp)) {
            options.applyRegexp(part.mid(kEnableRegexp.size()));
        }
    }
    return options;
}

void QSQLiteExOptions::applyBusyTimeout(const QString &rest)
{
    int value = 0;
    // A malformed number leaves the earlier value in place.
    if (readAssignedNumber(rest, &value))
        busyTimeout = value;
}

void QSQLiteExOptions::applyRegexp(const QString &rest)
{
    if (rest.trimmed().isEmpty()) {
        enableRegexp = true;
        return;
    }
    int value = 0;
    // With "=40" regexp is enabled with 40 cached patterns, with "=0" it is enabled with the
    // default 25, and with "=x" it is not enabled by this part.
    if (!readAssignedNumber(rest, &value))
        return;
    enableRegexp = true;
    if (value > 0)
        regexpCacheSize = value;
}

// Reads "<blanks>=<blanks><decimal integer>", the form behind an option name.
bool QSQLiteExOptions::readAssignedNumber(const QString &rest, int *value)
{
    const QString trimmed = rest.trimmed();
    if (!trimmed.startsWith(QLatin1Char('=')))
        return false;
    bool ok = false;
    const int number = trimmed.mid(1).trimmed().toInt(&ok, 10);
    if (ok)
        *value = number;
    return ok;
}
