/*
 * Paints one formula element as a cell centred on the item's origin and reports drags and double
 * clicks by signal. paint draws the picture, then the texts of a device or of another kind, then
 * the connector stubs and the selection frame on top. Effects use an extra third of a cell on the
 * right for state and delay. The element is shared with the formula, so it is read afresh at each
 * paint, and nothing is drawn without one.
 */
#include "CElementGraphicsItem.h"

#include "CFormulaPictures.h"
#include "CLineGraphicsItem.h"
#include "ElementText.h"
#include "Manager/FormulaText.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

namespace {

// An invalid colour stands for no band; paintEffectState tests for it before filling.
QColor bandColour(int state)
{
    switch (state) {
    case 6: return QColor(255, 0, 0).lighter(150);
    case 9: return QColor(255, 255, 0).lighter(150);
    case 8: return QColor(0, 255, 0).lighter(150);
    default: return QColor();
    }
}

} // namespace

CElementGraphicsItem::CElementGraphicsItem()
    : m_w(96.0), m_h(96.0), m_bMove(false), m_bIsEdit(false), m_bLeftLine(false),
      m_bRightLine(false), m_bShowStatus(false)
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
}

CElementGraphicsItem::~CElementGraphicsItem() = default;

// For 96 wide cells a cause spans x from -48 to 48 and an effect from -48 to 80. As the size
// depends on m_element, the element has to be set before the item joins a scene.
QRectF CElementGraphicsItem::boundingRect() const
{
    const qreal w = (m_element && m_element->bOut) ? m_w * 4 / 3 : m_w;
    return QRectF(-m_w / 2, -m_h / 2, w, m_h);
}

void CElementGraphicsItem::setEditModel(bool edit)
{
    m_bIsEdit = edit;
    setFlag(QGraphicsItem::ItemIsMovable, edit);
}

// Cuts the values to whole units for the text rectangles: a width of 0.8 * 96 = 76.8 becomes 76.
QRect CElementGraphicsItem::band(qreal x, qreal y, qreal w, qreal h) const
{
    return QRect(int(x), int(y), int(w), int(h));
}

void CElementGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!m_element)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    paintPicture(painter);
    painter->setFont(QFont(QStringLiteral("Arial"), 6));
    if (m_element->nDevType < FormulaDev_ZcpKey)
        paintDevice(painter);
    else
        paintKind(painter);

    painter->save();
    painter->setPen(CLineGraphicsItem::connectorPen());
    // The stubs run from the cell edge at 48 to 25, just short of the picture, which ends at 24.
    if (m_bLeftLine)
        painter->drawLine(QPointF(-m_w / 2, 0), QPointF(-m_w / 4 - 1, 0));
    if (m_bRightLine)
        painter->drawLine(QPointF(m_w / 2, 0), QPointF(m_w / 4 + 1, 0));
    painter->restore();

    if (option && (option->state & QStyle::State_Selected)) {
        painter->save();
        painter->setPen(QPen(Qt::blue, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(boundingRect(), 5, 5);
        painter->restore();
    }
}

void CElementGraphicsItem::paintPicture(QPainter* painter) const
{
    const QPixmap* picture = config::instance()->getDeviceImage(m_element->nDevType);
    // A single device gets one picture of 48 by 48. Other devices get two: a small one of 12 by 12
    // in the upper left corner and one of 30 by 30 in the middle.
    if (m_element->nDevType >= FormulaDev_ZcpKey || m_element->getType() == ONEDEV) {
        painter->drawPixmap(QRectF(-m_w / 4, -m_h / 4, m_w / 2, m_h / 2), *picture, QRectF(picture->rect()));
        return;
    }
    painter->drawPixmap(QRectF(-m_w / 4, -m_h / 4, m_w / 8, m_h / 8), *picture, QRectF(picture->rect()));
    painter->drawPixmap(QRectF(-2.5 * m_w / 16, -2.5 * m_h / 16, 5 * m_w / 16, 5 * m_h / 16), *picture,
                        QRectF(picture->rect()));
}

void CElementGraphicsItem::paintDevice(QPainter* painter) const
{
    const FormulaElement& e = *m_element;
    const SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
    // With a step, the zone text shrinks to 0.8 of the cell width and the step text starts at x =
    // 19.
    if (e.nStep == 0) {
        painter->drawText(band(-m_w / 2, -m_h / 2, m_w, m_h / 4), Qt::AlignCenter, ElementText::zoneText(e));
    } else {
        painter->drawText(band(-m_w / 2, -m_h / 2, 0.8 * m_w, m_h / 4), Qt::AlignCenter,
                          ElementText::stepZoneText(e));
        painter->drawText(band(0.7 * m_w - 0.5 * m_w, -m_h / 2, 0.4 * m_w, m_h / 4),
                          Qt::AlignLeft | Qt::AlignVCenter, ElementText::stepText(e));
    }
    if (e.bOut) {
        const QString neighbours = ElementText::neighborText(e);
        if (!neighbours.isEmpty())
            painter->drawText(band(m_w / 2, -m_h / 2, m_w / 3, m_h / 4), Qt::AlignCenter, neighbours);
        paintEffectState(painter, ElementText::showsDelay(e, settings), ElementText::effectStateWord(e.nState));
    } else if (m_bShowStatus) {
        // The white box reaches from y = 10 to 26 and covers the lower part of the picture, so the
        // state word stays readable.
        const QRectF box(-m_w / 2 + 2, m_h / 8 - 2, m_w - 4, m_h / 6);
        painter->fillRect(box, QColor(255, 255, 255));
        painter->drawText(box, Qt::AlignCenter, ElementText::causeStateWord(e, settings));
    }
    // Comes after the state, because an effect's colour band fills the same strip and would hide
    // the label.
    painter->drawText(band(-m_w / 2, m_h / 4 + 2, m_w, m_h / 4 - 2), Qt::AlignHCenter | Qt::AlignTop,
                      ElementText::typeLabel(e));
}

void CElementGraphicsItem::paintEffectState(QPainter* painter, bool withDelay, const QString& word) const
{
    const FormulaElement& e = *m_element;
    // State 7 has no band but can show the delay picture and time; the other states can only have
    // a band. It runs from x = -36 to 80, under both the label and the state word, which is drawn
    // last.
    if (e.nState == 7) {
        if (withDelay) {
            painter->drawImage(QRectF(m_w / 2, -m_h / 6 - 2, m_w / 3, m_h / 3), CFormulaPictures::delay());
            painter->drawText(band(m_w / 2, m_h / 8 + 2, m_w / 3, m_h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop,
                              ElementText::delayText(e));
        }
    } else {
        const QColor colour = bandColour(e.nState);
        if (colour.isValid())
            painter->fillRect(band(-3 * m_w / 8, m_h / 4 + 2, 29 * m_w / 24, m_h / 6), colour);
    }
    painter->drawText(band(m_w / 2, m_h / 4 + 2, m_w / 3, m_h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop, word);
}

void CElementGraphicsItem::paintLed(QPainter* painter) const
{
    painter->drawText(band(m_w / 2, m_h / 4 + 2, m_w / 3, m_h / 3 - 2), Qt::AlignHCenter | Qt::AlignTop,
                      ElementText::ledStateWord(m_element->nState));
    painter->save();
    QPen pen(ElementText::ledColor(*m_element));
    // The lamp is a single point drawn with a pen 24 wide, centred at x = 64, the middle of the
    // extra third.
    pen.setWidthF(m_w / 4);
    painter->setPen(pen);
    painter->drawPoint(QPointF(m_w / 1.5, 0));
    painter->restore();
}

void CElementGraphicsItem::paintKind(QPainter* painter) const
{
    const FormulaElement& e = *m_element;
    const QString top = ElementText::kindTopText(e);
    if (!top.isEmpty())
        painter->drawText(band(-m_w / 2, -m_h / 2, m_w, m_h / 4), Qt::AlignCenter, top);
    // The state band lies under the bottom text.
    if (e.nDevType == FormulaDev_ZcpLed)
        paintLed(painter);
    else if (e.nDevType >= FormulaDev_AlarmOutput && e.nDevType <= FormulaDev_NAC4)
        paintEffectState(painter, true, ElementText::outputStateWord(e.nState));
    const QString bottom = ElementText::kindBottomText(e.nDevType);
    if (!bottom.isEmpty())
        painter->drawText(band(-m_w / 2, m_h / 4 + 2, m_w, m_h / 4 - 2), Qt::AlignHCenter | Qt::AlignTop,
                          bottom);
}

void CElementGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Only the first move of a drag gets here, before the base class can shift the item, so
    // m_pointOld is the true starting point. The stubs are hidden because they would no longer
    // meet their neighbours.
    if (!m_bMove) {
        m_bLeftLine = false;
        m_bRightLine = false;
        m_bMove = true;
        m_pointOld = pos();
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void CElementGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    // A plain click leaves m_bMove false and reports nothing. The signal comes last, when the base
    // class is done and the flag is reset for the next drag.
    if (m_bMove) {
        m_bMove = false;
        emit itemMove(m_pointOld, pos());
    }
}

void CElementGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    emit doubleClick(this);
}
