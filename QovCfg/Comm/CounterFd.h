#ifndef COUNTERFD_H
#define COUNTERFD_H

#include <QObject>

class QSocketNotifier;

// A counting descriptor of the system's (a timer or an event descriptor),
// owned and watched by the event loop: sigReady() when it counted.
class CounterFd : public QObject
{
    Q_OBJECT

public:
    // Takes `fd` and closes it with this object; -1 (the descriptor could
    // not be made) gives one that is not valid and never signals.
    explicit CounterFd(int fd, QObject* parent = nullptr);
    ~CounterFd() override;

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Reads the count, which clears it; false when there was none.
    bool take();

signals:
    void sigReady();

private:
    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
};

#endif // COUNTERFD_H
