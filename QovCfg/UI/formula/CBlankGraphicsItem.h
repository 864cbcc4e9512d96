#ifndef CBLANKGRAPHICSITEM_H
#define CBLANKGRAPHICSITEM_H

#include <QGraphicsItem>
#include <QObject>

// Filler cell of a short cause row: carries the row's connector on to the
// relation column.
class CBlankGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    CBlankGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    qreal m_w;
    qreal m_h;
    bool m_bLine;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif // CBLANKGRAPHICSITEM_H
