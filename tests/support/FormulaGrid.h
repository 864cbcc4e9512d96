#ifndef FORMULAGRID_H
#define FORMULAGRID_H

#include "COM/global.h"

class QWidget;

// The grid of a graphic formula page worked as a user does.
namespace FormulaGrid {

// Drops the palette kind on the first cause cell (a cause) or right of the
// relation (an effect) of the page's grid, as a drag from the palette does.
// True when the grid took it.
bool drop(QWidget* page, bool cause, int kind);

// Selects the element's cell, and only it.
void select(QWidget* page, const FEPtr& element);

} // namespace FormulaGrid

#endif // FORMULAGRID_H
