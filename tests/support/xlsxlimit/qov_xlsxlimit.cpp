// A program that exports a workbook of 16 sheets with the program's writer
// while its descriptor limit leaves it only a few descriptors more than it
// holds, as a program does that has used up nearly all of its own:
//
//   qov_xlsxlimit <folder>
//
// It saves once with room (the library is loaded then), then for every
// margin from 0 to 24 (from too few for the first sheet to more than the
// save needs, through every step of its close) sets the limit so that exactly that many more
// descriptors can be opened, saves into <folder>/limited.xlsx and prints
// "margin <n>: refused: <reason>" or "margin <n>: saved", followed by
// " (<k> descriptors left open)" when the save left some. At the end, the
// limit raised again, it saves once more and prints "saved again" or
// "refused again: <reason>". A crash is the fault it looks for.

#include "LiveObjects.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

// The limit under which exactly `margin` more descriptors can be opened:
// new descriptors take the lowest free numbers.
rlim_t limitLeaving(int margin)
{
    int free = 0;
    int number = 0;
    for (;; ++number) {
        if (fcntl(number, F_GETFD) < 0) {
            if (free == margin)
                break;
            ++free;
        }
    }
    return rlim_t(number);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: qov_xlsxlimit <folder>\n";
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    XlsxBook book;
    for (int sheet = 0; sheet < 16; ++sheet) {
        book.addSheet(QStringLiteral("Loop%1").arg(sheet + 1));
        for (int row = 1; row <= 40; ++row) {
            for (int column = 1; column <= 6; ++column)
                book.setCell(sheet, row, column, QStringLiteral("%1.%2.%3").arg(sheet).arg(row).arg(column));
        }
    }
    QString error;
    if (!XlsxWriter::save(book, folder.filePath("first.xlsx"), &error)) {
        out << "first save refused: " << error << "\n";
        return 1;
    }
    struct rlimit normal;
    getrlimit(RLIMIT_NOFILE, &normal);
    const QString path = folder.filePath("limited.xlsx");
    const int held = openDescriptors();
    for (int margin = 0; margin <= 24; ++margin) {
        struct rlimit tight = normal;
        tight.rlim_cur = limitLeaving(margin);
        setrlimit(RLIMIT_NOFILE, &tight);
        error.clear();
        const bool saved = XlsxWriter::save(book, path, &error);
        setrlimit(RLIMIT_NOFILE, &normal);
        out << "margin " << margin << (saved ? QStringLiteral(": saved") : QStringLiteral(": refused: ") + error);
        const int left = openDescriptors() - held;
        if (left != 0)
            out << " (" << left << " descriptors left open)";
        out << "\n";
        out.flush();
    }
    error.clear();
    out << (XlsxWriter::save(book, path, &error) ? QStringLiteral("saved again")
                                                  : QStringLiteral("refused again: ") + error)
        << "\n";
    return 0;
}
