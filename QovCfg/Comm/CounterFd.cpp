/*
 * Wraps a descriptor in a read notifier; a receiver of sigReady should call take, since an unread
 * count keeps the descriptor readable.
 */
#include "Comm/CounterFd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

CounterFd::CounterFd(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CounterFd::sigReady);
}

CounterFd::~CounterFd()
{
    // The notifier goes first, so that it never watches a closed descriptor number.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CounterFd::take()
{
    if (m_fd < 0)
        return false;
    quint64 count = 0;
    ssize_t got = 0;
    do
        got = ::read(m_fd, &count, sizeof count);
    while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof count);
}
