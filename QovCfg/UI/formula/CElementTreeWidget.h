#ifndef CELEMENTTREEWIDGET_H
#define CELEMENTTREEWIDGET_H

#include <QTreeWidget>

class QDropEvent;
class QMimeData;

// A palette of element kinds: the drag source of new grid elements. It shows
// each row's picture above its text and takes no drops itself.
class CElementTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CElementTreeWidget(QWidget* parent = nullptr);

    static const char* mimeType() { return "image/x-zseries"; }

    // The payload that carries one of this palette's items; null for a row
    // that cannot be dragged (a group row, user data 0 in column 0).
    QMimeData* mimeDataFor(QTreeWidgetItem* item);
    // The side (1 cause, 2 effect) and kind of the palette item a drop
    // carries. False unless it comes from one of this program's palettes and
    // designates an item of it.
    static bool readDrop(const QDropEvent* event, int* side, int* kind);

    qreal m_w;
    qreal m_h;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeWidgetItem* itemAtPlace(int topIndex, int childIndex) const;
};

#endif // CELEMENTTREEWIDGET_H
