#ifndef EXPORTRUN_H
#define EXPORTRUN_H

#include "Excel/WzExcel.h"

#include <QStringList>

// One export walk: the workbook every node writes into, saved once at the
// end, and what the walk has come to.
struct ExportRun
{
    WzExcel book;
    QStringList sheets;     // the sheets written, in order
    bool canceled = false;
    QString error;          // why it failed; nothing is saved then
};

#endif // EXPORTRUN_H
