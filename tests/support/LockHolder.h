#ifndef LOCKHOLDER_H
#define LOCKHOLDER_H

#include "HelperProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A second process holding the exclusive lock of a database file (the helper
// program qov_lockholder) for as long as the object lives or until release().
class LockHolder
{
public:
    // How long a test's own connections wait for the lock the helper holds
    // (dbManager::setBusyTimeoutMs, before they open): a refused statement
    // is refused as under the user's 2 seconds, only sooner.
    static constexpr int RefusedAfterMs = 250;

    // `program` is the helper's path; `pluginDir`, when given, is where it
    // finds the keyed driver.
    LockHolder(const QString& program, const QString& driver, const QString& file,
               const QString& password = QString(), const QString& pluginDir = QString())
    {
        if (!pluginDir.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginDir);
            m_process.setProcessEnvironment(env);
        }
        m_process.start(program, QStringList{driver, file, password});
        while (m_process.waitForReadyRead(10000)) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains("locked\n"))
                break;
        }
        m_locked = m_output.contains("locked\n");
    }

    ~LockHolder() { release(); }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool isLocked() const { return m_locked; }
    // What the helper said on failing.
    QString errorText() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    void release()
    {
        endHelperProcess(m_process);
        m_locked = false;
    }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_locked = false;
};

#endif // LOCKHOLDER_H
