#ifndef XLSXCARRY_H
#define XLSXCARRY_H

#include <QString>
#include <QStringList>

class XlsxBook;

// Builds a workbook file from an existing one and a package of freshly
// written sheets. The sheets of the book that still hold their source part
// are carried over with every part they use (styles, shared strings,
// drawings, charts, defined names) byte for byte; the written sheets take
// the place of the sheets of their name or are added after the others.
// Only the lists that name the sheets change: the workbook's sheet list,
// its relations, the content types, and the custom property that says
// which panel each sheet belongs to. The calculation chain is dropped when
// a sheet of the old file is rewritten (the spreadsheet program rebuilds it).
// Those lists are edited by their XML structure, whatever their writer's
// whitespace, line ends, prefixes or attribute order, and the written file
// is read back (every part written again parsed but the written sheets',
// the sheet list checked) before it counts as done. The written sheets'
// parts are the caller's to read back (XlsxReadBack compares their cells).
class XlsxCarry
{
public:
    // `freshPath` holds the book's written sheets under their names, cells
    // as inline strings in the default style, so that they need neither the
    // old shared strings nor its styles. False, with the reason, when a
    // step fails or the written file does not read back whole; `outPath`
    // must then not replace anything.
    static bool assemble(const XlsxBook& book, const QString& sourcePath, const QString& freshPath,
                         const QString& outPath, QString* error);

    // The package checks of that read-back: false, with the reason, when
    // two entries of the file at `path` name one part (in any case), a part
    // of `written` is missing, no well-formed XML or without a content type,
    // or a relation names a part the file lacks, unless the same relation
    // of `sourcePath` lacked it already. The parts of `parsedElsewhere` are
    // checked as those of `written` but for their XML, which the caller reads.
    static bool checkPackage(const QString& path, const QStringList& written, const QString& sourcePath,
                             QString* error, const QStringList& parsedElsewhere = QStringList());
};

#endif // XLSXCARRY_H
