#ifndef PROJECTHOLDER_H
#define PROJECTHOLDER_H

#include "HelperProcess.h"
#include "BuildPaths.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A second program on a project folder (the helper qov_projectholder, built
// from the program's core): it opens the project as the program does and
// keeps it open until release(), kill() (SIGKILL) or the object's end.
class ProjectHolder
{
public:
    explicit ProjectHolder(const QString& folder) { start(QStringList{folder}); }

    // Another program started from the program folder `appDir` that makes the
    // project `name` with New project (the shared last-project record then
    // names it) and holds it as above.
    ProjectHolder(const QString& appDir, const QString& name) { start({QStringLiteral("--new"), appDir, name}); }

    ~ProjectHolder() { release(); }

    ProjectHolder(const ProjectHolder&) = delete;
    ProjectHolder& operator=(const ProjectHolder&) = delete;

    // True once it holds the project ("open <pid>").
    bool holds() const { return m_line.startsWith("open ") && m_process.state() == QProcess::Running; }
    // What it said: "open <pid>", or "held <pid> <since>" when another holds it.
    QString line() const { return QString::fromLocal8Bit(m_line); }
    qint64 pid() const { return m_pid; }
    QString errorText() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // Closes the project as the program does on quitting.
    void release() { endHelperProcess(m_process); }

    // Ends it as a crash would: SIGKILL, no clean-up of its own.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    void start(const QStringList& args)
    {
        m_process.start(BuildPaths::projectHolder(), args);
        m_pid = m_process.processId(); // still known once it ended
        m_line = firstLineOf(m_process);
        if (m_process.state() == QProcess::NotRunning)
            m_line += m_process.readAllStandardOutput();
        m_line = m_line.trimmed();
    }

    QProcess m_process;
    QByteArray m_line;
    qint64 m_pid = 0;
};

#endif // PROJECTHOLDER_H
