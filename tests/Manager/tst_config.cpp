#include "COM/config.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtTest>


namespace {
const char* const kSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings>
  <ShareSetting>
    <SysSettings projectName="Nord" projectNote="n" MaxZone="abc"/>
  </ShareSetting>
  <LumoxFireController>
    <Controller/>
    <DeviceType>
      <Type id="5" name="first" EventType="1"/>
      <Type id="5" name="second" EventType="300" canEdit="2" canEvac="-1" canInvert="" canStart="true" moduleType="7" picture="smoke"/>
      <Group><Inner><Type id="9" name="nested" isSounder="1" isGas="1" isPASProperty="1" canSilenced="1"/></Inner></Group>
      <Type id="12" name="kept" picture="../../outside"/>
    </DeviceType>
    <Type id="77" name="outside"/>
  </LumoxFireController>
</Settings>
)";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class tst_config : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;
    QString m_project;
    config* c() { return config::instance(); }

private slots:
    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        m_project = m_app->filePath("Projects/p");
        QVERIFY(QDir().mkpath(m_project));
        writeFile(m_project + "/SysSet.xml", kSettings);
    }
    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
    }

    void readsEveryField()
    {
        c()->initSysSetXml(m_project);
        const SysSetXmlInfo info = c()->getSysSetXmlInfo();
        QCOMPARE(info.strProjectName, QStringLiteral("Nord"));
        QCOMPARE(info.nMaxZone, 0);        // not a number
        QCOMPARE(info.nMaxDevInLoop, 0);   // no ControllerType element
        QCOMPARE(info.devtypeWidth, 2);
        QCOMPARE(info.devNumWidth, 3);
        QCOMPARE(int(info.controllerType), 241);
        QCOMPARE(info.deviceType.keys().size(), 3);
        QVERIFY(!info.deviceType.contains(77));

        const DevTypePtr five = info.deviceType.value(5);
        QCOMPARE(five->strName, QStringLiteral("second"));
        QCOMPARE(int(five->uchEventType), 44);
        QVERIFY(five->bCanEdit);
        QVERIFY(five->bCanEvac);
        QVERIFY(!five->bCanInvert);
        QVERIFY(!five->bCanStart);
        QCOMPARE(five->moduleType, 7);
        const DevTypePtr nine = info.deviceType.value(9);
        QVERIFY(nine->bIsSounder && nine->bIsGas && nine->bIsPasProperty && nine->bCanSilenced);
        QVERIFY(!nine->bCanEdit);
        // Copies share the records.
        QCOMPARE(c()->getSysSetXmlInfo().deviceType.value(9).data(), nine.data());
    }

    void storeRoundTripWritesUtf8WithFourSpaces()
    {
        // A Latin-1 file is read by its declaration and written back as UTF-8.
        QByteArray latin = QByteArray(kSettings).replace("UTF-8", "ISO-8859-1");
        latin.replace("projectNote=\"n\"", "projectNote=\"caf\xe9\"");
        latin.replace("<Controller/>", "<Controller><ControllerType deviceInLoop=\"200\"/></Controller>");
        writeFile(m_project + "/SysSet.xml", latin);
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        QCOMPARE(info.strProjectNote, QStringLiteral("café"));
        QCOMPARE(info.nMaxDevInLoop, 200);

        info.strProjectName = QStringLiteral("Bâtiment 北 <&\">");
        info.nMaxZone = 64;
        info.nMaxDevInLoop = 242;
        info.deviceType.value(9)->strName = QStringLiteral("Sirène");
        info.deviceType.value(9)->bIsSounder = false;
        DevTypePtr extra(new DeviceType());
        extra->id = 50;
        extra->strName = QStringLiteral("memory only");
        info.deviceType.insert(50, extra);
        info.deviceType.remove(12);
        QVERIFY(c()->setSysSetXmlInfo(info));

        const QByteArray bytes = readFile(m_project + "/SysSet.xml");
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(bytes.contains(QStringLiteral("Bâtiment 北").toUtf8()));
        QVERIFY(bytes.contains("\n    <ShareSetting>\n        <SysSettings "));
        QVERIFY(!bytes.contains("memory only"));

        c()->initSysSetXml(m_project);
        const SysSetXmlInfo back = c()->getSysSetXmlInfo();
        QCOMPARE(back.strProjectName, info.strProjectName);
        QCOMPARE(back.strProjectNote, QStringLiteral("café"));
        QCOMPARE(back.nMaxZone, 64);
        QCOMPARE(back.nMaxDevInLoop, 242);
        QCOMPARE(back.deviceType.value(9)->strName, QStringLiteral("Sirène"));
        QVERIFY(!back.deviceType.value(9)->bIsSounder);
        QVERIFY(!back.deviceType.contains(50));
        QCOMPARE(back.deviceType.value(12)->strName, QStringLiteral("kept"));
    }

    // Thousands of device types are stored and read back whole.
    void storesManyDeviceTypes()
    {
        const int count = 8000;
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><ShareSetting>"
                         "<SysSettings projectName=\"p\"/></ShareSetting><LumoxFireController><DeviceType>";
        for (int id = 1; id <= count; ++id)
            xml += QStringLiteral("<Type id=\"%1\" name=\"t%1\"/>").arg(id).toUtf8();
        xml += "</DeviceType></LumoxFireController></Settings>\n";
        writeFile(m_project + "/SysSet.xml", xml);
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        QCOMPARE(info.deviceType.size(), count);
        for (const DevTypePtr& type : qAsConst(info.deviceType)) {
            type->strName = QStringLiteral("renamed %1").arg(type->id);
            type->bIsSounder = type->id % 2;
        }
        QVERIFY(c()->setSysSetXmlInfo(info));

        c()->initSysSetXml(m_project);
        const SysSetXmlInfo back = c()->getSysSetXmlInfo();
        QCOMPARE(back.deviceType.size(), count);
        for (int id = 1; id <= count; ++id) {
            const DevTypePtr type = back.deviceType.value(id);
            QVERIFY(type);
            QCOMPARE(type->strName, QStringLiteral("renamed %1").arg(id));
            QCOMPARE(type->bIsSounder, bool(id % 2));
        }
    }

    void storeWithoutSettingsElementKeepsTheRest()
    {
        writeFile(m_project + "/SysSet.xml",
                  QByteArray(kSettings).replace("<ShareSetting>", "<Other>").replace("</ShareSetting>", "</Other>"));
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        info.strProjectName = "lost";
        info.deviceType.value(5)->strName = "stored";
        QVERIFY(c()->setSysSetXmlInfo(info));
        c()->initSysSetXml(m_project);
        QVERIFY(c()->getSysSetXmlInfo().strProjectName.isEmpty());
        QCOMPARE(c()->getSysSetXmlInfo().deviceType.value(5)->strName, QStringLiteral("stored"));
    }

    void refusedStores()
    {
        c()->initSysSetXml(m_project);
        const QByteArray good = readFile(m_project + "/SysSet.xml");

        // A project without a readable settings file: nothing of it is stored
        // into the file of the project read before.
        const QString other = m_app->filePath("Projects/q");
        QVERIFY(QDir().mkpath(other));
        writeFile(other + "/SysSet.xml", "<broken");
        c()->initSysSetXml(other);
        QCOMPARE(c()->getSysSetXmlInfo().strProjectName, QStringLiteral("Nord"));
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        info.strProjectName = "q";
        QVERIFY(!c()->setSysSetXmlInfo(info));
        QCOMPARE(c()->getSysSetXmlInfo().strProjectName, QStringLiteral("q"));
        QCOMPARE(readFile(m_project + "/SysSet.xml"), good);
        QCOMPARE(readFile(other + "/SysSet.xml"), QByteArray("<broken"));

        // A file broken after it was read is never overwritten.
        c()->initSysSetXml(m_project);
        writeFile(m_project + "/SysSet.xml", "<half");
        QVERIFY(!c()->setSysSetXmlInfo(info));
        QCOMPARE(readFile(m_project + "/SysSet.xml"), QByteArray("<half"));
    }

    void failedWriteKeepsOldFile()
    {
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        info.strProjectName = QString(4000, QLatin1Char('x'));
        bool stored = true;
        {
            const FileSizeLimit limit(256);
            stored = c()->setSysSetXmlInfo(info);
        }
        QVERIFY(!stored);
        QCOMPARE(readFile(m_project + "/SysSet.xml"), QByteArray(kSettings));
    }

    void picturePaths()
    {
        c()->initSysSetXml(m_project);
        const QString devico = m_app->filePath("devico/");
        QVERIFY(QFile::exists(devico + "03.png"));
        QCOMPARE(c()->getDevImgPath(3, PNG), devico + "03.png");
        QCOMPARE(c()->getDevImgPath(7, PNG), devico + "00.png");   // 07.png does not exist
        QCOMPARE(c()->getDevImgPath(3, ICO), devico + "00.ico");
        QCOMPARE(c()->getDevImgPath(5, PNG), devico + "00.png");   // smoke.png missing
        QVERIFY(QFile::copy(devico + "13.png", devico + "smoke.png"));
        QCOMPARE(c()->getDevImgPath(5, PNG), devico + "smoke.png");
        // A picture name that leaves the folder is not followed.
        QCOMPARE(c()->getDevImgPath(12, PNG), devico + "00.png");
        QVERIFY(QFile::copy(devico + "13.png", devico + "12.png"));
        QCOMPARE(c()->getDevImgPath(12, PNG), devico + "12.png");
    }

    void picturesAreCachedPerCode()
    {
        QPixmap* first = c()->getDeviceImage(40);
        QVERIFY(first && !first->isNull());
        QVERIFY(QFile::remove(m_app->filePath("devico/40.png")));
        QCOMPARE(c()->getDeviceImage(40), first);
        QVERIFY(!first->isNull());
    }

    void deviceTypeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("defined") << 9 << "nested";
        QTest::newRow("91") << 91 << "Any Detector";
        QTest::newRow("92") << 92 << "Any Alarm";
        QTest::newRow("93") << 93 << "Undefined";
        QTest::newRow("94") << 94 << "All Sounder";
        QTest::newRow("95") << 95 << "All Sounder/Strobe";
        QTest::newRow("other") << 200 << "Undefined";
    }
    void deviceTypeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        c()->initSysSetXml(m_project);
        QCOMPARE(c()->devType2name(uchar(code)), name);
    }

    void definedGroupCodeUsesItsOwnName()
    {
        writeFile(m_project + "/SysSet.xml", QByteArray(kSettings).replace("id=\"12\"", "id=\"91\""));
        c()->initSysSetXml(m_project);
        QCOMPARE(c()->devType2name(91), QStringLiteral("kept"));
    }
};

QTEST_MAIN(tst_config)
#include "tst_config.moc"
