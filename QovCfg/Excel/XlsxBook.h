#ifndef XLSXBOOK_H
#define XLSXBOOK_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "Excel/XlsxRow.h"

// A workbook in memory: its sheets in order, each holding cell texts by row
// and column (both counted from 1). A sheet read from a file remembers its
// part there until it is changed, so that saving can carry the part over as
// it stands (formats, formulas, charts and all) instead of rewriting it.
class XlsxBook
{
public:
    // The limits of the file format.
    enum { MaxRows = 1048576, MaxColumns = 16384, MaxText = 32767, MaxSheetName = 31 };

    // A sheet's cells: row number to its row, which holds no empty text.
    typedef QMap<int, XlsxRow> Rows;

    int sheetCount() const { return m_sheets.size(); }
    QString sheetName(int sheet) const;
    // Position of the sheet of that name, compared without regard to case
    // as the file format does; -1 when there is none.
    int indexOf(const QString& name) const;
    // Appends an empty sheet; false for a name that is invalid or taken.
    bool addSheet(const QString& name);
    // Removes a sheet; the last sheet of a workbook stays.
    bool removeSheet(int sheet);
    // Empties a sheet: it holds no cell afterwards.
    bool clearSheet(int sheet);

    // The part of the file the sheet was read from; empty once the sheet
    // was changed or when it was made in memory.
    QString sourcePart(int sheet) const;
    void setSourcePart(int sheet, const QString& part);

    // The panel whose data each sheet holds, by sheet name; -1 when unknown.
    int sheetPanel(const QString& name) const;
    void setSheetPanel(const QString& name, int panelId);
    // "name:panel" pairs joined by "/" (characters no sheet name holds),
    // for sheets of this workbook only; and the reverse.
    QString sheetPanelsText() const;
    void setSheetPanelsText(const QString& text);
    // The custom document properties that hold a sheetPanelsText(), by
    // name: "QovCfg sheet panels", then "... 2", "... 3" as the text needs
    // them (a text property holds at most 255 characters); and the text
    // joined again from the properties of a file.
    static QList<QPair<QString, QString>> panelsProperties(const QString& text);
    static QString panelsText(const QMap<QString, QString>& properties);
    static bool isPanelsProperty(const QString& name);

    QString cell(int sheet, int row, int column) const;
    // An empty text clears the cell. False (nothing changed) outside the
    // sheets, rows and columns of the format or for a text that is too long.
    bool setCell(int sheet, int row, int column, const QString& text);
    // The row's columns from 1 to the list's size set as setCell() would,
    // those after it kept; false (nothing changed) where one cell would be.
    bool setRow(int sheet, int row, const QStringList& texts);
    Rows rows(int sheet) const;

    void clear()
    {
        m_sheets.clear();
        m_panels.clear();
    }

    // At most 31 characters, none of []:*?/\, not empty, not opened or
    // closed by an apostrophe.
    static bool isValidSheetName(const QString& name);

private:
    struct Sheet
    {
        QString name;
        Rows rows;
        QString sourcePart;
    };

    bool isSheet(int sheet) const { return sheet >= 0 && sheet < m_sheets.size(); }

    QList<Sheet> m_sheets;
    QMap<QString, int> m_panels;    // by sheet name in lower case
};

#endif // XLSXBOOK_H
