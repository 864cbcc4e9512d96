#ifndef PORTHOLDER_H
#define PORTHOLDER_H

#include <QString>

// Who else has a serial port, as far as the system tells it: the lock file
// that serial programs leave under /run/lock (or the other usual lock
// folders) names the process that locked the port, and /proc names the
// processes of this user that have the device open.
class PortHolder
{
public:
    // "process 4242 (picocom)" for the program that holds `portName` (a
    // device path, or a name under /dev), "process 4242 (picocom) on host h"
    // when the lock names another host; empty when nothing holds it that
    // this program can see.
    static QString describe(const QString& portName);

    // The device path QSerialPort opens for a port name.
    static QString systemLocation(const QString& portName);

private:
    PortHolder() = delete;
    static QString fromLockFiles(const QString& location);
    static QString fromOpenFiles(const QString& location);
};

#endif // PORTHOLDER_H
