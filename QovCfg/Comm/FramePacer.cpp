#include "Comm/FramePacer.h"

#include <QPointer>

FramePacer::FramePacer(QObject* parent)
    : QObject(parent)
{
    m_rest.setSingleShot(true);
    // A coarse timer may fire early: a byte's gap is a floor the panels need.
    m_rest.setTimerType(Qt::PreciseTimer);
    connect(&m_rest, &QTimer::timeout, this, &FramePacer::run);
}

void FramePacer::append(const Step& step)
{
    m_steps.append(step);
    if (!m_bRunning && !m_rest.isActive())
        run();
}

void FramePacer::prepend(const QList<Step>& steps)
{
    m_steps = steps + m_steps;
}

bool FramePacer::isBusy() const
{
    return !m_steps.isEmpty() || m_rest.isActive();
}

void FramePacer::clear()
{
    ++m_generation;
    m_steps.clear();
    m_rest.stop();
}

void FramePacer::wake()
{
    if (!m_bWakeable || !m_rest.isActive() || m_bRunning)
        return;
    m_rest.stop();
    run();
}

void FramePacer::run()
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    // A step may end the link that owns this pacer (a receiver lets it go).
    QPointer<FramePacer> self(this);
    while (!m_steps.isEmpty()) {
        const Step step = m_steps.takeFirst();
        const quint64 generation = m_generation;
        const Rest rest = step();
        if (!self)
            return;
        if (generation != m_generation)
            break; // the step closed the line
        if (rest.again)
            m_steps.prepend(step);
        if (rest.ms > 0) {
            m_bWakeable = rest.wakes;
            m_rest.start(rest.ms);
            break;
        }
    }
    m_bRunning = false;
}
