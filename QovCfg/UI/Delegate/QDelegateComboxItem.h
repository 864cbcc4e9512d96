#ifndef QDELEGATECOMBOXITEM_H
#define QDELEGATECOMBOXITEM_H

#include <QStyledItemDelegate>

// Paints a grid combo cell in two lines: the item text (a zone or device
// number) above its tool tip (the description).
class QDelegateComboxItem : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QDelegateComboxItem(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

#endif // QDELEGATECOMBOXITEM_H
