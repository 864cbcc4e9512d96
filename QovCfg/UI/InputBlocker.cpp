/*
 * Filters the whole application's events and drops user input aimed at one window; a shared set of
 * guarded windows lets isBlocked answer without a blocker at hand.
 */
#include "UI/InputBlocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>

namespace {
QSet<const QWidget*>& guarded()
{
    static QSet<const QWidget*> windows;
    return windows;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    // Paint, timer and other events pass, so the window still redraws while blocked.
    default:
        return false;
    }
}
} // namespace

InputBlocker::InputBlocker(QWidget* window) : m_window(window)
{
    guarded().insert(window);
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    guarded().remove(m_window.data());
}

bool InputBlocker::isBlocked(const QWidget* window)
{
    return guarded().contains(window);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window || !isUserInput(event->type()) || !watched->isWidgetType())
        return false;
    // window() climbs from a child widget to its top-level window, so the guarded widget must
    // itself be top-level; a dialog is its own window and keeps its input.
    return static_cast<QWidget*>(watched)->window() == m_window;
}
