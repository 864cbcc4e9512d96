#include "ForeignWait.h"

#include <QEventLoop>
#include <QTimer>

#include <time.h>

namespace {
thread_local ForeignWait* t_current = nullptr;
} // namespace

ForeignWait::ForeignWait(Said said, Over over) : m_said(std::move(said)), m_over(std::move(over)), m_outer(t_current)
{
    t_current = this;
}

ForeignWait::~ForeignWait()
{
    if (m_saying && m_over)
        m_over();
    t_current = m_outer;
}

bool ForeignWait::step(const QString& file, int waitedMs, bool cancellable)
{
    ForeignWait* wait = t_current;
    if (!wait) {
        const struct timespec pause = {0, long(StepMs) * 1000000L};
        ::nanosleep(&pause, nullptr);
        return true;
    }
    if (waitedMs >= SayAfterMs && !wait->m_saying) {
        wait->m_saying = true;
        if (wait->m_said && !wait->m_said(file, cancellable)) {
            wait->m_stopped = true;
            return false;
        }
    }
    // Until the wait is said (and the window's box that says it keeps input
    // from the rest of the window), what the user does waits in the queue:
    // no second command starts inside this one.
    QEventLoop loop;
    QTimer::singleShot(StepMs, &loop, &QEventLoop::quit);
    loop.exec(wait->m_saying ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (wait->m_saying && wait->m_said && !wait->m_said(file, cancellable)) {
        wait->m_stopped = true;
        return false;
    }
    return true;
}

void ForeignWait::over()
{
    ForeignWait* wait = t_current;
    if (!wait || !wait->m_saying)
        return;
    wait->m_saying = false;
    if (wait->m_over)
        wait->m_over();
}

bool ForeignWait::stopped()
{
    return t_current && t_current->m_stopped;
}
