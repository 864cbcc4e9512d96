/*
 * Opens the template database in the temporary directory, and releases its connection before the
 * base class removes that directory.
 */
#include "TempAppDb.h"

#include "Manager/dbManager.h"

TempAppDb::TempAppDb()
{
    if (!TempAppDir::isValid())
        return;
    dbManager opener;
    m_open = opener.loadDb(filePath(QStringLiteral("QovFireSystem.db")), dbManager::projectConnection());
}

TempAppDb::~TempAppDb()
{
    dbManager::releaseDB(dbManager::projectConnection());
}
