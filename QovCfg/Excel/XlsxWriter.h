#ifndef XLSXWRITER_H
#define XLSXWRITER_H

#include <QString>

#include <atomic>
#include <functional>

class XlsxBook;

// Writes a workbook as an .xlsx file: its sheets in order, every cell as
// text (an inline string in the default style).
class XlsxWriter
{
public:
    // Writes `book` into a new file in the folder of `path`, then puts that
    // file in place of `path`. With a `source` (the file the book was read
    // from), the sheets that still hold their source part are carried over
    // from it as they stand. False, with the reason in `error`, when any
    // step fails; the file at `path` is then as it was. A `stop` set from
    // another thread ends the save at its next step, as a failure, unless
    // the file was put in place already.
    static bool save(const XlsxBook& book, const QString& path, QString* error = nullptr,
                     const QString& source = QString(), const std::atomic<bool>* stop = nullptr);

    // For tests: `watch` is called on the saving thread each time a sheet's
    // cells were handed to the library, with the count of such sheets so
    // far; a watch that blocks holds the save between two sheets. Set it
    // while no save runs; an empty one ends the watch.
    static void setSheetWatch(std::function<void(int)> watch);
};

#endif // XLSXWRITER_H
