#ifndef TEMPAPPDB_H
#define TEMPAPPDB_H

#include "TestSupport.h"

// A temporary program directory whose project template (QovFireSystem.db)
// is open on the connection the managers use, as dbManager::loadDb opens it,
// for as long as the object lives. Managers must be gone before it is.
class TempAppDb : public TempAppDir
{
public:
    TempAppDb();
    ~TempAppDb();

    // The folder was made and the database opened.
    bool isValid() const { return m_open; }

private:
    bool m_open = false;
};

#endif // TEMPAPPDB_H
