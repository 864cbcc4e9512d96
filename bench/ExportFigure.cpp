#include "ExportFigure.h"

#include "Measure.h"
#include "TempProject.h"

#include "Excel/WzExcel.h"
#include "Excel/XlsxBook.h"
#include "Excel/XlsxReader.h"
#include "Excel/excelManager.h"
#include "Manager/devManager.h"

#include "Excel/XlsxLibrary.h"
#include "Excel/XlsxWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One sheet's cells as UTF-8, row by row, ready for the library.
struct RawSheet {
    QByteArray name;
    std::vector<std::vector<QByteArray>> rows;
};

typedef std::vector<std::unique_ptr<devManager>> Loops;

// The loops `from` to `to` (past the last) written into the workbook at
// `path`: a new one, or the one there with the sheets added (Add Sheets).
bool exportSite(const Loops& loops, size_t from, size_t to, const QString& path)
{
    WzExcel book(path);
    if (!book.open(false, false))
        return false;
    for (size_t i = from; i < to; ++i) {
        excelManager writer;
        writer.setDbManager(loops[i].get());
        if (!writer.writeTo(&book))
            return false;
    }
    if (book.isNewWorkbook())
        book.deleteWorkSheet(QStringLiteral("Sheet1"));
    return book.save();
}

bool exportSite(const Loops& loops, const QString& path)
{
    return exportSite(loops, 0, loops.size(), path);
}

// The library's own calls, reached as the program reaches them: loaded at the
// first save, so that the open figure's children start as the program does.
bool writeRaw(const std::vector<RawSheet>& sheets, const QString& path)
{
    const XlsxLibrary* lxw = XlsxLibrary::get(nullptr);
    if (!lxw)
        return false;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = lxw->workbookNewOpt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return false;
    for (const RawSheet& sheet : sheets) {
        lxw_worksheet* worksheet = lxw->workbookAddWorksheet(workbook, sheet.name.constData());
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                if (!sheet.rows[r][c].isEmpty())
                    lxw->worksheetWriteString(worksheet, lxw_row_t(r), lxw_col_t(c), sheet.rows[r][c].constData(),
                                              nullptr);
            }
        }
    }
    return lxw->workbookClose(workbook) == LXW_NO_ERROR;
}

// The cells of the exported file, read back: the baseline writes exactly
// them. Without the sheets of `skipped` (those a workbook held before).
std::vector<RawSheet> cellsOf(const QString& path, long* cells, const QStringList& skipped = QStringList())
{
    std::vector<RawSheet> sheets;
    XlsxBook book;
    if (!XlsxReader::read(path, book))
        return sheets;
    *cells = 0;
    for (int s = 0; s < book.sheetCount(); ++s) {
        if (skipped.contains(book.sheetName(s)))
            continue;
        RawSheet sheet;
        sheet.name = book.sheetName(s).toUtf8();
        const XlsxBook::Rows rows = book.rows(s);
        for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
            sheet.rows.resize(size_t(row.key()));
            std::vector<QByteArray>& cellsOfRow = sheet.rows[size_t(row.key() - 1)];
            for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
                cellsOfRow.resize(size_t(cell.key()));
                cellsOfRow[size_t(cell.key() - 1)] = cell.value().toUtf8();
                ++*cells;
            }
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// Sets the peak memory of this process to what it holds now.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && refs.write("5") == 1;
}

// Add Sheets: the loops of the later half of the controllers written into a
// workbook that holds those of the first half (its sheets carried over as
// they stand), the workbook read first as the export reads it; against a
// raw write of the added cells into a new file.
void figureAddSheets(const Loops& loops, const SiteSize& size, int rounds, const QString& folder)
{
    const size_t half = size_t(size.controllers / 2) * size_t(size.cards * 2);
    const QString base = folder + QStringLiteral("/base.xlsx");
    const QString added = folder + QStringLiteral("/added.xlsx");
    const QString raw = folder + QStringLiteral("/raw-added.xlsx");
    bool ok = half > 0 && half < loops.size() && exportSite(loops, 0, half, base);
    XlsxBook before;
    ok = ok && XlsxReader::read(base, before);
    QStringList kept;
    for (int s = 0; s < before.sheetCount(); ++s)
        kept << before.sheetName(s);
    // Once first, not counted: the baseline writes the cells it added.
    ok = ok && QFile::copy(base, added) && exportSite(loops, half, loops.size(), added);
    long cells = 0;
    const std::vector<RawSheet> sheets = ok ? cellsOf(added, &cells, kept) : std::vector<RawSheet>();
    const QList<QList<double>> m = inTurns(rounds, {
        [&]() {
            QFile::remove(added);
            ok = QFile::copy(base, added) && ok;
            return QList<double>{medianMs(1, [&]() { ok = exportSite(loops, half, loops.size(), added) && ok; })};
        },
        [&]() { return QList<double>{medianMs(1, [&]() { QFile::remove(raw); ok = writeRaw(sheets, raw) && ok; })}; },
    });
    if (!ok || sheets.empty())
        throw BenchFailure("the Add Sheets figure failed");
    printFigure(QStringLiteral("Add Sheets into a workbook of %1 sheets cells/s (%2 sheets added)")
                    .arg(kept.size()).arg(sheets.size()),
                cells / (m.at(0).value(0) / 1000), cells / (m.at(1).value(0) / 1000), QStringLiteral("cells/s"));
}

} // namespace

int childExportMemory(const QString& writer, int sheets, const QString& path)
{
    const bool product = writer == QLatin1String("product");
    if (!product && writer != QLatin1String("raw"))
        return 2;
    XlsxBook book;
    std::vector<RawSheet> raw;
    for (int s = 0; s < sheets; ++s) {
        book.addSheet(QStringLiteral("Loop%1").arg(s + 1));
        RawSheet sheet;
        sheet.name = book.sheetName(s).toUtf8();
        sheet.rows.resize(20);
        for (int r = 1; r <= 20; ++r) {
            for (int c = 1; c <= 6; ++c) {
                const QString text = QStringLiteral("%1.%2.%3").arg(s).arg(r).arg(c);
                if (product)
                    book.setCell(s, r, c, text);
                else
                    sheet.rows[size_t(r - 1)].push_back(text.toUtf8());
            }
        }
        if (!product)
            raw.push_back(std::move(sheet));
    }
    // Loaded before the start: the library's mapping is no part of a save.
    if (!XlsxLibrary::get(nullptr))
        return 1;
    QFile::remove(path);
    const bool reset = resetPeak();
    const long startKb = reset ? rssKb() : peakRssKb();
    QElapsedTimer timer;
    timer.start();
    const bool ok = product ? XlsxWriter::save(book, path) : writeRaw(raw, path);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!ok)
        return 1;
    std::printf("%ld %.3f\n", peakRssKb() - startKb, ms);
    return 0;
}

void figureExport(const SiteSize& size, int rounds)
{
    TempProject site;
    Site::buildRaw(size, Site::Commits::PerController);
    Loops loops;
    for (int id = 1; id <= size.controllers; ++id) {
        for (int loopId = 1; loopId <= size.cards * 2; ++loopId) {
            std::unique_ptr<devManager> loop(new devManager);
            loop->initData(id, loopId);
            loops.push_back(std::move(loop));
        }
    }
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("site.xlsx"));
    const QString raw = dir.filePath(QStringLiteral("raw.xlsx"));
    // One export first, not counted: the baseline writes its cells.
    bool ok = exportSite(loops, exported);
    long cells = 0;
    const std::vector<RawSheet> sheets = cellsOf(exported, &cells);
    const QList<QList<double>> m = inTurns(rounds, {
        [&]() { return QList<double>{medianMs(1, [&]() { QFile::remove(exported); ok = exportSite(loops, exported) && ok; })}; },
        [&]() { return QList<double>{medianMs(1, [&]() { QFile::remove(raw); ok = writeRaw(sheets, raw) && ok; })}; },
    });
    if (!ok || sheets.empty())
        throw BenchFailure("the export figure failed");
    const double exportMs = m.at(0).value(0);
    const double rawMs = m.at(1).value(0);
    printFigure(QStringLiteral("export whole site to xlsx cells/s (%1 sheets)").arg(sheets.size()),
                cells / (exportMs / 1000), cells / (rawMs / 1000), QStringLiteral("cells/s"));
    figureAddSheets(loops, size, rounds, dir.path());
}
