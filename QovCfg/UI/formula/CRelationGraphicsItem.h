#ifndef CRELATIONGRAPHICSITEM_H
#define CRELATIONGRAPHICSITEM_H

#include <QGraphicsItem>
#include <QObject>

// The relation cell between the cause rows and the effects: the arrow, the
// auto-reset or NOT mark and the execution counter. A press asks for the
// relation settings.
class CRelationGraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    CRelationGraphicsItem();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    qreal m_w;
    qreal m_h;
    bool m_bLeftDown;
    bool m_bRightDown;
    bool m_bCanRestore;
    int m_iLifetime;
    int m_iLinkedtimes;
    int m_nAndOrNot;

signals:
    void itemClick();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif // CRELATIONGRAPHICSITEM_H
