#include "Comm/CIOCOM_VelaN.h"
#include "TestSupport.h"

#include <QtTest>

class tst_VelaNFormula : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;
    CIOCOM_VelaN* m_link = nullptr;

private slots:
    void initTestCase()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        m_link = new CIOCOM_VelaN;
    }
    void cleanupTestCase()
    {
        delete m_link;
        delete m_app;
    }

    void textToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one device each side") << "G00101203=G0020040105" << QByteArray::fromHex("010c0103f40104020105");
        QTest::newRow("rows and counts")
            << "S***00203xG00100101+G00100201=G0010010100"
            << QByteArray::fromHex("f102aa03f601010101f701020101f40101010100");
        QTest::newRow("number 000 is a count") << "S00100000=" << QByteArray::fromHex("f3000100f4");
        QTest::newRow("any zone any type") << "S***005**=S***005**12"
                                           << QByteArray::fromHex("f005aaaaf4f005aaaa0c");
        QTest::newRow("row ending in x") << "G00101203x=" << QByteArray::fromHex("010c0103f60100000000f4");
        QTest::newRow("zone with any type has no item bytes") << "S001002**xG00101203="
                                                              << QByteArray::fromHex("f6010c0103f4");
        QTest::newRow("effect tail dropped") << "G00101203=G0020040105G00" << QByteArray::fromHex("010c0103f40104020105");
        QTest::newRow("no effects, no conditions") << "=" << QByteArray::fromHex("f4");
        QTest::newRow("no =") << "G00101203" << QByteArray();
        QTest::newRow("two =") << "G00101203=G0020040105=" << QByteArray();
    }
    void textToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(m_link->formula_string2Array(text).toHex(' '), bytes.toHex(' '));
    }

    void bytesToText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one device each side") << QByteArray::fromHex("010c0103f40104020105") << "G00101203=G0020040105";
        QTest::newRow("rows, counts, two effects")
            << QByteArray::fromHex("f302010cf601010101f701020101f4010101011e0102010100")
            << "S00100212xG00100101+G00100201=G0010010130 G0010020100";
        QTest::newRow("wildcards come back as 170") << QByteArray::fromHex("f005aaaaf4") << "S170005170=";
        // The bytes end inside the second item: only complete items are read.
        QTest::newRow("truncated item") << QByteArray::fromHex("010c0103f40104") << "G00101203=";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void bytesToText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(m_link->formula_array2String(bytes), text);
    }

    void roundTrip()
    {
        const QString text = QStringLiteral("G00101203xG00201501+G00300104=G0020040105 G0100990260");
        QCOMPARE(m_link->formula_array2String(m_link->formula_string2Array(
                     QString(text).remove(QLatin1Char(' ')))), text);
    }

    void elementParts()
    {
        ElementInfo in = m_link->getElement(QStringLiteral("S***00203"));
        QVERIFY(in.bIn);
        QCOMPARE(in.strZone, QStringLiteral("***"));
        QCOMPARE(in.strOneCode, QString());
        QCOMPARE(in.strDevNum, QStringLiteral("002"));
        QCOMPARE(in.strDevType, QStringLiteral("03"));
        QCOMPARE(in.strDelayTime, QString());

        ElementInfo out = m_link->getElement(QStringLiteral("G0020040105"));
        QVERIFY(!out.bIn);
        QCOMPARE(out.strOneCode, QStringLiteral("004"));
        QCOMPARE(out.strDevNum, QStringLiteral("0"));
        QCOMPARE(out.strDelayTime, QStringLiteral("05"));

        int nMaxCol = -1;
        QCOMPARE(m_link->string2List_in(QString(), nMaxCol).size(), 0);
        QCOMPARE(nMaxCol, 0);
        const QList<QStringList> rows = m_link->string2List_in(QStringLiteral("AxBxC+D"), nMaxCol);
        QCOMPARE(rows, QList<QStringList>({{"A", "B", "C"}, {"D"}}));
        QCOMPARE(nMaxCol, 3);
    }
};

QTEST_GUILESS_MAIN(tst_VelaNFormula)
#include "tst_VelaNFormula.moc"
