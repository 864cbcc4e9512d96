/*
 * Collects the texts of models and table widgets into string lists. The model versions read
 * display data, while the widget versions read the items and allow for cells or headers that have
 * none. rowLines() builds each line from rowTexts().
 */
#include "ViewTexts.h"

#include <QAbstractItemModel>
#include <QTableWidget>

QStringList columnTexts(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

QStringList headerTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    return texts;
}

QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    // A cell nobody filled has no item; its empty text keeps the later columns in place, so "a",
    // no item, "c" joins to "a||c".
    for (int column = 0; column < table->columnCount(); ++column)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

QStringList rowLines(const QTableWidget* table)
{
    QStringList lines;
    for (int row = 0; table && row < table->rowCount(); ++row)
        lines << rowTexts(table, row).join(QLatin1Char('|'));
    return lines;
}

QStringList headerTexts(const QTableWidget* table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}
