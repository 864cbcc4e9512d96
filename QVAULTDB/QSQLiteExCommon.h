#ifndef QSQLITEEXCOMMON_H
#define QSQLITEEXCOMMON_H

#include <QSqlError>
#include <QString>
#include <QVariant>

struct sqlite3;

// An error carrying SQLite's own message for the connection as database text
// (empty when there is no connection) and errorCode as native code.
QSqlError qMakeError(sqlite3 *access, const QString &descr, QSqlError::ErrorType type, int errorCode);

// Declared column type name (as written in the schema) to the value type of
// its fields. Only whole names count, apart from the "numeric" prefix.
QVariant::Type qGetColumnType(const QString &tpName);

// Quotes an identifier for SQLite; a dotted name becomes schema and table,
// each quoted. Empty and already quoted identifiers come back unchanged.
QString _q_escapeIdentifier(const QString &identifier);

#endif // QSQLITEEXCOMMON_H
