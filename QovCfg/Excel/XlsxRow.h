#ifndef XLSXROW_H
#define XLSXROW_H

#include <QString>
#include <QVector>

// One row of a sheet: column number (from 1) to a text that is never empty,
// in column order. Rows are written and read left to right, so a cell
// nearly always goes at the end: one block a row, not a node a cell.
class XlsxRow
{
public:
    struct Cell
    {
        int column;
        QString text;
    };

    // Walks the cells in column order, as a map's iterator would.
    class const_iterator
    {
    public:
        explicit const_iterator(const Cell* cell = nullptr) : m_cell(cell) {}
        int key() const { return m_cell->column; }
        const QString& value() const { return m_cell->text; }
        const QString& operator*() const { return m_cell->text; }
        const_iterator& operator++()
        {
            ++m_cell;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_cell == other.m_cell; }
        bool operator!=(const const_iterator& other) const { return m_cell != other.m_cell; }

    private:
        const Cell* m_cell;
    };

    const_iterator cbegin() const { return const_iterator(m_cells.constData()); }
    const_iterator cend() const { return const_iterator(m_cells.constData() + m_cells.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

    bool isEmpty() const { return m_cells.isEmpty(); }
    int size() const { return m_cells.size(); }
    // The cell's text; empty where the row holds none.
    QString value(int column) const;
    // An empty text removes the cell.
    void set(int column, const QString& text);
    void reserve(int cells) { m_cells.reserve(cells); }

    bool operator==(const XlsxRow& other) const;
    bool operator!=(const XlsxRow& other) const { return !(*this == other); }

private:
    // The first cell at or after `column`.
    int position(int column) const;

    QVector<Cell> m_cells;
};

Q_DECLARE_TYPEINFO(XlsxRow::Cell, Q_MOVABLE_TYPE);

#endif // XLSXROW_H
