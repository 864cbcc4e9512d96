#ifndef PORTHOLDER_H
#define PORTHOLDER_H

#include <QString>

// Who else has a serial port, as far as the system confirms it: a live
// process that has the device open (its descriptors under /proc). The lock
// files serial programs leave ("LCK..<port>" in the usual lock folders, some
// of which any user may write) only say which process to look at first;
// what they say beyond a process id is never shown.
class PortHolder
{
public:
    // "process 4242 (picocom)" for a process that has `portName` (a device
    // path, or a name under /dev) open; empty when no process this program
    // can see has it. One line, the name cut past MaxNameLength characters:
    // a process names itself and may put anything in its name.
    static QString describe(const QString& portName);

    // The device path QSerialPort opens for a port name.
    static QString systemLocation(const QString& portName);

    // The process id a lock file's text names: the first line, decimal
    // digits around blanks, a value a process id can take. 0 for any other
    // text (a binary lock, a number past what a pid holds, a broken file).
    static qint64 lockPid(const QByteArray& text);

    // The lock file QSerialPort takes for a port: "LCK..<port>" in the first
    // of its lock folders that it may read and where that name is or that it
    // may write. Empty when no folder serves.
    static QString serialLockPath(const QString& portName);

    // Why the port must not be opened because of what stands under its lock
    // name, empty when that is nothing or a regular file of a lock file's
    // size (Qt's own locking then reads it, takes a stale one over and
    // refuses a live one), whatever number of names that file has. Anyone
    // may write the lock folder: a FIFO there would block Qt's read for
    // good, a symbolic link would lead its read elsewhere, a huge file would
    // be read whole. Looked at without following a link and without
    // blocking; only a regular file is read, ReadBound bytes at most. A lock
    // that names no program (the form older serial programs write: the
    // process id alone) refuses the port, naming the process, while that
    // process runs and is not this program (Qt would take it for stale).
    static QString lockRefusal(const QString& portName);

    // The most bytes read of a lock file or of a process's name.
    static constexpr int ReadBound = 128;
    static constexpr int MaxNameLength = 32;
    // The largest lock file left to Qt: a process id, a program name, a host
    // name and two machine ids, one to a line.
    static constexpr qint64 MaxLockFileSize = 1024;

private:
    PortHolder() = delete;
    static bool hasOpen(qint64 pid, const QString& device);
    // The lock's text names a program on its second line (Qt's form).
    static bool namesProgram(const QByteArray& text);
    static bool isRunning(qint64 pid);
    // The program itself or one of its threads.
    static bool isOwnProcess(qint64 pid);
    static QString processText(qint64 pid);
    static QString lockName(const QString& portName);
    static QString notALockFile(const QString& path);
};

#endif // PORTHOLDER_H
