/*
 * Draws the relation cell around its centre: the counter, the connector lines, a triangle pointing
 * right and at most one mark inside it, all chosen from public fields. A mouse press only emits
 * itemClick. The fields are plain data, so changing one on a visible cell does not repaint it by
 * itself.
 */
#include "CRelationGraphicsItem.h"

#include "CFormulaPictures.h"
#include "CLineGraphicsItem.h"
#include "ElementText.h"

#include <QPainter>
#include <QPolygonF>

CRelationGraphicsItem::CRelationGraphicsItem()
    : m_w(96.0), m_h(96.0), m_bLeftDown(false), m_bRightDown(false), m_bCanRestore(false),
      m_iLifetime(0), m_iLinkedtimes(0), m_nAndOrNot(0)
{
}

QRectF CRelationGraphicsItem::boundingRect() const
{
    return QRectF(-m_w / 2, -m_h / 2, m_w, m_h);
}

void CRelationGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The counter appears only for a lifetime above 0 and fills the bottom quarter, from y 24 to
    // 48 in a cell 96 high. It is drawn before the save, in the pen the painter arrives with.
    if (m_iLifetime > 0)
        painter->drawText(QRect(int(-m_w / 2), int(m_h / 4), int(m_w), int(m_h / 4)),
                          Qt::AlignHCenter | Qt::AlignTop,
                          ElementText::relationCounterText(m_iLinkedtimes, m_iLifetime));

    painter->save();
    painter->setPen(CLineGraphicsItem::connectorPen());
    if (m_bLeftDown)
        painter->drawLine(QPointF(-m_w / 2, 0), QPointF(-m_w / 2, m_h / 2));
    // The stubs end at the triangle: in a cell 96 wide its back edge lies at x -16 and its tip at
    // 24.
    painter->drawLine(QPointF(-m_w / 2, 0), QPointF(-m_w / 6, 0));
    painter->drawLine(QPointF(m_w / 2, 0), QPointF(m_w / 4, 0));
    if (m_bRightDown)
        painter->drawLine(QPointF(m_w / 2, 0), QPointF(m_w / 2, m_h / 2));

    painter->setPen(QPen(Qt::black, 3));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(QPolygonF({QPointF(-m_w / 6, -m_h / 4), QPointF(m_w / 4, 0),
                                    QPointF(-m_w / 6, m_h / 4)}));
    painter->restore();

    // There is room for one mark, and auto-reset wins over NOT when both are set.
    const QImage* mark = nullptr;
    if (m_bCanRestore)
        mark = &CFormulaPictures::autoReset();
    else if (m_nAndOrNot != 0)
        mark = &CFormulaPictures::notMark();
    if (mark) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(-m_w / 6 + 2, -m_h / 8, m_w / 4 - 4, m_h / 4), *mark);
    }
}

void CRelationGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    emit itemClick();
}
