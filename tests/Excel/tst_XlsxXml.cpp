// The list parts of a workbook edited by their structure: entries land
// exactly inside the element whatever surrounds its tags, the rest of the
// text keeps its bytes, and text that is no well-formed XML is refused.
// New ids never overflow; a written package that the format does not allow
// is refused by the read-back check.
#include "Excel/XlsxBook.h"
#include "Excel/XlsxCarry.h"
#include "Excel/XlsxReader.h"
#include "Excel/XlsxXml.h"
#include "XlsxProbe.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <limits>

namespace {

typedef QList<QPair<QString, QByteArray>> Entries;

// The sheet part has no Override here, so it takes its type from the Default for the extension xml
// alone. packageCheck cuts that Default to leave the sheet without a type, so its text must stay
// equal to noXmlDefault there.
const QByteArray kTypes(
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
// rId1 is taken by the sheet, so packageCheck adds its extra relation as rId2. It does so by
// replacing the closing Relationships tag, which must occur once in this text.
const QByteArray kBookRels(
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>");

// A workbook package of one sheet, as small as the format allows.
Entries smallPackage()
{
    // The sheet part has to stay last: packageCheck takes whole.last() as the sheet when it builds
    // a package that holds one part twice.
    return {{"[Content_Types].xml", kTypes},
            {"_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"xl/workbook.xml\"/></Relationships>"},
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels", kBookRels},
            {"xl/worksheets/sheet1.xml",
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"}};
}

// Works on its own copy of the list, so the caller's package stays whole for the next case. Each
// entry of that name has all occurrences of `from` replaced. If the name or the text is not found,
// the package comes back as it was, without a word.
Entries changed(Entries entries, const QString& name, const QByteArray& from, const QByteArray& to)
{
    for (auto& entry : entries) {
        if (entry.first == name)
            entry.second.replace(from, to);
    }
    return entries;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name without that ending, so the two must be renamed together.
class tst_XlsxXml : public QObject
{
    Q_OBJECT

private slots:
    void appendLandsInsideTheRoot_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("expected");
        // The new element goes directly before the end tag, after the line break that stood there.
        // The break is not moved behind it.
        QTest::newRow("line break before the end tag")
            << QByteArray("<?xml version=\"1.0\"?>\n<a x=\"1\"><c/>\n</a>")
            << QByteArray("<?xml version=\"1.0\"?>\n<a x=\"1\"><c/>\n<b/></a>");
        QTest::newRow("CRLF, spaces inside the end tag, trailing line end")
            << QByteArray("<a>\r\n  <c/>\r\n  </a  >\r\n") << QByteArray("<a>\r\n  <c/>\r\n  <b/></a  >\r\n");
        // The root is p:a, so the appended element has to be p:b to share its namespace; a plain b
        // would belong to no namespace here.
        QTest::newRow("prefixed root") << QByteArray("<p:a xmlns:p=\"u\"><p:c/></p:a>")
                                       << QByteArray("<p:a xmlns:p=\"u\"><p:c/><p:b/></p:a>");
        // An empty root has no end tag to insert before. Its closing slash goes, the content
        // follows and an end tag with the same prefix is written. The single quotes and the space
        // before the slash stay.
        QTest::newRow("empty root opened up") << QByteArray("<p:a xmlns:p=\"u\" k='v' />")
                                              << QByteArray("<p:a xmlns:p=\"u\" k='v' ><p:b/></p:a>");
        // A plain search for the last end tag of a would find the wrong place: comments,
        // instructions and CDATA may hold the same characters without being tags.
        QTest::newRow("tags inside a comment, an instruction and character data")
            << QByteArray("<a><!-- </a> --><?pi </a>?><c><![CDATA[</a>]]></c></a><!-- <a/> -->")
            << QByteArray("<a><!-- </a> --><?pi </a>?><c><![CDATA[</a>]]></c><b/></a><!-- <a/> -->");
        // XML allows a bare > inside an attribute value, so the first > after the tag's name is
        // not necessarily the end of the tag.
        QTest::newRow("'>' inside attribute values")
            << QByteArray("<a t=\"x>y\"><c k='>'/></a>") << QByteArray("<a t=\"x>y\"><c k='>'/><b/></a>");
        // The mark's three bytes and the two bytes of the accented letter come before the
        // insertion point. A position counted in characters instead of bytes would be off here.
        QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF<a>\xC3\xA9</a>")
                                              << QByteArray("\xEF\xBB\xBF<a>\xC3\xA9<b/></a>");
    }

    void appendLandsInsideTheRoot()
    {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, expected);
        XlsxXml xml;
        QString error;
        QVERIFY2(xml.load(part, &error), qPrintable(error));
        // Loading alone must not normalise anything: line ends, quotes and the byte order mark
        // come back as they were given, and the text does not count as changed.
        QCOMPARE(xml.bytes(), part);
        QVERIFY(!xml.changed());
        const XlsxXml::Element root = *xml.root();
        // childName puts the root's own prefix before the name, so the same line appends b to a
        // root a and p:b to a root p:a.
        QVERIFY2(xml.append(root, "<" + XlsxXml::childName(root, "b") + "/>", &error), qPrintable(error));
        QCOMPARE(xml.bytes(), expected);
        QVERIFY(xml.changed());
    }

    // Elements go whole; one inside another goes with it.
    void removeTakesWholeElements()
    {
        XlsxXml xml;
        QString error;
        QVERIFY(xml.load("<a>\n <c x=\"1\"/>\n <c>t<c/></c>\n <d/>\n</a>", &error));
        // The lookup goes through all levels: it finds the empty c, the c with text and the c
        // nested in that one.
        QCOMPARE(xml.elements("c").size(), 3);
        // The third element lies inside the second, so their ranges overlap. Cutting both ranges
        // one after the other would take bytes of the neighbours as well.
        QVERIFY2(xml.remove(xml.elements("c"), &error), qPrintable(error));
        QCOMPARE(xml.bytes(), QByteArray("<a>\n \n \n <d/>\n</a>"));
        // The elements are looked up again after the removal, because the text they stand in is
        // now shorter. Replacing the content also drops the white space that the removal left
        // behind.
        QVERIFY(xml.replaceContent(xml.elements("a").first(), "<e/>", &error));
        QCOMPARE(xml.bytes(), QByteArray("<a><e/></a>"));
    }

    // The edit is handed over as 8-bit text and has to arrive in the part as UTF-16, two bytes for
    // each of its characters, with the mark still in front.
    void utf16PartKeepsItsEncoding()
    {
        QTextCodec* codec = QTextCodec::codecForName("UTF-16LE");
        // With IgnoreHeader the codec writes no byte order mark of its own, so the part holds
        // exactly the one put in front by hand.
        QTextCodec::ConverterState noMark(QTextCodec::IgnoreHeader);
        const QString text("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00e9</a>");
        const QByteArray part = QByteArray("\xFF\xFE") + codec->fromUnicode(text.constData(), text.size(), &noMark);
        XlsxXml xml;
        QString error;
        QVERIFY2(xml.load(part, &error), qPrintable(error));
        QCOMPARE(xml.bytes(), part);
        QVERIFY(xml.append(*xml.root(), "<b/>", &error));
        QCOMPARE(xml.bytes().left(2), QByteArray("\xFF\xFE"));
        // The first two bytes are the mark, and the length is given in 16-bit units, hence the
        // halving. fromUtf16 reads units without a mark in the byte order of the machine, so this
        // comparison expects a little-endian one.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const ushort*>(xml.bytes().mid(2).constData()),
                                    (xml.bytes().size() - 2) / 2),
                 QString("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00e9<b/></a>"));
    }

    void damagedTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::newRow("stray <") << QByteArray("<a><</a>");
        QTest::newRow("unclosed") << QByteArray("<a><c>");
        QTest::newRow("undeclared prefix") << QByteArray("<a><p:c/></a>");
        QTest::newRow("two roots") << QByteArray("<a/><a/>");
        // The entity's text holds an end tag, so the structure after expansion would differ from
        // the tags seen in the bytes.
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a [<!ENTITY e \"</a>\">]><a>&e;</a>");
        // C3 opens a two-byte UTF-8 sequence, but the next byte is the < of the end tag, which
        // cannot continue it.
        QTest::newRow("no UTF-8") << QByteArray("<a>\xC3</a>");
        // With namespaces, a name needs text on both sides of its colon. This row lacks the
        // prefix, the next one the local name.
        QTest::newRow("element name opened by a colon")
            << QByteArray("<Relationships xmlns=\"urn:r\"><:Relationship Type=\"t\" Id=\"rId1\"/></Relationships>");
        QTest::newRow("element name closed by a colon") << QByteArray("<a><c: x=\"1\"/></a>");
        // Qt's reader of these bytes reads U+FFFD where the codec keeps the half.
        QTextCodec::ConverterState noMark(QTextCodec::IgnoreHeader);
        // D800 is the first half of a surrogate pair and is followed by a quote instead of the
        // second half.
        const QString lone = QString("<a xmlns=\"urn:") + QChar(0xD800) + "\"><b/></a>";
        QTest::newRow("UTF-16, lone surrogate in a namespace")
            << QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(lone.constData(), lone.size(), &noMark);
        QTest::newRow("empty") << QByteArray();
    }

    void damagedTextIsRefused()
    {
        QFETCH(QByteArray, part);
        XlsxXml xml;
        QString error;
        QVERIFY(!xml.load(part, &error));
        QVERIFY(!error.isEmpty());
    }

    void nextFreeNumberNeverOverflows_data()
    {
        QTest::addColumn<QList<qint64>>("used");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("expected");     // 0: refused
        // The upper bound is 2147483647, while the numbers are held in 64 bits, so going one past
        // the bound can be computed and compared without overflow.
        const qint64 max = std::numeric_limits<qint32>::max();
        QTest::newRow("none used") << QList<qint64>{} << qint64(1) << max << qint64(1);
        QTest::newRow("after the largest") << QList<qint64>{3, 1, 2} << qint64(1) << max << qint64(4);
        QTest::newRow("after the largest, gaps kept") << QList<qint64>{1, 7} << qint64(1) << max << qint64(8);
        // One past the largest would leave the range, so the search falls back to the lowest gap:
        // 1 and 2 are taken, which gives 3.
        QTest::newRow("largest is the last: smallest free")
            << QList<qint64>{1, 2, max} << qint64(1) << max << qint64(3);
        QTest::newRow("property ids from 2") << QList<qint64>{max} << qint64(2) << max << qint64(2);
        // 1 << 32 is 4294967296. If it counted as the largest used number, the result would leave
        // the range or fall back for no reason; ignored, it leaves 1 free.
        QTest::newRow("outside the range ignored")
            << QList<qint64>{-5, 0, qint64(1) << 32} << qint64(1) << max << qint64(1);
        QTest::newRow("every one used") << QList<qint64>{1, 2, 3} << qint64(1) << qint64(3) << qint64(0);
    }

    void nextFreeNumberNeverOverflows()
    {
        QFETCH(QList<qint64>, used);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, expected);
        qint64 number = 0;
        const bool found = XlsxXml::nextFreeNumber(QSet<qint64>(used.cbegin(), used.cend()), first, last, &number);
        // An expected 0 can stand for a refusal because each row's range starts at 1 or higher, so
        // 0 is never a real result.
        QCOMPARE(found, expected != 0);
        if (found)
            QCOMPARE(number, expected);
    }

    // The read-back of a save: a package of one part twice (in any case), a
    // relation to a part the file lacks, or a written part that is no XML or
    // has no content type is refused with its reason; a relation the source
    // had without its part already is carried as it was.
    void packageCheck()
    {
        const Entries whole = smallPackage();
        // It ends with the closing tag because it is put in the place of that tag; without it the
        // relations part would no longer be well formed.
        const QByteArray dangling = "<Relationship Id=\"rId2\" "
                                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                    "Target=\"styles.xml\"/></Relationships>";
        const Entries missingStyles = changed(whole, "xl/_rels/workbook.xml.rels", "</Relationships>", dangling);
        const QByteArray noXmlDefault = "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        struct Case
        {
            const char* name;
            Entries package;
            Entries source;     // none: no source
            QString reason;     // empty: accepted
        };
        // The two cases with missingStyles differ in their source alone: against the whole package
        // the missing part is new damage, against a source with the same gap it is accepted.
        const QList<Case> cases{
            {"whole", whole, {}, QString()},
            {"a part twice", Entries(whole) << whole.last(), {}, "the part xl/worksheets/sheet1.xml twice"},
            {"a part twice in other cases", Entries(whole) << qMakePair(QString("XL/Worksheets/Sheet1.XML"), whole.last().second),
             {}, "twice (as xl/worksheets/sheet1.xml and XL/Worksheets/Sheet1.XML)"},
            {"a relation to a missing part", missingStyles, whole,
             "relation rId2 of xl/_rels/workbook.xml.rels names the missing part xl/styles.xml"},
            {"the same relation missing its part in the source", missingStyles, missingStyles, QString()},
            {"a written part without content type", changed(whole, "[Content_Types].xml", noXmlDefault, QByteArray()),
             {}, "part xl/worksheets/sheet1.xml has no content type"},
            {"its content type named in other cases",
             changed(whole, "[Content_Types].xml", noXmlDefault,
                     "<Override PartName=\"/XL/WORKSHEETS/SHEET1.XML\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"),
             {}, QString()},
            {"a written part that is no XML", changed(whole, "xl/worksheets/sheet1.xml", "<sheetData/>", "<sheetData>"),
             {}, "part xl/worksheets/sheet1.xml: "},
        };
        QTemporaryDir folder;
        for (const Case& c : cases) {
            // Both file names are used again for each case, so writePackage has to replace what
            // the case before left there.
            const QString path = folder.filePath("out.xlsx");
            const QString source = c.source.isEmpty() ? QString() : folder.filePath("source.xlsx");
            QString error;
            QVERIFY2(XlsxProbe::writePackage(path, c.package, &error), qPrintable(error));
            if (!source.isEmpty())
                QVERIFY2(XlsxProbe::writePackage(source, c.source, &error), qPrintable(error));
            // The same variable served the writing of the packages; a leftover text could satisfy
            // the search for the reason below.
            error.clear();
            const bool accepted =
                XlsxCarry::checkPackage(path, {"xl/worksheets/sheet1.xml", "xl/_rels/workbook.xml.rels"}, source, &error);
            QVERIFY2(accepted == c.reason.isEmpty(), qPrintable(QString(c.name) + ": " + error));
            // For an accepted case the reason is empty, and a string contains the empty string
            // whatever it holds, so this line tests the refused cases.
            QVERIFY2(error.contains(c.reason), qPrintable(QString(c.name) + ": " + error));
        }
    }

    // Rows numbered past the format's last (the next unnumbered row after
    // 2147483647 overflowed) are refused with the cell, not read.
    void readerRefusesRowsPastTheFormat()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("rows.xlsx");
        QString error;
        QVERIFY2(XlsxProbe::writePackage(path, smallPackage(), &error), qPrintable(error));
        XlsxBook book;
        // The unchanged package is read first. Its success shows that the refusals below come from
        // the row numbers and not from the package itself.
        QVERIFY2(XlsxReader::read(path, book, &error), qPrintable(error));
        QCOMPARE(book.sheetName(0), QString("A"));
        // 1048576 is the last row of the xlsx format, so the unnumbered row after it would be
        // 1048577. After 2147483647 the next number no longer fits a 32-bit int.
        for (const QByteArray& rows : {QByteArray("<row r=\"2147483647\"/><row><c t=\"inlineStr\"><is><t>x</t></is></c></row>"),
                                       QByteArray("<row r=\"1048576\"/><row><c t=\"inlineStr\"><is><t>x</t></is></c></row>")}) {
            const Entries package = changed(smallPackage(), "xl/worksheets/sheet1.xml", "<sheetData/>",
                                            "<sheetData>" + rows + "</sheetData>");
            QVERIFY2(XlsxProbe::writePackage(path, package, &error), qPrintable(error));
            error.clear();
            QVERIFY(!XlsxReader::read(path, book, &error));
            QVERIFY2(error.contains("out of range"), qPrintable(error));
        }
    }

    // An edit that would damage the part is refused and changes nothing.
    void damagingEditIsRefused()
    {
        XlsxXml xml;
        QString error;
        QVERIFY(xml.load("<a>\n</a>", &error));
        // The fragment opens b without closing it, so the root's end tag would no longer match.
        // The second fragment is closed but uses a prefix that the document does not declare.
        QVERIFY(!xml.append(*xml.root(), "<b>", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!xml.append(*xml.root(), "<q:b/>", &error));
        QCOMPARE(xml.bytes(), QByteArray("<a>\n</a>"));
        QVERIFY(!xml.changed());
    }
};

// The test needs no window system: this main creates a QCoreApplication. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_XlsxXml)
#include "tst_XlsxXml.moc"
