#ifndef XLSXWRITER_H
#define XLSXWRITER_H

#include <QString>

class XlsxBook;

// Writes a workbook as an .xlsx file: its sheets in order, every cell as text.
class XlsxWriter
{
public:
    // Writes `book` into a new file in the folder of `path`, then puts that
    // file in place of `path`. False, with the reason in `error`, when any
    // step fails; the file at `path` is then as it was.
    static bool save(const XlsxBook& book, const QString& path, QString* error = nullptr);
};

#endif // XLSXWRITER_H
