#ifndef LAYOUTCHECK_H
#define LAYOUTCHECK_H

#include <QStringList>

class QWidget;

// What a user sees wrong in the layout of a dialog as it is shown, one line
// per fault (empty when none):
// - a field (label with text, button, combo box, line edit, spin box, list or
//   table) that lies less than `margin` pixels inside the dialog's contents
//   rectangle, or past it;
// - a text that does not fit its widget: a label, a button, the current text
//   of a combo box, a table's header section;
// - a pop-up (a dialog that is a child widget) that reaches past its parent.
// Hidden widgets, containers, and the parts of combo boxes, spin boxes and
// views are left out, and so are the widgets named in `edgeToEdge` (a title
// strip that spans the dialog).
QStringList layoutFaults(QWidget* dialog, int margin, const QStringList& edgeToEdge = {});

#endif // LAYOUTCHECK_H
