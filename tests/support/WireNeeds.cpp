/*
 * Works out the pause and parity for each byte of the given frames, and adds up the pauses.
 */
#include "WireNeeds.h"

QList<WireNeed> WireNeed::of(bool velaN, const QList<QByteArray>& frames)
{
    QList<WireNeed> needs;
    for (const QByteArray& frame : frames) {
        const uchar first = frame.isEmpty() ? 0 : uchar(frame.at(0));
        // Only the first byte and the length decide: A5 A5 01 is a define and takes 70 + 20 + 20 =
        // 110 ms, while A5 A5 alone is not.
        const bool define = frame.size() > 2 && (first == 0xA5 || first == 0xC5);
        for (int i = 0; i < frame.size(); ++i) {
            if (velaN)
                needs.append({i == 0 ? 350 : i == 1 ? 0 : 5, QLatin1Char(i == 0 ? 'M' : 'S')});
            else
                needs.append({i == 0 ? 70 : 20, QLatin1Char(define ? 'S' : 'M')});
        }
    }
    return needs;
}

qint64 WireNeed::floorMs(bool velaN, const QList<QByteArray>& frames)
{
    qint64 ms = 0;
    for (const WireNeed& need : of(velaN, frames))
        ms += need.pauseMs;
    return ms;
}
