#ifndef CLINEGRAPHICSITEM_H
#define CLINEGRAPHICSITEM_H

#include <QGraphicsItem>
#include <QPen>

// Vertical connector halves in the relation column below row 0: the left
// edge joins the cause rows, the right edge the effects.
class CLineGraphicsItem : public QGraphicsItem
{
public:
    CLineGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The pen of every connector of the grid.
    static QPen connectorPen();

    qreal m_w;
    qreal m_h;
    bool m_bLeftUp;
    bool m_bLeftDown;
    bool m_bRightUp;
    bool m_bRightDown;
};

#endif // CLINEGRAPHICSITEM_H
