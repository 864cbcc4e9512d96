#include "Excel/XlsxCarry.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxPackage.h"
#include "Excel/XlsxXml.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QLatin1String kTransitionalRelations("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QLatin1String kWorksheetContent("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QLatin1String kCustomContent("application/vnd.openxmlformats-officedocument.custom-properties+xml");
const QLatin1String kPropertyFormat("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");
const QLatin1String kVariantTypes("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString attr(const QString& text)
{
    return text.toHtmlEscaped();
}

// An XML part of the source, read and parsed; false with the reason.
bool loadPart(XlsxPackage& package, const QString& name, XlsxXml* xml, QString* error)
{
    QByteArray data;
    if (!package.part(name, &data))
        return fail(error, QStringLiteral("the workbook lacks its part %1").arg(name));
    QString reason;
    if (!xml->load(data, &reason))
        return fail(error, QStringLiteral("damaged part %1 of the workbook: %2").arg(name, reason));
    return true;
}

// The values of that attribute over the elements.
QSet<QString> attributeValues(const QList<XlsxXml::Element>& elements, const char* attribute)
{
    QSet<QString> values;
    for (const XlsxXml::Element& element : elements)
        values.insert(element.attributes.value(QLatin1String(attribute)).toString());
    return values;
}

QString unusedId(const QSet<QString>& taken, const QString& stem)
{
    int counter = 0;
    QString id;
    do {
        id = stem + QString::number(++counter);
    } while (taken.contains(id));
    return id;
}

QString uniqueName(const QSet<QString>& taken, const QString& stem, const QString& suffix, int* counter)
{
    QString name;
    do {
        name = stem + QString::number(++*counter) + suffix;
    } while (taken.contains(name.toLower()));
    return name;
}

// A part name as a target seen from the folder of another part.
QString relativeTarget(const QString& fromPart, const QString& part)
{
    const QString folder = fromPart.left(fromPart.lastIndexOf(QLatin1Char('/')) + 1);
    if (part.startsWith(folder))
        return part.mid(folder.size());
    return QLatin1Char('/') + part;
}

class Assembly
{
public:
    Assembly(const XlsxBook& book, const QString& sourcePath, const QString& freshPath)
        : m_book(book), m_source(sourcePath), m_fresh(freshPath)
    {
    }

    bool run(const QString& outPath, QString* error)
    {
        if (!m_source.open() || !m_fresh.open())
            return fail(error, QStringLiteral("cannot open the workbooks to join"));
        QString reason;
        if (!m_source.readWorkbook(&m_bookPart, &m_oldSheets, &reason)
            || !m_fresh.readWorkbook(&m_freshBookPart, &m_freshSheets, &reason))
            return fail(error, reason);
        m_partNames = m_source.partNames();
        for (const QString& name : qAsConst(m_partNames))
            m_taken.insert(name.toLower());
        m_bookRelsPart = XlsxPackage::relationsPartOf(m_bookPart);
        if (!loadPart(m_source, m_bookPart, &m_workbook, error) || !loadPart(m_source, m_bookRelsPart, &m_bookRels, error)
            || !loadPart(m_source, kTypesPart, &m_types, error)
            || !loadPart(m_source, kPackageRelsPart, &m_packageRels, error))
            return false;

        if (!placeSheets(&reason) || !dropCalcChain(&reason) || !writeProperties(&reason))
            return fail(error, reason);
        const QList<QPair<QString, const XlsxXml*>> lists{
            {m_bookPart, &m_workbook}, {m_bookRelsPart, &m_bookRels}, {kTypesPart, &m_types},
            {kPackageRelsPart, &m_packageRels}};
        for (const auto& list : lists) {
            if (list.second->changed())
                replace(list.first, list.second->bytes());
        }
        return write(outPath, error) && readBack(outPath, error);
    }

private:
    static const QString kTypesPart;
    static const QString kPackageRelsPart;

    void replace(const QString& part, const QByteArray& data) { m_replaced.insert(part.toLower(), data); }

    int oldSheetIndex(const QString& name) const
    {
        for (int i = 0; i < m_oldSheets.size(); ++i) {
            if (m_oldSheets.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    bool freshSheet(const QString& name, QByteArray* data)
    {
        for (const XlsxPackage::SheetEntry& entry : qAsConst(m_freshSheets)) {
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return m_fresh.part(entry.part, data);
        }
        return false;
    }

    QString worksheetType() const
    {
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            const QString type = relation.attributes.value(QLatin1String("Type")).toString();
            if (type.endsWith(XlsxPackage::WorksheetType))
                return type;
        }
        return kTransitionalRelations + XlsxPackage::WorksheetType;
    }

    // The sheet list of the workbook in the book's order: old sheets keep
    // their element (name, id, state), written ones get the new part.
    bool placeSheets(QString* error)
    {
        const QList<XlsxXml::Element> sheetElements = m_workbook.elements(QStringLiteral("sheet"));
        const QList<XlsxXml::Element> lists = m_workbook.elements(QStringLiteral("sheets"));
        if (lists.size() != 1 || sheetElements.size() != m_oldSheets.size() || !m_bookRels.root() || !m_types.root())
            return fail(error, QStringLiteral("damaged workbook part"));
        const XlsxXml::Element list = lists.first();
        int maxId = 0;
        QString relations = kTransitionalRelations;
        for (const XlsxXml::Element& sheet : sheetElements) {
            maxId = std::max(maxId, sheet.attributes.value(QLatin1String("sheetId")).toInt());
            for (const QXmlStreamAttribute& a : sheet.attributes) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    relations = a.namespaceUri().toString();
            }
        }
        // The relations' namespace is declared on each new element itself:
        // writers differ in where (and whether) they declare it. Its prefix
        // must not hide the one the sheet list is written with.
        const QString relationsPrefix = list.prefix == QLatin1String("r") ? QStringLiteral("rel") : QStringLiteral("r");
        const QString sheetName = XlsxXml::childName(list, QStringLiteral("sheet"));
        const XlsxXml::Element relsRoot = *m_bookRels.root();
        const XlsxXml::Element typesRoot = *m_types.root();
        QSet<QString> ids = attributeValues(m_bookRels.elements(QStringLiteral("Relationship")), "Id");
        const QString type = worksheetType();
        const QString folder = m_bookPart.left(m_bookPart.lastIndexOf(QLatin1Char('/')) + 1);
        QStringList elements;
        QString newRels, newTypes;
        int partCounter = 0;
        bool changedList = m_book.sheetCount() != m_oldSheets.size();
        for (int i = 0; i < m_book.sheetCount(); ++i) {
            const QString name = m_book.sheetName(i);
            const int old = oldSheetIndex(name);
            changedList = changedList || old != i;
            const bool written = m_book.sourcePart(i).isEmpty();
            QByteArray data;
            if (written && !freshSheet(name, &data))
                return fail(error, QStringLiteral("sheet \"%1\" was not written").arg(name));
            if (old >= 0) {
                const XlsxXml::Element& sheet = sheetElements.at(old);
                elements << m_workbook.text().mid(sheet.begin, sheet.end - sheet.begin);
                if (!written)
                    continue;
                const XlsxPackage::SheetEntry& entry = m_oldSheets.at(old);
                if (!entry.worksheet || entry.part.isEmpty())
                    return fail(error, QStringLiteral("\"%1\" is a chart sheet").arg(name));
                replace(entry.part, data);
                // Its drawings and comments belonged to the old cells.
                m_dropped.insert(XlsxPackage::relationsPartOf(entry.part).toLower());
                m_rewroteOld = true;
                continue;
            }
            const QString part = uniqueName(m_taken, folder + QStringLiteral("worksheets/sheet"), QStringLiteral(".xml"),
                                            &partCounter);
            m_taken.insert(part.toLower());
            const QString id = unusedId(ids, QStringLiteral("rIdQov"));
            ids.insert(id);
            elements << QStringLiteral("<%1 xmlns:%2=\"%3\" name=\"%4\" sheetId=\"%5\" %2:id=\"%6\"/>")
                            .arg(sheetName, relationsPrefix, attr(relations), attr(name))
                            .arg(++maxId)
                            .arg(id);
            newRels += QStringLiteral("<%1 Id=\"%2\" Type=\"%3\" Target=\"%4\"/>")
                           .arg(XlsxXml::childName(relsRoot, QStringLiteral("Relationship")), id, attr(type),
                                attr(relativeTarget(m_bookPart, part)));
            newTypes += QStringLiteral("<%1 PartName=\"/%2\" ContentType=\"%3\"/>")
                            .arg(XlsxXml::childName(typesRoot, QStringLiteral("Override")), attr(part),
                                 kWorksheetContent);
            m_added.append({part, data});
        }
        // Sheets the book no longer has lose their element and relation.
        QSet<QString> goneIds;
        for (int old = 0; old < m_oldSheets.size(); ++old) {
            if (m_book.indexOf(m_oldSheets.at(old).name) < 0)
                goneIds.insert(m_oldSheets.at(old).relationId);
        }
        QList<XlsxXml::Element> goneRels;
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            if (goneIds.contains(relation.attributes.value(QLatin1String("Id")).toString()))
                goneRels << relation;
        }
        QString reason;
        if (changedList && !m_workbook.replaceContent(list, elements.join(QString()), &reason))
            return fail(error, QStringLiteral("workbook part: %1").arg(reason));
        if (!m_bookRels.remove(goneRels, &reason)
            || (!newRels.isEmpty() && !m_bookRels.append(*m_bookRels.root(), newRels, &reason)))
            return fail(error, QStringLiteral("workbook relations: %1").arg(reason));
        if (!newTypes.isEmpty() && !m_types.append(*m_types.root(), newTypes, &reason))
            return fail(error, QStringLiteral("content types: %1").arg(reason));
        return true;
    }

    bool dropCalcChain(QString* error)
    {
        if (!m_rewroteOld)
            return true;
        QList<XlsxXml::Element> gone, goneTypes;
        QStringList parts;
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            if (relation.attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/calcChain"))) {
                gone << relation;
                parts << XlsxPackage::resolveTarget(m_bookPart,
                                                    relation.attributes.value(QLatin1String("Target")).toString());
            }
        }
        if (gone.isEmpty())
            return true;
        for (const XlsxXml::Element& type : m_types.elements(QStringLiteral("Override"))) {
            const QString name = type.attributes.value(QLatin1String("PartName")).toString().mid(1);
            if (parts.contains(name, Qt::CaseInsensitive))
                goneTypes << type;
        }
        QString reason;
        if (!m_bookRels.remove(gone, &reason) || !m_types.remove(goneTypes, &reason))
            return fail(error, QStringLiteral("calculation chain: %1").arg(reason));
        for (const QString& part : qAsConst(parts))
            m_dropped.insert(part.toLower());
        return true;
    }

    // The properties that name each sheet's panel, as children of `root`.
    // Their values use the variant types' prefix of the root, or declare
    // it on themselves where the root does not (the file may declare it
    // deeper, or not at all).
    QString propertyElements(const XlsxXml::Element& root, int pid) const
    {
        QString vt = QStringLiteral("vt");
        QString declare = QStringLiteral(" xmlns:vt=\"%1\"").arg(kVariantTypes);
        for (const QXmlStreamNamespaceDeclaration& ns : root.namespaces) {
            if (ns.namespaceUri() == kVariantTypes && !ns.prefix().isEmpty()) {
                vt = ns.prefix().toString();
                declare.clear();
            }
        }
        QString elements;
        for (const auto& property : XlsxBook::panelsProperties(m_book.sheetPanelsText())) {
            elements += QStringLiteral("<%1 fmtid=\"%2\" pid=\"%3\" name=\"%4\"><%5:lpwstr%6>%7</%5:lpwstr></%1>")
                            .arg(XlsxXml::childName(root, QStringLiteral("property")), kPropertyFormat)
                            .arg(++pid)
                            .arg(attr(property.first), vt, declare, property.second.toHtmlEscaped());
        }
        return elements;
    }

    // The custom properties naming each sheet's panel: changed in place in
    // the old file's properties, or their part taken from the new sheets.
    bool writeProperties(QString* error)
    {
        const QString text = m_book.sheetPanelsText();
        QList<XlsxPackage::Relation> relations;
        m_source.packageRelations(&relations);
        QByteArray data;
        for (const XlsxPackage::Relation& relation : qAsConst(relations)) {
            if (!relation.type.endsWith(XlsxPackage::CustomPropertiesType) || !m_source.part(relation.target, &data))
                continue;
            if (XlsxBook::panelsText(XlsxPackage::customProperties(data)) == text)
                return true;
            XlsxXml xml;
            QString reason;
            if (!xml.load(data, &reason) || !xml.root())
                return fail(error, QStringLiteral("damaged custom properties: %1").arg(reason));
            int pid = 1;
            QList<XlsxXml::Element> ours;
            for (const XlsxXml::Element& property : xml.elements(QStringLiteral("property"))) {
                pid = std::max(pid, property.attributes.value(QLatin1String("pid")).toInt());
                if (XlsxBook::isPanelsProperty(property.attributes.value(QLatin1String("name")).toString()))
                    ours << property;
            }
            if (!xml.remove(ours, &reason)
                || (!text.isEmpty() && !xml.append(*xml.root(), propertyElements(*xml.root(), pid), &reason)))
                return fail(error, QStringLiteral("custom properties: %1").arg(reason));
            replace(relation.target, xml.bytes());
            return true;
        }
        if (text.isEmpty())
            return true;
        if (!m_fresh.part(QStringLiteral("docProps/custom.xml"), &data))
            return fail(error, QStringLiteral("the new sheets lack their properties"));
        int counter = 0;
        QString part = QStringLiteral("docProps/custom.xml");
        if (m_taken.contains(part))
            part = uniqueName(m_taken, QStringLiteral("docProps/custom"), QStringLiteral(".xml"), &counter);
        m_added.append({part, data});
        const QString id =
            unusedId(attributeValues(m_packageRels.elements(QStringLiteral("Relationship")), "Id"), QStringLiteral("rIdQovProps"));
        QString reason;
        if (!m_packageRels.append(*m_packageRels.root(),
                                  QStringLiteral("<%1 Id=\"%2\" Type=\"%3%4\" Target=\"%5\"/>")
                                      .arg(XlsxXml::childName(*m_packageRels.root(), QStringLiteral("Relationship")), id,
                                           kTransitionalRelations, XlsxPackage::CustomPropertiesType, part),
                                  &reason)
            || !m_types.append(*m_types.root(),
                               QStringLiteral("<%1 PartName=\"/%2\" ContentType=\"%3\"/>")
                                   .arg(XlsxXml::childName(*m_types.root(), QStringLiteral("Override")), part,
                                        kCustomContent),
                               &reason))
            return fail(error, QStringLiteral("package relations: %1").arg(reason));
        return true;
    }

    static bool writePart(QuaZip& zip, const QString& name, const QByteArray& data)
    {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        const bool written = file.write(data) == data.size();
        file.close();
        return written && file.getZipError() == ZIP_OK;
    }

    bool write(const QString& outPath, QString* error)
    {
        QuaZip out(outPath);
        if (!out.open(QuaZip::mdCreate))
            return fail(error, QStringLiteral("cannot write %1").arg(outPath));
        bool ok = true;
        for (const QString& name : qAsConst(m_partNames)) {
            const QString key = name.toLower();
            if (m_dropped.contains(key))
                continue;
            ok = m_replaced.contains(key) ? writePart(out, name, m_replaced.value(key)) : m_source.copyRaw(name, &out);
            if (!ok)
                break;
        }
        for (int i = 0; ok && i < m_added.size(); ++i)
            ok = writePart(out, m_added.at(i).first, m_added.at(i).second);
        out.close();
        if (!ok || out.getZipError() != ZIP_OK)
            return fail(error, QStringLiteral("writing %1 failed").arg(outPath));
        return true;
    }

    // The written file read again before it may take the place of the old
    // one: every part this save wrote is whole and well-formed, the sheet
    // list is the book's and names a part for each sheet, and every new
    // part has its content type.
    bool readBack(const QString& outPath, QString* error)
    {
        const auto damaged = [error](const QString& reason) {
            return fail(error, QStringLiteral("the written workbook would be damaged (%1); the file was not changed")
                                   .arg(reason));
        };
        XlsxPackage out(outPath);
        if (!out.open())
            return damaged(QStringLiteral("it is no readable zip"));
        QSet<QString> present;
        for (const QString& name : out.partNames())
            present.insert(name.toLower());
        QStringList touched;
        for (const QString& name : qAsConst(m_partNames)) {
            if (m_replaced.contains(name.toLower()) && !m_dropped.contains(name.toLower()))
                touched << name;
        }
        for (const auto& added : qAsConst(m_added))
            touched << added.first;
        for (const QString& name : qAsConst(touched)) {
            QByteArray data;
            QString reason;
            if (!out.part(name, &data))
                return damaged(QStringLiteral("part %1 is missing or unreadable").arg(name));
            if (!XlsxXml::isWellFormed(data, &reason))
                return damaged(QStringLiteral("part %1: %2").arg(name, reason));
        }
        QString bookPart, reason;
        QList<XlsxPackage::SheetEntry> sheets;
        if (!out.readWorkbook(&bookPart, &sheets, &reason))
            return damaged(reason);
        if (sheets.size() != m_book.sheetCount())
            return damaged(QStringLiteral("it lists %1 sheets of %2").arg(sheets.size()).arg(m_book.sheetCount()));
        for (int i = 0; i < sheets.size(); ++i) {
            const XlsxPackage::SheetEntry& sheet = sheets.at(i);
            if (sheet.name.compare(m_book.sheetName(i), Qt::CaseInsensitive) != 0 || sheet.part.isEmpty()
                || !present.contains(sheet.part.toLower()))
                return damaged(QStringLiteral("sheet \"%1\" has no part").arg(m_book.sheetName(i)));
        }
        QByteArray types;
        XlsxXml typesXml;
        if (!out.part(kTypesPart, &types) || !typesXml.load(types, &reason))
            return damaged(QStringLiteral("content types: %1").arg(reason));
        const QSet<QString> overrides = attributeValues(typesXml.elements(QStringLiteral("Override")), "PartName");
        QSet<QString> named;
        for (const QString& name : overrides)
            named.insert(name.toLower());
        for (const auto& added : qAsConst(m_added)) {
            if (!named.contains(QLatin1Char('/') + added.first.toLower()))
                return damaged(QStringLiteral("part %1 has no content type").arg(added.first));
        }
        return true;
    }

    const XlsxBook& m_book;
    XlsxPackage m_source;
    XlsxPackage m_fresh;
    QString m_bookPart, m_freshBookPart, m_bookRelsPart;
    QList<XlsxPackage::SheetEntry> m_oldSheets, m_freshSheets;
    QStringList m_partNames;
    QSet<QString> m_taken;      // part names in lower case
    XlsxXml m_workbook, m_bookRels, m_types, m_packageRels;
    QMap<QString, QByteArray> m_replaced;       // by part name in lower case
    QSet<QString> m_dropped;
    QList<QPair<QString, QByteArray>> m_added;
    bool m_rewroteOld = false;
};

const QString Assembly::kTypesPart = QStringLiteral("[Content_Types].xml");
const QString Assembly::kPackageRelsPart = QStringLiteral("_rels/.rels");

} // namespace

bool XlsxCarry::assemble(const XlsxBook& book, const QString& sourcePath, const QString& freshPath,
                         const QString& outPath, QString* error)
{
    return Assembly(book, sourcePath, freshPath).run(outPath, error);
}
