/*
 * Checks how the text of a formula and its panel bytes are turned into each other, without a
 * serial port: the link is created but not opened. Conditions stand before "=" and effects after
 * it; "x" and "+" join conditions. The tables cover the two plain conversions first, then the
 * refusal of text that would not reach the panel whole, and then the choice of the text kept for
 * received bytes. The last test takes single items and rows apart. The link is shared by the
 * tests, while the refusal and kept-text functions are static and need no link.
 */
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

    // An item is a kind byte, then address or quantity, zone and type, and for an effect also a
    // delay. G00101203 gives 01, 0c for address 012, 01 for zone 001 and 03; G0020040105 gives 01
    // 04 02 01 05. Between items, f6 stands for "x", f7 for "+" and f4 for "=".
    void textToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one device each side") << "G00101203=G0020040105" << QByteArray::fromHex("010c0103f40104020105");
        // A quantity in any zone has kind f1 with aa as its zone; a quantity in one zone has f3,
        // as in the next row.
        QTest::newRow("rows and counts")
            << "S***00203xG00100101+G00100201=G0010010100"
            << QByteArray::fromHex("f102aa03f601010101f701020101f40101010100");
        QTest::newRow("number 000 is a count") << "S00100000=" << QByteArray::fromHex("f3000100f4");
        // f0 is the kind for any zone and any type, so both bytes are aa. The effect differs from
        // the condition by the delay 12 = 0c at its end.
        QTest::newRow("any zone any type") << "S***005**=S***005**12"
                                           << QByteArray::fromHex("f005aaaaf4f005aaaa0c");
        // The empty item after "x" is still written, as 01 and four zeros: five bytes, where a
        // condition has four.
        QTest::newRow("row ending in x") << "G00101203x=" << QByteArray::fromHex("010c0103f60100000000f4");
        // The first item gives no bytes but its "x" does, so the result starts with f6.
        // formulaRefusal() turns such text down for this reason.
        QTest::newRow("zone with any type has no item bytes") << "S001002**xG00101203="
                                                              << QByteArray::fromHex("f6010c0103f4");
        // Effects are cut off in steps of 11 characters; the 3 left over are ignored without an
        // error.
        QTest::newRow("effect tail dropped") << "G00101203=G0020040105G00" << QByteArray::fromHex("010c0103f40104020105");
        QTest::newRow("no effects, no conditions") << "=" << QByteArray::fromHex("f4");
        // Text without exactly one "=" gives an empty array, which differs from the lone f4 of a
        // formula without items.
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
        // This reading prints aa as the number 170 and so loses the wildcard; formulaText() is the
        // one that gives the stars back.
        QTest::newRow("wildcards come back as 170") << QByteArray::fromHex("f005aaaaf4") << "S170005170=";
        // The bytes end inside the second item: only complete items are read.
        QTest::newRow("truncated item") << QByteArray::fromHex("010c0103f40104") << "G00101203=";
        // No bytes give empty text, not a lone "=".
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
        // The reading puts a blank between effects, while the conversion to bytes counts 11
        // characters per effect, so the blank is taken out before converting.
        const QString text = QStringLiteral("G00101203xG00201501+G00300104=G0020040105 G0100990260");
        QCOMPARE(m_link->formula_array2String(m_link->formula_string2Array(
                     QString(text).remove(QLatin1Char(' ')))), text);
    }

    // Whether a define leaves the text whole on the panel: the reason when
    // it would not (nothing, a clear, or cut bytes would go out), none when
    // it would, whatever text the answer reads back.
    void wholeByteForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("devices and delays") << "G00101203xG00201501+S00300104=G0020040105 G0100990260" << "";
        QTest::newRow("wildcard zone, any type") << "S***00203xS***002**=" << "";
        // Marked bytes are not held to the item rules, but the frame limit still applies to them,
        // as the last rows show.
        QTest::newRow("kept panel bytes") << "Panel bytes: F3 01 01 00 00 F4" << "";
        // The effect is too short as well, but the conditions are looked at first and the first
        // reason found is returned.
        QTest::newRow("items of 8") << "S0010010=S0020010"
                                    << "item S0010010 has 8 characters, a condition item has 9";
        QTest::newRow("effect cut") << "G00101203=G002004010" << "item G002004010 has 10 characters, an effect item has 11";
        QTest::newRow("no =") << "S00100100" << "it has no \"=\" between its conditions and its effects";
        QTest::newRow("two =") << "G00101203=G0020040105=" << "it has more than one \"=\"";
        QTest::newRow("no condition") << "=G0020040105" << "it has no condition";
        QTest::newRow("empty") << "  " << "the formula is empty";
        // The conversion would send filler bytes for the missing item, see the row ending in x
        // above, so the text is refused.
        QTest::newRow("relation on the last") << "G00101203x=G0020040105" << "an item is empty";
        // Zone and quantity get one byte each, so 300 in either place cannot be sent unchanged.
        QTest::newRow("zone past a byte") << "G30001203=G0020040105" << "the zone of item G30001203 is above 255";
        QTest::newRow("quantity past a byte") << "S00130003=G0020040105" << "the quantity of item S00130003 is above 255";
        QTest::newRow("no number") << "G0010A203=G0020040105" << "the address of item G0010A203 is no number";
        QTest::newRow("one device in any zone") << "G***01203=G0020040105"
                                                << "item G***01203 names one device in any zone or of any type";
        QTest::newRow("any type in one zone") << "S001002**=G0020040105"
                                              << "item S001002** names any device type in one zone";
        // The define's length byte counts the formula bytes and six more:
        // 249 bytes fit (one condition and 48 effects, five bytes an item).
        const QString condition = QStringLiteral("G00101203=");
        // The condition with its "=" takes 4 + 1 bytes. 48 effects bring it to 5 + 240 = 245, and
        // one more gives 250, past the 255 - 6 = 249 that fit.
        const QString effect = QStringLiteral("G0020040105");
        QTest::newRow("48 effects fill the frame") << condition + effect.repeated(48) << "";
        QTest::newRow("49 effects overflow the frame") << condition + effect.repeated(49)
                                                       << "it needs 250 bytes, a formula frame holds 249";
        // Steps of five bytes skip 249, so the exact limit is tested with kept bytes.
        QTest::newRow("kept bytes that fit") << CIOCOM_VelaN::heldBytesText(QByteArray(249, '\x01')) << "";
        QTest::newRow("kept bytes past the frame") << CIOCOM_VelaN::heldBytesText(QByteArray(250, '\x01'))
                                                   << "it needs 250 bytes, a formula frame holds 249";
    }
    void wholeByteForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QCOMPARE(CIOCOM_VelaN::formulaRefusal(text), refusal);
    }

    // The text the project keeps for a formula's bytes sends them back: the
    // stored text when it does, else the answer's reading when it does, else
    // the bytes themselves, marked.
    void textKeptForBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        const QByteArray plain = QByteArray::fromHex("010c0103f40104020105");
        const QByteArray wildcard = QByteArray::fromHex("f102aa03f4");
        QTest::newRow("read back") << plain << "" << "G00101203=G0020040105";
        QTest::newRow("stored sends the same") << plain << "G00101203=G0020040105" << "G00101203=G0020040105";
        // The stored text ends in type 04 and would send 01 0c 01 04, so it gives way to the
        // reading of the bytes.
        QTest::newRow("stored sends other bytes") << plain << "G00101204=G0020040105" << "G00101203=G0020040105";
        QTest::newRow("wildcard kept by its text") << wildcard << "S***00203=" << "S***00203=";
        // Read back as the formula page writes the wildcards.
        QTest::newRow("wildcard without its text") << wildcard << "" << "S***00203=";
        QTest::newRow("any zone and type, effect too")
            << QByteArray::fromHex("f005aaaaf4f102aa030c") << "" << "S***005**=S***0020312";
        // With kind f3 the aa is an ordinary zone number, 170. It means any zone when the kind is
        // f1 or f0.
        QTest::newRow("zone 170 is a number") << QByteArray::fromHex("f302aa03f4") << "" << "S17000203=";
        // An any-zone item with a zone, a concrete-zone item with a wildcard
        // type: no text gives them.
        QTest::newRow("any-zone item naming a zone") << QByteArray::fromHex("f1020503f4") << ""
                                                     << "Panel bytes: F1 02 05 03 F4";
        QTest::newRow("one zone, any type") << QByteArray::fromHex("f30205aaf4") << ""
                                            << "Panel bytes: F3 02 05 AA F4";
        // Five bytes stand before f4 where a condition has four, so the last zero fits no
        // condition text. The stored text has items of 8 characters and does not send these bytes
        // either.
        QTest::newRow("item with a delay, no effects") << QByteArray::fromHex("f301010000f4") << "S0010010=S0020010"
                                                       << "Panel bytes: F3 01 01 00 00 F4";
        QTest::newRow("nothing held") << QByteArray() << "" << "";
    }
    void textKeptForBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QCOMPARE(CIOCOM_VelaN::formulaText(bytes, stored), kept);
        // The promise behind the choice: whichever text was kept, marked or not, converts back to
        // exactly the bytes received.
        QCOMPARE(CIOCOM_VelaN::formulaBytes(kept), bytes);
    }

    void elementParts()
    {
        // A quantity item has no one code and a condition has no delay, so both parts come back
        // empty.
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
        // For an effect on one device the address is in the one code and the device number is "0",
        // unlike the "002" of the quantity item above.
        QCOMPARE(out.strDevNum, QStringLiteral("0"));
        QCOMPARE(out.strDelayTime, QStringLiteral("05"));

        // Starts at -1 so that the 0 checked below is known to have been written by the call.
        int nMaxCol = -1;
        QCOMPARE(m_link->string2List_in(QString(), nMaxCol).size(), 0);
        QCOMPARE(nMaxCol, 0);
        // "+" starts a new row and "x" a new column. The rows may differ in length, and nMaxCol
        // gets the longest, 3 for A, B, C against 1 for D.
        const QList<QStringList> rows = m_link->string2List_in(QStringLiteral("AxBxC+D"), nMaxCol);
        QCOMPARE(rows, QList<QStringList>({{"A", "B", "C"}, {"D"}}));
        QCOMPARE(nMaxCol, 3);
    }
};

QTEST_GUILESS_MAIN(tst_VelaNFormula)
#include "tst_VelaNFormula.moc"
