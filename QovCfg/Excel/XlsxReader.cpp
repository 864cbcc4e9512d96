/*
 * Fills an XlsxBook with the sheets, cell texts and panels text of an .xlsx file. The shared
 * strings are read before the sheets, because cells refer to them by position. Each worksheet then
 * goes through a SheetReader, which follows the row and cell elements, turns each stored value
 * into text and puts it into the book. The first error ends the read, and the book is left empty
 * rather than half filled.
 */
#include "Excel/XlsxReader.h"

#include "Excel/XlsxBook.h"

#include "Excel/XlsxPackage.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// The text of an <si> or <is> element: its <t> texts in order, those of
// phonetic runs (<rPh>) left out. The reader stands on the opening element.
QString readRichText(QXmlStreamReader& xml)
{
    // A copy, since the view that name() returns does not outlast the next readNext().
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Runs nest their texts, so any depth is searched: two runs with "Ab" and "cd" give
            // "Abcd". The counter shuts out every text until the phonetic run closes.
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// A string's place in the list is the index that cells store, so an empty item must still add an
// entry.
QStringList readSharedStrings(const QByteArray& data, bool* ok)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << readRichText(xml);
    }
    *ok = !xml.hasError();
    return strings;
}

// "AB12" as row 12, column 28; false for anything else.
bool parseReference(const QStringRef& ref, int* row, int* column)
{
    int i = 0;
    int col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        // Letters count in base 26 with A as 1: "AB" gives 1, then 1 * 26 + 2 = 28. Testing the
        // limit at each letter also keeps a long run of letters from overflowing.
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > XlsxBook::MaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
    // The whole rest must be a number, so "A1B" is refused. The upper row limit is not tested
    // here; a row beyond it is left to setCell().
    const int r = ref.mid(i).toInt(&ok);
    if (col == 0 || !ok || r < 1)
        return false;
    *row = r;
    *column = col;
    return true;
}

// A stored number as the text a reader sees: integers without a fraction,
// others with up to 15 significant digits as the format keeps them.
QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    // Below 1e15 a whole value fits the integer type exactly, so "3.0" gives "3" and "1.5E3" gives
    // "1500" with no exponent.
    if (std::fabs(value) < 1e15 && value == std::floor(value))
        return QString::number(static_cast<qlonglong>(value));
    // Fifteen digits hide the rounding of binary fractions: a stored 0.30000000000000004 reads as
    // 0.3.
    return QString::number(value, 'g', 15);
}

// Reads one worksheet part into one sheet of the book. m_row and m_column hold the place of the
// latest cell, which lets rows and cells without a reference follow on. The shared strings are
// held by reference and must outlive the reader.
class SheetReader
{
public:
    SheetReader(XlsxBook& book, int sheet, const QStringList& shared)
        : m_book(book), m_sheet(sheet), m_shared(shared)
    {
    }

    bool read(const QByteArray& data, QString* error)
    {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                startRow(xml.attributes());
            } else if (xml.name() == QLatin1String("c")) {
                if (!readCell(xml, error))
                    return false;
            }
        }
        // Damage inside a cell also ends readCell()'s loop, and is told here.
        if (xml.hasError()) {
            *error = xml.errorString();
            return false;
        }
        return true;
    }

private:
    void startRow(const QXmlStreamAttributes& attrs)
    {
        bool ok = false;
        const int r = attrs.value(QLatin1String("r")).toInt(&ok);
        // A row without its number follows the last; past the format's rows
        // it stays past them (and a cell there is refused), never overflows.
        m_row = ok ? r : std::min(m_row, int(XlsxBook::MaxRows)) + 1;
        // Columns count from 1, so the first cell without a reference moves from 0 to column 1.
        m_column = 0;
    }

    bool readCell(QXmlStreamReader& xml, QString* error)
    {
        const QXmlStreamAttributes attrs = xml.attributes();
        const QStringRef ref = attrs.value(QLatin1String("r"));
        // A reference sets both row and column, whatever the row element said. After "C5" a cell
        // without one lands in D5.
        if (ref.isEmpty()) {
            ++m_column;
        } else if (!parseReference(ref, &m_row, &m_column)) {
            *error = QStringLiteral("bad cell reference %1").arg(ref.toString());
            return false;
        }
        const QString type = attrs.value(QLatin1String("t")).toString();
        QString value;
        bool hasValue = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                value = readRichText(xml);
                hasValue = true;
            }
        }
        // A cell without a value, such as one that carries just a format, sets nothing in the book
        // but has moved the position for the cells after it.
        if (!hasValue)
            return true;
        QString text;
        if (!cellText(type, value, &text)) {
            *error = QStringLiteral("bad value in cell %1").arg(ref.toString());
            return false;
        }
        if (!m_book.setCell(m_sheet, m_row, m_column, text)) {
            *error = QStringLiteral("cell %1 out of range").arg(ref.toString());
            return false;
        }
        return true;
    }

    bool cellText(const QString& type, const QString& value, QString* text) const
    {
        // Indexes, booleans and numbers are trimmed before use, while plain text keeps its spaces.
        // An index outside the shared strings fails the whole read rather than leave a wrong text.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= m_shared.size())
                return false;
            *text = m_shared.at(index);
        } else if (type == QLatin1String("b")) {
            *text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            *text = numberText(value.trimmed());
        } else {
            *text = value;      // inlineStr, str (a formula's text), e (error code), d (date)
        }
        return true;
    }

    XlsxBook& m_book;
    int m_sheet;
    const QStringList& m_shared;
    int m_row = 0;
    int m_column = 0;
};

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool readPackage(XlsxPackage& package, XlsxBook& book, QString* error)
{
    QString workbookPart;
    QList<XlsxPackage::SheetEntry> sheets;
    // readWorkbook() writes its reason without a null test, so it gets a local string; fail()
    // passes it on if the caller wants one.
    QString reason;
    if (!package.readWorkbook(&workbookPart, &sheets, &reason))
        return fail(error, reason);

    QByteArray data;
    bool ok = false;
    QStringList shared;
    // readWorkbook() has already refused missing or damaged workbook relations. A workbook without
    // shared strings is valid and leaves the list empty.
    if (package.part(XlsxPackage::relationsPartOf(workbookPart), &data)) {
        for (const XlsxPackage::Relation& relation : XlsxPackage::readRelations(data, workbookPart, &ok)) {
            if (!XlsxPackage::isType(relation.type, XlsxPackage::SharedStrings))
                continue;
            // Reusing `data` is possible here because the relations being walked hold their own
            // strings.
            if (!package.part(relation.target, &data))
                return fail(error, QStringLiteral("missing shared strings"));
            shared = readSharedStrings(data, &ok);
            if (!ok)
                return fail(error, QStringLiteral("damaged shared strings"));
        }
    }

    // The sheet is added before its cells are read, as SheetReader needs its index. Charts and
    // other kinds are added too, which keeps the book's order that of the workbook.
    for (const XlsxPackage::SheetEntry& entry : sheets) {
        if (!book.addSheet(entry.name))
            return fail(error, QStringLiteral("bad or repeated sheet name \"%1\"").arg(entry.name));
        const int sheet = book.sheetCount() - 1;
        if (entry.worksheet) {
            if (!package.part(entry.part, &data))
                return fail(error, QStringLiteral("missing sheet \"%1\"").arg(entry.name));
            if (!SheetReader(book, sheet, shared).read(data, &reason))
                return fail(error, QStringLiteral("sheet \"%1\": %2").arg(entry.name, reason));
        }
        // A chart sheet reads as an empty sheet; either is carried over as
        // it stands unless it is written.
        book.setSourcePart(sheet, entry.part.isEmpty() ? entry.relationId : entry.part);
    }
    if (book.sheetCount() == 0)
        return fail(error, QStringLiteral("workbook without sheets"));

    // Found as a save finds the part it writes them into.
    QString properties;
    // Custom properties are optional: when none are found or they cannot be read, the read still
    // succeeds.
    if (package.customPropertiesPart(&properties) && package.part(properties, &data))
        book.setSheetPanelsText(XlsxBook::panelsText(XlsxPackage::customProperties(data)));
    return true;
}

} // namespace

bool XlsxReader::read(const QString& path, XlsxBook& book, QString* error)
{
    // Cleared first so that nothing of an earlier workbook remains, even when the package does not
    // open.
    book.clear();
    XlsxPackage package(path);
    if (!package.open(error))
        return false;
    if (readPackage(package, book, error))
        return true;
    // Sheets read before the error are dropped, so a caller cannot take part of a workbook for the
    // whole.
    book.clear();
    return false;
}
