#ifndef RECORDINGSERIALPORT_H
#define RECORDINGSERIALPORT_H

#include "Comm/ISerialPort.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A serial port that only records what a link does to it, in order: every
// byte written with the parity in force at that moment, parity changes,
// buffer clears, flushes, drains and pauses (a pause is made 0 ms, so a
// frame is written whole before writeCom returns). A test hands it received
// bytes with feed().
class RecordingSerialPort : public ISerialPort
{
    Q_OBJECT
public:
    enum Op { Pause, Clear, SetParity, Write, Flush, Drain };
    struct Step
    {
        Op op;
        int value;          // ms for Pause, parity for SetParity, the byte for Write
        QSerialPort::Parity parity; // parity in force (Write)
    };

    explicit RecordingSerialPort(QObject* parent = nullptr);

    // The last port made while installed; installs itself as the factory.
    static RecordingSerialPort* last();
    static void install();
    static void uninstall();

    void setPortName(const QString& name) override { m_name = name; }
    bool setBaudRate(qint32 baudRate, QSerialPort::Directions) override;
    bool setParity(QSerialPort::Parity parity) override;
    QSerialPort::Parity parity() const override { return m_parity; }
    bool setDataBits(QSerialPort::DataBits dataBits) override;
    bool setStopBits(QSerialPort::StopBits stopBits) override;

    bool open(QIODevice::OpenMode mode) override;
    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }

    bool clear(QSerialPort::Directions) override;
    qint64 write(const QByteArray& data) override;
    bool flush() override;
    void drain() override;
    bool drained() const override { return !m_bDraining; }
    int pause(int msecs) override;

    qint64 bytesAvailable() const override { return m_input.size(); }
    QByteArray readAll() override;

    // Bytes as if they came from the line.
    void feed(const QByteArray& bytes);
    // While set, a drain goes on until endDrain() (a line still sending).
    bool holdDrains = false;
    void endDrain();

    QList<Step> steps;
    QString m_name;
    qint32 m_baudRate = 0;
    QSerialPort::DataBits m_dataBits = QSerialPort::UnknownDataBits;
    QSerialPort::StopBits m_stopBits = QSerialPort::UnknownStopBits;

    // Bytes written, in order.
    QByteArray written() const;
    // "M" or "S" (mark, space, other: "?") for every byte written.
    QString parities() const;

private:
    QSerialPort::Parity m_parity = QSerialPort::NoParity;
    bool m_open = false;
    bool m_bDraining = false;
    QByteArray m_input;
};

#endif // RECORDINGSERIALPORT_H
