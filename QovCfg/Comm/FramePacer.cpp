/*
 * Runs queued steps one after another until one asks for a rest, then returns to the event loop.
 * The end of the rest, or wake for a wakeable one, enters run again. The timer descriptor times
 * the rest, with the QTimer as fallback.
 */
#include "Comm/FramePacer.h"

#include "Comm/CounterFd.h"

#include <QPointer>

#include <sys/timerfd.h>

FramePacer::FramePacer(QObject* parent)
    : QObject(parent)
{
    m_rest.setSingleShot(true);
    // A coarse timer may fire early: a byte's gap is a floor the panels need.
    m_rest.setTimerType(Qt::PreciseTimer);
    connect(&m_rest, &QTimer::timeout, this, &FramePacer::run);
    m_restEnd = new CounterFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC), this);
    connect(m_restEnd, &CounterFd::sigReady, this, &FramePacer::restOver);
}

FramePacer::~FramePacer() = default;

// Needs ms above 0, because a zero time would disarm the descriptor and no end would come; run
// checks this. 1250 ms becomes 1 s and 250000000 ns.
void FramePacer::startRest(int ms)
{
    if (!m_restEnd->isValid()) {
        m_rest.start(ms);
        return;
    }
    itimerspec rest = {};
    rest.it_value.tv_sec = ms / 1000;
    rest.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    m_bResting = ::timerfd_settime(m_restEnd->fd(), 0, &rest, nullptr) == 0;
    if (!m_bResting)
        m_rest.start(ms);
}

void FramePacer::stopRest()
{
    m_rest.stop();
    if (!m_restEnd->isValid() || !m_bResting)
        return;
    m_bResting = false;
    const itimerspec none = {};
    ::timerfd_settime(m_restEnd->fd(), 0, &none, nullptr);
    // The descriptor is non-blocking, so this returns at once even when nothing has expired.
    m_restEnd->take();
}

bool FramePacer::isResting() const
{
    return m_bResting || m_rest.isActive();
}

void FramePacer::restOver()
{
    const bool over = m_restEnd->take();
    // A rest stopped after the descriptor became readable ends nothing.
    if (!over || !m_bResting)
        return;
    m_bResting = false;
    run();
}

void FramePacer::append(const Step& step)
{
    m_steps.append(step);
    if (!m_bRunning && !isResting())
        run();
}

void FramePacer::prepend(const QList<Step>& steps)
{
    m_steps = steps + m_steps;
}

bool FramePacer::isBusy() const
{
    return !m_steps.isEmpty() || isResting();
}

void FramePacer::clear()
{
    ++m_generation;
    m_steps.clear();
    stopRest();
}

void FramePacer::wake()
{
    if (!m_bWakeable || !isResting() || m_bRunning)
        return;
    stopRest();
    run();
}

void FramePacer::run()
{
    // A step that calls append or wake must not start a second loop; the running one picks up what
    // was added.
    if (m_bRunning)
        return;
    m_bRunning = true;
    // A step may end the link that owns this pacer (a receiver lets it go).
    QPointer<FramePacer> self(this);
    while (!m_steps.isEmpty()) {
        // Taken off before it runs, as the step may itself change the queue. If it asks to run
        // again, it goes back ahead of any steps it prepended.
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
            startRest(rest.ms);
            break;
        }
    }
    m_bRunning = false;
}
