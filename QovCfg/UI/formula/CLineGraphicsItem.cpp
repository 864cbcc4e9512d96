/*
 * Draws up to four vertical half lines on the left and right edges of a cell, each switched on by
 * its own flag. The origin is the cell's centre, so a half runs from 0 to the top or bottom edge,
 * where it can meet a line of the next cell. CRelationGraphicsItem borrows connectorPen so that
 * its lines match.
 */
#include "CLineGraphicsItem.h"

#include <QPainter>

CLineGraphicsItem::CLineGraphicsItem()
    : m_w(96.0), m_h(96.0), m_bLeftUp(false), m_bLeftDown(false), m_bRightUp(false), m_bRightDown(false)
{
}

QPen CLineGraphicsItem::connectorPen()
{
    QPen pen(Qt::gray);
    pen.setWidth(2);
    return pen;
}

QRectF CLineGraphicsItem::boundingRect() const
{
    return QRectF(-m_w / 2, -m_h / 2, m_w, m_h);
}

void CLineGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(connectorPen());
    if (m_bLeftUp)
        painter->drawLine(QPointF(-m_w / 2, 0), QPointF(-m_w / 2, -m_h / 2));
    if (m_bLeftDown)
        painter->drawLine(QPointF(-m_w / 2, 0), QPointF(-m_w / 2, m_h / 2));
    if (m_bRightUp)
        painter->drawLine(QPointF(m_w / 2, 0), QPointF(m_w / 2, -m_h / 2));
    if (m_bRightDown)
        painter->drawLine(QPointF(m_w / 2, 0), QPointF(m_w / 2, m_h / 2));
}
