#ifndef WIRENEEDS_H
#define WIRENEEDS_H

#include <QByteArray>
#include <QChar>
#include <QList>

// What a serial panel needs of each byte of the frames it received, in
// order: the pause since the byte before it (ms) and the parity it comes
// with. VelaN: 350 ms before a frame's address byte, the only one with mark
// parity, and 5 ms between the bytes after it (the byte after the address
// waits for the parity switch, not a time). Lumo8: 50 ms before a frame and
// 20 ms after each byte, so 70 ms before a frame's first byte; defines
// (opened by A5 A5 or C5 C5) with space parity, requests and the handshake
// with mark parity.
struct WireNeed
{
    int pauseMs;
    QChar parity;

    static QList<WireNeed> of(bool velaN, const QList<QByteArray>& frames);
    // The pauses alone, added up: the least time the frames take.
    static qint64 floorMs(bool velaN, const QList<QByteArray>& frames);
};

#endif // WIRENEEDS_H
