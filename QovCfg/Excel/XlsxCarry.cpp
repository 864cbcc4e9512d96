#include "Excel/XlsxCarry.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxPackage.h"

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

// Where an element stands in the text of a part: the whole element, and its
// content between the tags (empty for an empty element).
struct Span
{
    int begin = 0;
    int end = 0;
    int contentBegin = 0;
    int contentEnd = 0;
    QString prefix;
    QXmlStreamAttributes attributes;
};

// Every element of that local name, at any depth, in document order of
// their end. False for text that is no well-formed XML.
bool findElements(const QString& xml, const QString& name, QList<Span>* spans)
{
    QXmlStreamReader reader(xml);
    QList<Span> open;
    int previousEnd = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const int offset = static_cast<int>(reader.characterOffset());
        if (reader.isStartElement()) {
            Span span;
            span.begin = previousEnd;
            span.contentBegin = offset;
            span.prefix = reader.prefix().toString();
            span.attributes = reader.attributes();
            open.append(span);
        } else if (reader.isEndElement()) {
            Span span = open.takeLast();
            span.contentEnd = previousEnd;
            span.end = offset;
            if (reader.name() == name)
                spans->append(span);
        }
        previousEnd = offset;
    }
    return !reader.hasError();
}

QString prefixed(const QString& prefix, const char* name)
{
    return prefix.isEmpty() ? QString::fromLatin1(name) : prefix + QLatin1Char(':') + QLatin1String(name);
}

QString attr(const QString& text)
{
    return text.toHtmlEscaped();
}

// Removes the spans (any order) from the text.
void removeSpans(QString& text, QList<Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin > b.begin; });
    for (const Span& span : spans)
        text.remove(span.begin, span.end - span.begin);
}

// Inserts `insert` before the end tag of the one element of that name.
bool insertAtEnd(QString& text, const QString& element, const QString& insert)
{
    QList<Span> spans;
    if (!findElements(text, element, &spans) || spans.isEmpty())
        return false;
    const Span& root = spans.last();
    if (root.contentBegin == root.end) {
        // An empty element, <Relationships/>: opened up around the insert.
        const QString qualified =
            root.prefix.isEmpty() ? element : root.prefix + QLatin1Char(':') + element;
        const int close = text.lastIndexOf(QLatin1String("/>"), root.end - 1);
        text.replace(close, 2, QLatin1Char('>') + insert + QStringLiteral("</") + qualified + QLatin1Char('>'));
        return true;
    }
    text.insert(root.contentEnd, insert);
    return true;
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
        const QString bookRelsPart = XlsxPackage::relationsPartOf(m_bookPart);
        QByteArray workbook, bookRels, types, packageRels;
        if (!m_source.part(m_bookPart, &workbook) || !m_source.part(bookRelsPart, &bookRels)
            || !m_source.part(QStringLiteral("[Content_Types].xml"), &types)
            || !m_source.part(QStringLiteral("_rels/.rels"), &packageRels))
            return fail(error, QStringLiteral("the workbook lacks a part it needs"));
        m_workbook = QString::fromUtf8(workbook);
        m_bookRels = QString::fromUtf8(bookRels);
        m_types = QString::fromUtf8(types);
        m_packageRels = QString::fromUtf8(packageRels);
        const QString oldWorkbook = m_workbook, oldBookRels = m_bookRels, oldTypes = m_types,
                      oldPackageRels = m_packageRels;

        if (!placeSheets(&reason) || !dropCalcChain(&reason) || !writeProperties(&reason))
            return fail(error, reason);
        if (m_workbook != oldWorkbook)
            replace(m_bookPart, m_workbook.toUtf8());
        if (m_bookRels != oldBookRels)
            replace(bookRelsPart, m_bookRels.toUtf8());
        if (m_types != oldTypes)
            replace(QStringLiteral("[Content_Types].xml"), m_types.toUtf8());
        if (m_packageRels != oldPackageRels)
            replace(QStringLiteral("_rels/.rels"), m_packageRels.toUtf8());
        return write(outPath, error);
    }

private:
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
        bool ok = false;
        for (const XlsxPackage::Relation& relation :
             XlsxPackage::readRelations(m_bookRels.toUtf8(), m_bookPart, &ok)) {
            if (relation.type.endsWith(XlsxPackage::WorksheetType))
                return relation.type;
        }
        return kTransitionalRelations + XlsxPackage::WorksheetType;
    }

    QString unusedRelationId(const QString& rels, const QString& stem)
    {
        int counter = 0;
        QString id;
        do {
            id = stem + QString::number(++counter);
        } while (rels.contains(QStringLiteral("\"%1\"").arg(id)));
        return id;
    }

    // The sheet list of the workbook in the book's order: old sheets keep
    // their element (name, id, state), written ones get the new part.
    bool placeSheets(QString* error)
    {
        QList<Span> sheetSpans, listSpans;
        if (!findElements(m_workbook, QStringLiteral("sheet"), &sheetSpans)
            || !findElements(m_workbook, QStringLiteral("sheets"), &listSpans) || listSpans.size() != 1
            || sheetSpans.size() != m_oldSheets.size())
            return fail(error, QStringLiteral("damaged workbook part"));
        int maxId = 0;
        QString relations = kTransitionalRelations;
        for (const Span& span : qAsConst(sheetSpans)) {
            maxId = std::max(maxId, span.attributes.value(QLatin1String("sheetId")).toInt());
            for (const QXmlStreamAttribute& a : span.attributes) {
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    relations = a.namespaceUri().toString();
            }
        }
        const QString sheetPrefix = sheetSpans.isEmpty() ? listSpans.first().prefix : sheetSpans.first().prefix;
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
                const Span& span = sheetSpans.at(old);
                elements << m_workbook.mid(span.begin, span.end - span.begin);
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
            const QString id = unusedRelationId(m_bookRels + newRels, QStringLiteral("rIdQov"));
            // The relations' namespace is declared on the element itself:
            // writers differ in where (and whether) they declare it.
            elements << QStringLiteral("<%1 xmlns:r=\"%2\" name=\"%3\" sheetId=\"%4\" r:id=\"%5\"/>")
                            .arg(prefixed(sheetPrefix, "sheet"), relations, attr(name))
                            .arg(++maxId)
                            .arg(id);
            newRels += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                           .arg(id, attr(type), attr(relativeTarget(m_bookPart, part)));
            newTypes += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(attr(part), kWorksheetContent);
            m_added.append({part, data});
        }
        // Sheets the book no longer has lose their element and relation.
        QList<Span> goneRels;
        for (int old = 0; old < m_oldSheets.size(); ++old) {
            if (m_book.indexOf(m_oldSheets.at(old).name) < 0)
                goneRels << relationSpans(m_bookRels, m_oldSheets.at(old).relationId);
        }
        if (changedList) {
            const Span& list = listSpans.first();
            m_workbook.replace(list.contentBegin, list.contentEnd - list.contentBegin, elements.join(QString()));
        }
        removeSpans(m_bookRels, goneRels);
        if (!newRels.isEmpty() && !insertAtEnd(m_bookRels, QStringLiteral("Relationships"), newRels))
            return fail(error, QStringLiteral("damaged workbook relations"));
        if (!newTypes.isEmpty() && !insertAtEnd(m_types, QStringLiteral("Types"), newTypes))
            return fail(error, QStringLiteral("damaged content types"));
        return true;
    }

    QList<Span> relationSpans(const QString& rels, const QString& id)
    {
        QList<Span> spans, found;
        findElements(rels, QStringLiteral("Relationship"), &spans);
        for (const Span& span : qAsConst(spans)) {
            if (span.attributes.value(QLatin1String("Id")) == id)
                found << span;
        }
        return found;
    }

    bool dropCalcChain(QString* error)
    {
        Q_UNUSED(error)
        if (!m_rewroteOld)
            return true;
        QList<Span> spans, gone, goneTypes;
        findElements(m_bookRels, QStringLiteral("Relationship"), &spans);
        QStringList parts;
        for (const Span& span : qAsConst(spans)) {
            if (span.attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/calcChain"))) {
                gone << span;
                parts << XlsxPackage::resolveTarget(m_bookPart, span.attributes.value(QLatin1String("Target")).toString());
            }
        }
        if (gone.isEmpty())
            return true;
        removeSpans(m_bookRels, gone);
        spans.clear();
        findElements(m_types, QStringLiteral("Override"), &spans);
        for (const Span& span : qAsConst(spans)) {
            const QString name = span.attributes.value(QLatin1String("PartName")).toString().mid(1);
            if (parts.contains(name, Qt::CaseInsensitive))
                goneTypes << span;
        }
        removeSpans(m_types, goneTypes);
        for (const QString& part : qAsConst(parts))
            m_dropped.insert(part.toLower());
        return true;
    }

    QString propertyElements(int pid, const QString& vtPrefix) const
    {
        const QString vt = vtPrefix.isEmpty() ? QStringLiteral("vt") : vtPrefix;
        const QString declare = vtPrefix.isEmpty() ? QStringLiteral(" xmlns:vt=\"%1\"").arg(kVariantTypes) : QString();
        QString elements;
        for (const auto& property : XlsxBook::panelsProperties(m_book.sheetPanelsText())) {
            elements += QStringLiteral("<property fmtid=\"%1\" pid=\"%2\" name=\"%3\"><%4:lpwstr%5>%6</%4:lpwstr></property>")
                            .arg(kPropertyFormat)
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
            QString xml = QString::fromUtf8(data);
            QList<Span> properties;
            if (!findElements(xml, QStringLiteral("property"), &properties))
                return fail(error, QStringLiteral("damaged custom properties"));
            int pid = 1;
            QList<Span> ours;
            for (const Span& span : qAsConst(properties)) {
                pid = std::max(pid, span.attributes.value(QLatin1String("pid")).toInt());
                if (XlsxBook::isPanelsProperty(span.attributes.value(QLatin1String("name")).toString()))
                    ours << span;
            }
            removeSpans(xml, ours);
            QString vtPrefix;
            QXmlStreamReader reader(data);
            while (!reader.atEnd() && vtPrefix.isEmpty()) {
                reader.readNext();
                for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
                    if (ns.namespaceUri() == kVariantTypes)
                        vtPrefix = ns.prefix().toString();
                }
            }
            if (!text.isEmpty() && !insertAtEnd(xml, QStringLiteral("Properties"), propertyElements(pid, vtPrefix)))
                return fail(error, QStringLiteral("damaged custom properties"));
            replace(relation.target, xml.toUtf8());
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
        const QString id = unusedRelationId(m_packageRels, QStringLiteral("rIdQovProps"));
        if (!insertAtEnd(m_packageRels, QStringLiteral("Relationships"),
                         QStringLiteral("<Relationship Id=\"%1\" Type=\"%2%3\" Target=\"%4\"/>")
                             .arg(id, kTransitionalRelations, XlsxPackage::CustomPropertiesType, part))
            || !insertAtEnd(m_types, QStringLiteral("Types"),
                            QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(part, kCustomContent)))
            return fail(error, QStringLiteral("damaged package relations"));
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

    const XlsxBook& m_book;
    XlsxPackage m_source;
    XlsxPackage m_fresh;
    QString m_bookPart, m_freshBookPart;
    QList<XlsxPackage::SheetEntry> m_oldSheets, m_freshSheets;
    QStringList m_partNames;
    QSet<QString> m_taken;      // part names in lower case
    QString m_workbook, m_bookRels, m_types, m_packageRels;
    QMap<QString, QByteArray> m_replaced;       // by part name in lower case
    QSet<QString> m_dropped;
    QList<QPair<QString, QByteArray>> m_added;
    bool m_rewroteOld = false;
};

} // namespace

bool XlsxCarry::assemble(const XlsxBook& book, const QString& sourcePath, const QString& freshPath,
                         const QString& outPath, QString* error)
{
    return Assembly(book, sourcePath, freshPath).run(outPath, error);
}
