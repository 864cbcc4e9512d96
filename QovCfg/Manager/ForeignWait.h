#ifndef FOREIGNWAIT_H
#define FOREIGNWAIT_H

#include <QString>

#include <functional>

// How this thread waits for another program's database (a Save As waiting
// for a write transaction to end): in short steps in which the thread's
// event loop runs, so that a window repaints and takes Cancel meanwhile.
// While a ForeignWait lives, it hears of each wait that lasts (the window
// says it) and may stop it; without one, the thread pauses between tries
// (a program without a window).
class ForeignWait
{
public:
    // `file` is waited for; `cancellable`: a stop now leaves everything as
    // it was. False: the user stopped the wait.
    using Said = std::function<bool(const QString& file, bool cancellable)>;
    using Over = std::function<void()>;

    // The waits of this thread are told to `said` and their ends to `over`
    // while this lives; one at a time.
    ForeignWait(Said said, Over over);
    ~ForeignWait();
    ForeignWait(const ForeignWait&) = delete;
    ForeignWait& operator=(const ForeignWait&) = delete;

    // One step of a wait for `file` that has lasted `waitedMs` so far;
    // false when the user stopped it.
    static bool step(const QString& file, int waitedMs, bool cancellable);
    // The wait for `file` is over, whatever its end.
    static void over();
    // True when the user stopped a wait since this thread's ForeignWait began.
    static bool stopped();

    // A wait is said once it lasted this long: well within half a second.
    static const int SayAfterMs = 200;
    // Short: a program that commits often leaves only short gaps to take
    // the lock in.
    static const int StepMs = 10;

private:
    Said m_said;
    Over m_over;
    bool m_saying = false;
    bool m_stopped = false;
    ForeignWait* m_outer = nullptr;
};

#endif // FOREIGNWAIT_H
