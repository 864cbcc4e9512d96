#ifndef TABLEDRIVER_H
#define TABLEDRIVER_H

#include <QModelIndex>
#include <QPoint>
#include <QStringList>

class QTableView;
class QWidget;

// Works the table views as a user does: drags, double clicks, right
// clicks, choices in drop-down editors and typed texts.

// Presses on one cell, drags to the other and releases: selects the range.
void dragSelect(QTableView* view, int fromRow, int fromColumn, int toRow, int toColumn);
// Double-clicks a cell; the editor it opened, or null.
QWidget* doubleClickCell(QTableView* view, int row, int column);
// A click on the check box drawn in a cell.
void clickCheckBox(QTableView* view, int row, int column);
// Right-clicks a cell: the view's context menu request.
void rightClickCell(QTableView* view, int row, int column);
// Right-clicks a cell and closes the menu that opens: its entries without
// their "&" marks; none for an empty menu or none at all.
QStringList contextMenuEntries(QTableView* view, int row, int column);
// Opens the drop-down of an open editor and clicks the entry with that
// text; false when the editor is no drop-down or has no such entry.
bool chooseEntry(QWidget* editor, const QString& text);
// Types into an open line editor (or editable drop-down) and presses Enter.
bool typeAndEnter(QWidget* editor, const QString& text);
// The captions of the columns the view shows, left to right.
QStringList visibleHeaderTexts(QTableView* view);
// Lets queued events and deferred deletions run.
void settleEvents();

#endif // TABLEDRIVER_H
