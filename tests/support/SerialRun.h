#ifndef SERIALRUN_H
#define SERIALRUN_H

#include "Comm/CIODevice.h"
#include "Comm/CfgEvent.h"
#include "Comm/transfer.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QVariant>

// One run of the transfer engine over a serial link on a fake panel's
// port, driven as the main window drives it: a fresh link per run.
class SerialRun
{
public:
    SerialRun(int panelId, int panelType);

    void setPeriods(const transfer::Periods& periods) { m_engine.setPeriods(periods); }
    // Opens a new link on the port and sends the first event.
    bool start(const QString& portName, const QList<QVariant>& rows, eumTreeBranchType branch,
               bool download);
    // Waits until the run finished or reported an error.
    bool settle(int timeoutMs);
    // The port is free again for the next run's link.
    void closeLink();

    bool finished() const { return !m_all.isEmpty(); }
    QStringList errors() const;
    QList<EventPtr> answers() const;

private:
    const int m_nPanelId;
    const int m_nPanelType;
    IOPTR m_link;
    transfer m_engine;
    QSignalSpy m_all{&m_engine, &transfer::sigSendAllRecvData};
    QSignalSpy m_errors{&m_engine, &transfer::sigSendErrorMsg};
};

#endif // SERIALRUN_H
