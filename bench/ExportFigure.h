#ifndef EXPORTFIGURE_H
#define EXPORTFIGURE_H

#include "Site.h"

// The spreadsheet export of every loop of the site into one new workbook
// (the walk's path: each loop's sheet written into the workbook, saved once)
// against a raw libxlsxwriter write of the same cells, in cells a second;
// then Add Sheets of the later half of the controllers' loops into a
// workbook of the first half's, against a raw write of the added cells.
void figureExport(const SiteSize& size, int rounds);

// One save of a workbook of `sheets` sheets of 20 rows of 6 cells into
// `path`, in this process: by the program's writer (`writer` "product") or
// by the raw library with its allocator as it comes ("raw"). Prints the peak
// memory above the memory at its start in KiB and the milliseconds it took;
// the cells are made before. Returns the exit code.
int childExportMemory(const QString& writer, int sheets, const QString& path);

#endif // EXPORTFIGURE_H
