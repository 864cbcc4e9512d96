#include "Excel/XlsxSheetFiles.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void keepError(int* first, int error)
{
    if (*first == 0)
        *first = error;
}

// Closed by the library once the sheet went into the package, its last row
// written: the row array is not used again before the sheet's free, which
// skips an array it no longer has. Only the columns up to the sheet's last
// can hold a cell; an array still holding one is left to the library.
void releaseRowArray(lxw_worksheet* sheet)
{
    lxw_cell** const array = sheet->array;
    if (!array)
        return;
    if (sheet->dim_rowmin != LXW_ROW_MAX) {
        for (lxw_col_t column = 0; column <= sheet->dim_colmax && column < LXW_COL_MAX; ++column) {
            if (array[column])
                return;
        }
    }
    sheet->array = nullptr;
    std::free(array);
}
} // namespace

XlsxSheetFiles::~XlsxSheetFiles()
{
    for (const auto& file : m_files) {
        // The workbook is gone: its sheets are no longer to be touched.
        file->sheet = nullptr;
        if (!file->closed)
            std::fclose(file->stream);
    }
}

bool XlsxSheetFiles::adopt(lxw_worksheet* sheet)
{
    FILE* own = sheet->optimize_tmpfile;
    if (!own)
        return true;
    auto file = std::make_unique<File>();
    file->file = own;
    file->sheet = sheet;
    file->error = &m_error;
    const cookie_io_functions_t functions = {&XlsxSheetFiles::read, &XlsxSheetFiles::write, &XlsxSheetFiles::seek,
                                             &XlsxSheetFiles::close};
    file->stream = fopencookie(file.get(), "w+", functions);
    // The library writes a sheet's rows through `file`, which is that same
    // temporary file until the sheet is written into the package.
    const bool writesThere = sheet->file == own;
    if (!file->stream) {
        std::fclose(own);
        sheet->optimize_tmpfile = nullptr;
        if (writesThere)
            sheet->file = nullptr;
        return false;
    }
    // The buffer the library's own stream would have had (a stream of ours
    // would get BUFSIZ, twice that here): a workbook of hundreds of sheets
    // holds one for each.
    struct stat info;
    if (::fstat(fileno(own), &info) == 0 && info.st_blksize > 0) {
        file->buffer.reset(new char[size_t(info.st_blksize)]);
        std::setvbuf(file->stream, file->buffer.get(), _IOFBF, size_t(info.st_blksize));
    }
    sheet->optimize_tmpfile = file->stream;
    if (writesThere)
        sheet->file = file->stream;
    m_files.push_back(std::move(file));
    return true;
}

// The library's own stream is used for its descriptor only (nothing went
// through it before it was taken over), so there is one buffer, ours.
ssize_t XlsxSheetFiles::read(void* cookie, char* buffer, size_t size)
{
    const int fd = fileno(static_cast<File*>(cookie)->file);
    ssize_t got;
    do
        got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        keepError(static_cast<File*>(cookie)->error, errno);
    return got;
}

ssize_t XlsxSheetFiles::write(void* cookie, const char* buffer, size_t size)
{
    const int fd = fileno(static_cast<File*>(cookie)->file);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            keepError(static_cast<File*>(cookie)->error, put < 0 ? errno : ENOSPC);
            break;
        }
        done += size_t(put);
    }
    // A short count is the error: the stream marks itself failed.
    return ssize_t(done);
}

int XlsxSheetFiles::seek(void* cookie, off64_t* offset, int whence)
{
    const off64_t at = ::lseek64(fileno(static_cast<File*>(cookie)->file), *offset, whence);
    if (at < 0) {
        keepError(static_cast<File*>(cookie)->error, errno);
        return -1;
    }
    *offset = at;
    return 0;
}

int XlsxSheetFiles::close(void* cookie)
{
    File* file = static_cast<File*>(cookie);
    file->closed = true;
    if (file->sheet)
        releaseRowArray(file->sheet);
    return std::fclose(file->file) == 0 ? 0 : -1;
}
