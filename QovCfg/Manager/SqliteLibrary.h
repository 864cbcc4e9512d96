#ifndef SQLITELIBRARY_H
#define SQLITELIBRARY_H

#include <QSqlDatabase>

// The SQLite library that Qt's driver loaded: the program links no SQLite
// library of its own, so its functions are looked up in the one already in
// the process, and used on the handles of Qt's connections.
namespace SqliteLibrary {
// The function `name` of the loaded library; null where there is none (also
// before Qt's driver opened a first connection).
void* symbol(const char* name);
// The `sqlite3*` of an open connection of Qt's SQLite driver; null for
// another driver or a closed connection.
void* handle(const QSqlDatabase& db);
} // namespace SqliteLibrary

#endif // SQLITELIBRARY_H
