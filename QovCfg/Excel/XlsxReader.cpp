#include "Excel/XlsxReader.h"

#include "Excel/XlsxBook.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QDir>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace {

const QLatin1String kOfficeDocument("/officeDocument");
const QLatin1String kWorksheet("/worksheet");

struct Relation
{
    QString type;
    QString target;     // a part name inside the package
};

// The parts of one package; every failure is remembered in `error`.
class Package
{
public:
    explicit Package(const QString& path) : m_zip(path) {}

    bool open() { return m_zip.open(QuaZip::mdUnzip); }

    // A part's bytes; false when it is missing or damaged.
    bool part(const QString& name, QByteArray* data)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            return false;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *data = file.readAll();
        const bool readOk = file.getZipError() == UNZ_OK;
        file.close();     // checks the CRC
        return readOk && file.getZipError() == UNZ_OK;
    }

private:
    QuaZip m_zip;
};

// The relations part of a part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
QString relationsPartOf(const QString& part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relation target as a part name: absolute targets start at the package's
// root, the others at the folder of the part that names them.
QString resolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(sourcePart.left(slash + 1) + target);
}

QHash<QString, Relation> readRelations(const QByteArray& data, const QString& sourcePart, bool* ok)
{
    QHash<QString, Relation> relations;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        relations.insert(attrs.value(QLatin1String("Id")).toString(),
                         Relation{attrs.value(QLatin1String("Type")).toString(),
                                  resolveTarget(sourcePart, attrs.value(QLatin1String("Target")).toString())});
    }
    *ok = !xml.hasError();
    return relations;
}

// The text of an <si> or <is> element: its <t> texts in order, those of
// phonetic runs (<rPh>) left out. The reader stands on the opening element.
QString readRichText(QXmlStreamReader& xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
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
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > XlsxBook::MaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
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
    if (std::fabs(value) < 1e15 && value == std::floor(value))
        return QString::number(static_cast<qlonglong>(value));
    return QString::number(value, 'g', 15);
}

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
        m_row = ok ? r : m_row + 1;
        m_column = 0;
    }

    bool readCell(QXmlStreamReader& xml, QString* error)
    {
        const QXmlStreamAttributes attrs = xml.attributes();
        const QStringRef ref = attrs.value(QLatin1String("r"));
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

bool readPackage(Package& package, XlsxBook& book, QString* error)
{
    QByteArray data;
    bool ok = false;
    if (!package.part(QStringLiteral("_rels/.rels"), &data))
        return fail(error, QStringLiteral("no package relations"));
    QString workbookPart;
    for (const Relation& relation : readRelations(data, QString(), &ok)) {
        if (relation.type.endsWith(kOfficeDocument))
            workbookPart = relation.target;
    }
    if (!ok || workbookPart.isEmpty() || !package.part(workbookPart, &data))
        return fail(error, QStringLiteral("no workbook part"));
    const QByteArray workbook = data;

    if (!package.part(relationsPartOf(workbookPart), &data))
        return fail(error, QStringLiteral("no workbook relations"));
    const QHash<QString, Relation> relations = readRelations(data, workbookPart, &ok);
    if (!ok)
        return fail(error, QStringLiteral("damaged workbook relations"));

    QStringList shared;
    for (const Relation& relation : relations) {
        if (!relation.type.endsWith(QLatin1String("/sharedStrings")))
            continue;
        if (!package.part(relation.target, &data))
            return fail(error, QStringLiteral("missing shared strings"));
        shared = readSharedStrings(data, &ok);
        if (!ok)
            return fail(error, QStringLiteral("damaged shared strings"));
    }

    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("sheet"))
            continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        QString id;
        for (const QXmlStreamAttribute& attr : xml.attributes()) {
            if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                id = attr.value().toString();
        }
        if (!book.addSheet(name))
            return fail(error, QStringLiteral("bad or repeated sheet name \"%1\"").arg(name));
        const Relation relation = relations.value(id);
        if (!relation.type.endsWith(kWorksheet))
            continue;       // a chart sheet: kept as an empty sheet
        if (!package.part(relation.target, &data))
            return fail(error, QStringLiteral("missing sheet \"%1\"").arg(name));
        QString reason;
        if (!SheetReader(book, book.sheetCount() - 1, shared).read(data, &reason))
            return fail(error, QStringLiteral("sheet \"%1\": %2").arg(name, reason));
    }
    if (xml.hasError())
        return fail(error, QStringLiteral("damaged workbook: %1").arg(xml.errorString()));
    if (book.sheetCount() == 0)
        return fail(error, QStringLiteral("workbook without sheets"));
    return true;
}

} // namespace

bool XlsxReader::read(const QString& path, XlsxBook& book, QString* error)
{
    book.clear();
    Package package(path);
    if (!package.open())
        return fail(error, QStringLiteral("not a zip package"));
    if (readPackage(package, book, error))
        return true;
    book.clear();
    return false;
}
