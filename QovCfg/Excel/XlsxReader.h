#ifndef XLSXREADER_H
#define XLSXREADER_H

#include <QString>

class XlsxBook;

// Reads the sheets of an .xlsx file: their names and order, and the text of
// every cell that holds a value (shared or inline strings, rich-text runs
// joined, numbers, booleans, error codes and the results of formulas).
// Formats, formulas and charts are not read.
class XlsxReader
{
public:
    // Replaces `book` with the workbook in the file at `path`. False, with
    // the reason in `error` and `book` left empty, when the file is no
    // workbook this reader understands.
    static bool read(const QString& path, XlsxBook& book, QString* error = nullptr);
};

#endif // XLSXREADER_H
