/*
 * Checks which events the transfer engine queues for a download, without opening a port. Most
 * tests pass records through variants() into build(), which sets the panel, then the rows, and
 * returns the queue as text to compare with literal rows. The tests share the project made in
 * initTestCase(): its model table supplies the name OPT-100 and its settings the highest zone,
 * 200. Qt Test runs the slots in the order they are declared, and the last test opens another
 * project, so a test that relies on the first one has to stand before it.
 */
#include "COM/AppDir.h"
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/transfer.h"
#include "Manager/FormulaText.h"
#include "Manager/fileManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The queued events as "panel#type#fields", the serial number left out; each
// expects one answer.
QStringList build(int panelType, eumTreeBranchType branch, const QList<QVariant>& rows)
{
    // A new engine for each call, so that no queue or panel setting carries over from one build to
    // the next.
    transfer engine;
    engine.setPanelInfo(1, panelType);
    engine.setSendData(rows, branch, true);
    QStringList out;
    for (const EventPtr& event : engine.sendQueue()) {
        // The extra entry makes the list longer than the expected one, so a wrong answer count
        // fails the caller's comparison without a check of its own here.
        if (engine.expectedCount(event->m_nSerialId) != 1)
            out << QStringLiteral("unexpected count");
        // Cuts after the first "#", which ends the serial number. With no "#" in the text,
        // indexOf() gives -1 and the whole text is kept.
        const QString text = event->toString();
        out << text.mid(text.indexOf(QLatin1Char('#')) + 1);
    }
    return out;
}

// Ptr must be the exact pointer type the branch expects, as the QVariant keeps that type and
// records of another type are passed over, see foreignRecordsAreSkipped().
template <typename Ptr>
QList<QVariant> variants(const QList<Ptr>& records)
{
    QList<QVariant> out;
    for (const Ptr& record : records)
        out << QVariant::fromValue(record);
    return out;
}

// The device's panel is 4 while build() sets the engine to panel 1, so the "4#" at the start of
// the expected rows shows that the device's own number is used.
DevInfoPtr device(int oneCode, const QString& zone, int localNo, int devType, int nSpec)
{
    DevInfoPtr dev(new DeviceInfo);
    dev->nPanelId = 4;
    dev->nLoopId = 2;
    dev->nOneCode = oneCode;
    dev->strZoneNo = zone;
    dev->nZoneLocalNo = localNo;
    dev->nDeviceType = devType;
    dev->nSpec = nSpec;
    return dev;
}

// Keys and LEDs differ only in type and id here, so a row of the queue can be told by its id. The
// device number "007" comes out as 7; the end number "099" does not appear in the expected rows.
HKPtr handKey(eumHandKey type, int id)
{
    HKPtr key(new HandKey);
    key->zcbId = 3;
    key->id = id;
    key->type = type;
    key->keyDefineType = HK_ZONE;
    key->keyActionType = HKACTION_START;
    key->zone = QStringLiteral("000001");
    key->endZone = QStringLiteral("000009");
    key->devNum = QStringLiteral("007");
    key->endDevNum = QStringLiteral("099");
    key->devType = 13;
    key->color = COLOR_GREEN;
    return key;
}

// Replaces the project's model table with the header line and the given records. The project must
// exist first, because QFile creates no directories and the open would fail, giving false.
bool writeModelFile(const QString& projectPath, const QString& records)
{
    QFile file(projectPath + QStringLiteral("/csvconfig/spec_EN.csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("ERP,Device Model,Default Device Type ,Optional Device Type,"
               "Additional user defined device type,Device type \r\n");
    file.write(records.toUtf8());
    return true;
}

} // namespace

class tst_downloadBuilding : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;

private slots:
    void initTestCase()
    {
        CfgEvent::registerMetaTypes();
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        // The project has to be made before its path is used for the model file and the settings.
        fileManager files;
        QCOMPARE(files.newPrj(QStringLiteral("site"), QString()), fileManager::SUCCESS);
        QVERIFY(writeModelFile(fileManager::getPrjPath(),
                               QStringLiteral("1003,OPT-100,03-Optical,03-Optical,,03-Optical,\n")));
        config::instance()->initSysSetXml(fileManager::getPrjPath());
        // A local copy: the change to nMaxZone takes effect only once it is handed back with
        // setSysSetXmlInfo(). The 200 appears again in the zone row of
        // deviceTypesModelsZonesGroups().
        SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        settings.nMaxZone = 200;
        QVERIFY(config::instance()->setSysSetXmlInfo(settings));
    }

    void cleanupTestCase()
    {
        delete m_app;
    }

    // A row holds five slot values, then a sixth value, then eight zeros. For Lumox_LPCB the slots
    // give 1, 106, 6, 99 for the empty fourth slot, and 3, and the sixth value is -1. For
    // CONTROLLER_Lumo8 on the other branch all five are 98, whatever the cards, and the sixth is
    // nZcbCount, 4. The Lumox_LPCB queue opens with an event of type 999 before the rows proper.
    void cardSlots()
    {
        PanelCardInfo cards;
        cards.cardInfo[0].nCardType = MainBoard;
        cards.cardInfo[1].nCardType = LoopCard;
        cards.cardInfo[1].nCardSubType = Single_Loop;
        cards.cardInfo[2].nCardType = LoopCard;
        cards.cardInfo[2].nCardSubType = Double_Loop;
        cards.cardInfo[4].nCardType = ZCP;
        cards.cardInfo[5].nCardType = LoopCard; // the sixth slot is never sent
        cards.nZcbCount = 4;
        QCOMPARE(build(Lumox_LPCB, bran_loops, {QVariant::fromValue(cards)}),
                 (QStringList{"1#999#0$0", "1#116#1$106$6$99$3$-1$0$0$0$0$0$0$0$0"}));
        QCOMPARE(build(CONTROLLER_Lumo8, bran_zcbs, {QVariant::fromValue(cards)}),
                 (QStringList{"1#116#98$98$98$98$98$4$0$0$0$0$0$0$0$0"}));
    }

    // Device code, the five property values (packed by panel type), the
    // model name from the project's model table and the device's own panel.
    void loopDevices()
    {
        // The zone "12" is filled up to six digits and the local number 7 to three, which gives
        // 000012007. Model 1003 is looked up in the model table and becomes OPT-100.
        DevInfoPtr sensor = device(7, QStringLiteral("12"), 7, 1, 1003);
        sensor->strProperty1 = QStringLiteral("SEN3");
        sensor->strProperty2 = QStringLiteral("LED Off");
        sensor->nDayNight = 1;
        sensor->nIsOnline = 1;
        sensor->strDescription = QStringLiteral("Hall");
        // Two edge cases in one: a zone of seven digits is not cut, so the code grows to
        // 1234567012, and a model number that is not in the table leaves the name empty.
        DevInfoPtr unknownModel = device(8, QStringLiteral("1234567"), 12, 40, 4242);
        QCOMPARE(build(CONTROLLER_Lumo8, bran_loop, variants<DevInfoPtr>({sensor, unknownModel})),
                 (QStringList{"4#101#2$7$000012007$1$Hall$0$1$0$0$0$1$OPT-100",
                              "4#101#2$8$1234567012$40$$0$0$0$0$0$0$"}));

        // The same sensor for another panel type: only the fourth of the five property values
        // changes, from 0 to 131. last() steps over the opening event.
        QCOMPARE(build(Lumox_LPCB, bran_loop, variants<DevInfoPtr>({sensor})).last(),
                 QStringLiteral("4#101#2$7$000012007$1$Hall$0$1$0$131$0$1$OPT-100"));

        // Property texts that are plain numbers go as numbers: "012" gives 12, in the first and
        // again in the fourth place, and "5" stays in the third.
        DevInfoPtr plain = device(9, QStringLiteral("000003"), 1, 13, 0);
        plain->strProperty1 = QStringLiteral("012");
        plain->strProperty3 = QStringLiteral("5");
        QCOMPARE(build(CONTROLLER_VelaN, bran_loop, variants<DevInfoPtr>({plain})),
                 QStringList{"4#101#2$9$000003001$13$$12$0$5$12$0$0$"});
    }

    // Records of another type than the branch's are passed over.
    void foreignRecordsAreSkipped()
    {
        // A record of the wrong type, an invalid QVariant and a null pointer of the right type:
        // none of them may reach the queue or stop the build.
        const QList<QVariant> rows{QVariant::fromValue(ZoneInfoPtr(new ZoneInfo)), QVariant(),
                                   QVariant::fromValue(DevInfoPtr())};
        QVERIFY(build(CONTROLLER_Lumo8, bran_loop, rows).isEmpty());
    }

    // For Lumox_LPCB the queue holds the opening event, 20 keys and 40 LEDs, 61 in all. Index 5 is
    // therefore key 5, and index 21 the first LED, whose row ends with one more field, the color.
    // For CONTROLLER_VelaN only the 20 keys are queued.
    void keysAndLeds()
    {
        QList<HKPtr> panel;
        for (int i = 1; i <= 20; ++i)
            panel << handKey(KEY, i);
        for (int i = 1; i <= 40; ++i)
            panel << handKey(LED, i);
        const QStringList network = build(Lumox_LPCB, bran_zcb, variants(panel));
        QCOMPARE(network.size(), 61);
        QCOMPARE(network.at(5), QStringLiteral("1#103#3$5$2$12$000001$000009$7$13"));
        QCOMPARE(network.at(21), QStringLiteral("1#104#3$1$2$12$000001$000009$7$13$3"));
        const QStringList vela = build(CONTROLLER_VelaN, bran_zcb, variants(panel));
        QCOMPARE(vela.size(), 20);
        QVERIFY(vela.filter(QStringLiteral("#104#")).isEmpty());
    }

    // The first row is the opening event, with the first formula's id, type 0 and no text. The
    // formulas follow, the first with type 1 and the later ones with type 3. The last two fields
    // are the number of formulas and the position from 0. When the middle formula is left out, id
    // 12 keeps its id but moves from position 2 to 1, and the count drops to 2.
    void extendedFormulas()
    {
        QList<FormulaExPtr> formulas;
        for (int i = 0; i < 3; ++i) {
            FormulaExPtr formula(new FormulaEx);
            formula->nId = 10 + i;
            formula->nPanelId = 1;
            formula->content = QStringList{"G00100103=", "G00100203=", "G00100303="}.at(i);
            formulas << formula;
        }
        QCOMPARE(build(CONTROLLER_VelaN, bran_formula, variants(formulas)),
                 (QStringList{"1#109#10$0$0$$3$0", "1#109#10$1$0$G00100103=$3$0", "1#109#11$3$0$G00100203=$3$1",
                              "1#109#12$3$0$G00100303=$3$2"}));
        // With no formulas there is no opening event either, unlike the linkage formulas, where an
        // empty list still queues a clear.
        QVERIFY(build(CONTROLLER_VelaN, bran_formula, {}).isEmpty());
        // A text the VelaN define would send empty or cut is left out; the
        // others are numbered as sent.
        formulas[1]->content = QStringLiteral("S0010010=S0020010");
        QCOMPARE(build(CONTROLLER_VelaN, bran_formula, variants(formulas)),
                 (QStringList{"1#109#10$0$0$$2$0", "1#109#10$1$0$G00100103=$2$0", "1#109#12$3$0$G00100303=$2$1"}));
    }

    // The serial formulas a download names and does not send: a text the
    // family's define would send empty (a clear) or cut.
    void formulasNotSentWhole_data()
    {
        // An empty "unsent" list means the formula goes whole. The messages name formula 7, the id
        // formulasNotSentWhole() gives its record.
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("unsent");
        QTest::newRow("VelaN whole") << int(CONTROLLER_VelaN) << "G00101203=G0020040105" << QStringList{};
        QTest::newRow("VelaN items of 8") << int(CONTROLLER_VelaN) << "S0010010=S0020010"
                                          << QStringList{"Formula 7: item S0010010 has 8 characters, a condition "
                                                         "item has 9"};
        // A text of spaces alone counts as empty.
        QTest::newRow("VelaN empty") << int(CONTROLLER_VelaN) << " " << QStringList{"Formula 7: the formula is empty"};
        QTest::newRow("Lumo8 whole") << int(CONTROLLER_Lumo8) << "00101203x00201501=0020040105" << QStringList{};
        QTest::newRow("Lumo8 empty") << int(CONTROLLER_Lumo8) << "" << QStringList{"Formula 7: the formula is empty"};
        // Each "00101203x" takes 5 bytes, four for the eight digits and one for the sign, so 60 of
        // them make 300. The "=" adds 1 and the ten digits after it 5, which gives 306.
        QTest::newRow("Lumo8 past a frame") << int(CONTROLLER_Lumo8) << QString("00101203x").repeated(60) + "=0020040105"
                                            << QStringList{"Formula 7: it needs 306 bytes, a formula frame holds 252"};
        // The VelaN define's length byte counts the formula bytes and six
        // more: 48 effects (245 bytes) fit, 49 (250) would wrap it.
        QTest::newRow("VelaN 48 effects") << int(CONTROLLER_VelaN) << "G00101203=" + QString("G0020040105").repeated(48)
                                          << QStringList{};
        // The condition takes 4 bytes, the "=" 1 and each effect 5: 4 + 1 + 49 * 5 = 250. With the
        // six more that is 256, one above what a byte can hold; hence the limit of 249.
        QTest::newRow("VelaN 49 effects") << int(CONTROLLER_VelaN) << "G00101203=" + QString("G0020040105").repeated(49)
                                          << QStringList{"Formula 7: it needs 250 bytes, a formula frame holds 249"};
        // Bytes kept as hexadecimal pairs count one each, so this text meets the same limit of 249
        // without being read as items.
        QTest::newRow("VelaN kept bytes past a frame")
            << int(CONTROLLER_VelaN) << "Panel bytes: " + QString("01 ").repeated(250).trimmed()
            << QStringList{"Formula 7: it needs 250 bytes, a formula frame holds 249"};
        // Lumo8 sends the hexadecimal form two digits a byte.
        QTest::newRow("Lumo8 one character") << int(CONTROLLER_Lumo8) << "5"
                                             << QStringList{"Formula 7: it has only one character"};
        // The refusal counts what the rule counts: the characters besides the signs.
        const QString odd = "Formula 7: the panel stores a formula two characters to a byte (a sign such as \"=\" a "
                            "byte of its own) and this one has %1, an odd number: its last one would be lost; one "
                            "with an even number goes whole, such as one pattern on each side of \"=\"";
        QTest::newRow("Lumo8 odd hexadecimal form")
            << int(CONTROLLER_Lumo8) << "0010120=" << QStringList{odd.arg("7 characters besides the \"=\"")};
        // Eight, one and two characters stand between the signs, 11 together. The message names
        // each sign once, though "=" occurs twice.
        QTest::newRow("Lumo8 odd, three signs") << int(CONTROLLER_Lumo8) << "00101203x0+12=="
                                                << QStringList{odd.arg("11 characters besides the \"=\", \"x\" and \"+\"")};
        QTest::newRow("Lumo8 odd, no sign") << int(CONTROLLER_Lumo8) << "001"
                                            << QStringList{odd.arg("3 characters")};
        // Eight characters fill four bytes, so the formula goes whole although nothing follows the
        // "=".
        QTest::newRow("Lumo8 even hexadecimal form") << int(CONTROLLER_Lumo8) << "00101203=" << QStringList{};
    }
    // Checks the list of refusals and the queue against each other, since both must follow the
    // same rule. With its only formula refused, the queue is empty and has no opening event that
    // would clear the panel.
    void formulasNotSentWhole()
    {
        QFETCH(int, family);
        QFETCH(QString, text);
        QFETCH(QStringList, unsent);
        FormulaExPtr formula(new FormulaEx);
        formula->nId = 7;
        formula->nPanelId = 1;
        formula->content = text;
        transfer engine;
        engine.setPanelInfo(1, family);
        QCOMPARE(engine.unsentFormulas(variants(QList<FormulaExPtr>{formula}), bran_formula), unsent);
        // Such a formula is not among the defines.
        QCOMPARE(build(family, bran_formula, variants(QList<FormulaExPtr>{formula})).isEmpty(), !unsent.isEmpty());
    }

    // The text ends with the description, the title and the life time, in that order. The queue
    // holds the opening event, a clear for the formula's type (6 here, 100 for the mixed branch)
    // and then the formula with count 1 and position 0.
    void linkageFormulas()
    {
        FormulaPtr nor(new Formula);
        nor->nPanelId = 1;
        nor->nId = 4;
        nor->type = FormulaType_Action;
        nor->linkType = FormulaLinkType_NOR;
        nor->title = QStringLiteral("Stairs");
        nor->description = QStringLiteral("Fans");
        nor->nLifeTime = 30;
        // The expected row reuses this text, so the comparison shows that the engine passes it on
        // unchanged; the endsWith() check is what pins its form.
        const QString content = FormulaText::content(nor);
        QVERIFY(content.endsWith(QStringLiteral("=Fans=Stairs=30")));
        QCOMPARE(build(Lumox_LPCB, bran_formula_action, variants<FormulaPtr>({nor})),
                 (QStringList{"1#999#0$0", "1#111#6$", "1#109#4$6$512$" + content + "$1$0"}));
        // An empty list still clears the panel's formulas of the type.
        QCOMPARE(build(Lumox_LPCB, bran_formula_mix, {}), (QStringList{"1#999#0$0", "1#111#100$"}));
    }

    // The repeater's code is 000012, then 007 and one more 0: ten characters, where a loop device
    // with the same zone has nine.
    void repeaters()
    {
        RepeaterInfoPtr repeater(new RepeaterInfo);
        repeater->nOneCode = 3;
        repeater->strZoneNo = QStringLiteral("000012");
        repeater->nZoneLocalNo = 7;
        repeater->nIsOnline = 1;
        repeater->strDescription = QStringLiteral("Lobby");
        QCOMPARE(build(CONTROLLER_Lumo8, bran_repeater, variants<RepeaterInfoPtr>({repeater})),
                 QStringList{"1#106#1$3$0000120070$Lobby$1"});
    }

    // The same type or model given twice is sent twice. Model rows are numbered from 1 by their
    // place in the list, and the list of device types is preceded by its length, 2.
    void deviceTypesModelsZonesGroups()
    {
        DevTypePtr type(new DeviceType);
        type->id = 13;
        type->strName = QStringLiteral("IO Module");
        type->uchEventType = 8;
        type->strPicture = QStringLiteral("13");
        QCOMPARE(build(CONTROLLER_Lumo8, bran_devtype, variants<DevTypePtr>({type, type})),
                 (QStringList{"1#107#13$2$0$IO Module$8$13", "1#107#13$2$0$IO Module$8$13"}));

        SpecPtr spec(new Spec);
        spec->erp = QStringLiteral("1003");
        spec->name = QStringLiteral("OPT-100");
        spec->defaultDevType = QStringLiteral("03");
        spec->listDevType = QStringList{"03", "13"};
        QCOMPARE(build(CONTROLLER_Lumo8, bran_spec, variants<SpecPtr>({spec, spec})),
                 (QStringList{"1#118#1$1003$OPT-100$03$2$03$13$0", "1#118#2$1003$OPT-100$03$2$03$13$0"}));

        // The zone's panel is 9 but its row starts with 1, the engine's panel, unlike the loop
        // devices, which go under their own.
        ZoneInfoPtr zone(new ZoneInfo);
        zone->nId = 5;
        zone->nPanelId = 9;
        zone->strZoneId = QStringLiteral("000005");
        zone->strDescription = QStringLiteral("East");
        zone->nWalkTest = 1;
        for (int i = 0; i < 4; ++i)
            zone->nProperty[i] = i + 1;
        QCOMPARE(build(CONTROLLER_Lumo8, bran_zone, variants<ZoneInfoPtr>({zone})),
                 QStringList{"1#113#5$000005$200$East$1$2$3$4$1$0"});

        GroupPtr group(new Group);
        group->panelId = 5;
        // The length is given and the first byte is above 127: it must come out as 255, not as the
        // -1 a signed char would print.
        group->data = QByteArray("\xff\x07", 2);
        QCOMPARE(build(CONTROLLER_Lumo8, bran_group, variants<GroupPtr>({group})),
                 QStringList{"1#120#5$250$255$7"});
    }

    void branchesThatSendNothing_data()
    {
        QTest::addColumn<int>("branch");
        QTest::newRow("root") << int(bran_root);
        QTest::newRow("panel") << int(bran_panel);
        QTest::newRow("log") << int(bran_log);
    }

    // For CONTROLLER_Lumo8 the queue stays empty. For Lumox_LPCB the opening event is still there,
    // as it does not depend on the branch having rows.
    void branchesThatSendNothing()
    {
        QFETCH(int, branch);
        QVERIFY(build(CONTROLLER_Lumo8, eumTreeBranchType(branch), {QVariant()}).isEmpty());
        QCOMPARE(build(Lumox_LPCB, eumTreeBranchType(branch), {QVariant()}),
                 QStringList{"1#999#0$0"});
    }

    // One engine lives through several projects: each run names the models
    // of the project open at that time.
    void modelTableOfTheProjectOpenNow()
    {
        transfer engine;
        DevInfoPtr dev = device(1, QStringLiteral("000001"), 1, 3, 1003);
        engine.setPanelInfo(1, CONTROLLER_Lumo8);
        engine.setSendData({QVariant::fromValue(dev)}, bran_loop, true);
        QVERIFY(engine.sendQueue().last()->toString().endsWith(QStringLiteral("$OPT-100")));

        // Kept to prove at the end that newPrj() moved to another path. If it had not, the second
        // model file would simply have replaced the first.
        const QString first = fileManager::getPrjPath();
        fileManager files;
        QCOMPARE(files.newPrj(QStringLiteral("other"), QString()), fileManager::SUCCESS);
        QVERIFY(writeModelFile(fileManager::getPrjPath(),
                               QStringLiteral("1003,OPT-200,03-Optical,03-Optical,,03-Optical,\n")));
        // The same engine and the same device go through a second run, so OPT-200 can appear only
        // if the model table is read again and not kept from the first run.
        engine.setIO(IOPTR());
        engine.setPanelInfo(1, CONTROLLER_Lumo8);
        engine.setSendData({QVariant::fromValue(dev)}, bran_loop, true);
        QVERIFY(engine.sendQueue().last()->toString().endsWith(QStringLiteral("$OPT-200")));
        QVERIFY(first != fileManager::getPrjPath());
    }
};

QTEST_GUILESS_MAIN(tst_downloadBuilding)
#include "tst_downloadBuilding.moc"
