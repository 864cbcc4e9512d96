/*
 * Draws a cell as two centred lines, the item text in the upper half and the tool tip text in the
 * lower.
 */
#include "QDelegateComboxItem.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

QDelegateComboxItem::QDelegateComboxItem(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void QDelegateComboxItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text cleared, the style draws background, selection and focus but not the text,
    // which would otherwise appear twice.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // The view uses the same painter for other cells, so the font change must be undone by
    // restore().
    painter->save();
    const QRect r = opt.rect;
    // A 31-pixel cell gives two halves of 15; the odd row at the bottom stays free.
    const int half = (r.bottom() - r.top() + 1) / 2;
    painter->setFont(opt.font);
    painter->drawText(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top() + half - 1)),
                      Qt::AlignHCenter | Qt::AlignBottom, text);
    painter->setFont(QFont(QStringLiteral("Arial"), 9));
    QTextOption wrap(Qt::AlignCenter);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter->drawText(QRectF(r.left() + 2, r.top() + half, r.right() - r.left() - 3, half),
                      index.data(Qt::ToolTipRole).toString(), wrap);
    painter->restore();
}
