/*
 * Makes the serial port factory hand out ports that pass writes on to the real port and log the
 * accepted bytes in one shared list, which outlives the ports until the next install().
 */
#include "ParityTapPort.h"

#include "ByteArrivals.h"

namespace {
QList<ParityTapPort::Written> g_written;
} // namespace

ParityTapPort::ParityTapPort(QObject* parent)
    : QtSerialPort(parent)
{
}

void ParityTapPort::install()
{
    g_written.clear();
    ISerialPort::setFactory([](QObject* parent) { return new ParityTapPort(parent); });
}

void ParityTapPort::uninstall()
{
    ISerialPort::setFactory(ISerialPort::Factory());
}

QList<ParityTapPort::Written> ParityTapPort::written()
{
    return g_written;
}

qint64 ParityTapPort::write(const QByteArray& data)
{
    // Noted before the bytes can reach the line.
    const qint64 now = ByteArrivals::nowNs();
    const qint64 taken = QtSerialPort::write(data);
    const QChar mark = parity() == QSerialPort::MarkParity ? QLatin1Char('M')
                     : parity() == QSerialPort::SpaceParity ? QLatin1Char('S') : QLatin1Char('?');
    // A failed write (-1) notes nothing and a partial one just the bytes taken, all with one time.
    for (qint64 i = 0; i < taken; ++i)
        g_written.append({uchar(data.at(int(i))), mark, now});
    return taken;
}
