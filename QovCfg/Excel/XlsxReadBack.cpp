#include "Excel/XlsxReadBack.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxCarry.h"
#include "Excel/XlsxPackage.h"
#include "Excel/XlsxXml.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Cells a thread of the check takes on at least: below, a thread costs more
// than it saves.
const int kCellsPerThread = 20000;
const int kMostThreads = 4;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// "AB12" for row 12, column 28.
QString reference(int row, int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar('A' + (column - 1) % 26));
    return letters + QString::number(row);
}

// "AB12" as row 12, column 28; false for anything else.
bool parseReference(const QStringRef& ref, int* row, int* column)
{
    int i = 0;
    int col = 0;
    for (; i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z'); ++i) {
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        if (col > XlsxBook::MaxColumns)
            return false;
    }
    int r = 0;
    for (; i < ref.size() && ref.at(i).isDigit(); ++i) {
        r = r * 10 + ref.at(i).digitValue();
        if (r > XlsxBook::MaxRows)
            return false;
    }
    if (col == 0 || r == 0 || i != ref.size())
        return false;
    *row = r;
    *column = col;
    return true;
}

// A text as the library writes it: the control characters XML cannot hold
// as _xHHHH_ (tab and line feed stay as they are), and what UTF-8 cannot
// hold (a lone surrogate) as the conversion to UTF-8 made it.
QString asWritten(const QString& text)
{
    int i = 0;
    for (; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n') || QChar::isSurrogate(c))
            break;
    }
    if (i == text.size())
        return text;
    const QString utf8 = QString::fromUtf8(text.toUtf8());
    QString written;
    for (const QChar c : utf8) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            written += QStringLiteral("_x")
                       + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                       + QLatin1Char('_');
        else
            written += c;
    }
    return written;
}

// The cells of one sheet part, read in their order, against the book's:
// each cell the book holds, with its text, and no other.
class SheetCheck
{
public:
    explicit SheetCheck(const XlsxBook::Rows& rows) : m_rows(rows), m_row(m_rows.cbegin())
    {
        if (m_row != m_rows.cend())
            m_cell = m_row->cbegin();
    }

    bool run(QIODevice* part, QString* error)
    {
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("c")
                && !readCell(xml, error))
                return false;
        }
        if (xml.hasError())
            return fail(error, QStringLiteral("line %1, column %2: %3")
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber())
                                   .arg(xml.errorString()));
        if (m_row != m_rows.cend())
            return fail(error, QStringLiteral("cell %1 is missing").arg(reference(m_row.key(), m_cell.key())));
        return true;
    }

private:
    // Compares the cell's text as it comes, piece by piece, without making
    // a copy of it.
    bool readCell(QXmlStreamReader& xml, QString* error)
    {
        int row = 0;
        int column = 0;
        const QStringRef ref = xml.attributes().value(QLatin1String("r"));
        if (!parseReference(ref, &row, &column))
            return fail(error, QStringLiteral("a cell has the reference \"%1\"").arg(ref.toString()));
        if (m_row == m_rows.cend())
            return fail(error, QStringLiteral("cell %1 was not written").arg(reference(row, column)));
        if (row != m_row.key() || column != m_cell.key())
            return fail(error, QStringLiteral("cell %1 is missing").arg(reference(m_row.key(), m_cell.key())));
        const QString expected = asWritten(m_cell.value());
        int matched = 0;
        bool same = true;
        int inText = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v"))
                    inText += token == QXmlStreamReader::StartElement ? 1 : -1;
            } else if (token == QXmlStreamReader::Characters && inText > 0) {
                const QStringRef piece = xml.text();
                same = same && expected.midRef(matched, piece.size()) == piece;
                matched += piece.size();
            }
        }
        if (xml.hasError())
            return true;    // told by run()
        if (!same || matched != expected.size())
            return fail(error, QStringLiteral("cell %1 does not hold what was written").arg(reference(row, column)));
        if (++m_cell == m_row->cend() && ++m_row != m_rows.cend())
            m_cell = m_row->cbegin();
        return true;
    }

    const XlsxBook::Rows m_rows;
    XlsxBook::Rows::const_iterator m_row;
    XlsxRow::const_iterator m_cell;
};

// A sheet part compared byte for byte with the rows as the library writes
// them (rows and inline strings in constant memory mode), the parts around
// them parsed; far cheaper than parsing each cell. Each piece is compared
// where it stands in the part, nothing is built for it. False where
// anything differs, or where a text holds what the library escapes or XML
// does not allow: the cell by cell read then tells.
class SheetBytes
{
public:
    SheetBytes(const QByteArray& part, const XlsxBook::Rows& rows) : m_part(part), m_rows(rows) {}

    bool same()
    {
        const int at = m_part.indexOf("<sheetData");
        if (at < 0)
            return false;
        m_at = at;
        if (m_rows.isEmpty() && take("<sheetData/>"))
            return wellFormedAround(at, m_at);
        if (!take("<sheetData>"))
            return false;
        for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row) {
            if (!take("<row r=\"") || !takeNumber(row.key()) || !take("\">"))
                return false;
            for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
                if (!takeCell(row.key(), cell.key(), cell.value()))
                    return false;
            }
            if (!take("</row>"))
                return false;
        }
        return take("</sheetData>") && wellFormedAround(at, m_at);
    }

private:
    bool take(const char* bytes, int size) { return takeAt(&m_at, bytes, size); }

    template <int N>
    bool take(const char (&text)[N])
    {
        return take(text, N - 1);
    }

    bool takeNumber(int number)
    {
        char digits[12];
        int at = int(sizeof digits);
        do
            digits[--at] = char('0' + number % 10);
        while ((number /= 10) > 0);
        return take(digits + at, int(sizeof digits) - at);
    }

    bool takeColumn(int column)
    {
        char letters[4];
        int at = int(sizeof letters);
        for (; column > 0; column = (column - 1) / 26)
            letters[--at] = char('A' + (column - 1) % 26);
        return take(letters + at, int(sizeof letters) - at);
    }

    bool takeCell(int row, int column, const QString& text)
    {
        const auto space = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'); };
        const bool preserve = !text.isEmpty() && (space(text.front()) || space(text.back()));
        return take("<c r=\"") && takeColumn(column) && takeNumber(row) && take("\" t=\"inlineStr\"><is><t")
               && (preserve ? take(" xml:space=\"preserve\">") : take(">")) && takeText(text) && take("</t></is></c>");
    }

    // The text in UTF-8, with the escapes the library writes, character by
    // character against the part.
    bool takeText(const QString& text)
    {
        const char* const part = m_part.constData();
        const int size = m_part.size();
        int at = m_at;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if ((u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xfffe || u == 0xffff)
                return false;
            char bytes[5];
            int count = 0;
            if (u < 0x80) {
                if (u == '&' || u == '<' || u == '>') {
                    const bool taken = u == '&' ? takeAt(&at, "&amp;", 5) : takeAt(&at, u == '<' ? "&lt;" : "&gt;", 4);
                    if (!taken)
                        return false;
                    continue;
                }
                if (at >= size || part[at] != char(u))
                    return false;
                ++at;
                continue;
            }
            if (u < 0x800) {
                bytes[count++] = char(0xc0 | (u >> 6));
            } else {
                bytes[count++] = char(0xe0 | (u >> 12));
                bytes[count++] = char(0x80 | ((u >> 6) & 0x3f));
            }
            bytes[count++] = char(0x80 | (u & 0x3f));
            if (!takeAt(&at, bytes, count))
                return false;
        }
        m_at = at;
        return true;
    }

    bool takeAt(int* at, const char* bytes, int size) const
    {
        if (m_part.size() - *at < size || std::memcmp(m_part.constData() + *at, bytes, size_t(size)) != 0)
            return false;
        *at += size;
        return true;
    }

    // The part without the rows between `from` and `to` is well-formed: the
    // rows themselves are as they were written.
    bool wellFormedAround(int from, int to) const
    {
        return XlsxXml::isWellFormed(m_part.left(from) + "<sheetData/>" + m_part.mid(to), nullptr);
    }

    const QByteArray& m_part;
    const XlsxBook::Rows& m_rows;
    int m_at = 0;
};

// Reads a part into `data`, whose room is kept from part to part: a new
// buffer for each sheet would be mapped and unmapped again each time.
bool readPart(XlsxPackage& package, const QString& part, QByteArray* data)
{
    const QString entry = package.entryName(part);
    if (entry.isEmpty() || !package.zip()->setCurrentFile(entry, QuaZip::csSensitive))
        return false;
    QuaZipFile file(package.zip());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.usize();
    bool read = size >= 0 && size < std::numeric_limits<int>::max();
    if (read) {
        data->resize(int(size));
        read = file.read(data->data(), size) == size && file.atEnd();
    }
    read = read && file.getZipError() == UNZ_OK;
    file.close();   // checks the CRC
    return read && file.getZipError() == UNZ_OK;
}

// Checks the cells of a sheet part: byte for byte where it can, else cell
// by cell, which gives the reason.
bool checkSheet(XlsxPackage& package, const QString& part, const XlsxBook::Rows& rows, QByteArray* data,
                QString* error)
{
    if (!readPart(package, part, data))
        return fail(error, QStringLiteral("the part is missing or damaged"));
    if (SheetBytes(*data, rows).same())
        return true;
    QBuffer buffer(data);
    buffer.open(QIODevice::ReadOnly);
    return SheetCheck(rows).run(&buffer, error);
}

// A sheet of the book to check and the part that holds it.
struct SheetPart
{
    int sheet;
    QString part;
};

// Checks the sheets on up to a few threads, each reading the file through
// a package of its own; the reason is that of the first sheet that fails.
bool checkSheets(const XlsxBook& book, const QString& path, const std::vector<SheetPart>& parts, QString* error)
{
    qint64 cells = 0;
    for (const SheetPart& part : parts) {
        const XlsxBook::Rows rows = book.rows(part.sheet);
        for (auto row = rows.cbegin(); row != rows.cend(); ++row)
            cells += row->size();
    }
    const int threads = int(std::max<qint64>(
        1, std::min<qint64>({qint64(kMostThreads), qint64(QThread::idealThreadCount()), cells / kCellsPerThread,
                             qint64(parts.size())})));
    std::vector<int> failed(static_cast<size_t>(threads), -1);
    std::vector<QString> reasons(static_cast<size_t>(threads));
    const auto work = [&](int thread) {
        XlsxPackage package(path);
        QString reason;
        QByteArray data;
        if (!package.open(&reason)) {
            failed[size_t(thread)] = thread;
            reasons[size_t(thread)] = reason;
            return;
        }
        for (size_t i = size_t(thread); i < parts.size(); i += size_t(threads)) {
            const SheetPart& part = parts[i];
            if (!checkSheet(package, part.part, book.rows(part.sheet), &data, &reason)) {
                failed[size_t(thread)] = int(i);
                reasons[size_t(thread)] = QStringLiteral("sheet \"%1\" (%2): %3")
                                              .arg(book.sheetName(part.sheet), part.part, reason);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    std::vector<int> here{0};
    for (int thread = 1; thread < threads; ++thread) {
        try {
            helpers.emplace_back(work, thread);
        } catch (const std::system_error&) {
            here.push_back(thread);  // no thread to be had: this one does its share
        }
    }
    for (const int thread : here)
        work(thread);
    for (std::thread& helper : helpers)
        helper.join();
    int first = -1;
    for (int thread = 0; thread < threads; ++thread) {
        if (failed[size_t(thread)] >= 0 && (first < 0 || failed[size_t(thread)] < failed[size_t(first)]))
            first = thread;
    }
    return first < 0 || fail(error, reasons[size_t(first)]);
}

} // namespace

bool XlsxReadBack::check(const XlsxBook& book, const QString& path, bool whole, QString* error)
{
    XlsxPackage package(path);
    QString reason;
    QString bookPart;
    QList<XlsxPackage::SheetEntry> sheets;
    if (!package.open(&reason) || !package.readWorkbook(&bookPart, &sheets, &reason))
        return fail(error, reason);
    if (whole && sheets.size() != book.sheetCount())
        return fail(error, QStringLiteral("it lists %1 sheets of %2").arg(sheets.size()).arg(book.sheetCount()));
    // Sheet names compare without regard to case, as the format compares
    // them: a written sheet keeps the name of the sheet it replaced.
    QHash<QString, int> listed;
    for (int i = 0; i < sheets.size(); ++i)
        listed.insert(sheets.at(i).name.toLower(), i);
    std::vector<SheetPart> parts;
    QSet<QString> sheetParts;
    for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
        if (!whole && !book.sourcePart(sheet).isEmpty())
            continue;
        const QString name = book.sheetName(sheet);
        const int at = whole ? (sheets.at(sheet).name == name ? sheet : -1) : listed.value(name.toLower(), -1);
        if (at < 0 || !sheets.at(at).worksheet || package.entryName(sheets.at(at).part).isEmpty())
            return fail(error, QStringLiteral("sheet \"%1\" is not listed").arg(name));
        parts.push_back(SheetPart{sheet, sheets.at(at).part});
        sheetParts.insert(XlsxPackage::partKey(sheets.at(at).part));
    }
    if (!checkSheets(book, path, parts, error))
        return false;
    if (!whole)
        return true;
    QStringList others;
    for (const QString& name : package.partNames()) {
        if (!sheetParts.contains(XlsxPackage::partKey(name)))
            others << name;
    }
    return XlsxCarry::checkPackage(path, others, QString(), error);
}
