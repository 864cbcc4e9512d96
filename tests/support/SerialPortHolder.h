#ifndef SERIALPORTHOLDER_H
#define SERIALPORTHOLDER_H

#include "HelperProcess.h"
#include "BuildPaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Another program holding a serial port (the helper qov_serialportholder):
// through QSerialPort with its lock file, or `plain` (the device open, no
// lock file), until release() or the object's end.
class SerialPortHolder
{
public:
    explicit SerialPortHolder(const QString& port, bool plain = false, const QString& name = QString())
    {
        QStringList args{port};
        if (plain)
            args << QStringLiteral("--plain");
        if (!name.isEmpty())
            args << QStringLiteral("--name") << name;
        m_process.start(BuildPaths::serialPortHolder(), args);
        m_pid = m_process.processId();
        m_line = firstLineOf(m_process).trimmed();
    }

    ~SerialPortHolder() { release(); }

    SerialPortHolder(const SerialPortHolder&) = delete;
    SerialPortHolder& operator=(const SerialPortHolder&) = delete;

    bool holds() const { return m_line.startsWith("open ") && m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_pid; }
    QString errorText() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    void release() { endHelperProcess(m_process); }

private:
    QProcess m_process;
    QByteArray m_line;
    qint64 m_pid = 0;
};

#endif // SERIALPORTHOLDER_H
