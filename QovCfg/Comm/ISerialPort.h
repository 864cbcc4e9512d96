#ifndef ISERIALPORT_H
#define ISERIALPORT_H

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

// The thin port the serial links talk through. The program uses the
// QSerialPort-backed QtSerialPort; a test installs its own factory to see the
// parity of every byte, the buffer clears and the pauses of a frame, which a
// pseudo-terminal cannot carry.
class ISerialPort : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<ISerialPort*(QObject* parent)>;

    explicit ISerialPort(QObject* parent = nullptr);
    ~ISerialPort() override = default;

    virtual void setPortName(const QString& name) = 0;
    virtual bool setBaudRate(qint32 baudRate, QSerialPort::Directions directions) = 0;
    virtual bool setParity(QSerialPort::Parity parity) = 0;
    virtual QSerialPort::Parity parity() const = 0;
    virtual bool setDataBits(QSerialPort::DataBits dataBits) = 0;
    virtual bool setStopBits(QSerialPort::StopBits stopBits) = 0;

    virtual bool open(QIODevice::OpenMode mode) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Why the last open or operation failed, as the system says it.
    virtual QString errorString() const { return QString(); }

    // Discards what waits in the input and output buffers.
    virtual bool clear(QSerialPort::Directions directions) = 0;
    virtual qint64 write(const QByteArray& data) = 0;
    // Hands what was written to the driver as far as it takes it now,
    // without waiting.
    virtual bool flush() = 0;
    // Begins to wait, off the calling thread, until every byte written has
    // left the line; drained() says when that is, so that a parity change
    // cannot reach a byte still in the transmitter; sigDrained() is emitted
    // when it is, where the port can tell. Neither blocks.
    virtual void drain() = 0;
    virtual bool drained() const { return true; }
    // A pacing pause of a frame begins: how long the link lets the line rest
    // (on a timer; nothing sleeps). A test port that only records may make
    // it 0.
    virtual int pause(int msecs) { return msecs; }

    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;

    // A new port as the installed factory makes it (QtSerialPort by default).
    static ISerialPort* create(QObject* parent);
    // Installs the factory for ports made from now on; an empty one restores
    // the default.
    static void setFactory(const Factory& factory);

signals:
    void readyRead();
    void errorOccurred(QSerialPort::SerialPortError error);
    // A drain() has ended (any drain: drained() tells whether the last one).
    void sigDrained();
};

#endif // ISERIALPORT_H
