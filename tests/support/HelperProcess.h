#ifndef HELPERPROCESS_H
#define HELPERPROCESS_H

#include <QProcess>

// Ends a test's helper program as the program ends on quitting: its input
// closed, a wait for it to go, then a kill if it did not.
inline void endHelperProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(1000);
}

// What a helper program says first: its first line, read as it comes (with
// what it said already and was not read yet).
inline QByteArray firstLineOf(QProcess& process)
{
    QByteArray line = process.readAllStandardOutput();
    while (!line.contains('\n') && process.waitForReadyRead(10000))
        line += process.readAllStandardOutput();
    return line;
}

#endif // HELPERPROCESS_H
