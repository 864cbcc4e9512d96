#include "UI/EditorScrollArea.h"

#include <QEvent>

EditorScrollArea::EditorScrollArea(QWidget* holder, QWidget* parent) : QScrollArea(parent), m_holder(holder)
{
    setObjectName(QStringLiteral("scrollAreaEditor"));
    setFrameShape(QFrame::NoFrame);
    // The page fills the room there is and keeps at least what it needs.
    setWidgetResizable(true);
    const bool hidden = holder->isHidden();
    setWidget(holder); // this shows the holder
    holder->installEventFilter(this);
    holder->setVisible(!hidden);
    setVisible(!hidden);
}

bool EditorScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // Sent on every explicit show or hide of the holder, also while this
    // area is hidden (when the holder itself gets no show event).
    if (watched == m_holder && event->type() == QEvent::ShowToParent)
        setVisible(true);
    else if (watched == m_holder && event->type() == QEvent::HideToParent)
        setVisible(false);
    return QScrollArea::eventFilter(watched, event);
}
