/*
 * Declares a grid cell that is both a scene item and a signal source: QGraphicsItem brings
 * painting and mouse events, and QObject, which moc needs as the first base, brings the signals.
 * The element, the size and the display flags are public fields, so code outside the class can set
 * them directly. Painting is split into const helpers that each take the painter, and the two
 * signals carry a move or a double click to whoever listens.
 */
#ifndef CELEMENTGRAPHICSITEM_H
#define CELEMENTGRAPHICSITEM_H

#include "COM/global.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPointF>

// One cause or effect cell of the formula grid: the element's picture, its
// zone, kind and state texts, and the connector stubs to its neighbours.
class CElementGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    CElementGraphicsItem();
    ~CElementGraphicsItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setEditModel(bool edit);

    qreal m_w;
    qreal m_h;
    bool m_bMove;
    QPointF m_pointOld;
    bool m_bIsEdit;
    bool m_bLeftLine;
    bool m_bRightLine;
    bool m_bShowStatus;
    FEPtr m_element;

signals:
    void itemMove(QPointF oldPoint, QPointF newPoint);
    void doubleClick(CElementGraphicsItem* eGI);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void paintPicture(QPainter* painter) const;
    void paintDevice(QPainter* painter) const;
    void paintKind(QPainter* painter) const;
    void paintEffectState(QPainter* painter, bool withDelay, const QString& word) const;
    void paintLed(QPainter* painter) const;
    QRect band(qreal x, qreal y, qreal w, qreal h) const;
};

#endif // CELEMENTGRAPHICSITEM_H
