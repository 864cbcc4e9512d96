#ifndef FRAMEPACER_H
#define FRAMEPACER_H

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class CounterFd;

// Puts frames on a serial line at the pace the panels need without ever
// holding the thread it runs on: each step does its bit of work at once and
// says how long the line rests before the next step; the rest is a timer, so
// the window repaints and takes Cancel between two bytes of a frame.
class FramePacer : public QObject
{
    Q_OBJECT
public:
    // What a step asks for: the rest before the next step, or before the
    // same step runs again (it waits for something: the line to drain, an
    // answer).
    struct Rest {
        int ms = 0;
        bool again = false;
        bool wakes = false; // input or the line's drain ends the rest (wake())
        static Rest next(int ms = 0) { return Rest{ms, false, false}; }
        static Rest retry(int ms) { return Rest{ms > 0 ? ms : 1, true, false}; }
        // Runs the step again once woken (input came, the line drained), at
        // the latest after `ms`.
        static Rest untilInput(int ms) { return Rest{ms > 0 ? ms : 1, true, true}; }
    };
    using Step = std::function<Rest()>;

    explicit FramePacer(QObject* parent = nullptr);
    ~FramePacer() override;

    // Queues a step after those queued; runs at once when the line is idle.
    void append(const Step& step);
    // Steps that go before everything still queued (what a step found out
    // decides how its frame goes on).
    void prepend(const QList<Step>& steps);
    // Steps are queued or a rest runs.
    bool isBusy() const;
    // Forgets every step (the port is closing).
    void clear();
    // A step resting until input (Rest::untilInput) runs now instead of at
    // the end of its rest; any other rest goes on.
    void wake();

private:
    void run();
    void startRest(int ms);
    void stopRest();
    bool isResting() const;
    void restOver();

    QList<Step> m_steps;
    // A rest ends on a timer descriptor where the system has one: the event
    // loop's own timers wake up to a millisecond late, which every byte of
    // a frame would pay. QTimer where it has none.
    CounterFd* m_restEnd = nullptr;
    bool m_bResting = false;
    QTimer m_rest;
    bool m_bRunning = false;
    bool m_bWakeable = false;
    // Counts the clears, so that a step that closed the line is not run again.
    quint64 m_generation = 0;
};

#endif // FRAMEPACER_H
