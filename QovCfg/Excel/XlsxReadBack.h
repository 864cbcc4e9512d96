#ifndef XLSXREADBACK_H
#define XLSXREADBACK_H

#include <QString>

class XlsxBook;

// A written workbook read back before it may take the place of a file. The
// spreadsheet library writes each part into a temporary file of its own and
// zips whatever reached it: a write it could not finish (a full disk, a file
// size limit) leaves a part cut short in a package that opens.
class XlsxReadBack
{
public:
    // False, with the reason, unless each sheet of `book` written since it
    // was read (every sheet for a new workbook) holds in the file at `path`
    // exactly the book's cells, parsed as well-formed XML. For a new
    // workbook (`whole`) the file lists exactly the book's sheets and every
    // other part is checked as XlsxCarry::checkPackage() checks written parts.
    static bool check(const XlsxBook& book, const QString& path, bool whole, QString* error);
};

#endif // XLSXREADBACK_H
