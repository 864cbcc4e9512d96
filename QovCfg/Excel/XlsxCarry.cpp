/*
 * Puts a saved workbook together from two packages: the old file, whose untouched parts are copied
 * over, and a fresh file with the sheets written anew. Assembly::run() reads both, edits the old
 * file's sheet list, relations and content types in memory, and collects what to replace, drop and
 * add before it writes the output. The output is then read again and compared with the book before
 * run() reports success. checkPackage() does the general part of that check from the path alone,
 * so it depends on nothing Assembly holds.
 */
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
#include <limits>
#include <memory>

namespace {

const QLatin1String kTransitionalRelations("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QLatin1String kWorksheetContent("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QLatin1String kCustomContent("application/vnd.openxmlformats-officedocument.custom-properties+xml");
const QLatin1String kPropertyFormat("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");
const QLatin1String kVariantTypes("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
const QLatin1String kCustomPart("docProps/custom.xml");
// Sheet and property ids are read as signed 32-bit numbers by some programs.
const qint64 kLargestId = std::numeric_limits<qint32>::max();
// Property ids 0 and 1 are reserved by the format.
const qint64 kFirstPropertyId = 2;

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// reason.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Sheet names may hold an ampersand, angle bracket or double quote; unescaped, these would end the
// quoted attribute or break the part.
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

// Counts from 1, so with "rIdQov1" taken the result is "rIdQov2". The set is not changed: a caller
// that needs several ids inserts each one before it asks for the next.
QString unusedId(const QSet<QString>& taken, const QString& stem)
{
    int counter = 0;
    QString id;
    do {
        id = stem + QString::number(++counter);
    } while (taken.contains(id));
    return id;
}

// A part name whose key `taken` does not hold.
QString uniqueName(const QSet<QString>& taken, const QString& stem, const QString& suffix, int* counter)
{
    QString name;
    do {
        // The caller keeps the counter, so a second call goes on after the last number tried. With
        // sheet1 to sheet3 taken and the counter at 0, the result is sheet4 and the counter stands
        // at 4.
        name = stem + QString::number(++*counter) + suffix;
    } while (taken.contains(XlsxPackage::partKey(name)));
    return name;
}

// The sheet view of a sheet part, before its cells, chooses the sheet's tab.
bool isSelectedSheet(const QByteArray& sheet)
{
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The views stand before the cells, so stopping here spares reading all cells of a large
        // sheet.
        if (xml.name() == QLatin1String("sheetData"))
            break;
        if (xml.name() == QLatin1String("sheetView")) {
            const QStringRef selected = xml.attributes().value(QLatin1String("tabSelected"));
            if (selected == QLatin1String("1") || selected == QLatin1String("true"))
                return true;
        }
    }
    return false;
}

// A sheet part as the sheet writer wrote it (it selects the first sheet it
// writes), its tab selected or not. Only its own sheet view is touched.
QByteArray withSelection(QByteArray sheet, bool selected)
{
    static const QByteArray view("<sheetView");
    static const QByteArray attribute(" tabSelected=\"1\"");
    const int data = sheet.indexOf("<sheetData");
    int at = sheet.indexOf(view);
    // Not the list, <sheetViews>, that holds it.
    while (at >= 0 && at + view.size() < sheet.size() && sheet.at(at + view.size()) == 's')
        at = sheet.indexOf(view, at + 1);
    // A match behind the start of the cells is not the sheet's own view; the part is then returned
    // unchanged.
    if (at < 0 || (data >= 0 && at > data))
        return sheet;
    const int end = sheet.indexOf('>', at);
    if (end < 0)
        return sheet;
    // The tag up to, but without, its closing bracket. The attribute is first taken out and then
    // put in again if wanted, so it cannot stand there twice, which would make the part invalid
    // XML.
    QByteArray tag = sheet.mid(at, end - at);
    tag.replace(attribute, QByteArray());
    if (selected)
        tag.insert(view.size(), attribute);
    return sheet.replace(at, end - at, tag);
}

// A part name as a target seen from the folder of another part.
QString relativeTarget(const QString& fromPart, const QString& part)
{
    // Seen from "xl/workbook.xml" the folder is "xl/", so "xl/worksheets/sheet4.xml" becomes
    // "worksheets/sheet4.xml". A part outside that folder gets a leading slash, which makes the
    // target count from the root of the package.
    const QString folder = fromPart.left(fromPart.lastIndexOf(QLatin1Char('/')) + 1);
    if (part.startsWith(folder))
        return part.mid(folder.size());
    return QLatin1Char('/') + part;
}

// One save, meant to run once: the members gather all edits until write() puts them out. The book
// is held by reference, so it must outlive the object and stay unchanged during run().
class Assembly
{
public:
    Assembly(const XlsxBook& book, const QString& sourcePath, const QString& freshPath)
        : m_book(book), m_sourcePath(sourcePath), m_source(sourcePath), m_fresh(freshPath)
    {
    }

    bool run(const QString& outPath, QString* error)
    {
        QString reason;
        if (!m_source.open(&reason))
            return fail(error, reason);
        if (!m_fresh.open(&reason))
            return fail(error, QStringLiteral("the new sheets: %1").arg(reason));
        if (!m_source.readWorkbook(&m_bookPart, &m_oldSheets, &reason)
            || !m_fresh.readWorkbook(&m_freshBookPart, &m_freshSheets, &reason))
            return fail(error, reason);
        // The names are kept twice: as the file spells them, in their order, for writing, and as
        // keys in m_taken, so that a new part cannot get the name of an old one.
        m_partNames = m_source.partNames();
        for (const QString& name : qAsConst(m_partNames))
            m_taken.insert(XlsxPackage::partKey(name));
        QList<XlsxPackage::Relation> relations;
        // The relation to the workbook part shows which family of relation types the package uses.
        // When none is found, m_strict stays false and new relations get the Transitional types.
        m_source.packageRelations(&relations);
        for (const XlsxPackage::Relation& relation : qAsConst(relations)) {
            if (XlsxPackage::isType(relation.type, XlsxPackage::OfficeDocument))
                m_strict = XlsxPackage::isStrictType(relation.type);
        }
        m_bookRelsPart = XlsxPackage::relationsPartOf(m_bookPart);
        // These four parts are the lists that may need an edit. loadPart() sets `error` itself, so
        // its reason is passed on as it is.
        if (!loadPart(m_source, m_bookPart, &m_workbook, error) || !loadPart(m_source, m_bookRelsPart, &m_bookRels, error)
            || !loadPart(m_source, kTypesPart, &m_types, error)
            || !loadPart(m_source, kPackageRelsPart, &m_packageRels, error))
            return false;

        // The order matters: placeSheets() sets m_rewroteOld, by which dropCalcChain() decides
        // whether it has work. All three may edit the content types or relations, so the texts are
        // taken from them only afterwards.
        if (!placeSheets(&reason) || !dropCalcChain(&reason) || !writeProperties(&reason))
            return fail(error, reason);
        const QList<QPair<QString, const XlsxXml*>> lists{
            {m_bookPart, &m_workbook}, {m_bookRelsPart, &m_bookRels}, {kTypesPart, &m_types},
            {kPackageRelsPart, &m_packageRels}};
        // A list without changes is not replaced, so write() copies it from the source like any
        // other untouched part.
        for (const auto& list : lists) {
            if (list.second->changed())
                replace(list.first, list.second->bytes());
        }
        return write(outPath, error) && readBack(outPath, error);
    }

private:
    static const QString kTypesPart;
    static const QString kPackageRelsPart;

    void replace(const QString& part, const QByteArray& data) { m_replaced.insert(XlsxPackage::partKey(part), data); }

    // Ignores case, as XlsxBook::indexOf() does, so both sides agree on which old sheet a sheet of
    // the book stands for; -1 means it is to be added.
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
        // Sheets are matched by name, not by position, so the fresh file's order need not be the
        // book's. False also when the part is listed but cannot be read.
        for (const XlsxPackage::SheetEntry& entry : qAsConst(m_freshSheets)) {
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return m_fresh.part(entry.part, data);
        }
        return false;
    }

    QString worksheetType() const
    {
        // Takes the type from a worksheet relation the file already has, so that added sheets
        // match their neighbours; only a file without one gets a type built from m_strict.
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            const QString type = relation.attributes.value(QLatin1String("Type")).toString();
            if (XlsxPackage::isType(type, XlsxPackage::Worksheet))
                return type;
        }
        return XlsxPackage::relationType(XlsxPackage::Worksheet, m_strict);
    }

    // The sheet list of the workbook in the book's order: old sheets keep
    // their element (name, id, state), written ones get the new part.
    bool placeSheets(QString* error)
    {
        const QList<XlsxXml::Element> sheetElements = m_workbook.elements(QStringLiteral("sheet"));
        const QList<XlsxXml::Element> lists = m_workbook.elements(QStringLiteral("sheets"));
        // sheetElements and m_oldSheets are used below with the same index, so their sizes must
        // agree; otherwise a sheet could be paired with another one's element.
        if (lists.size() != 1 || sheetElements.size() != m_oldSheets.size() || !m_bookRels.root() || !m_types.root())
            return fail(error, QStringLiteral("damaged workbook part"));
        const XlsxXml::Element list = lists.first();
        QSet<qint64> sheetIds;
        // The Transitional namespace is only the default; where the file's own sheets carry a
        // relation id, the namespace of that attribute is used, which keeps a Strict file
        // consistent.
        QString relations = kTransitionalRelations;
        for (const XlsxXml::Element& sheet : sheetElements) {
            sheetIds.insert(XlsxXml::number(sheet.attributes, QStringLiteral("sheetId"), 0));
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
        // Copies taken before any edit; they serve only to give new children the element names and
        // prefix of their parents.
        const XlsxXml::Element relsRoot = *m_bookRels.root();
        const XlsxXml::Element typesRoot = *m_types.root();
        QSet<QString> ids = attributeValues(m_bookRels.elements(QStringLiteral("Relationship")), "Id");
        const QString type = worksheetType();
        const QString folder = m_bookPart.left(m_bookPart.lastIndexOf(QLatin1Char('/')) + 1);
        QStringList elements;
        QString newRels, newTypes;
        int partCounter = 0;
        // The list is rewritten only when a sheet was added, removed or moved. With A, B, C in the
        // file and A, C, D in the book the counts agree, but C is found at old position 2 instead
        // of 1, which sets the flag below.
        bool changedList = m_book.sheetCount() != m_oldSheets.size();
        for (int i = 0; i < m_book.sheetCount(); ++i) {
            const QString name = m_book.sheetName(i);
            const int old = oldSheetIndex(name);
            changedList = changedList || old != i;
            // An empty source part marks a sheet that was changed or made in memory; its data must
            // then be in the fresh file.
            const bool written = m_book.sourcePart(i).isEmpty();
            QByteArray data;
            if (written && !freshSheet(name, &data))
                return fail(error, QStringLiteral("sheet \"%1\" was not written").arg(name));
            // A written sheet takes the tab selection of the sheet it
            // replaces; an added one leaves the selection as it was.
            if (written)
                data = withSelection(data, old >= 0 && wasSelected(m_oldSheets.at(old)));
            if (old >= 0) {
                const XlsxXml::Element& sheet = sheetElements.at(old);
                // The element's text is taken over as it stands, so attributes this code does not
                // know survive even when the sheets change places.
                elements << m_workbook.text().mid(sheet.begin, sheet.end - sheet.begin);
                if (!written)
                    continue;
                const XlsxPackage::SheetEntry& entry = m_oldSheets.at(old);
                // A sheet without cells of its own cannot take worksheet data: its relation and
                // content type would no longer fit the part.
                if (!entry.worksheet || entry.part.isEmpty())
                    return fail(error, QStringLiteral("\"%1\" is a chart sheet").arg(name));
                // The new data goes under the old part name, so the sheet's relation and content
                // type stay valid without an edit.
                replace(entry.part, data);
                m_sheetParts.insert(XlsxPackage::partKey(entry.part));
                // Its drawings and comments belonged to the old cells.
                m_dropped.insert(XlsxPackage::partKey(XlsxPackage::relationsPartOf(entry.part)));
                // Noted for dropCalcChain(): formulas of the old cells may be gone now.
                m_rewroteOld = true;
                continue;
            }
            const QString part = uniqueName(m_taken, folder + QStringLiteral("worksheets/sheet"), QStringLiteral(".xml"),
                                            &partCounter);
            // Recorded at once, since the part does not exist in the source and the next added
            // sheet could otherwise get the same name.
            m_taken.insert(XlsxPackage::partKey(part));
            const QString id = unusedId(ids, QStringLiteral("rIdQov"));
            ids.insert(id);
            qint64 sheetId = 0;
            // Sheet ids are separate from the relation ids above: this one is a number unique
            // among the sheets, the other a text that leads to the part.
            if (!XlsxXml::nextFreeNumber(sheetIds, 1, kLargestId, &sheetId))
                return fail(error, QStringLiteral("the workbook has no sheet id left for \"%1\"").arg(name));
            sheetIds.insert(sheetId);
            elements << QStringLiteral("<%1 xmlns:%2=\"%3\" name=\"%4\" sheetId=\"%5\" %2:id=\"%6\"/>")
                            .arg(sheetName, relationsPrefix, attr(relations), attr(name), QString::number(sheetId), id);
            newRels += QStringLiteral("<%1 Id=\"%2\" Type=\"%3\" Target=\"%4\"/>")
                           .arg(XlsxXml::childName(relsRoot, QStringLiteral("Relationship")), id, attr(type),
                                attr(relativeTarget(m_bookPart, part)));
            // An added part gets an Override of its own, because a Default entry speaks for a
            // whole extension such as "xml" and not for worksheets. Part names in this list start
            // with a slash.
            newTypes += QStringLiteral("<%1 PartName=\"/%2\" ContentType=\"%3\"/>")
                            .arg(XlsxXml::childName(typesRoot, QStringLiteral("Override")), attr(part),
                                 kWorksheetContent);
            m_added.append({part, data});
            m_sheetParts.insert(XlsxPackage::partKey(part));
        }
        // Sheets the book no longer has lose their element and relation.
        QSet<QString> goneIds;
        // Matched by name again, so a sheet that was deleted and made anew under its old name
        // keeps its relation and counts as rewritten.
        for (int old = 0; old < m_oldSheets.size(); ++old) {
            if (m_book.indexOf(m_oldSheets.at(old).name) < 0)
                goneIds.insert(m_oldSheets.at(old).relationId);
        }
        QList<XlsxXml::Element> goneRels;
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            if (goneIds.contains(relation.attributes.value(QLatin1String("Id")).toString()))
                goneRels << relation;
        }
        // The edits come last, because the elements read above carry positions in the unedited
        // text; an earlier edit would shift them and the copied sheet elements would be cut
        // wrongly.
        QString reason;
        if (changedList && !m_workbook.replaceContent(list, elements.join(QString()), &reason))
            return fail(error, QStringLiteral("workbook part: %1").arg(reason));
        // The root is asked for again instead of using relsRoot, since the removal just before may
        // have moved its end in the text.
        if (!m_bookRels.remove(goneRels, &reason)
            || (!newRels.isEmpty() && !m_bookRels.append(*m_bookRels.root(), newRels, &reason)))
            return fail(error, QStringLiteral("workbook relations: %1").arg(reason));
        if (!newTypes.isEmpty() && !m_types.append(*m_types.root(), newTypes, &reason))
            return fail(error, QStringLiteral("content types: %1").arg(reason));
        return true;
    }

    // A chart sheet, or an old part that cannot be read, counts as not selected, so the written
    // sheet then does not claim the tab.
    bool wasSelected(const XlsxPackage::SheetEntry& entry)
    {
        QByteArray data;
        return entry.worksheet && m_source.part(entry.part, &data) && isSelectedSheet(data);
    }

    // The calculation chain lists the cells that hold formulas. After a sheet was rewritten it
    // could name cells without one, which spreadsheet programs report as damage; they build the
    // chain again when it is missing. Relation, content type and part must go together, since a
    // relation left behind would name a missing part.
    bool dropCalcChain(QString* error)
    {
        if (!m_rewroteOld)
            return true;
        QList<XlsxXml::Element> gone, goneTypes;
        QStringList parts;
        for (const XlsxXml::Element& relation : m_bookRels.elements(QStringLiteral("Relationship"))) {
            if (XlsxPackage::isType(relation.attributes.value(QLatin1String("Type")).toString(), XlsxPackage::CalcChain)) {
                gone << relation;
                // The target is written relative to the workbook part, so it is resolved to a full
                // part name before it can be compared with other names.
                parts << XlsxPackage::resolveTarget(m_bookPart,
                                                    relation.attributes.value(QLatin1String("Target")).toString());
            }
        }
        if (gone.isEmpty())
            return true;
        QSet<QString> keys;
        for (const QString& part : qAsConst(parts))
            keys.insert(XlsxPackage::partKey(part));
        // Only Override entries are looked through, because a Default entry may also serve other
        // parts with the same extension.
        for (const XlsxXml::Element& type : m_types.elements(QStringLiteral("Override"))) {
            if (keys.contains(XlsxPackage::partKey(type.attributes.value(QLatin1String("PartName")).toString())))
                goneTypes << type;
        }
        QString reason;
        if (!m_bookRels.remove(gone, &reason) || !m_types.remove(goneTypes, &reason))
            return fail(error, QStringLiteral("calculation chain: %1").arg(reason));
        // write() skips the parts recorded here; this comes only after both lists were edited
        // without failure.
        m_dropped.unite(keys);
        return true;
    }

    // The properties that name each sheet's panel, as children of `root`,
    // with ids `used` does not hold. Their values use the variant types'
    // prefix of the root, or declare it on themselves where the root does
    // not (the file may declare it deeper, or not at all).
    bool propertyElements(const XlsxXml::Element& root, QSet<qint64> used, QString* elements, QString* error) const
    {
        // Unless the root offers a prefix, each value declares "vt" on itself, so the properties
        // are valid wherever the file declares the namespace.
        QString vt = QStringLiteral("vt");
        QString declare = QStringLiteral(" xmlns:vt=\"%1\"").arg(kVariantTypes);
        for (const QXmlStreamNamespaceDeclaration& ns : root.namespaces) {
            // A default namespace has no prefix to write in front of the value's element, so such
            // a declaration is passed over.
            if (ns.namespaceUri() == kVariantTypes && !ns.prefix().isEmpty()) {
                vt = ns.prefix().toString();
                declare.clear();
            }
        }
        // One property for each chunk of the panel text. Without any recorded panel the list is
        // empty and `elements` stays as it was, which still counts as success.
        for (const auto& property : XlsxBook::panelsProperties(m_book.sheetPanelsText())) {
            qint64 pid = 0;
            if (!XlsxXml::nextFreeNumber(used, kFirstPropertyId, kLargestId, &pid))
                return fail(error, QStringLiteral("the custom properties have no property id left"));
            // `used` is the function's own copy; the insert keeps the next chunk from getting the
            // same id and does not reach the caller.
            used.insert(pid);
            *elements += QStringLiteral("<%1 fmtid=\"%2\" pid=\"%3\" name=\"%4\"><%5:lpwstr%6>%7</%5:lpwstr></%1>")
                             .arg(XlsxXml::childName(root, QStringLiteral("property")), kPropertyFormat)
                             .arg(pid)
                             .arg(attr(property.first), vt, declare, property.second.toHtmlEscaped());
        }
        return true;
    }

    // The custom properties naming each sheet's panel: changed in place in
    // the old file's properties part (found by its relation, or by its name
    // when nothing names it), or their part taken from the new sheets.
    bool writeProperties(QString* error)
    {
        const QString text = m_book.sheetPanelsText();
        QString part;
        bool named = false;
        // The file has no such part at all, so there is nothing to preserve and the part can come
        // from the fresh file.
        if (!m_source.customPropertiesPart(&part, &named))
            return addProperties(text, error);
        QByteArray data;
        XlsxXml xml;
        QString reason;
        const bool read = m_source.part(part, &data) && xml.load(data, &reason) && xml.root();
        // A part the package names but that cannot be parsed stops the save; replacing it would
        // lose the other properties the user has in it.
        if (named && !read)
            return fail(error, QStringLiteral("damaged custom properties %1: %2").arg(part, reason));
        if (!named) {
            // A part of that name that nothing names and that is no list of
            // properties is none of the workbook's: ours go beside it.
            if (!read || xml.root()->name != QLatin1String("Properties"))
                return addProperties(text, error);
            // With no panel to record, a part the package does not name is left as it is and gets
            // no relation either.
            if (text.isEmpty())
                return true;
        } else if (XlsxBook::panelsText(XlsxPackage::customProperties(data)) == text) {
            // The file already holds the same record, so the part is carried over unchanged.
            return true;
        }
        // Only the ids of foreign properties count as used: ours are all removed below, which
        // frees their ids for the new ones.
        QSet<qint64> used;
        QList<XlsxXml::Element> ours;
        for (const XlsxXml::Element& property : xml.elements(QStringLiteral("property"))) {
            if (XlsxBook::isPanelsProperty(property.attributes.value(QLatin1String("name")).toString()))
                ours << property;
            else
                used.insert(XlsxXml::number(property.attributes, QStringLiteral("pid"), 0));
        }
        // The || chain fixes the order: the old record is removed, then the new elements are built
        // and appended to the root as it stands after the removal. When no sheet has a panel, the
        // old record just goes.
        QString elements;
        if (!xml.remove(ours, &reason) || !propertyElements(*xml.root(), used, &elements, &reason)
            || (!elements.isEmpty() && !xml.append(*xml.root(), elements, &reason)))
            return fail(error, QStringLiteral("custom properties: %1").arg(reason));
        replace(part, xml.bytes());
        // A part found only by its name still needs a relation and a content type, or programs
        // reading the package would not find it.
        return named || nameProperties(part, error);
    }

    // A new properties part, from the new sheets.
    bool addProperties(const QString& text, QString* error)
    {
        if (text.isEmpty())
            return true;
        QByteArray data;
        // The fresh file carries the record in its own properties part, which can be taken over
        // whole because there are no foreign properties to keep.
        if (!m_fresh.part(kCustomPart, &data))
            return fail(error, QStringLiteral("the new sheets lack their properties"));
        int counter = 0;
        QString part = kCustomPart;
        // An unrelated part may already use the usual name; the record then goes to
        // "docProps/custom1.xml" or the next free number.
        if (m_taken.contains(XlsxPackage::partKey(part)))
            part = uniqueName(m_taken, QStringLiteral("docProps/custom"), QStringLiteral(".xml"), &counter);
        m_taken.insert(XlsxPackage::partKey(part));
        m_added.append({part, data});
        return nameProperties(part, error);
    }

    // The package's relation to the properties part and the part's content
    // type, in the relation types the package uses.
    bool nameProperties(const QString& part, QString* error)
    {
        // Relation ids need to be unique only within their own relations part, so only the ids of
        // the package relations are compared here.
        const QString id =
            unusedId(attributeValues(m_packageRels.elements(QStringLiteral("Relationship")), "Id"), QStringLiteral("rIdQovProps"));
        QList<XlsxXml::Element> otherTypes;
        bool typed = false;
        for (const XlsxXml::Element& type : m_types.elements(QStringLiteral("Override"))) {
            if (XlsxPackage::partKey(type.attributes.value(QLatin1String("PartName")).toString())
                != XlsxPackage::partKey(part))
                continue;
            // An entry that already gives the part the right type is kept; those that give it
            // another type are collected for removal.
            if (type.attributes.value(QLatin1String("ContentType")) == kCustomContent)
                typed = true;
            else
                otherTypes << type;
        }
        QString reason;
        // The target has no leading slash because relations of the package itself count from its
        // root.
        if (!m_packageRels.append(*m_packageRels.root(),
                                  QStringLiteral("<%1 Id=\"%2\" Type=\"%3\" Target=\"%4\"/>")
                                      .arg(XlsxXml::childName(*m_packageRels.root(), QStringLiteral("Relationship")), id,
                                           XlsxPackage::relationType(XlsxPackage::CustomProperties, m_strict),
                                           attr(part)),
                                  &reason))
            return fail(error, QStringLiteral("package relations: %1").arg(reason));
        // Without a fitting entry, those with another type go before the right one is appended,
        // since a part may have only one Override.
        if (!typed
            && (!m_types.remove(otherTypes, &reason)
                || !m_types.append(*m_types.root(),
                                   QStringLiteral("<%1 PartName=\"/%2\" ContentType=\"%3\"/>")
                                       .arg(XlsxXml::childName(*m_types.root(), QStringLiteral("Override")), attr(part),
                                            kCustomContent),
                                   &reason)))
            return fail(error, QStringLiteral("content types: %1").arg(reason));
        return true;
    }

    static bool writePart(QuaZip& zip, const QString& name, const QByteArray& data)
    {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        const bool written = file.write(data) == data.size();
        file.close();
        // The zip error is asked for after close(), because the last compressed data is flushed
        // only then and a full disk may show up that late.
        return written && file.getZipError() == ZIP_OK;
    }

    bool write(const QString& outPath, QString* error)
    {
        QuaZip out(outPath);
        if (!out.open(QuaZip::mdCreate))
            return fail(error, QStringLiteral("cannot write %1").arg(outPath));
        bool ok = true;
        QString twice;
        QSet<QString> written;
        // Records a name and tells whether it is new. The first repeated key is kept in `twice`,
        // which makes the result false and gives the message its name.
        const auto firstTime = [&written, &twice](const QString& name) {
            const QString key = XlsxPackage::partKey(name);
            if (written.contains(key))
                twice = name;
            written.insert(key);
            return twice.isEmpty();
        };
        // Goes through the parts in the order of the source, so the package keeps its layout;
        // added parts follow at the end.
        for (const QString& name : qAsConst(m_partNames)) {
            const QString key = XlsxPackage::partKey(name);
            if (m_dropped.contains(key))
                continue;
            // firstTime() is asked before anything is written, so a second entry of the same key
            // never gets into the file.
            ok = firstTime(name)
                 && (m_replaced.contains(key) ? writePart(out, name, m_replaced.value(key)) : m_source.copyRaw(name, &out));
            if (!ok)
                break;
        }
        for (int i = 0; ok && i < m_added.size(); ++i)
            ok = firstTime(m_added.at(i).first) && writePart(out, m_added.at(i).first, m_added.at(i).second);
        // Closed on failure too. Closing writes the directory of the zip file, so the error is
        // tested only after it.
        out.close();
        // Told before the general failure below, which a repeated name would also cause, so that
        // the message names the part.
        if (!twice.isEmpty())
            return fail(error, QStringLiteral("the part %1 would be written twice; the file was not changed").arg(twice));
        if (!ok || out.getZipError() != ZIP_OK)
            return fail(error, QStringLiteral("writing %1 failed").arg(outPath));
        return true;
    }

    // The written file read again before it may take the place of the old
    // one: the package is whole (see checkPackage), the sheet list is the
    // book's and names a part for each sheet, and the sheets' panels read
    // back as the book holds them.
    bool readBack(const QString& outPath, QString* error)
    {
        // Gives each failed check the same wording around its own reason.
        const auto damaged = [error](const QString& reason) {
            return fail(error, QStringLiteral("the written workbook would be damaged (%1); the file was not changed")
                                   .arg(reason));
        };
        // The written sheets' parts are left to the writer's read-back,
        // which compares them with the book's cells.
        QStringList touched;
        QStringList sheetParts;
        const auto take = [&](const QString& name) {
            (m_sheetParts.contains(XlsxPackage::partKey(name)) ? sheetParts : touched) << name;
        };
        // m_replaced holds only keys, so the names as the file spells them come from m_partNames.
        for (const QString& name : qAsConst(m_partNames)) {
            const QString key = XlsxPackage::partKey(name);
            if (m_replaced.contains(key) && !m_dropped.contains(key))
                take(name);
        }
        for (const auto& added : qAsConst(m_added))
            take(added.first);
        QString reason;
        // The source goes along so that a relation that already named a missing part before the
        // save is not held against the written file.
        if (!XlsxCarry::checkPackage(outPath, touched, m_sourcePath, &reason, sheetParts))
            return damaged(reason);
        XlsxPackage out(outPath);
        QString bookPart;
        QList<XlsxPackage::SheetEntry> sheets;
        if (!out.open(&reason) || !out.readWorkbook(&bookPart, &sheets, &reason))
            return damaged(reason);
        if (sheets.size() != m_book.sheetCount())
            return damaged(QStringLiteral("it lists %1 sheets of %2").arg(sheets.size()).arg(m_book.sheetCount()));
        // Compared position by position, since the order of the tabs is part of what the book
        // holds; a name alone is not enough, the part must also be an entry of the package.
        for (int i = 0; i < sheets.size(); ++i) {
            const XlsxPackage::SheetEntry& sheet = sheets.at(i);
            if (sheet.name.compare(m_book.sheetName(i), Qt::CaseInsensitive) != 0 || sheet.part.isEmpty()
                || out.entryName(sheet.part).isEmpty())
                return damaged(QStringLiteral("sheet \"%1\" has no part").arg(m_book.sheetName(i)));
        }
        QString properties;
        QByteArray data;
        // Stays empty when the file has no properties part, which is right exactly when the book
        // records no panel either.
        QString panels;
        if (out.customPropertiesPart(&properties) && out.part(properties, &data))
            panels = XlsxBook::panelsText(XlsxPackage::customProperties(data));
        if (panels != m_book.sheetPanelsText())
            return damaged(QStringLiteral("the record of which panel each sheet holds would read as \"%1\"").arg(panels));
        return true;
    }

    const XlsxBook& m_book;
    const QString m_sourcePath;
    XlsxPackage m_source;
    XlsxPackage m_fresh;
    QString m_bookPart, m_freshBookPart, m_bookRelsPart;
    QList<XlsxPackage::SheetEntry> m_oldSheets, m_freshSheets;
    QStringList m_partNames;
    // Parts are keyed by XlsxPackage::partKey(), as the format compares their names.
    QSet<QString> m_taken;
    // The four lists of the source, edited as text; those that changed are moved to m_replaced at
    // the end of run().
    XlsxXml m_workbook, m_bookRels, m_types, m_packageRels;
    // New contents for parts the source has, by key; the name and place in the package stay.
    QMap<QString, QByteArray> m_replaced;
    // Parts of the source that write() leaves out; this is tested before m_replaced, so a part in
    // both is dropped.
    QSet<QString> m_dropped;
    QSet<QString> m_sheetParts;     // the written sheets'
    // Parts the source does not have, by the name they are written under.
    QList<QPair<QString, QByteArray>> m_added;
    bool m_rewroteOld = false;
    bool m_strict = false;      // the package names its relations by the Strict types
};

const QString Assembly::kTypesPart = QStringLiteral("[Content_Types].xml");
const QString Assembly::kPackageRelsPart = QStringLiteral("_rels/.rels");

} // namespace

// `outPath` must be another file than `sourcePath`, because unchanged parts are still read from
// the source while the output is written. After a false result the output may be there in part and
// must not take the source's place.
bool XlsxCarry::assemble(const XlsxBook& book, const QString& sourcePath, const QString& freshPath,
                         const QString& outPath, QString* error)
{
    return Assembly(book, sourcePath, freshPath).run(outPath, error);
}

namespace {

// The extension of a part name in lower case ("rels" for "_rels/.rels").
QString extension(const QString& part)
{
    // Only the last segment counts, so a dot in a folder name gives no extension: "a.b/c" has
    // none. ".rels" has its dot at position 0 and gives "rels".
    const QString last = part.mid(part.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

// Whether the source already had that relation of that relations part
// without the part it names: a save carries such a relation as it was.
class SourceRelations
{
public:
    explicit SourceRelations(const QString& path) : m_path(path) {}

    bool lacked(const QString& relationsPart, const QString& source, const XlsxPackage::Relation& relation)
    {
        // Without a source no relation can have been broken before, so a missing part counts as a
        // fault of the new file.
        if (m_path.isEmpty())
            return false;
        // The source is opened at the first question, which comes only when a missing target is
        // found. m_open keeps the result, so a source that fails to open is not tried again.
        if (!m_package) {
            m_package.reset(new XlsxPackage(m_path));
            m_open = m_package->open();
        }
        QByteArray data;
        bool ok = false;
        if (!m_open || !m_package->part(relationsPart, &data))
            return false;
        for (const XlsxPackage::Relation& old : XlsxPackage::readRelations(data, source, &ok)) {
            // Both id and target must agree: an old id that now leads elsewhere is a new relation.
            // Even a matching one is excused only if the source has no entry for its target.
            if (old.id == relation.id && XlsxPackage::partKey(old.target) == XlsxPackage::partKey(relation.target))
                return m_package->entryName(old.target).isEmpty();
        }
        return false;
    }

private:
    QString m_path;
    std::unique_ptr<XlsxPackage> m_package;
    bool m_open = false;
};

} // namespace

bool XlsxCarry::checkPackage(const QString& path, const QStringList& written, const QString& sourcePath,
                             QString* error, const QStringList& parsedElsewhere)
{
    XlsxPackage out(path);
    QString reason;
    if (!out.open(&reason))
        return fail(error, reason);
    // Keys of all parts in the package, by which the presence checks below ignore differences in
    // spelling that the format does not count.
    const QStringList names = out.partNames();
    QSet<QString> present;
    for (const QString& name : names)
        present.insert(XlsxPackage::partKey(name));

    QByteArray data;
    // Parts the save touched must be readable and parse as XML; the rest were copied and are
    // checked only through the relations below.
    for (const QString& name : written) {
        if (!out.part(name, &data))
            return fail(error, QStringLiteral("part %1 is missing or unreadable").arg(name));
        if (!XlsxXml::isWellFormed(data, &reason))
            return fail(error, QStringLiteral("part %1: %2").arg(name, reason));
    }

    // For these the caller sees to the parsing, so that large sheets are not parsed twice; here
    // they only have to be present.
    for (const QString& name : parsedElsewhere) {
        if (!present.contains(XlsxPackage::partKey(name)))
            return fail(error, QStringLiteral("part %1 is missing or unreadable").arg(name));
    }

    const QString typesPart = QStringLiteral("[Content_Types].xml");
    XlsxXml types;
    // An empty reason means that the part was not found and so never reached the parser, which is
    // told as "missing".
    if (!out.part(typesPart, &data) || !types.load(data, &reason))
        return fail(error, QStringLiteral("content types: %1").arg(reason.isEmpty() ? QStringLiteral("missing") : reason));
    QSet<QString> overrides, defaults;
    for (const XlsxXml::Element& type : types.elements(QStringLiteral("Override")))
        overrides.insert(XlsxPackage::partKey(type.attributes.value(QLatin1String("PartName")).toString()));
    for (const XlsxXml::Element& type : types.elements(QStringLiteral("Default")))
        defaults.insert(type.attributes.value(QLatin1String("Extension")).toString().toLower());
    // A part has a type either by its own Override or by a Default for its extension. The list of
    // types itself needs none and is skipped.
    for (const QString& name : written + parsedElsewhere) {
        const QString key = XlsxPackage::partKey(name);
        if (key != XlsxPackage::partKey(typesPart) && !overrides.contains(key) && !defaults.contains(extension(name)))
            return fail(error, QStringLiteral("part %1 has no content type").arg(name));
    }

    SourceRelations before(sourcePath);
    // All relations parts are gone through, not only the touched ones, because a dropped part may
    // leave an unchanged relation behind that names it.
    for (const QString& name : names) {
        QString source;
        // Passes over parts that are not relations; for the others `source` receives the part
        // their targets are counted from.
        if (!XlsxPackage::sourceOfRelations(name, &source))
            continue;
        bool ok = false;
        if (!out.part(name, &data))
            return fail(error, QStringLiteral("part %1 is missing or unreadable").arg(name));
        const QList<XlsxPackage::Relation> relations = XlsxPackage::readRelations(data, source, &ok);
        for (const XlsxPackage::Relation& relation : relations) {
            // Presence is tested first, so the old file is opened only when a target is really
            // missing.
            if (!present.contains(XlsxPackage::partKey(relation.target)) && !before.lacked(name, source, relation))
                return fail(error, QStringLiteral("relation %1 of %2 names the missing part %3")
                                       .arg(relation.id, name, relation.target));
        }
    }
    return true;
}
