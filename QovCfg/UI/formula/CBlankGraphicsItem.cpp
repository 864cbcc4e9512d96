/*
 * Draws one empty grid cell, centred on the item's own origin, with a horizontal line through its
 * middle from edge to edge when m_bLine is set.
 */
#include "CBlankGraphicsItem.h"

#include "CLineGraphicsItem.h"

#include <QPainter>

CBlankGraphicsItem::CBlankGraphicsItem() : m_w(96.0), m_h(96.0), m_bLine(false)
{
    setAcceptHoverEvents(false);
}

QRectF CBlankGraphicsItem::boundingRect() const
{
    return QRectF(-m_w / 2, -m_h / 2, m_w, m_h);
}

void CBlankGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_bLine)
        return;
    painter->setPen(CLineGraphicsItem::connectorPen());
    painter->drawLine(QPointF(-m_w / 2, 0), QPointF(m_w / 2, 0));
}

void CBlankGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
}
