#ifndef QTSERIALPORT_H
#define QTSERIALPORT_H

#include "Comm/ISerialPort.h"

#include <QSerialPort>

#include <atomic>
#include <memory>

class CounterFd;

// The serial port of the program: a QSerialPort on any device path
// (/dev/ttyUSB0, /dev/ttyS0, a pseudo-terminal ...).
class QtSerialPort : public ISerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    void setPortName(const QString& name) override;
    bool setBaudRate(qint32 baudRate, QSerialPort::Directions directions) override;
    bool setParity(QSerialPort::Parity parity) override;
    QSerialPort::Parity parity() const override;
    bool setDataBits(QSerialPort::DataBits dataBits) override;
    bool setStopBits(QSerialPort::StopBits stopBits) override;

    bool open(QIODevice::OpenMode mode) override;
    bool isOpen() const override;
    void close() override;
    QString errorString() const override;

    bool clear(QSerialPort::Directions directions) override;
    qint64 write(const QByteArray& data) override;
    bool flush() override;
    void drain() override;
    bool drained() const override;

    qint64 bytesAvailable() const override;
    QByteArray readAll() override;

private:
    QSerialPort m_port;
    // Why the last open refused the port before QSerialPort saw it.
    QString m_strLockError;
    // Set by the thread that waits for the line to drain.
    std::shared_ptr<std::atomic<bool>> m_drained;
    // That thread counts up an event descriptor of its own when it is done,
    // so the drain's end is told on this thread at once and the thread never
    // touches this object, which may be gone by then.
    CounterFd* m_drainEnd = nullptr;

    void drainEnded();
};

#endif // QTSERIALPORT_H
