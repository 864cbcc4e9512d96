/*
 * Sets up a list in icon mode with cells the user cannot move and one selection at a time; show
 * and hide events pass unchanged to the base class.
 */
#include "QListWidgetEx.h"

QListWidgetEx::QListWidgetEx(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMovement(QListView::Static);
    setStyleSheet(QStringLiteral("background-color: rgb(224, 221, 220);"));
}

void QListWidgetEx::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
}

void QListWidgetEx::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
}
