/*
 * Checks the record types that travel through variants and queued signals: the names they are
 * registered under, their starting values, and what a copy shares with its source. Registration
 * runs once before the cases; after that each case builds its own objects and depends on no other.
 * Two kinds of copying are kept apart: clone() has to give an independent record, while variants
 * and copied settings go on sharing what their pointers refer to.
 */
#include "COM/global.h"

#include <QtTest>

class tst_Records : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerRecordMetaTypes(); }

    // Ids are handed out at run time, so each row asks for its own. The name has to be the alias,
    // such as "DevInfoPtr", not the template type behind it.
    void metaTypeNames_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("DevInfoPtr") << qMetaTypeId<DevInfoPtr>() << "DevInfoPtr";
        QTest::newRow("RepeaterInfoPtr") << qMetaTypeId<RepeaterInfoPtr>() << "RepeaterInfoPtr";
        QTest::newRow("ZoneInfoPtr") << qMetaTypeId<ZoneInfoPtr>() << "ZoneInfoPtr";
        QTest::newRow("HKPtr") << qMetaTypeId<HKPtr>() << "HKPtr";
        QTest::newRow("GroupPtr") << qMetaTypeId<GroupPtr>() << "GroupPtr";
        QTest::newRow("LogInfoPtr") << qMetaTypeId<LogInfoPtr>() << "LogInfoPtr";
        QTest::newRow("SpecPtr") << qMetaTypeId<SpecPtr>() << "SpecPtr";
        QTest::newRow("DevTypePtr") << qMetaTypeId<DevTypePtr>() << "DevTypePtr";
        QTest::newRow("FormulaPtr") << qMetaTypeId<FormulaPtr>() << "FormulaPtr";
        QTest::newRow("FormulaExPtr") << qMetaTypeId<FormulaExPtr>() << "FormulaExPtr";
        QTest::newRow("FEPtr") << qMetaTypeId<FEPtr>() << "FEPtr";
        QTest::newRow("PanelCardInfo") << qMetaTypeId<PanelCardInfo>() << "PanelCardInfo";
        QTest::newRow("PanelInfo") << qMetaTypeId<PanelInfo>() << "PanelInfo";
        QTest::newRow("comInfo") << qMetaTypeId<comInfo>() << "comInfo";
        QTest::newRow("DeviceType*") << qMetaTypeId<DeviceType*>() << "DeviceType*";
    }

    // The row maps and queued signals find the records by these names.
    void metaTypeNames()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        // Checked in both directions, from id to name and from name back to the same id.
        QCOMPARE(QString::fromLatin1(QMetaType::typeName(id)), name);
        QCOMPARE(QMetaType::type(name.toLatin1()), id);
    }

    void recordSurvivesVariant()
    {
        // The variant holds another shared pointer to the record, so a change made through either
        // one is seen by both.
        DevInfoPtr dev(new DeviceInfo);
        const QVariant v = QVariant::fromValue(dev);
        QCOMPARE(v.typeName(), "DevInfoPtr");
        QCOMPARE(v.value<DevInfoPtr>().data(), dev.data()); // the same object, not a copy

        // PanelInfo travels by value. Its type is left alone here and has to arrive with its
        // default.
        PanelInfo panel;
        panel.id = 7;
        panel.name = "P7";
        const PanelInfo back = QVariant::fromValue(panel).value<PanelInfo>();
        QCOMPARE(back.id, 7);
        QCOMPARE(back.name, QString("P7"));
        QCOMPARE(back.type, Lumox_LPCB);
    }

    void deviceCloneIsIndependent()
    {
        // The defaults are checked first, while the object is untouched.
        DeviceInfo dev;
        QCOMPARE(dev.strZoneNo, QString("000000"));
        QCOMPARE(dev.strProperty3, QString("N/A"));
        dev.nPanelId = 3;
        dev.nLoopId = 2;
        dev.nSpec = 1234;
        dev.strDescription = "lobby";
        // Taken between two rounds of changes: the copy has to keep "lobby" and loop 2 after the
        // original moves on to "changed" and loop 9.
        const DevInfoPtr copy = dev.clone();
        QCOMPARE(copy->nPanelId, 3); // undo writes back to the same controller
        QCOMPARE(copy->nSpec, 1234);
        dev.strDescription = "changed";
        dev.nLoopId = 9;
        QCOMPARE(copy->strDescription, QString("lobby"));
        QCOMPARE(copy->nLoopId, 2);
    }

    void zoneCloneIsIndependent()
    {
        ZoneInfo zone;
        QCOMPARE(zone.foreColor, QColor(0, 0, 0, 255));
        // An array element, to show that the array itself is copied; with shared storage the copy
        // would read 5 instead of 4.
        zone.nProperty[1] = 4;
        zone.foreColor = Qt::red;
        const ZoneInfoPtr copy = zone.clone();
        zone.nProperty[1] = 5;
        zone.foreColor = Qt::blue;
        QCOMPARE(copy->nProperty[1], 4);
        QCOMPARE(copy->foreColor, QColor(Qt::red));
    }

    void handKeyCloneAndInit()
    {
        HandKey key;
        QCOMPARE(key.type, KEY);
        key.zcbId = 2;
        key.id = 17;
        key.type = LED;
        key.zone = "000012";
        key.color = COLOR_GREEN;
        key.keyActionType = HKACTION_ZONETEST;
        const HKPtr copy = key.clone();
        key.zone = "000099";
        QCOMPARE(copy->zone, QString("000012"));
        QCOMPARE(copy->type, LED);
        QCOMPARE(copy->keyActionType, HKACTION_ZONETEST);

        // init() clears what is assigned to the key but keeps where it sits: zcbId 2 and id 17
        // stay, while zone, colour and type go back to their defaults.
        key.init();
        QCOMPARE(key.zcbId, 2);
        QCOMPARE(key.id, 17);
        QCOMPARE(key.type, KEY); // an LED entry becomes a KEY too
        QVERIFY(key.zone.isEmpty());
        QCOMPARE(key.color, COLOR_NONE);
    }

    void panelCardInfoHasFifteenEmptySlots()
    {
        PanelCardInfo info;
        // Dividing the sizes gives the number of slots because cardInfo is a plain array; with a
        // pointer or a container it would not.
        QCOMPARE(int(sizeof(info.cardInfo) / sizeof(info.cardInfo[0])), 15);
        for (const CardInfo& card : info.cardInfo) {
            QCOMPARE(card.nCardType, NONE);
            QCOMPARE(card.nCardSubType, Single_Loop);
        }
    }

    // Each row adds one attribute to a fixed set. 300 is 256 + 44, and the field keeps the low
    // byte, 44. For canEdit a non-zero number such as 2 or -1 means true, while empty text and the
    // word "true" give false.
    void deviceTypeFromAttributes_data()
    {
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("event type low byte") << "EventType" << "300" << 44 << false;
        QTest::newRow("canEdit 2") << "canEdit" << "2" << 0 << true;
        QTest::newRow("canEdit -1") << "canEdit" << "-1" << 0 << true;
        QTest::newRow("canEdit empty") << "canEdit" << "" << 0 << false;
        QTest::newRow("canEdit word") << "canEdit" << "true" << 0 << false;
    }

    void deviceTypeFromAttributes()
    {
        QFETCH(QString, attr);
        QFETCH(QString, value);
        QFETCH(int, eventType);
        QFETCH(bool, canEdit);
        QMap<QString, QString> attrs{{"id", "12"}, {"name", "Smoke"}, {"picture", "smoke"}};
        attrs.insert(attr, value);
        DeviceType type;
        type.invoke(attrs);
        QCOMPARE(type.id, 12);
        QCOMPARE(type.strName, QString("Smoke"));
        QCOMPARE(type.strPicture, QString("smoke"));
        // Converted to int because QCOMPARE wants both sides of one type, and so that a failure
        // prints a number.
        QCOMPARE(int(type.uchEventType), eventType);
        QCOMPARE(type.bCanEdit, canEdit);
    }

    void deviceTypePredicates()
    {
        DeviceType type;
        type.bIsGas = true;
        type.id = 80;
        QVERIFY(type.isGasType());
        // The flag is still set, so the id alone turns the answer: 80 is accepted and 81 is not.
        type.id = 81;
        QVERIFY(!type.isGasType());

        // The word may stand anywhere in the name, but its case matters.
        type.strName = "XUNDEFINE";
        QVERIFY(type.isUndefine());
        type.strName = "undefine";
        QVERIFY(!type.isUndefine());
        // Written as UTF-8 bytes, so the test does not depend on the encoding of the source file.
        type.strName = QString::fromUtf8("\xE6\x9C\xAA\xE5\xAE\x9A\xE4\xB9\x89 1");
        QVERIFY(type.isUndefine());
    }

    void sysSetCopiesShareDeviceTypes()
    {
        SysSetXmlInfo info;
        QCOMPARE(info.nMaxDevInLoop, 242);
        QCOMPARE(info.controllerType, Lumox_LPCB);
        info.deviceType.insert(3, DevTypePtr(new DeviceType));
        // Copying the settings copies the map, but its values are shared pointers, so renaming a
        // type through the copy also renames it in the original.
        SysSetXmlInfo copy = info;
        copy.deviceType.value(3)->strName = "Heat";
        QCOMPARE(info.deviceType.value(3)->strName, QString("Heat"));
        info.nMaxZone = 9;
        info.init();
        QCOMPARE(info.nMaxZone, 0);
        QVERIFY(info.deviceType.isEmpty());
    }
};

// QColor is a plain value type, so no GUI application is needed.
QTEST_GUILESS_MAIN(tst_Records)
#include "tst_Records.moc"
