/*
 * Takes a transfer from opening the link to its result. start() builds the link for the panel
 * type, hands it to the engine with the rows and sends; settle() waits for either signal, and
 * answers() or errors() read what the two spies caught. The engine and the spies outlive a single
 * run.
 */
#include "SerialRun.h"

#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"

#include <QElapsedTimer>
#include <QtTest>


SerialRun::SerialRun(int panelId, int panelType)
    : m_nPanelId(panelId), m_nPanelType(panelType)
{
    qRegisterMetaType<QList<EventPtr>>("QList<EventPtr>");
}

bool SerialRun::start(const QString& portName, const QList<QVariant>& rows, eumTreeBranchType branch,
                      bool download)
{
    closeLink();
    if (m_nPanelType == CONTROLLER_VelaN)
        m_link = IOPTR(new CIOCOM_VelaN);
    else
        m_link = IOPTR(new CIOCOM_Lumo8);
    const comInfo info{portName, QSerialPort::Baud9600, QSerialPort::Data8, QSerialPort::MarkParity,
                       QSerialPort::OneStop};
    if (!m_link->open(QVariant::fromValue(info)))
        return false;
    // Emptied before the engine is set to work, so that a message emitted during the check or the
    // send below is kept for settle().
    m_all.clear();
    m_errors.clear();
    m_engine.setIO(m_link);
    m_engine.setPanelInfo(m_nPanelId, m_nPanelType);
    m_engine.setSendData(rows, branch, download);
    if (!m_engine.checkUpdownloadData())
        return false;
    m_engine.setCancelState(false);
    return m_engine.send();
}

bool SerialRun::settle(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() keeps the event loop running between looks, so that the link and the engine can go
    // on working.
    while (m_all.isEmpty() && m_errors.isEmpty() && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    return !m_all.isEmpty() || !m_errors.isEmpty();
}

void SerialRun::closeLink()
{
    if (m_link)
        m_link->close();
    m_link.reset();
}

QStringList SerialRun::errors() const
{
    QStringList texts;
    for (const QList<QVariant>& args : m_errors)
        texts << args.at(0).toString();
    return texts;
}

QList<EventPtr> SerialRun::answers() const
{
    return m_all.isEmpty() ? QList<EventPtr>() : m_all.first().at(0).value<QList<EventPtr>>();
}
