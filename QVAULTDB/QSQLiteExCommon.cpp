/*
 * Shared helpers behind the driver and its results: they build errors from a connection's current
 * state, map declared types to Qt types and quote identifiers.
 */
#include "QSQLiteExCommon.h"

#include <sqlite3.h>

QSqlError qMakeError(sqlite3 *access, const QString &descr, QSqlError::ErrorType type, int errorCode)
{
    QString databaseText;
    if (access) {
        // fromUtf16 copies the text, which matters because SQLite may overwrite its message buffer
        // at the next call on the connection.
        databaseText = QString::fromUtf16(static_cast<const ushort *>(sqlite3_errmsg16(access)));
    }
    return QSqlError(descr, databaseText, type, QString::number(errorCode));
}

QVariant::Type qGetColumnType(const QString &tpName)
{
    const QString typeName = tpName.toLower();

    if (typeName == QLatin1String("integer") || typeName == QLatin1String("int"))
        return QVariant::Int;
    if (typeName == QLatin1String("double") || typeName == QLatin1String("float")
        || typeName == QLatin1String("real") || typeName.startsWith(QLatin1String("numeric")))
        return QVariant::Double;
    if (typeName == QLatin1String("blob"))
        return QVariant::ByteArray;
    if (typeName == QLatin1String("boolean") || typeName == QLatin1String("bool"))
        return QVariant::Bool;
    return QVariant::String;
}

QString _q_escapeIdentifier(const QString &identifier)
{
    const QChar quote(QLatin1Char('"'));
    if (identifier.isEmpty() || identifier.startsWith(quote) || identifier.endsWith(quote))
        return identifier;

    QString escaped = identifier;
    // Inner quotes are doubled before the outer ones are added, otherwise those would be doubled
    // too. The dot comes last: main.a"b becomes "main"."a""b".
    escaped.replace(quote, QLatin1String("\"\""));
    escaped = quote + escaped + quote;
    escaped.replace(QLatin1Char('.'), QLatin1String("\".\""));
    return escaped;
}
