/*
 * Keeps a row's cells in a vector sorted by column, each column at most once; lookups and changes
 * both start from position(), which gives a cell's index or the one it would take.
 */
#include "Excel/XlsxRow.h"

#include <algorithm>

int XlsxRow::position(int column) const
{
    // Most calls look at or past the last cell.
    if (m_cells.isEmpty() || m_cells.constLast().column < column)
        return m_cells.size();
    const auto it = std::lower_bound(m_cells.cbegin(), m_cells.cend(), column,
                                     [](const Cell& cell, int c) { return cell.column < c; });
    return int(it - m_cells.cbegin());
}

QString XlsxRow::value(int column) const
{
    // With columns 1, 3 and 7, asking for 4 gives index 2, the cell of column 7, so the column is
    // compared too.
    const int at = position(column);
    return at < m_cells.size() && m_cells.at(at).column == column ? m_cells.at(at).text : QString();
}

void XlsxRow::set(int column, const QString& text)
{
    const int at = position(column);
    const bool held = at < m_cells.size() && m_cells.at(at).column == column;
    if (text.isEmpty()) {
        if (held)
            m_cells.remove(at);
    } else if (held) {
        m_cells[at].text = text;
    } else if (at == m_cells.size()) {
        m_cells.append(Cell{column, text});
    } else {
        m_cells.insert(at, Cell{column, text});
    }
}

bool XlsxRow::operator==(const XlsxRow& other) const
{
    // As cells are sorted and empty texts are not stored, equal rows match index by index,
    // whatever order they were set in.
    if (m_cells.size() != other.m_cells.size())
        return false;
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).column != other.m_cells.at(i).column || m_cells.at(i).text != other.m_cells.at(i).text)
            return false;
    }
    return true;
}
