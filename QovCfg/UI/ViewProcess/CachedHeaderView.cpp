/*
 * Gives a table view headers that look up a caption's size by its text before measuring it.
 * install swaps them in with the old headers' settings; from then on sectionSizeFromContents asks
 * measuredAsUsual whether the text can stand for the section, and uses the map only then. Font and
 * style changes empty the map.
 */
#include "CachedHeaderView.h"

#include <QEvent>
#include <QTableView>

namespace {

CachedHeaderView* takeOver(const QHeaderView* old, QTableView* view)
{
    auto* header = new CachedHeaderView(old->orientation(), view);
    header->setObjectName(old->objectName());
    header->setSectionsClickable(old->sectionsClickable());
    header->setSectionsMovable(old->sectionsMovable());
    header->setHighlightSections(old->highlightSections());
    header->setStretchLastSection(old->stretchLastSection());
    header->setCascadingSectionResizes(old->cascadingSectionResizes());
    header->setDefaultAlignment(old->defaultAlignment());
    header->setSortIndicatorShown(old->isSortIndicatorShown());
    header->setHidden(old->isHidden());
    return header;
}

} // namespace

CachedHeaderView::CachedHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void CachedHeaderView::install(QTableView* view)
{
    if (!view)
        return;
    // takeOver reads the old header before the view is given the new one, since the view may
    // delete the old one then. A header that is already cached stays, with its sizes.
    if (!qobject_cast<CachedHeaderView*>(view->horizontalHeader()))
        view->setHorizontalHeader(takeOver(view->horizontalHeader(), view));
    if (!qobject_cast<CachedHeaderView*>(view->verticalHeader()))
        view->setVerticalHeader(takeOver(view->verticalHeader(), view));
}

// Also true without a model, so the caller can use model() unchecked once this returns false.
bool CachedHeaderView::measuredAsUsual(int logicalIndex) const
{
    const QAbstractItemModel* source = model();
    if (!source || isSortIndicatorShown())
        return true;
    // Any of these could give two sections with the same text different sizes, and the map's key
    // is the text alone.
    for (int role : {Qt::SizeHintRole, Qt::FontRole, Qt::DecorationRole}) {
        if (source->headerData(logicalIndex, orientation(), role).isValid())
            return true;
    }
    return false;
}

QSize CachedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    if (measuredAsUsual(logicalIndex))
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    ensurePolished(); // the font to measure with is the polished one
    // A new font reaches the viewport, which measures again, before the
    // header hears of it.
    if (font() != m_measuredFont) {
        m_sizes.clear();
        m_measuredFont = font();
    }
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const auto found = m_sizes.constFind(text);
    if (found != m_sizes.constEnd())
        return *found;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    m_sizes.insert(text, size);
    return size;
}

void CachedHeaderView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        m_sizes.clear();
    QHeaderView::changeEvent(event);
}

bool CachedHeaderView::viewportEvent(QEvent* event)
{
    // The viewport gets a style change event of its own; the sizes go before the base class
    // handles it and may measure again.
    if (event->type() == QEvent::StyleChange)
        m_sizes.clear();
    return QHeaderView::viewportEvent(event);
}
