#include "QWidgetPopup.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>

// The pictures of the editors sit in the core library; a static library's
// resources are only registered once something asks for them.
static void initEditorResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(editors);
        return true;
    }();
    Q_UNUSED(done)
}

void QWidgetPopup::initResources()
{
    initEditorResources();
}

QWidgetPopup::QWidgetPopup(QWidget* parent)
    : QWidget(parent)
{
    initEditorResources();
}

QString QWidgetPopup::titleStripStyle()
{
    return QStringLiteral("background-color: rgba(44, 181, 255, 180);");
}

void QWidgetPopup::setTitleStrip(QLabel* label)
{
    if (!label)
        return;
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(titleStripStyle());
}

void QWidgetPopup::answer(bool isOk)
{
    hide();
    emit sendOk(isOk);
}

void QWidgetPopup::mousePressEvent(QMouseEvent* event)
{
    if (!m_bDraggable) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Positions are taken on the screen and applied in the parent's
    // coordinates: the offset cancels out, so the grabbed point stays put.
    mousePoint = event->screenPos().toPoint() - pos();
    isMousePressed = true;
    event->accept();
}

void QWidgetPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDraggable) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (isMousePressed)
        move(event->screenPos().toPoint() - mousePoint);
    event->accept();
}

void QWidgetPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bDraggable) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    isMousePressed = false;
    event->accept();
}
