#include "Excel/XlsxPackage.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QXmlStreamReader>

// Relation types are matched by their last segment: the strict and the
// transitional forms of the format differ before it.
const QLatin1String XlsxPackage::OfficeDocumentType("/officeDocument");
const QLatin1String XlsxPackage::WorksheetType("/worksheet");
const QLatin1String XlsxPackage::CustomPropertiesType("/custom-properties");

XlsxPackage::XlsxPackage(const QString& path) : m_zip(new QuaZip(path)) {}

XlsxPackage::~XlsxPackage() = default;

bool XlsxPackage::open()
{
    return m_zip->open(QuaZip::mdUnzip);
}

bool XlsxPackage::part(const QString& name, QByteArray* data)
{
    if (!m_zip->setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    const bool readOk = file.getZipError() == UNZ_OK;
    file.close();     // checks the CRC
    return readOk && file.getZipError() == UNZ_OK;
}

QStringList XlsxPackage::partNames()
{
    return m_zip->getFileNameList();
}

bool XlsxPackage::copyRaw(const QString& name, QuaZip* target)
{
    if (!m_zip->setCurrentFile(name, QuaZip::csSensitive))
        return false;
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info))
        return false;
    QuaZipFile in(m_zip.get());
    int method = 0;
    int level = 0;
    if (!in.open(QIODevice::ReadOnly, &method, &level, true))
        return false;
    const QByteArray raw = in.readAll();
    const bool readOk = in.getZipError() == UNZ_OK && raw.size() == qint64(info.compressedSize);
    in.close();
    if (!readOk)
        return false;
    QuaZipNewInfo newInfo(name);
    newInfo.dateTime = info.dateTime;
    newInfo.externalAttr = info.externalAttr;
    newInfo.uncompressedSize = info.uncompressedSize;
    QuaZipFile out(target);
    if (!out.open(QIODevice::WriteOnly, newInfo, nullptr, info.crc, method, level, true))
        return false;
    const bool written = out.write(raw) == raw.size();
    out.close();
    return written && out.getZipError() == ZIP_OK;
}

bool XlsxPackage::readWorkbook(QString* workbookPart, QList<SheetEntry>* sheets, QString* error)
{
    QList<Relation> relations;
    if (!packageRelations(&relations)) {
        *error = QStringLiteral("no package relations");
        return false;
    }
    workbookPart->clear();
    for (const Relation& relation : relations) {
        if (relation.type.endsWith(OfficeDocumentType))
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
            if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                entry.relationId = attr.value().toString();
        }
        for (const Relation& relation : bookRelations) {
            if (relation.id == entry.relationId) {
                entry.part = relation.target;
                entry.worksheet = relation.type.endsWith(WorksheetType);
            }
        }
        sheets->append(entry);
    }
    if (xml.hasError()) {
        *error = QStringLiteral("damaged workbook: %1").arg(xml.errorString());
        return false;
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

QString XlsxPackage::relationsPartOf(const QString& part)
{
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
        if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        relations.append(Relation{attrs.value(QLatin1String("Id")).toString(),
                                  attrs.value(QLatin1String("Type")).toString(),
                                  resolveTarget(sourcePart, attrs.value(QLatin1String("Target")).toString())});
    }
    *ok = !xml.hasError();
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
        if (xml.name() == QLatin1String("property"))
            name = xml.attributes().value(QLatin1String("name")).toString();
        else if (!name.isNull())
            properties.insert(name, xml.readElementText());
    }
    return properties;
}
