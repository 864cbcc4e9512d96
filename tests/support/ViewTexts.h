#ifndef VIEWTEXTS_H
#define VIEWTEXTS_H

#include <QStringList>

class QAbstractItemModel;
class QTableWidget;

// What a table shows, as texts, for comparing with what a user should see.

// The display texts of one column, top to bottom.
QStringList columnTexts(const QAbstractItemModel* model, int column);
// The horizontal header captions, left to right.
QStringList headerTexts(const QAbstractItemModel* model);
// The texts of one row of a table widget; an empty cell gives "".
QStringList rowTexts(const QTableWidget* table, int row);
// Every row of a table widget, its texts joined by '|'; none without a table.
QStringList rowLines(const QTableWidget* table);
// The horizontal header labels of a table widget; a missing label gives "".
QStringList headerTexts(const QTableWidget* table);

#endif // VIEWTEXTS_H
