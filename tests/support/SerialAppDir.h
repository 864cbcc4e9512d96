#ifndef SERIALAPPDIR_H
#define SERIALAPPDIR_H

#include "TestSupport.h"

#include <QList>
#include <QVariant>

// The application folder of a serial panel test: the event types
// registered, and no code table, so that notes travel as Latin-1.
class SerialAppDir : public TempAppDir
{
public:
    SerialAppDir();
};

// Bare device rows of one loop, the addresses first to last.
QList<QVariant> loopDeviceRows(int panelId, int loop, int first, int last);

#endif // SERIALAPPDIR_H
