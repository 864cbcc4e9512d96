#ifndef BYTEARRIVALS_H
#define BYTEARRIVALS_H

#include <QByteArray>
#include <QList>

#include <mutex>

// The bytes a fake panel read from its side of a pseudo-terminal, each with
// the time its read returned (steady clock, ns); bytes of one read share
// its time.
class ByteArrivals
{
public:
    struct Byte
    {
        uchar value;
        qint64 ns;
    };

    // The clock of the notes.
    static qint64 nowNs();

    // Notes `n` bytes read just now.
    void add(const char* data, int n);
    QList<Byte> bytes() const;
    QByteArray values() const;

private:
    mutable std::mutex m_mutex;
    QList<Byte> m_bytes;
};

#endif // BYTEARRIVALS_H
