#ifndef WZEXCEL_H
#define WZEXCEL_H

#include "Excel/ExportLookups.h"
#include "Excel/XlsxBook.h"

#include <QString>
#include <QStringList>

#include <memory>

class XlsxSaveJob;

// One workbook file: opened (read, or started new with the one sheet
// "Sheet1"), its sheets found, added and deleted by name, cells read and
// written as text, and saved. Sheets, rows and columns count from 1.
// Saving carries the sheets that were not written over from the old file
// as they stand. A symbolic link is followed: its target is written.
class WzExcel
{
public:
    WzExcel();
    explicit WzExcel(const QString& fileName);
    ~WzExcel();

    void setFileName(QString fileName);
    // Whether open() ignores an existing file and starts a new workbook,
    // which then replaces the file when saved.
    void setNewWorkbook(bool newWorkbook) { m_bReplace = newWorkbook; }
    // Why the last open() or save() failed.
    QString errorString() const { return m_error; }

    // Reads the file when it exists, else starts a new workbook. False for
    // an empty file name, a file that cannot be written or that is no
    // readable workbook (which is then left alone). There is no window, so
    // both flags mean nothing.
    bool open(bool visible, bool displayAlerts);
    bool setVisible(bool visible);
    // True when open() started a new workbook rather than reading a file.
    bool isNewWorkbook() const { return m_bNewBook; }
    QStringList sheetNames() const;

    // Chooses the sheet of that name (case does not count); a name no sheet
    // has, or a null name, chooses the first sheet.
    bool setCurrentWorkSheet(const QString& sheetName);
    // Appends an empty sheet; false when the name is taken or invalid.
    bool createWorkSheet(const QString& sheetName);
    // Empties the sheet of that name; false when there is none.
    bool clearWorkSheet(const QString& sheetName);
    // The sheet that takes data of a panel (0: of the whole project) under
    // `sheetName`: that sheet when it is new or holds the same panel's data
    // or data of no known panel; when it holds another panel's data, the
    // name followed by "_P" and the panel id. The sheet is emptied, made
    // current and recorded as the panel's; the result is its name (empty
    // when no sheet could be made).
    QString claimWorkSheet(const QString& sheetName, int panelId);
    // Deletes the first sheet of that name; true also when there is none.
    // False for the last sheet of the workbook, which stays.
    bool deleteWorkSheet(const QString& sheetName);

    QString getValue(const int& row, const int& column);
    // Writes the text as it is ("007" stays "007"); an empty text clears the cell.
    bool insertValue(const int& row, const int& column, const QString& value);
    // The row's cells from column 1 on, one text each; a cell that cannot
    // be written is left out and told, as insertValue() does.
    bool insertRow(int row, const QStringList& values);

    // Writes the workbook to its file; false when it could not be written
    // completely (the old file then stays as it was).
    bool save();
    bool saveAs(const QString& fileName);
    // The save of the workbook as it stands into its file, not started, to
    // run on a thread of its own; null, with errorString(), when the file
    // cannot be written.
    std::unique_ptr<XlsxSaveJob> saveJob();

    void release();
    void close() { release(); }

    // What the rows written into this workbook are looked up in, kept with
    // it so that an export reads them once; null until set, and after release().
    ExportLookupsPtr lookups() const { return m_lookups; }
    void setLookups(const ExportLookupsPtr& lookups) { m_lookups = lookups; }

private:
    bool checkOpen(const char* operation) const;
    bool checkSheet(const char* operation) const;
    bool fail(const QString& reason);
    // The file a save of `name` writes; empty, with errorString(), when none may be written.
    QString saveTarget(const QString& name);

    QString fileName;
    QString m_source;       // the file the book was read from
    QString m_error;
    bool m_bReplace = false;
    bool isOpened = false;
    bool m_bNewBook = false;
    XlsxBook m_book;
    int m_nCurrentSheet = -1;
    ExportLookupsPtr m_lookups;
};

#endif // WZEXCEL_H
