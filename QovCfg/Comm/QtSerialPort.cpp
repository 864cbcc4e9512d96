#include "Comm/QtSerialPort.h"

#include "Comm/CounterFd.h"
#include "Comm/PortHolder.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

QtSerialPort::QtSerialPort(QObject* parent)
    : ISerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &ISerialPort::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &ISerialPort::errorOccurred);
    m_drainEnd = new CounterFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), this);
    connect(m_drainEnd, &CounterFd::sigReady, this, &QtSerialPort::drainEnded);
}

QtSerialPort::~QtSerialPort() = default;

void QtSerialPort::drainEnded()
{
    m_drainEnd->take();
    emit sigDrained();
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

bool QtSerialPort::flush()
{
    return m_port.flush();
}

void QtSerialPort::drain()
{
    m_drained.reset();
    if (!m_port.isOpen())
        return;
    // QSerialPort only hands its buffer to the driver; tcdrain waits until
    // the driver has shifted the last bit out. It blocks, so a thread of its
    // own waits on a descriptor of its own (the port may close meanwhile).
    m_port.flush();
    const int fd = ::fcntl(static_cast<int>(m_port.handle()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_drained = done;
    const int endFd = m_drainEnd->isValid() ? ::fcntl(m_drainEnd->fd(), F_DUPFD_CLOEXEC, 0) : -1;
    std::thread([fd, done, endFd]() {
        ::tcdrain(fd);
        ::close(fd);
        *done = true;
        if (endFd < 0)
            return;
        const quint64 one = 1;
        while (::write(endFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        ::close(endFd);
    }).detach();
}

bool QtSerialPort::drained() const
{
    return !m_drained || *m_drained;
}

qint64 QtSerialPort::bytesAvailable() const
{
    return m_port.bytesAvailable();
}

QByteArray QtSerialPort::readAll()
{
    return m_port.readAll();
}
