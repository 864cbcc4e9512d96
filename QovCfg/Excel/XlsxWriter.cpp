#include "Excel/XlsxWriter.h"

#include "COM/SystemError.h"
#include "Excel/XlsxBook.h"
#include "Excel/XlsxCarry.h"
#include "Excel/XlsxLibrary.h"
#include "Excel/XlsxReadBack.h"
#include "Excel/XlsxSheetFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(int)>& sheetWatch()
{
    static std::function<void(int)> watch;
    return watch;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool stopped(const std::atomic<bool>* stop, QString* error)
{
    return stop && *stop && !fail(error, QStringLiteral("the save was cancelled"));
}

QString lxwText(const XlsxLibrary& lxw, lxw_error code)
{
    return QString::fromUtf8(lxw.errorText(code));
}

// libxlsxwriter allocates and frees a compressor state for every part it
// zips. With glibc's sliding defaults each of those frees can hand the
// memory back to the system and the next part takes it again, page by page:
// fixed limits keep such blocks in the heap (up to 64 MiB of free heap is
// kept for the next use).
const int kHeapUpTo = 4 * 1024 * 1024;

void keepAllocatorMemory()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, kHeapUpTo);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done)
}

// Adding a sheet allocates its row array (128 KiB, of which a row uses a
// page or two). In the heap, calloc would clear it: 130 KiB held for every
// sheet until the workbook is closed, 150 MiB for a thousand sheets. While
// a sheet is added, such blocks are mappings of their own instead, whose
// untouched pages take no memory; nothing else is moved out of the heap.
lxw_worksheet* addWorksheet(const XlsxLibrary& lxw, lxw_workbook* workbook, const QString& name)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    lxw_worksheet* sheet = lxw.workbookAddWorksheet(workbook, name.toUtf8().constData());
    const int reason = errno;
    mallopt(M_MMAP_THRESHOLD, kHeapUpTo);
    errno = reason;
    return sheet;
}

// The text as UTF-8 in `buffer`, whose room is kept from cell to cell: most
// cells are plain ASCII and need no conversion of their own.
const char* utf8(const QString& text, QByteArray* buffer)
{
    const int size = text.size();
    buffer->resize(size);
    char* out = buffer->data();
    const ushort* in = text.utf16();
    for (int i = 0; i < size; ++i) {
        if (in[i] >= 0x80) {
            *buffer = text.toUtf8();
            return buffer->constData();
        }
        out[i] = char(in[i]);
    }
    return buffer->constData();
}

// Fills a workbook object with the sheets of `book` (only those written
// since the book was read, when `writtenOnly`); the sheets' files go to
// `files`.
bool fillWorkbook(const XlsxLibrary& lxw, lxw_workbook* workbook, const XlsxBook& book, bool writtenOnly,
                  XlsxSheetFiles* files, const std::atomic<bool>* stop, QString* error)
{
    int filled = 0;
    QByteArray text;
    for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
        if (writtenOnly && !book.sourcePart(sheet).isEmpty())
            continue;
        if (stopped(stop, error))
            return false;
        const QString name = book.sheetName(sheet);
        errno = 0;
        lxw_worksheet* worksheet = addWorksheet(lxw, workbook, name);
        const int reason = errno;
        if (!worksheet || !files->adopt(worksheet)) {
            // The names are checked before: what fails here is the sheet's
            // temporary file (no descriptor, no room) or memory.
            QString text = QStringLiteral("sheet \"%1\" refused").arg(name);
            if (reason != 0)
                text += QStringLiteral(": ") + SystemError::text(reason);
            return fail(error, text);
        }
        const XlsxBook::Rows rows = book.rows(sheet);
        for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
            for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
                const lxw_error code = lxw.worksheetWriteString(worksheet, static_cast<lxw_row_t>(row.key() - 1),
                                                                static_cast<lxw_col_t>(cell.key() - 1),
                                                                utf8(cell.value(), &text), nullptr);
                if (code != LXW_NO_ERROR)
                    return fail(error, QStringLiteral("cell %1/%2 of \"%3\": %4")
                                           .arg(row.key()).arg(cell.key()).arg(name, lxwText(lxw, code)));
            }
        }
        if (sheetWatch())
            sheetWatch()(++filled);
    }
    for (const auto& property : XlsxBook::panelsProperties(book.sheetPanelsText())) {
        const lxw_error code = lxw.workbookSetCustomPropertyString(workbook, property.first.toUtf8().constData(),
                                                                   property.second.toUtf8().constData());
        if (code != LXW_NO_ERROR)
            return fail(error, QStringLiteral("sheet panels: %1").arg(lxwText(lxw, code)));
    }
    return true;
}

// Writes the sheets with libxlsxwriter. Constant memory mode writes rows as
// they come, in the order the book keeps them, as inline strings.
bool writeSheets(const XlsxBook& book, const QString& path, bool writtenOnly, const std::atomic<bool>* stop,
                 QString* error)
{
    const XlsxLibrary* lxw = XlsxLibrary::get(error);
    if (!lxw)
        return false;
    keepAllocatorMemory();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = lxw->workbookNewOpt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return fail(error, QStringLiteral("cannot start a workbook"));
    // Outlives the workbook's close or free, then closes what the library
    // left open.
    XlsxSheetFiles files;
    QString reason;
    if (!fillWorkbook(*lxw, workbook, book, writtenOnly, &files, stop, &reason)) {
        // Nothing is written: closing a workbook whose sheet was refused
        // would add a default sheet, be refused again and read the missing
        // sheet.
        lxw->workbookFree(workbook);
        return fail(error, reason);
    }
    // Closing writes the file and frees the workbook, whether it worked or not.
    const lxw_error closed = lxw->workbookClose(workbook);
    if (closed != LXW_NO_ERROR)
        return fail(error, QStringLiteral("writing %1 failed: %2").arg(path, lxwText(*lxw, closed)));
    if (files.error() != 0)
        return fail(error, QStringLiteral("writing %1 failed: a sheet's temporary file: %2")
                               .arg(path, SystemError::text(files.error())));
    return true;
}

// The library zips whatever reached its temporary file of each part,
// however much of the part that was: only a workbook that reads back whole
// may be put in place.
bool readsBack(const XlsxBook& book, const QString& path, bool whole, QString* error)
{
    QString reason;
    if (XlsxReadBack::check(book, path, whole, &reason))
        return true;
    return fail(error, QStringLiteral("the written workbook does not read back whole (%1); the file was not changed")
                           .arg(reason));
}

// Flushes a written file to the disk before it replaces the old one.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The temporary file is private to its owner; the workbook gets the rights
// of the file it replaces, or those of a new file.
void keepPermissions(const QString& tempPath, const QFileInfo& target)
{
    if (target.exists()) {
        QFile::setPermissions(tempPath, target.permissions());
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(tempPath).constData(), 0666 & ~mask);
}

} // namespace

void XlsxWriter::setSheetWatch(std::function<void(int)> watch)
{
    sheetWatch() = std::move(watch);
}

bool XlsxWriter::save(const XlsxBook& book, const QString& path, QString* error, const QString& source,
                      const std::atomic<bool>* stop)
{
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(error, QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), temp.errorString()));
    temp.close();
    const QString tempPath = temp.fileName();

    if (source.isEmpty()) {
        if (!writeSheets(book, tempPath, false, stop, error) || stopped(stop, error))
            return false;
        if (!readsBack(book, tempPath, true, error))
            return false;
    } else {
        // The written sheets go into a workbook of their own first; the
        // final file joins them to the parts of the source.
        QTemporaryFile fresh(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!fresh.open())
            return fail(error, QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), fresh.errorString()));
        fresh.close();
        // The carry reads the parts it wrote back; the written sheets'
        // cells are checked in the file that will take the old one's place.
        if (!writeSheets(book, fresh.fileName(), true, stop, error) || stopped(stop, error)
            || !XlsxCarry::assemble(book, source, fresh.fileName(), tempPath, error) || stopped(stop, error)
            || !readsBack(book, tempPath, false, error))
            return false;
    }
    if (!syncFile(tempPath))
        return fail(error, QStringLiteral("cannot flush %1").arg(tempPath));

    keepPermissions(tempPath, target);
    if (stopped(stop, error))
        return false;
    // rename() replaces the old file in one step: a reader sees the old
    // workbook or the new one, never a part of either.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    temp.setAutoRemove(false);
    return true;
}
