/*
 * Reaches the SQLite already in the process through the dynamic loader, and the raw connection
 * through Qt's driver.
 */
#include "SqliteLibrary.h"

#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>

void* SqliteLibrary::symbol(const char* name)
{
    // Looked for only where Qt's driver loaded it already.
    void* library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    void* found = dlsym(library ? library : RTLD_DEFAULT, name);
    // Gives back only the reference dlopen() added; the driver's own keeps the library loaded.
    if (library)
        dlclose(library);
    return found;
}

void* SqliteLibrary::handle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a pointer to it.
    return *static_cast<void* const*>(handle.constData());
}
