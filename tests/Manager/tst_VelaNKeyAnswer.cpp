// A VelaN key panel's answer read into the rows the key editor stores: a key
// is what its function shows, so the answer the panel gives back for a stored
// row keeps that row (less any field its function does not show, whatever the
// panel holds in its place); a key the panel changed is taken in the editor's
// form; a zone the project does not have keeps the row and says so.
#include "Manager/VelaNKeyAnswer.h"
#include "Comm/ZCPKeyDefineEvent.h"

#include <QtTest>

namespace {

// The answer the reader makes of the three key bytes (address, loop or
// zone, kind): the middle byte signed, in three digits as the zone and times
// 1000 in the device number.
ZCPKeyDefineEvent answerOf(int key, int address, int middle, int kind)
{
    ZCPKeyDefineEvent e;
    e.m_nZCPPanelId = 1;
    e.m_nKey = key;
    const int signedByte = static_cast<signed char>(middle & 0xFF);
    e.m_nDevNum = address + signedByte * 1000;
    e.m_strZone = QString::asprintf("%03d", signedByte);
    e.m_nKeyType = kind == 2 ? HK_DEVICE : (kind == 1 ? HK_ZONE : HK_UNDEFINE);
    return e;
}

HKPtr keyOf(int function, const QString& zone, const QString& devNum)
{
    HKPtr key(new HandKey);
    key->zcbId = 1;
    key->id = 9;
    key->keyDefineType = static_cast<eumHandKeyType>(function);
    key->zone = zone;
    key->devNum = devNum;
    key->devType = 4;         // carried by no key byte: stays
    key->endZone = "000003";  // the same
    key->endDevNum = "12";
    return key;
}

// "function|zone|devNum" of a row.
QString rowText(const HKPtr& key)
{
    return QString("%1|%2|%3").arg(int(key->keyDefineType)).arg(key->zone, key->devNum);
}

QSet<QString> zones()
{
    QSet<QString> set;
    for (int z = 1; z <= 60; ++z)
        set << QString("%1").arg(z, 6, 10, QLatin1Char('0'));
    return set;
}

} // namespace

class tst_VelaNKeyAnswer : public QObject
{
    Q_OBJECT
private slots:
    // Rows answered with the bytes To Panel sends for them, or with bytes
    // that differ only where the function shows nothing: each comes back
    // as the editor shows it, counted as kept.
    void answerOfTheSentRowKeepsIt_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("devNum");
        QTest::addColumn<QByteArray>("bytes"); // address, zone or loop, kind
        QTest::addColumn<QString>("kept");     // function|zone|devNum
        QTest::newRow("seeded") << int(HK_UNDEFINE) << "" << "000" << QByteArray::fromHex("000003") << "0||000";
        QTest::newRow("zone") << int(HK_ZONE) << "000060" << "000" << QByteArray::fromHex("003c01") << "2|000060|000";
        QTest::newRow("device") << int(HK_DEVICE) << "" << "1005" << QByteArray::fromHex("050102") << "1||1005";
        QTest::newRow("device at address 0") << int(HK_DEVICE) << "" << "2000" << QByteArray::fromHex("000204")
                                             << "1||2000";
        // Rows stored before with hidden fields, against the bytes sent now
        // and against those an earlier To Panel sent of them.
        QTest::newRow("zone with a device, sent now")
            << int(HK_ZONE) << "000001" << "1001" << QByteArray::fromHex("000101") << "2|000001|000";
        QTest::newRow("zone with a device, sent before")
            << int(HK_ZONE) << "000001" << "1001" << QByteArray::fromHex("010101") << "2|000001|000";
        QTest::newRow("device with a zone") << int(HK_DEVICE) << "000002" << "3242" << QByteArray::fromHex("f20302")
                                            << "1||3242";
        QTest::newRow("silence with a zone and a device, sent now")
            << int(HK_UNDEFINE) << "000002" << "1007" << QByteArray::fromHex("000003") << "0||000";
        QTest::newRow("silence with a zone and a device, sent before")
            << int(HK_UNDEFINE) << "000002" << "1007" << QByteArray::fromHex("070203") << "0||000";
        QTest::newRow("silence, a zone byte no zone names")
            << int(HK_UNDEFINE) << "" << "000" << QByteArray::fromHex("006303") << "0||000";
    }
    void answerOfTheSentRowKeepsIt()
    {
        QFETCH(int, function);
        QFETCH(QString, zone);
        QFETCH(QString, devNum);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kept);
        const HKPtr held = keyOf(function, zone, devNum);
        const VelaNKeyAnswer reader(zones());
        const auto b = [&](int i) { return int(uchar(bytes.at(i))); };
        const VelaNKeyAnswer::Reading r = reader.read(held, answerOf(9, b(0), b(1), b(2)));
        QCOMPARE(rowText(r.stored), kept);
        QCOMPARE(rowText(r.shown), kept);
        QVERIFY(!r.changed);
        QVERIFY(r.note.isEmpty());
        QVERIFY(r.stored != held); // a copy: the held row changes only once stored
    }

    // A key the panel holds otherwise is taken in the editor's form; what
    // its bytes do not carry stays as stored.
    void keyChangedAtThePanel_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("devNum");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored"); // function|zone|devNum
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("note");
        QTest::newRow("seeded to zone 7") << int(HK_UNDEFINE) << "" << "000" << QByteArray::fromHex("000701")
                                          << "2|000007|000" << "2|000007|000" << true << "";
        QTest::newRow("zone 1 to zone 60") << int(HK_ZONE) << "000001" << "1001" << QByteArray::fromHex("013c01")
                                           << "2|000060|000" << "2|000060|000" << true << "";
        QTest::newRow("seeded to device 2-9") << int(HK_UNDEFINE) << "" << "000" << QByteArray::fromHex("090202")
                                              << "1||2009" << "1||2009" << true << "";
        QTest::newRow("zone key to silence") << int(HK_ZONE) << "000005" << "000" << QByteArray::fromHex("000003")
                                             << "0||000" << "0||000" << true << "";
        QTest::newRow("device to zone 3") << int(HK_DEVICE) << "" << "1005" << QByteArray::fromHex("050301")
                                          << "2|000003|000" << "2|000003|000" << true << "";
        // Bytes that name no zone or device of the project: the row stays as
        // the editor shows it, the panel's key is shown and said.
        QTest::newRow("zone 200") << int(HK_ZONE) << "000001" << "000" << QByteArray::fromHex("00c801")
                                  << "2|000001|000" << "2|000200|000" << false
                                  << "ZCP1 key 9: the panel names zone 000200, which is no zone of this project; "
                                     "the key is kept as stored";
        QTest::newRow("zone 0") << int(HK_UNDEFINE) << "" << "000" << QByteArray::fromHex("000001")
                                << "0||000" << "2|000000|000" << false
                                << "ZCP1 key 9: the panel names zone 000000, which is no zone of this project; "
                                   "the key is kept as stored";
        QTest::newRow("device of loop 0") << int(HK_ZONE) << "000004" << "1001" << QByteArray::fromHex("050002")
                                          << "2|000004|000" << "1||005" << false
                                          << "ZCP1 key 9: the panel names loop 0 address 5, which no device has; "
                                             "the key is kept as stored";
    }
    void keyChangedAtThePanel()
    {
        QFETCH(int, function);
        QFETCH(QString, zone);
        QFETCH(QString, devNum);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, changed);
        QFETCH(QString, note);
        const HKPtr held = keyOf(function, zone, devNum);
        const VelaNKeyAnswer reader(zones());
        const auto b = [&](int i) { return int(uchar(bytes.at(i))); };
        const VelaNKeyAnswer::Reading r = reader.read(held, answerOf(9, b(0), b(1), b(2)));
        QCOMPARE(rowText(r.stored), stored);
        QCOMPARE(rowText(r.shown), shown);
        QCOMPARE(r.changed, changed);
        QCOMPARE(r.note, note);
        // Fields no key byte carries are the stored ones.
        QCOMPARE(r.stored->devType, 4);
        QCOMPARE(r.stored->endZone, QString("000003"));
        QCOMPARE(r.stored->endDevNum, QString("12"));
    }
};

QTEST_GUILESS_MAIN(tst_VelaNKeyAnswer)
#include "tst_VelaNKeyAnswer.moc"
