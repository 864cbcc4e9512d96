#ifndef XLSXLIBRARY_H
#define XLSXLIBRARY_H

#include <xlsxwriter.h>

#include <QString>

// The libxlsxwriter functions the writer calls, looked up when a workbook is
// first written. Linked to the program, the library and the cipher library
// it needs would be mapped at every start, for an export most sessions never
// make: that costs milliseconds before the window can open.
class XlsxLibrary
{
public:
    lxw_workbook* (*workbookNewOpt)(const char* filename, lxw_workbook_options* options) = nullptr;
    lxw_worksheet* (*workbookAddWorksheet)(lxw_workbook* workbook, const char* sheetname) = nullptr;
    lxw_error (*worksheetWriteString)(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* string,
                                      lxw_format* format) = nullptr;
    lxw_error (*workbookSetCustomPropertyString)(lxw_workbook* workbook, const char* name,
                                                 const char* value) = nullptr;
    lxw_error (*workbookClose)(lxw_workbook* workbook) = nullptr;
    // Frees a workbook without writing it: the way out after a refused
    // sheet, where closing would add a sheet of its own and fail on it.
    void (*workbookFree)(lxw_workbook* workbook) = nullptr;
    char* (*errorText)(lxw_error error_num) = nullptr;

    // The functions, loaded once; null, with the reason in `error`, when
    // the library or one of them cannot be found.
    static const XlsxLibrary* get(QString* error);
    // The library file the next export loads (by default the one the
    // program was built against); for tests of a missing library.
    static void setFileName(const QString& fileName);
    static QString fileName();
};

#endif // XLSXLIBRARY_H
