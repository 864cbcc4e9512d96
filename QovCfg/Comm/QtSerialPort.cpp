#include "Comm/QtSerialPort.h"

#include "Comm/PortHolder.h"

#include <QThread>

#include <termios.h>

QtSerialPort::QtSerialPort(QObject* parent)
    : ISerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &ISerialPort::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &ISerialPort::errorOccurred);
}

void QtSerialPort::setPortName(const QString& name)
{
    m_port.setPortName(name);
}

bool QtSerialPort::setBaudRate(qint32 baudRate, QSerialPort::Directions directions)
{
    return m_port.setBaudRate(baudRate, directions);
}

bool QtSerialPort::setParity(QSerialPort::Parity parity)
{
    return m_port.setParity(parity);
}

QSerialPort::Parity QtSerialPort::parity() const
{
    return m_port.parity();
}

bool QtSerialPort::setDataBits(QSerialPort::DataBits dataBits)
{
    return m_port.setDataBits(dataBits);
}

bool QtSerialPort::setStopBits(QSerialPort::StopBits stopBits)
{
    return m_port.setStopBits(stopBits);
}

bool QtSerialPort::open(QIODevice::OpenMode mode)
{
    // QSerialPort reads what stands under the port's lock name before it
    // opens the port, blocking and without a bound; anyone may put something
    // there, so it is looked at first.
    m_strLockError = PortHolder::lockRefusal(m_port.portName());
    if (!m_strLockError.isEmpty())
        return false;
    return m_port.open(mode);
}

bool QtSerialPort::isOpen() const
{
    return m_port.isOpen();
}

void QtSerialPort::close()
{
    m_port.close();
}

QString QtSerialPort::errorString() const
{
    return m_strLockError.isEmpty() ? m_port.errorString() : m_strLockError;
}

bool QtSerialPort::clear(QSerialPort::Directions directions)
{
    return m_port.clear(directions);
}

qint64 QtSerialPort::write(const QByteArray& data)
{
    return m_port.write(data);
}

bool QtSerialPort::waitForBytesWritten(int msecs)
{
    return m_port.waitForBytesWritten(msecs);
}

void QtSerialPort::drain()
{
    if (!m_port.isOpen())
        return;
    // QSerialPort only hands its buffer to the driver; tcdrain waits until
    // the driver has shifted the last bit out.
    m_port.flush();
    ::tcdrain(static_cast<int>(m_port.handle()));
}

void QtSerialPort::sleep(int msecs)
{
    QThread::msleep(static_cast<unsigned long>(msecs));
}

qint64 QtSerialPort::bytesAvailable() const
{
    return m_port.bytesAvailable();
}

QByteArray QtSerialPort::readAll()
{
    return m_port.readAll();
}
