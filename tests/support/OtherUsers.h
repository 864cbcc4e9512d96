#ifndef OTHERUSERS_H
#define OTHERUSERS_H

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

// setpriv's arguments that run `program` as the user `uid` (group `uid`, no
// other groups).
inline QStringList asUser(int uid, const QString& program)
{
    return {QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(uid), "--clear-groups", program};
}

// Why tests cannot run programs as other users here; empty when they can
// (as root, through setpriv).
inline QString noOtherUsers()
{
    if (::geteuid() != 0)
        return "the test does not run as root, so it cannot run programs as other users";
    QProcess probe;
    probe.start("setpriv", asUser(4242, "true"));
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return "setpriv cannot run a program as another user here: " + QString::fromLocal8Bit(probe.readAllStandardError());
    return QString();
}

#endif // OTHERUSERS_H
