/*
 * Handles both ends of a palette drag. startDrag packs the current row through mimeDataFor;
 * readDrop finds the palette again, follows the stored indexes to the row and takes side and kind
 * from the row itself. The payload is three qint32 values, side, top-level index and child index,
 * and writer and reader must keep that order. The indexes are positions, so they name the right
 * row only while the palette is not refilled in between.
 */
#include "CElementTreeWidget.h"

#include "CElementMimeData.h"
#include "COM/config.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QPixmap>

CElementTreeWidget::CElementTreeWidget(QWidget* parent) : QTreeWidget(parent), m_w(96.0), m_h(96.0)
{
    // Without this Qt would not deliver the drag events handled below.
    setAcceptDrops(true);
    setDragEnabled(true);
}

QMimeData* CElementTreeWidget::mimeDataFor(QTreeWidgetItem* item)
{
    // A row of another tree is refused because the indexes below count within this one.
    if (!item || item->treeWidget() != this || item->data(0, Qt::UserRole).toInt() == 0)
        return nullptr;
    QTreeWidgetItem* parent = item->parent();
    const qint32 top = indexOfTopLevelItem(parent ? parent : item);
    // A child index of -1 marks a top-level row. Only one level of nesting can be described: for a
    // deeper row the parent is not top-level, so top becomes -1 and the row is not found again.
    const qint32 child = parent ? parent->indexOfChild(item) : -1;

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(item->data(0, Qt::UserRole).toInt()) << top << child;
    CElementMimeData* data = new CElementMimeData(this);
    data->setData(QString::fromLatin1(mimeType()), bytes);
    return data;
}

QTreeWidgetItem* CElementTreeWidget::itemAtPlace(int topIndex, int childIndex) const
{
    // Both lookups return null for an index out of range, so a place beyond the tree gives null.
    QTreeWidgetItem* item = topLevelItem(topIndex);
    if (item && childIndex >= 0)
        item = item->child(childIndex);
    return item;
}

bool CElementTreeWidget::readDrop(const QDropEvent* event, int* side, int* kind)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType())))
        return false;
    // A drag of this process names its palette as the source; a drop made by
    // the program itself (no drag running) still carries its own payload object.
    const CElementTreeWidget* palette = qobject_cast<CElementTreeWidget*>(event->source());
    if (!palette) {
        const CElementMimeData* own = qobject_cast<const CElementMimeData*>(data);
        palette = own ? own->palette() : nullptr;
    }
    if (!palette)
        return false;

    QDataStream in(data->data(QString::fromLatin1(mimeType())));
    qint32 payloadSide = 0;
    qint32 top = -1;
    qint32 child = -1;
    in >> payloadSide >> top >> child;
    // A payload shorter than twelve bytes runs past its end and is refused here.
    if (in.status() != QDataStream::Ok)
        return false;
    const QTreeWidgetItem* item = palette->itemAtPlace(top, child);
    if (!item)
        return false;
    const int itemSide = item->data(0, Qt::UserRole).toInt();
    // The row must be draggable and on the side the payload names. The outputs are written only
    // after this last check, so they stay untouched when the result is false.
    if (itemSide == 0 || itemSide != payloadSide)
        return false;
    *side = itemSide;
    *kind = item->data(1, Qt::UserRole).toInt();
    return true;
}

void CElementTreeWidget::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    QMimeData* data = mimeDataFor(item);
    if (!data)
        return;
    // Half the cell size: the default 96 by 96 gives a 48 by 48 picture, stretched if the image is
    // not square.
    const QPixmap picture = config::instance()
                                ->getDeviceImage(item->data(1, Qt::UserRole).toInt())
                                ->scaled(int(m_w / 2), int(m_h / 2), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
    // The drag takes ownership of the payload, and Qt disposes of the drag object itself, so
    // neither is deleted here.
    QDrag* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    drag->setPixmap(picture);
    // The base class removes the dragged rows after a move; this override does not, so the row
    // stays in the palette.
    drag->exec(Qt::MoveAction);
}

void CElementTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(mimeType())))
        event->accept();
    else
        event->ignore();
}

void CElementTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(mimeType())))
        event->accept();
    else
        event->ignore();
}

void CElementTreeWidget::dropEvent(QDropEvent* event)
{
    // The enter and move handlers accept the format, but the drop itself is refused, so the rows
    // cannot be rearranged by dragging.
    event->ignore();
}

void CElementTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem centred(option);
    centred.decorationPosition = QStyleOptionViewItem::Top;
    centred.decorationAlignment = Qt::AlignHCenter;
    centred.displayAlignment = Qt::AlignHCenter;
    QTreeWidget::drawRow(painter, centred, index);
}
