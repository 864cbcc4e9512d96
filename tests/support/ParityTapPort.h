#ifndef PARITYTAPPORT_H
#define PARITYTAPPORT_H

#include "Comm/QtSerialPort.h"

#include <QByteArray>
#include <QChar>
#include <QList>

// The program's own serial port, noting each byte it writes with the parity
// in force and the time (ByteArrivals' clock): a pseudo-terminal carries no
// parity, so the far side cannot tell it. The notes outlive the port (the
// window makes one per run).
class ParityTapPort : public QtSerialPort
{
    Q_OBJECT
public:
    struct Written
    {
        uchar value;
        QChar parity; // 'M' mark, 'S' space, '?' another
        qint64 ns;
    };

    explicit ParityTapPort(QObject* parent = nullptr);

    // Ports made from now on are taps; the notes start empty.
    static void install();
    static void uninstall();

    // Every byte written through taps, in order.
    static QList<Written> written();

    qint64 write(const QByteArray& data) override;
};

#endif // PARITYTAPPORT_H
