#ifndef XLSXBOOK_H
#define XLSXBOOK_H

#include <QList>
#include <QMap>
#include <QString>

// A workbook in memory: its sheets in order, each holding cell texts by row
// and column (both counted from 1). Nothing else of a workbook is kept.
class XlsxBook
{
public:
    // The limits of the file format.
    enum { MaxRows = 1048576, MaxColumns = 16384, MaxText = 32767, MaxSheetName = 31 };

    // A sheet's cells: row number to column number to a text that is never empty.
    typedef QMap<int, QMap<int, QString>> Rows;

    int sheetCount() const { return m_sheets.size(); }
    QString sheetName(int sheet) const;
    // Position of the sheet of that name, compared without regard to case
    // as the file format does; -1 when there is none.
    int indexOf(const QString& name) const;
    // Appends an empty sheet; false for a name that is invalid or taken.
    bool addSheet(const QString& name);
    // Removes a sheet; the last sheet of a workbook stays.
    bool removeSheet(int sheet);

    QString cell(int sheet, int row, int column) const;
    // An empty text clears the cell. False (nothing changed) outside the
    // sheets, rows and columns of the format or for a text that is too long.
    bool setCell(int sheet, int row, int column, const QString& text);
    Rows rows(int sheet) const;

    void clear() { m_sheets.clear(); }

    // At most 31 characters, none of []:*?/\, not empty, not opened or
    // closed by an apostrophe.
    static bool isValidSheetName(const QString& name);

private:
    struct Sheet
    {
        QString name;
        Rows rows;
    };

    bool isSheet(int sheet) const { return sheet >= 0 && sheet < m_sheets.size(); }

    QList<Sheet> m_sheets;
};

#endif // XLSXBOOK_H
