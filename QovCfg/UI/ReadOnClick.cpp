#include "ReadOnClick.h"

#include <QEvent>
#include <QWidget>

ReadOnClick::ReadOnClick(const std::function<bool()>& readAgain, QObject* parent)
    : QObject(parent), m_readAgain(readAgain)
{
}

void ReadOnClick::watch(QWidget* widget, int pressType)
{
    if (!widget)
        return;
    m_pressTypes.insert(widget, pressType);
    widget->installEventFilter(this);
}

bool ReadOnClick::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != m_pressTypes.value(watched, QEvent::None))
        return QObject::eventFilter(watched, event);
    // A disabled widget passes the press to its parents: only the watched
    // one reads, and only while it is shown read-only.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->isEnabled() || !m_readAgain)
        return QObject::eventFilter(watched, event);
    return m_readAgain();
}
