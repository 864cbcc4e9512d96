// The list parts of a workbook edited by their structure: entries land
// exactly inside the element whatever surrounds its tags, the rest of the
// text keeps its bytes, and text that is no well-formed XML is refused.
#include "Excel/XlsxXml.h"

#include <QTextCodec>
#include <QtTest>

class tst_XlsxXml : public QObject
{
    Q_OBJECT

private slots:
    void appendLandsInsideTheRoot_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("line break before the end tag")
            << QByteArray("<?xml version=\"1.0\"?>\n<a x=\"1\"><c/>\n</a>")
            << QByteArray("<?xml version=\"1.0\"?>\n<a x=\"1\"><c/>\n<b/></a>");
        QTest::newRow("CRLF, spaces inside the end tag, trailing line end")
            << QByteArray("<a>\r\n  <c/>\r\n  </a  >\r\n") << QByteArray("<a>\r\n  <c/>\r\n  <b/></a  >\r\n");
        QTest::newRow("prefixed root") << QByteArray("<p:a xmlns:p=\"u\"><p:c/></p:a>")
                                       << QByteArray("<p:a xmlns:p=\"u\"><p:c/><p:b/></p:a>");
        QTest::newRow("empty root opened up") << QByteArray("<p:a xmlns:p=\"u\" k='v' />")
                                              << QByteArray("<p:a xmlns:p=\"u\" k='v' ><p:b/></p:a>");
        QTest::newRow("tags inside a comment, an instruction and character data")
            << QByteArray("<a><!-- </a> --><?pi </a>?><c><![CDATA[</a>]]></c></a><!-- <a/> -->")
            << QByteArray("<a><!-- </a> --><?pi </a>?><c><![CDATA[</a>]]></c><b/></a><!-- <a/> -->");
        QTest::newRow("'>' inside attribute values")
            << QByteArray("<a t=\"x>y\"><c k='>'/></a>") << QByteArray("<a t=\"x>y\"><c k='>'/><b/></a>");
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
        QCOMPARE(xml.bytes(), part);
        QVERIFY(!xml.changed());
        const XlsxXml::Element root = *xml.root();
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
        QCOMPARE(xml.elements("c").size(), 3);
        QVERIFY2(xml.remove(xml.elements("c"), &error), qPrintable(error));
        QCOMPARE(xml.bytes(), QByteArray("<a>\n \n \n <d/>\n</a>"));
        QVERIFY(xml.replaceContent(xml.elements("a").first(), "<e/>", &error));
        QCOMPARE(xml.bytes(), QByteArray("<a><e/></a>"));
    }

    void utf16PartKeepsItsEncoding()
    {
        QTextCodec* codec = QTextCodec::codecForName("UTF-16LE");
        QTextCodec::ConverterState noMark(QTextCodec::IgnoreHeader);
        const QString text("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00e9</a>");
        const QByteArray part = QByteArray("\xFF\xFE") + codec->fromUnicode(text.constData(), text.size(), &noMark);
        XlsxXml xml;
        QString error;
        QVERIFY2(xml.load(part, &error), qPrintable(error));
        QCOMPARE(xml.bytes(), part);
        QVERIFY(xml.append(*xml.root(), "<b/>", &error));
        QCOMPARE(xml.bytes().left(2), QByteArray("\xFF\xFE"));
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
        QTest::newRow("document type") << QByteArray("<!DOCTYPE a [<!ENTITY e \"</a>\">]><a>&e;</a>");
        QTest::newRow("no UTF-8") << QByteArray("<a>\xC3</a>");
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

    // An edit that would damage the part is refused and changes nothing.
    void damagingEditIsRefused()
    {
        XlsxXml xml;
        QString error;
        QVERIFY(xml.load("<a>\n</a>", &error));
        QVERIFY(!xml.append(*xml.root(), "<b>", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!xml.append(*xml.root(), "<q:b/>", &error));
        QCOMPARE(xml.bytes(), QByteArray("<a>\n</a>"));
        QVERIFY(!xml.changed());
    }
};

QTEST_GUILESS_MAIN(tst_XlsxXml)
#include "tst_XlsxXml.moc"
