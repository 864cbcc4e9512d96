/*
 * Logs received bytes with steady-clock times behind one mutex, so that one thread can add while
 * another reads copies.
 */
#include "ByteArrivals.h"

#include <chrono>

qint64 ByteArrivals::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ByteArrivals::add(const char* data, int n)
{
    const qint64 now = nowNs();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < n; ++i)
        m_bytes.append({uchar(data[i]), now});
}

QList<ByteArrivals::Byte> ByteArrivals::bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

QByteArray ByteArrivals::values() const
{
    QByteArray values;
    // bytes() locks for itself and returns a copy; holding m_mutex here would deadlock.
    for (const Byte& byte : bytes())
        values.append(char(byte.value));
    return values;
}
