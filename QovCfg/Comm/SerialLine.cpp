/*
 * Counts unanswered frames per port and works out how long to wait for their answers.
 */
#include "Comm/SerialLine.h"

#include <QHash>

SerialLine& SerialLine::of(const QString& portName)
{
    static QHash<QString, SerialLine> lines;
    return lines[portName];
}

void SerialLine::frameWritten()
{
    ++m_nUnanswered;
    m_lastWrite.start();
}

void SerialLine::answerGone()
{
    // A surplus answer must not push the count below zero.
    if (m_nUnanswered > 0)
        --m_nUnanswered;
}

void SerialLine::forget()
{
    m_nUnanswered = 0;
}

int SerialLine::owedFor(int limitMs) const
{
    if (m_nUnanswered <= 0 || !m_lastWrite.isValid())
        return 0;
    // With limitMs 500 and 200 ms gone, 300 is left.
    const qint64 left = limitMs - m_lastWrite.elapsed();
    return left > 0 ? int(left) : 0;
}
