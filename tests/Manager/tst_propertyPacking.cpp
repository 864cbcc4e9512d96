// Packing of the three device property texts into the one number that the
// database and the panels carry, in both directions, per panel family.
#include "Manager/devManager.h"
#include "COM/config.h"

#include <QtTest>

namespace {
// Sets just the type and the three texts that the packing tests vary; other fields keep what the
// DeviceInfo constructor gives them.
DevInfoPtr device(int devType, const QString& p1, const QString& p2, const QString& p3)
{
    DevInfoPtr info(new DeviceInfo);
    info->nDeviceType = devType;
    info->strProperty1 = p1;
    info->strProperty2 = p2;
    info->strProperty3 = p3;
    return info;
}
} // namespace

// Three tables are needed because the mapping is one to one for part of its range only. Many texts
// pack to 0 and many numbers read as a default, so those cases are checked in one direction. Each
// _data slot feeds the slot of the same name.
class tst_propertyPacking : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void packOnly_data();
    void packOnly();
    void unpackOnly_data();
    void unpackOnly();
    void nullDevicePacksToZero();
};

// Every pair of texts and number that maps one to one.
void tst_propertyPacking::roundTrip_data()
{
    QTest::addColumn<int>("panelType");
    QTest::addColumn<int>("devType");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QString>("p3");
    QTest::addColumn<int>("packed");

    // LED Off adds 128 to the number for LED On: SEN3 is 3 and becomes 131, FT is 8 and becomes
    // 136. The types without properties pack to 0 and read back as three N/A texts.
    struct Row { int devType; const char* p1; const char* p2; const char* p3; int packed; };
    const QList<Row> typed = {
        {1, "SEN1", "LED On", "N/A", 1},    {1, "SEN2", "LED On", "N/A", 2},
        {1, "SEN3", "LED On", "N/A", 3},    {1, "SEN1", "LED Off", "N/A", 129},
        {1, "SEN2", "LED Off", "N/A", 130}, {1, "SEN3", "LED Off", "N/A", 131},
        {3, "N/A", "LED On", "N/A", 1},     {3, "N/A", "LED Off", "N/A", 129},
        {2, "N/A", "LED On", "FT", 8},      {2, "N/A", "LED On", "FT&RoR", 7},
        {2, "N/A", "LED Off", "FT", 136},   {2, "N/A", "LED Off", "FT&RoR", 135},
        {0, "N/A", "N/A", "N/A", 0},        {40, "N/A", "N/A", "N/A", 0},
        {13, "N/A", "N/A", "N/A", 0},
    };
    // 241 and every other type that is not one of the two serial families.
    for (int panelType : {int(Lumox_LPCB), int(CONTROLLER_Vela), int(ZSERIES)}) {
        for (const Row& r : typed) {
            QList<int> devTypes{r.devType};
            // The two multisensor types must pack exactly like type 1, so its six rows run for all
            // three types. That makes 27 rows for each panel type here.
            if (r.devType == 1)
                devTypes << MULTISENSOR_S << MULTISENSOR_H;
            for (int devType : devTypes) {
                // The row name holds every input, which keeps names unique across the loops.
                // QTestData turns the const char* values into QString, as the columns require.
                QTest::addRow("%d/type%d/%s/%s/%s", panelType, devType, r.p1, r.p2, r.p3)
                    << panelType << devType << r.p1 << r.p2 << r.p3 << r.packed;
            }
        }
    }
    // The serial families: a plain number shown with at least three digits.
    struct Plain { const char* p1; int packed; };
    // Padding only fills up and never cuts: 5 reads as "005", while 1234 keeps its four digits.
    const QList<Plain> plain = {{"000", 0}, {"005", 5}, {"012", 12}, {"255", 255}, {"1234", 1234}};
    for (int panelType : {int(CONTROLLER_VelaN), int(CONTROLLER_Lumo8)}) {
        // The same rows are expected for each device type, since the number in these families does
        // not depend on it.
        for (int devType : {1, 2, 40}) {
            for (const Plain& r : plain) {
                QTest::addRow("%d/type%d/%s", panelType, devType, r.p1)
                    << panelType << devType << r.p1 << "N/A" << "N/A" << r.packed;
            }
        }
    }
}

void tst_propertyPacking::roundTrip()
{
    QFETCH(int, panelType);
    QFETCH(int, devType);
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(QString, p3);
    QFETCH(int, packed);

    // Both directions start from the table's values, not from each other's result, so two errors
    // that cancel out cannot pass.
    QCOMPARE(devManager::packPropertys(device(devType, p1, p2, p3), panelType), packed);
    // The parentheses around the list are needed: the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces.
    QCOMPARE(devManager::unPackPropertys(packed, devType, panelType), (QStringList{p1, p2, p3}));
}

// Texts outside the table, or properties a type does not use.
void tst_propertyPacking::packOnly_data()
{
    QTest::addColumn<int>("panelType");
    QTest::addColumn<int>("devType");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QString>("p3");
    QTest::addColumn<int>("packed");

    // Heat needs both a known LED text and a known mode. With one missing the result is 0, not a
    // partial 128 or 8.
    QTest::newRow("heat LED Off without mode") << 241 << 2 << "N/A" << "LED Off" << "N/A" << 0;
    QTest::newRow("heat mode without LED") << 241 << 2 << "N/A" << "N/A" << "FT" << 0;
    // Properties the type does not use have no effect: only LED Off counts here, giving 1 + 128 =
    // 129.
    QTest::newRow("optical ignores sensitivity") << 241 << 3 << "SEN3" << "LED Off" << "FT" << 129;
    QTest::newRow("heat ignores sensitivity") << 241 << 2 << "SEN2" << "LED On" << "FT" << 8;
    QTest::newRow("multi ignores heat mode") << 241 << 51 << "SEN3" << "LED Off" << "FT" << 131;
    QTest::newRow("multi without sensitivity") << 241 << 1 << "N/A" << "LED Off" << "N/A" << 0;
    QTest::newRow("multi without LED") << 241 << 52 << "SEN2" << "N/A" << "N/A" << 0;
    // Texts must match exactly; another letter case or an extra blank gives 0 for the whole
    // device.
    QTest::newRow("small letters") << 241 << 3 << "N/A" << "led on" << "N/A" << 0;
    QTest::newRow("two blanks") << 241 << 3 << "N/A" << "LED  Off" << "N/A" << 0;
    QTest::newRow("sensitivity case") << 241 << 1 << "sen1" << "LED On" << "N/A" << 0;
    QTest::newRow("heat mode case") << 241 << 2 << "N/A" << "LED On" << "ft" << 0;
    QTest::newRow("type without properties") << 241 << 40 << "SEN1" << "LED Off" << "FT" << 0;
    QTest::newRow("VelaN not a number") << 22 << 1 << "N/A" << "LED Off" << "FT" << 0;
    // "7" packs to 7 but would read back as "007", so this pair cannot stand in the round trip
    // table.
    QTest::newRow("Lumo8 reads only the first") << 160 << 2 << "7" << "LED Off" << "FT" << 7;
    QTest::newRow("Lumo8 text") << 160 << 1 << "SEN2" << "LED On" << "N/A" << 0;
}

void tst_propertyPacking::packOnly()
{
    QFETCH(int, panelType);
    QFETCH(int, devType);
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(QString, p3);
    QFETCH(int, packed);
    QCOMPARE(devManager::packPropertys(device(devType, p1, p2, p3), panelType), packed);
}

// Numbers that no texts pack to read as the type's defaults.
void tst_propertyPacking::unpackOnly_data()
{
    QTest::addColumn<int>("panelType");
    QTest::addColumn<int>("devType");
    QTest::addColumn<int>("packed");
    QTest::addColumn<QStringList>("texts");

    const QStringList multiDefault{"SEN1", "LED On", "N/A"};
    const QStringList heatDefault{"N/A", "LED On", "FT&RoR"};
    const QStringList opticalDefault{"N/A", "LED On", "N/A"};
    const QStringList none{"N/A", "N/A", "N/A"};
    QTest::newRow("multi 0") << 241 << 1 << 0 << multiDefault;
    QTest::newRow("multi 4") << 241 << 51 << 4 << multiDefault;
    QTest::newRow("multi 128") << 241 << 52 << 128 << multiDefault;
    // 132 is 128 + 4, and 4 is no sensitivity. The whole number is then rejected, so the LED reads
    // On although the 128 is there.
    QTest::newRow("multi 132") << 241 << 1 << 132 << multiDefault;
    // 385 is 256 + 129, and -127 has 129 as its low byte. Both must give the default, which fails
    // if the number is cut to eight bits before the lookup.
    QTest::newRow("multi 385") << 241 << 1 << 385 << multiDefault;
    QTest::newRow("multi -127") << 241 << 1 << -127 << multiDefault;
    QTest::newRow("heat 0") << 241 << 2 << 0 << heatDefault;
    QTest::newRow("heat 1") << 241 << 2 << 1 << heatDefault;
    QTest::newRow("heat 135+256") << 241 << 2 << 391 << heatDefault;
    QTest::newRow("optical 0") << 241 << 3 << 0 << opticalDefault;
    // 130 is a valid number for a multisensor (SEN2, LED Off) but not for an optical type, so
    // validity depends on the device type.
    QTest::newRow("optical 130") << 241 << 3 << 130 << opticalDefault;
    QTest::newRow("optical 128") << 241 << 3 << 128 << opticalDefault;
    QTest::newRow("no properties 129") << 241 << 40 << 129 << none;
    QTest::newRow("no properties 8") << 241 << 0 << 8 << none;
    // The sign counts towards the three characters, so -5 gets one zero and not two.
    QTest::newRow("VelaN negative") << 22 << 1 << -5 << QStringList{"-05", "N/A", "N/A"};
}

void tst_propertyPacking::unpackOnly()
{
    QFETCH(int, panelType);
    QFETCH(int, devType);
    QFETCH(int, packed);
    QFETCH(QStringList, texts);
    QCOMPARE(devManager::unPackPropertys(packed, devType, panelType), texts);
}

void tst_propertyPacking::nullDevicePacksToZero()
{
    // One panel type from each family, so a null device must give 0 whichever way the number is
    // formed.
    QCOMPARE(devManager::packPropertys(DevInfoPtr(), Lumox_LPCB), 0);
    QCOMPARE(devManager::packPropertys(DevInfoPtr(), CONTROLLER_Lumo8), 0);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_propertyPacking)
#include "tst_propertyPacking.moc"
