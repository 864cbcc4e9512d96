#ifndef EXPORTFIGURE_H
#define EXPORTFIGURE_H

#include "Site.h"

// The spreadsheet export of every loop of the site into one new workbook
// (the walk's path: each loop's sheet written into the workbook, saved once)
// against a raw libxlsxwriter write of the same cells, in cells a second.
void figureExport(const SiteSize& size, int rounds);

#endif // EXPORTFIGURE_H
