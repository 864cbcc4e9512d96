/*
 * Plays a user's mouse work on a formula page: it finds the palette and the grid among the page's
 * child widgets, then either hands the grid's viewport Qt drag events or sets the selection on its
 * scene. Nothing is kept between calls, so both functions look the widgets up anew and leave
 * quietly when one is not there.
 */
#include "FormulaGrid.h"

#include "UI/formula/CElementContainer.h"
#include "UI/formula/CElementGraphicsItem.h"
#include "UI/formula/CElementTreeWidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QMimeData>

namespace FormulaGrid {

bool drop(QWidget* page, bool cause, int kind)
{
    auto* palette = page->findChild<CElementTreeWidget*>(cause ? "m_pInElementTree" : "m_pOutElementTree");
    CElementContainer* grid = page->findChild<CElementContainer*>();
    if (!palette || !grid)
        return false;
    QTreeWidgetItem* group = palette->topLevelItem(0);
    QTreeWidgetItem* source = nullptr;
    for (int i = 0; group && i < group->childCount(); ++i)
        if (group->child(i)->data(1, Qt::UserRole).toInt() == kind)
            source = group->child(i);
    if (!source)
        return false;
    // Row 0 in both cases: a cause goes to column 0, an effect one past maxColNum, so with
    // maxColNum 3 to column 4.
    const QPointF scene = cause ? QPointF(grid->getColtoX(0), grid->getRowtoY(0))
                                : QPointF(grid->getColtoX(int(grid->maxColNum) + 1), grid->getRowtoY(0));
    const QPoint at = grid->mapFromScene(scene);
    QMimeData* data = palette->mimeDataFor(source);
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // Starting from ignored, an accepted event at the end means a handler took the drop.
    event.ignore();
    QApplication::sendEvent(grid->viewport(), &event);
    delete data;
    return event.isAccepted();
}

void select(QWidget* page, const FEPtr& element)
{
    CElementContainer* grid = page->findChild<CElementContainer*>();
    if (!grid || !grid->scene())
        return;
    QGraphicsScene* scene = grid->scene();
    scene->clearSelection();
    for (QGraphicsItem* i : scene->items())
        if (auto* cell = dynamic_cast<CElementGraphicsItem*>(i))
            cell->setSelected(cell->m_element == element);
}

} // namespace FormulaGrid
