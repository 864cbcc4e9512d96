#ifndef XLSXSHEETFILES_H
#define XLSXSHEETFILES_H

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>
#include <vector>

// The temporary files of a workbook's sheets in constant memory mode.
// libxlsxwriter opens one for each sheet when the sheet is added and closes
// it only when it writes that sheet into the package: a close that fails
// before (no space, no descriptor, a zip error) leaves the files of the
// sheets still to come open, and a sheet that got no cell keeps its file
// even after a close that worked. Each sheet's file therefore reaches the
// library through a stream of ours, which tells whether the library closed
// it; what it left open is closed when this object goes, after the
// workbook was closed or freed.
//
// The library's close of a sheet's file also marks the end of the sheet's
// row array (a pointer for each of the 16,384 columns): the sheet is in the
// package then, and only the array's free is left. That free reads every
// pointer, which faults in each page of an array whose rows touched one or
// two; the array is freed at the file's close instead.
class XlsxSheetFiles
{
public:
    XlsxSheetFiles() = default;
    ~XlsxSheetFiles();
    XlsxSheetFiles(const XlsxSheetFiles&) = delete;
    XlsxSheetFiles& operator=(const XlsxSheetFiles&) = delete;

    // Takes over the file of a sheet just added, before any cell went into
    // it. False when no stream can be made: the file is then closed and the
    // sheet holds none, so the workbook may only be freed, not closed.
    bool adopt(lxw_worksheet* sheet);
    // The error of the first write or read of a sheet's file that failed
    // (0: none). The library does not look: a sheet whose rows did not all
    // reach its file would go into the package cut short.
    int error() const { return m_error; }

private:
    struct File
    {
        FILE* file = nullptr;   // the library's, written and read through its descriptor
        lxw_worksheet* sheet = nullptr;     // while the library may close the file
        FILE* stream = nullptr; // ours, which the library holds in its place
        std::unique_ptr<char[]> buffer;     // the stream's
        bool closed = false;
        int* error = nullptr;   // the set's first error
    };

    static ssize_t read(void* cookie, char* buffer, size_t size);
    static ssize_t write(void* cookie, const char* buffer, size_t size);
    static int seek(void* cookie, off64_t* offset, int whence);
    static int close(void* cookie);

    std::vector<std::unique_ptr<File>> m_files;
    int m_error = 0;
};

#endif // XLSXSHEETFILES_H
