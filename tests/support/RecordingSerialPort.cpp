/*
 * Stands in for a real serial port by putting parity changes, buffer actions and written bytes
 * into one ordered list, so that a test can check the sequence a link produced. install() makes
 * the ISerialPort factory build these ports, and last() then hands the test the newest one.
 * Received data runs the other way: feed() queues bytes and signals them, and readAll() empties
 * the queue.
 */
#include "RecordingSerialPort.h"

namespace {
RecordingSerialPort* g_last = nullptr;
} // namespace

RecordingSerialPort::RecordingSerialPort(QObject* parent)
    : ISerialPort(parent)
{
    g_last = this;
    // The comparison keeps the end of an older port from clearing the pointer to a newer one.
    connect(this, &QObject::destroyed, [this]() {
        if (g_last == this)
            g_last = nullptr;
    });
}

RecordingSerialPort* RecordingSerialPort::last()
{
    return g_last;
}

void RecordingSerialPort::install()
{
    ISerialPort::setFactory([](QObject* parent) { return new RecordingSerialPort(parent); });
}

void RecordingSerialPort::uninstall()
{
    ISerialPort::setFactory(ISerialPort::Factory());
}

bool RecordingSerialPort::setBaudRate(qint32 baudRate, QSerialPort::Directions)
{
    m_baudRate = baudRate;
    return true;
}

bool RecordingSerialPort::setParity(QSerialPort::Parity parity)
{
    m_parity = parity;
    steps.append({SetParity, parity, parity});
    return true;
}

bool RecordingSerialPort::setDataBits(QSerialPort::DataBits dataBits)
{
    m_dataBits = dataBits;
    return true;
}

bool RecordingSerialPort::setStopBits(QSerialPort::StopBits stopBits)
{
    m_stopBits = stopBits;
    return true;
}

bool RecordingSerialPort::open(QIODevice::OpenMode)
{
    // The name decides the outcome: "ttyS0" opens, while an empty name or "ttymissing0" fails.
    m_open = !m_name.isEmpty() && !m_name.contains(QLatin1String("missing"));
    return m_open;
}

bool RecordingSerialPort::clear(QSerialPort::Directions)
{
    steps.append({Clear, 0, m_parity});
    return true;
}

qint64 RecordingSerialPort::write(const QByteArray& data)
{
    // One step per byte, each with its parity; the cast to uchar keeps 0xFF as 255 where char is
    // signed.
    for (const char byte : data)
        steps.append({Write, static_cast<uchar>(byte), m_parity});
    return data.size();
}

bool RecordingSerialPort::flush()
{
    steps.append({Flush, 0, m_parity});
    return true;
}

void RecordingSerialPort::drain()
{
    steps.append({Drain, 0, m_parity});
    // Without holdDrains the drain is over at once: drained() stays true and no sigDrained
    // follows.
    m_bDraining = holdDrains;
}

void RecordingSerialPort::endDrain()
{
    m_bDraining = false;
    emit sigDrained();
}

int RecordingSerialPort::pause(int msecs)
{
    steps.append({Pause, msecs, m_parity});
    return 0;
}

QByteArray RecordingSerialPort::readAll()
{
    QByteArray bytes = m_input;
    m_input.clear();
    return bytes;
}

void RecordingSerialPort::feed(const QByteArray& bytes)
{
    m_input.append(bytes);
    emit readyRead();
}

QByteArray RecordingSerialPort::written() const
{
    QByteArray bytes;
    for (const Step& step : steps)
        if (step.op == Write)
            bytes.append(static_cast<char>(step.value));
    return bytes;
}

QString RecordingSerialPort::parities() const
{
    QString text;
    for (const Step& step : steps) {
        if (step.op != Write)
            continue;
        // Two bytes written under mark parity and one under space give "MMS".
        text += step.parity == QSerialPort::MarkParity ? QLatin1Char('M')
              : step.parity == QSerialPort::SpaceParity ? QLatin1Char('S') : QLatin1Char('?');
    }
    return text;
}
