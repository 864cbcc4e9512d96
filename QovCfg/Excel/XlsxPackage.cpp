/*
 * Opens a zip through QuaZip, refuses one that holds a part name twice, and finds parts by name,
 * by relation or through the workbook's sheet list. open() has to come first: it fills the map
 * from partKey() to the stored entry name that part() and entryName() search. readWorkbook() goes
 * from "_rels/.rels" to the workbook part, then to that part's own relations, and joins them by id
 * with the sheet elements. part() and copyRaw() both move the current entry of the one m_zip, so
 * an object serves one read at a time.
 */
#include "Excel/XlsxPackage.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Both prefixes end in a slash, so a full type is a prefix plus a last segment, and isStrictType()
// can tell the forms apart by the prefix alone.
const QLatin1String kTransitional("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QLatin1String kStrict("http://purl.oclc.org/ooxml/officeDocument/relationships/");

// The last segment of each kind's type: transitional, Strict.
const char* const kTypeNames[][2] = {{"officeDocument", "officeDocument"},
                                     {"worksheet", "worksheet"},
                                     {"custom-properties", "customProperties"},
                                     {"calcChain", "calcChain"},
                                     {"sharedStrings", "sharedStrings"}};

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

XlsxPackage::XlsxPackage(const QString& path) : m_zip(new QuaZip(path)) {}

XlsxPackage::~XlsxPackage() = default;

bool XlsxPackage::open(QString* error)
{
    if (!m_zip->open(QuaZip::mdUnzip))
        return fail(error, QStringLiteral("not a zip package"));
    // Two entries of one part name: readers would take either, so the
    // package is no package of the format.
    m_names = m_zip->getFileNameList();
    m_entries.clear();
    for (const QString& name : qAsConst(m_names)) {
        // The key folds spellings that mean one part: "xl/Sheet%31.xml" and "XL/sheet1.xml" both
        // give "xl/sheet1.xml", so the second is refused although the zip stores two different
        // names.
        const QString key = partKey(name);
        if (m_entries.contains(key)) {
            m_zip->close();
            const QString first = m_entries.value(key);
            return fail(error, first == name
                                   ? QStringLiteral("the package is damaged: it holds the part %1 twice").arg(name)
                                   : QStringLiteral("the package is damaged: it holds the part %1 twice (as %1 and %2)")
                                         .arg(first, name));
        }
        m_entries.insert(key, name);
    }
    return true;
}

bool XlsxPackage::part(const QString& name, QByteArray* data)
{
    const QString entry = entryName(name);
    // The map has already settled case and escapes, so the zip is searched for the exact stored
    // spelling.
    if (entry.isEmpty() || !m_zip->setCurrentFile(entry, QuaZip::csSensitive))
        return false;
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    // The error is taken before close() for a failed read and again after it for a checksum that
    // does not match. The bytes are in `data` by then, so they count only when the result is true.
    const bool readOk = file.getZipError() == UNZ_OK;
    file.close();     // checks the CRC
    return readOk && file.getZipError() == UNZ_OK;
}

QStringList XlsxPackage::partNames()
{
    return m_names;
}

QString XlsxPackage::entryName(const QString& part)
{
    return m_entries.value(partKey(part));
}

bool XlsxPackage::copyRaw(const QString& name, QuaZip* target)
{
    // There is no partKey() lookup here: `name` must be the entry name as stored, the way
    // partNames() and entryName() give it.
    if (!m_zip->setCurrentFile(name, QuaZip::csSensitive))
        return false;
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info))
        return false;
    QuaZipFile in(m_zip.get());
    int method = 0;
    int level = 0;
    // Raw mode hands out the compressed bytes as they are and reports method and level, which the
    // target entry must declare unchanged.
    if (!in.open(QIODevice::ReadOnly, &method, &level, true))
        return false;
    const QByteArray raw = in.readAll();
    // Raw bytes are not inflated, so their count is held against the compressed size to notice a
    // short read.
    const bool readOk = in.getZipError() == UNZ_OK && raw.size() == qint64(info.compressedSize);
    in.close();
    if (!readOk)
        return false;
    QuaZipNewInfo newInfo(name);
    newInfo.dateTime = info.dateTime;
    newInfo.externalAttr = info.externalAttr;
    newInfo.uncompressedSize = info.uncompressedSize;
    QuaZipFile out(target);
    // The checksum and the original length cannot be worked out from compressed bytes, so both
    // come from the source entry: the length through newInfo, the CRC as an argument.
    if (!out.open(QIODevice::WriteOnly, newInfo, nullptr, info.crc, method, level, true))
        return false;
    const bool written = out.write(raw) == raw.size();
    out.close();
    // Closing finishes the entry in the target, so an error there fails the copy even when every
    // byte was accepted.
    return written && out.getZipError() == ZIP_OK;
}

// Unlike in open(), `error` must not be null. After a false result `workbookPart` and `sheets` may
// be partly filled.
bool XlsxPackage::readWorkbook(QString* workbookPart, QList<SheetEntry>* sheets, QString* error)
{
    QList<Relation> relations;
    if (!packageRelations(&relations)) {
        *error = QStringLiteral("no package relations");
        return false;
    }
    workbookPart->clear();
    // The loop does not stop at a match: of several main document relations the last one counts.
    for (const Relation& relation : relations) {
        if (isType(relation.type, OfficeDocument))
            *workbookPart = relation.target;
    }
    QByteArray workbook;
    if (workbookPart->isEmpty() || !part(*workbookPart, &workbook)) {
        *error = QStringLiteral("no workbook part");
        return false;
    }
    QByteArray data;
    bool ok = false;
    if (!part(relationsPartOf(*workbookPart), &data)) {
        *error = QStringLiteral("no workbook relations");
        return false;
    }
    const QList<Relation> bookRelations = readRelations(data, *workbookPart, &ok);
    if (!ok) {
        *error = QStringLiteral("damaged workbook relations");
        return false;
    }
    sheets->clear();
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("sheet"))
            continue;
        SheetEntry entry;
        entry.name = xml.attributes().value(QLatin1String("name")).toString();
        for (const QXmlStreamAttribute& attr : xml.attributes()) {
            // The namespace only has to be present, not to be a certain one, so the relation id is
            // found in transitional and Strict workbooks alike.
            if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                entry.relationId = attr.value().toString();
        }
        // A sheet whose id matches no relation keeps an empty part and `worksheet` false, but
        // stays in the list so that the order and number of sheets hold.
        for (const Relation& relation : bookRelations) {
            if (relation.id == entry.relationId) {
                entry.part = relation.target;
                entry.worksheet = isType(relation.type, Worksheet);
            }
        }
        sheets->append(entry);
    }
    if (xml.hasError()) {
        *error = QStringLiteral("damaged workbook: %1").arg(xml.errorString());
        return false;
    }
    // Two sheets on one part: a change to one would change the other.
    QHash<QString, QString> owners;
    for (const SheetEntry& entry : qAsConst(*sheets)) {
        // Several sheets may lack a part; their empty names must not be taken for one shared part.
        if (entry.part.isEmpty())
            continue;
        const QString key = partKey(entry.part);
        if (owners.contains(key)) {
            *error = QStringLiteral("the workbook is damaged: sheets \"%1\" and \"%2\" name one part %3")
                         .arg(owners.value(key), entry.name, entry.part);
            return false;
        }
        owners.insert(key, entry.name);
    }
    return true;
}

bool XlsxPackage::packageRelations(QList<Relation>* relations)
{
    QByteArray data;
    if (!part(QStringLiteral("_rels/.rels"), &data))
        return false;
    bool ok = false;
    *relations = readRelations(data, QString(), &ok);
    return ok;
}

bool XlsxPackage::customPropertiesPart(QString* part, bool* named)
{
    QList<Relation> relations;
    // The result is not needed: without readable relations the loop has little or nothing to go
    // through, and the fixed name below is tried.
    packageRelations(&relations);
    for (const Relation& relation : qAsConst(relations)) {
        if (!isType(relation.type, CustomProperties))
            continue;
        // A relation may name a part the zip does not hold, so the search goes on until an entry
        // exists; the caller gets its stored spelling, not the relation's.
        const QString entry = entryName(relation.target);
        if (!entry.isEmpty()) {
            *part = entry;
            if (named)
                *named = true;
            return true;
        }
    }
    *part = entryName(QStringLiteral("docProps/custom.xml"));
    if (named)
        *named = false;
    return !part->isEmpty();
}

bool XlsxPackage::sourceOfRelations(const QString& relationsPart, QString* source)
{
    static const QString folder = QStringLiteral("_rels/");
    static const QString suffix = QStringLiteral(".rels");
    const int slash = relationsPart.lastIndexOf(QLatin1Char('/'));
    // `at` is where "_rels/" would begin if it ended at the last slash. For
    // "xl/_rels/workbook.xml.rels" the slash is at 8 and `at` is 3, so the source is "xl/" plus
    // the 12 characters of "workbook.xml".
    const int at = slash - (folder.size() - 1);
    // A name without a slash gives -6 and is refused before any access. The folder must be a whole
    // segment: in "my_rels/a.rels" the text matches at 2, but a "y" stands before it.
    if (at < 0 || relationsPart.midRef(at, folder.size()).compare(folder, Qt::CaseInsensitive) != 0
        || (at > 0 && relationsPart.at(at - 1) != QLatin1Char('/'))
        || !relationsPart.endsWith(suffix, Qt::CaseInsensitive))
        return false;
    *source = relationsPart.left(at) + relationsPart.mid(slash + 1, relationsPart.size() - slash - 1 - suffix.size());
    return true;
}

bool XlsxPackage::isType(const QString& type, RelationKind kind)
{
    return type.compare(relationType(kind, false), Qt::CaseInsensitive) == 0
           || type.compare(relationType(kind, true), Qt::CaseInsensitive) == 0;
}

QString XlsxPackage::relationType(RelationKind kind, bool strict)
{
    // `kind` is the row number, so kTypeNames must have a row for each RelationKind, in the order
    // of the enum.
    return (strict ? kStrict : kTransitional) + QLatin1String(kTypeNames[kind][strict ? 1 : 0]);
}

bool XlsxPackage::isStrictType(const QString& type)
{
    return type.startsWith(kStrict, Qt::CaseInsensitive);
}

QString XlsxPackage::partKey(const QString& name)
{
    // "/XL/My%20Book.xml" becomes "xl/my book.xml". Keys serve for comparing; reading an entry
    // needs the stored name.
    QString key = QUrl::fromPercentEncoding(name.toUtf8()).toLower();
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key;
}

QString XlsxPackage::relationsPartOf(const QString& part)
{
    // Without a slash the index is -1 and the folder comes out empty: "a.xml" gives
    // "_rels/a.xml.rels".
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Absolute targets start at the package's root, the others at the folder of
// the part that names them.
QString XlsxPackage::resolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    // From "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // cleanPath() folds "../docProps/custom.xml" to "docProps/custom.xml".
    return QDir::cleanPath(sourcePart.left(slash + 1) + target);
}

QList<XlsxPackage::Relation> XlsxPackage::readRelations(const QByteArray& data, const QString& sourcePart, bool* ok)
{
    QList<Relation> relations;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        // An external target lies outside the package; resolved like the others it would pass for
        // a part name.
        if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        relations.append(Relation{attrs.value(QLatin1String("Id")).toString(),
                                  attrs.value(QLatin1String("Type")).toString(),
                                  resolveTarget(sourcePart, attrs.value(QLatin1String("Target")).toString())});
    }
    *ok = !xml.hasError();
    // For damaged XML this holds the relations read before the error, with `ok` false.
    return relations;
}

QMap<QString, QString> XlsxPackage::customProperties(const QByteArray& customXml)
{
    QMap<QString, QString> properties;
    QXmlStreamReader xml(customXml);
    QString name;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name is kept until the next start element, which is the typed value inside the
        // property. Elements ahead of the first property find a null name and are passed over. A
        // repeated name keeps its last value.
        if (xml.name() == QLatin1String("property"))
            name = xml.attributes().value(QLatin1String("name")).toString();
        else if (!name.isNull())
            properties.insert(name, xml.readElementText());
    }
    return properties;
}
