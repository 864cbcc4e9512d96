/*
 * Drives the settings reader and writer, config, against real SysSet.xml files in a temporary
 * application folder. A typical test writes a file, has initSysSetXml read it, changes the record
 * that getSysSetXmlInfo returns, stores it with setSysSetXmlInfo, then checks the bytes on disk
 * and what a fresh read gives. The config object is a single shared instance that outlives each
 * test, so what one test read stays in it until the next read replaces it. Further tests cover
 * refused and failed stores, the lookup of device pictures and the names shown for device type
 * codes.
 */
#include "COM/config.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtTest>


namespace {
// The odd values are deliberate test input. MaxZone is no number, id 5 occurs twice, EventType 300
// does not fit a byte, the flags hold 2, -1, an empty text and a word, type 9 is nested two levels
// down, the picture of type 12 points out of its folder, and type 77 stands outside DeviceType.
// Many tests count on these ids and their order, so an edit here changes expected lists further
// down.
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

// A failed open records a test failure but leaves only this function, so the calling test goes on.
// The file is closed, and its bytes flushed, when the local object goes out of scope, so a reader
// may open the path right after the call.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with this result does not tell a
// missing file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a record as a caller would add it in memory. The event type is cut to a byte, and fields
// not passed here keep what the DeviceType constructor gives them.
DevTypePtr deviceType(int id, const char* name, int eventType, bool canEdit, const char* picture)
{
    DevTypePtr type(new DeviceType());
    type->id = id;
    type->strName = QString::fromUtf8(name);
    type->uchEventType = uchar(eventType);
    type->bCanEdit = canEdit;
    type->strPicture = QString::fromUtf8(picture);
    return type;
}

// The id of every <Type> element of a file, in document order.
QStringList typeIds(const QString& path)
{
    // The whole document is searched, not just DeviceType, so with kSettings the list ends in 77.
    // A file that does not parse yields one marker text, which makes a comparison fail with a
    // visible reason.
    QDomDocument doc;
    if (!doc.setContent(readFile(path)))
        return {"<unreadable>"};
    QStringList ids;
    const QDomNodeList types = doc.elementsByTagName("Type");
    for (int i = 0; i < types.size(); ++i)
        ids << types.at(i).toElement().attribute("id");
    return ids;
}

// Names only, as a set: two elements count as alike whatever the order or the values of their
// attributes.
QSet<QString> attributeNames(const QDomElement& element)
{
    QSet<QString> names;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    return names;
}
}

// QtTest runs init and cleanup around each test function, and around each row of a data-driven
// one, so every row starts with a new folder and an untouched settings file.
class tst_config : public QObject
{
    Q_OBJECT
private:
    // Owned by this class: made in init, deleted in cleanup, null in between.
    TempAppDir* m_app = nullptr;
    QString m_project;
    // The one shared instance; it is not reset between tests, which is why tests read the settings
    // file themselves before they look at its contents.
    config* c() { return config::instance(); }

private slots:
    void init()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
        m_project = m_app->filePath("Projects/p");
        QVERIFY(QDir().mkpath(m_project));
        // The file is only written here, not read, so that a test can first put another one in its
        // place.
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
        // kSettings gives neither width nor a controller type, so these three values are what the
        // record holds when the file is silent.
        QCOMPARE(info.devtypeWidth, 2);
        QCOMPARE(info.devNumWidth, 3);
        QCOMPARE(int(info.controllerType), 241);
        // Three keys for five Type elements: the two entries of id 5 share one key, and 77 lies
        // outside DeviceType.
        QCOMPARE(info.deviceType.keys().size(), 3);
        QVERIFY(!info.deviceType.contains(77));

        const DevTypePtr five = info.deviceType.value(5);
        // Of two entries with the same id the later one wins.
        QCOMPARE(five->strName, QStringLiteral("second"));
        // The event type is kept in a byte: 300 - 256 = 44.
        QCOMPARE(int(five->uchEventType), 44);
        // Flags are read as numbers, and any value but zero counts as set: 2 and -1 are true,
        // while the empty text and the word "true" are no numbers and give false.
        QVERIFY(five->bCanEdit);
        QVERIFY(five->bCanEvac);
        QVERIFY(!five->bCanInvert);
        QVERIFY(!five->bCanStart);
        QCOMPARE(five->moduleType, 7);
        const DevTypePtr nine = info.deviceType.value(9);
        QVERIFY(nine->bIsSounder && nine->bIsGas && nine->bIsPasProperty && nine->bCanSilenced);
        // Type 9 has no canEdit attribute; a flag that is absent reads as false.
        QVERIFY(!nine->bCanEdit);
        // Copies share the records.
        QCOMPARE(c()->getSysSetXmlInfo().deviceType.value(9).data(), nine.data());
    }

    void storeRoundTripWritesUtf8WithFourSpaces()
    {
        // A Latin-1 file is read by its declaration and written back as UTF-8.
        QByteArray latin = QByteArray(kSettings).replace("UTF-8", "ISO-8859-1");
        // The byte e9 is é in Latin-1 but no valid UTF-8 by itself, so the note comes out right
        // only if the reader follows the encoding the file declares.
        latin.replace("projectNote=\"n\"", "projectNote=\"caf\xe9\"");
        latin.replace("<Controller/>", "<Controller><ControllerType deviceInLoop=\"200\"/></Controller>");
        writeFile(m_project + "/SysSet.xml", latin);
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        QCOMPARE(info.strProjectNote, QStringLiteral("café"));
        QCOMPARE(info.nMaxDevInLoop, 200);

        // Holds letters outside Latin-1 and characters that XML must escape, so both the encoding
        // and the escaping have to survive the round trip.
        info.strProjectName = QStringLiteral("Bâtiment 北 <&\">");
        info.nMaxZone = 64;
        info.nMaxDevInLoop = 242;
        // value() returns a copy of the pointer, not of the record, so this edit already shows in
        // the instance before anything is stored. Only the fresh read below proves that it reached
        // the file.
        info.deviceType.value(9)->strName = QStringLiteral("Sirène");
        info.deviceType.value(9)->bIsSounder = false;
        DevTypePtr extra(new DeviceType());
        extra->id = 50;
        extra->strName = QStringLiteral("added");
        info.deviceType.insert(50, extra);
        // Takes the entry out of this copy of the map only.
        info.deviceType.remove(12);
        QVERIFY(c()->setSysSetXmlInfo(info));

        const QByteArray bytes = readFile(m_project + "/SysSet.xml");
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(bytes.contains(QStringLiteral("Bâtiment 北").toUtf8()));
        // Four spaces a level: ShareSetting at depth one has 4, SysSettings at depth two has 8.
        QVERIFY(bytes.contains("\n    <ShareSetting>\n        <SysSettings "));

        c()->initSysSetXml(m_project);
        const SysSetXmlInfo back = c()->getSysSetXmlInfo();
        QCOMPARE(back.strProjectName, info.strProjectName);
        QCOMPARE(back.strProjectNote, QStringLiteral("café"));
        QCOMPARE(back.nMaxZone, 64);
        QCOMPARE(back.nMaxDevInLoop, 242);
        QCOMPARE(back.deviceType.value(9)->strName, QStringLiteral("Sirène"));
        QVERIFY(!back.deviceType.value(9)->bIsSounder);
        QCOMPARE(back.deviceType.value(50)->strName, QStringLiteral("added"));
        // A type gone from memory keeps its entry.
        QCOMPARE(back.deviceType.value(12)->strName, QStringLiteral("kept"));
    }

    // Thousands of device types are stored and read back whole.
    void storesManyDeviceTypes()
    {
        // Far more than a byte can number, so ids above 255 must also stay apart as keys of the
        // map.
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
            // Odd ids become sounders and even ones do not, so a record stored under a wrong id
            // shows up in the flag as well as in the name.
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

    // Types added in memory become entries of the file, in the layout of its
    // own entries; everything the file held stays, in its order.
    void addedTypesJoinTheFile()
    {
        // The settings file a new project gets, with things this program
        // does not know about.
        QByteArray original = readFile(TempAppDir::templateDir() + "/SysSet.xml");
        // The check of type 95 near the end relies on the template having this entry; a template
        // without it fails here, where the reason is plain.
        QVERIFY(original.contains("<Type id=\"95\""));
        original.replace("<DeviceType>", "<DeviceType>\n<!-- site list -->");
        original.replace("</LumoxFireController>", "<Extra keep=\"yes\">text</Extra></LumoxFireController>");
        writeFile(m_project + "/SysSet.xml", original);
        const QStringList idsBefore = typeIds(m_project + "/SysSet.xml");

        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        // Counted before the three new types go in; the final count must be exactly three more.
        const int known = info.deviceType.size();
        info.deviceType.insert(7, deviceType(7, "Duct Detector", 1, true, "07"));
        info.deviceType.insert(200, deviceType(200, "Site <Special> & Co", 6, false, "x"));
        info.deviceType.insert(0, deviceType(0, "Zero", 0, false, ""));
        info.deviceType.value(2)->strName = QStringLiteral("Heat B");
        QVERIFY(c()->setSysSetXmlInfo(info));
        QVERIFY(c()->lastError().isEmpty());

        // The file: new entries where the codes place them, beside the others.
        QStringList idsAfter = idsBefore;
        // A new entry goes before the first one of a higher code. So 7 lands before 10, 0 before
        // everything and 200 after everything.
        idsAfter.insert(idsAfter.indexOf("10"), "7");
        idsAfter.prepend("0");
        idsAfter.append("200");
        QCOMPARE(typeIds(m_project + "/SysSet.xml"), idsAfter);
        const QByteArray bytes = readFile(m_project + "/SysSet.xml");
        QVERIFY(bytes.contains("<!-- site list -->"));
        QVERIFY(bytes.contains("<Extra keep=\"yes\">text</Extra>"));
        // Type stands at depth three, hence 12 spaces.
        QVERIFY(bytes.contains("\n            <Type "));
        QDomDocument doc;
        QVERIFY(doc.setContent(bytes));
        const QDomNodeList types = doc.elementsByTagName("Type");
        // Positions in idsAfter serve as positions in types, since both list the Type elements in
        // document order; the comparison of ids above makes this valid. Entry 1 came with the file
        // and is the model whose attributes each added entry must have.
        const QSet<QString> layout = attributeNames(types.at(idsAfter.indexOf("1")).toElement());
        for (const char* id : {"0", "7", "200"}) {
            const QDomElement added = types.at(idsAfter.indexOf(id)).toElement();
            QCOMPARE(added.parentNode().nodeName(), QString("DeviceType"));
            QCOMPARE(attributeNames(added), layout);
        }

        // Read afresh: after another project's settings, then this file again.
        const QString other = m_app->filePath("Projects/other");
        QVERIFY(QDir().mkpath(other));
        writeFile(other + "/SysSet.xml", kSettings);
        // Reading the other project drops type 7 from memory, so finding it again afterwards
        // proves that it came from the file.
        c()->initSysSetXml(other);
        QVERIFY(!c()->getSysSetXmlInfo().deviceType.contains(7));
        c()->initSysSetXml(m_project);
        const SysSetXmlInfo back = c()->getSysSetXmlInfo();
        QCOMPARE(back.deviceType.size(), known + 3);
        const DevTypePtr duct = back.deviceType.value(7);
        QVERIFY(duct);
        QCOMPARE(duct->strName, QStringLiteral("Duct Detector"));
        QCOMPARE(int(duct->uchEventType), 1);
        QVERIFY(duct->bCanEdit);
        QCOMPARE(duct->strPicture, QStringLiteral("07"));
        QCOMPARE(back.deviceType.value(200)->strName, QStringLiteral("Site <Special> & Co"));
        QCOMPARE(int(back.deviceType.value(200)->uchEventType), 6);
        QCOMPARE(back.deviceType.value(0)->strName, QStringLiteral("Zero"));
        QCOMPARE(back.deviceType.value(2)->strName, QStringLiteral("Heat B"));
        QCOMPARE(back.deviceType.value(95)->strName, QStringLiteral("All Sounder/Strobe"));

        // Stored again, nothing is doubled.
        QVERIFY(c()->setSysSetXmlInfo(back));
        QCOMPARE(typeIds(m_project + "/SysSet.xml"), idsAfter);
    }

    // Where the file's entries are nested, out of order, or missing
    // altogether; several added at once keep their codes' order among themselves.
    void addedTypeInOtherLayouts_data()
    {
        // The columns are the file to start from, the ids added in this order, the ids of all Type
        // elements expected afterwards, and the parent expected for the last id added.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("parent");
        // The entry of id 77 lies outside DeviceType: it is no device type.
        QTest::newRow("before a nested entry") << QByteArray(kSettings) << QList<int>{8}
                                               << QStringList{"5", "5", "8", "9", "12", "77"} << "Inner";
        // The first higher code is 12, which stands directly in DeviceType, so 10 goes there and
        // not into the group that holds 9.
        QTest::newRow("between groups") << QByteArray(kSettings) << QList<int>{10}
                                        << QStringList{"5", "5", "9", "10", "12", "77"} << "DeviceType";
        // The ids are given unsorted to show that the order of adding does not matter: 10 and 11
        // fill the gap before 12, while 13 and 14 follow it.
        QTest::newRow("several, one gap and after the last")
            << QByteArray(kSettings) << QList<int>{14, 1, 13, 10, 11, 2}
            << QStringList{"1", "2", "5", "5", "9", "10", "11", "12", "13", "14", "77"} << "DeviceType";
        // The file's order becomes 5, 5, 9, 3. No entry is higher than 13, so 13 goes after the
        // last one although that is 3.
        QByteArray unsorted = kSettings;
        unsorted.replace("<Type id=\"12\"", "<Type id=\"3\"");
        // Before the first entry of a higher code: 6 goes before 9, not after 3.
        QTest::newRow("file out of order") << unsorted << QList<int>{6, 4, 13, 1}
                                           << QStringList{"1", "4", "5", "5", "6", "9", "3", "13", "77"} << "DeviceType";
        // The dot must match line breaks too, as the DeviceType element spans several lines.
        const QRegularExpression entries("<DeviceType>.*</DeviceType>", QRegularExpression::DotMatchesEverythingOption);
        QTest::newRow("no entries yet") << QString(kSettings).replace(entries, "<DeviceType/>").toUtf8()
                                        << QList<int>{4, 3} << QStringList{"3", "4", "77"} << "DeviceType";
        // Renaming the enclosing element hides its DeviceType from the reader. The old entries
        // stay where they are, and 4 gets a new DeviceType that comes after them in the file.
        QTest::newRow("no DeviceType element")
            << QByteArray(kSettings).replace("<LumoxFireController>", "<Other>").replace("</LumoxFireController>", "</Other>")
            << QList<int>{4} << QStringList{"5", "5", "9", "12", "77", "4"} << "DeviceType";
    }
    void addedTypeInOtherLayouts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, added);
        QFETCH(QStringList, ids);
        QFETCH(QString, parent);
        writeFile(m_project + "/SysSet.xml", file);
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        for (int id : added)
            info.deviceType.insert(id, deviceType(id, "added", 2, true, "a"));
        QVERIFY(c()->setSysSetXmlInfo(info));
        QCOMPARE(typeIds(m_project + "/SysSet.xml"), ids);
        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(m_project + "/SysSet.xml")));
        const QDomNodeList types = doc.elementsByTagName("Type");
        // Only the entry added last has its parent checked, so the order within the added column
        // decides which one that is.
        const int last = added.last();
        QCOMPARE(types.at(ids.lastIndexOf(QString::number(last))).parentNode().nodeName(), parent);
        c()->initSysSetXml(m_project);
        for (int id : added)
            QCOMPARE(c()->getSysSetXmlInfo().deviceType.value(id)->strName, QStringLiteral("added"));
    }

    // With ShareSetting renamed there is no place for the project name. The store still succeeds
    // and writes the device types, and the name is simply absent on the next read.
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
        // Must be set before the call that warns; QtTest fails the test if the announced message
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The settings file .*/q/SysSet.xml is damaged: .*line 1"));
        c()->initSysSetXml(other);
        // A failed read leaves the record of the project read before in memory, which is why a
        // store must be refused now: it would mix two projects.
        QCOMPARE(c()->getSysSetXmlInfo().strProjectName, QStringLiteral("Nord"));
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        info.strProjectName = "q";
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No settings file of this project was read"));
        QVERIFY(!c()->setSysSetXmlInfo(info));
        // The refused store still updates the record in memory; only the files stay untouched.
        QCOMPARE(c()->getSysSetXmlInfo().strProjectName, QStringLiteral("q"));
        QCOMPARE(readFile(m_project + "/SysSet.xml"), good);
        QCOMPARE(readFile(other + "/SysSet.xml"), QByteArray("<broken"));

        // A file broken after it was read is never overwritten, not even to
        // add a type: the error names the file and the place of the damage.
        c()->initSysSetXml(m_project);
        // The search text is 10 characters long up to and including the opening quote, so the file
        // ends inside an attribute value and cannot be parsed.
        const QByteArray cut = good.left(good.indexOf("<Type id=\"12\"") + 10);
        writeFile(m_project + "/SysSet.xml", cut);
        // Uses the record taken earlier, so the store below has both a changed name and a new type
        // to write, and neither may reach the damaged file.
        info.deviceType.insert(60, deviceType(60, "new", 1, true, "60"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is damaged: .*line \\d+, column \\d+.*left as it is"));
        QVERIFY(!c()->setSysSetXmlInfo(info));
        QCOMPARE(readFile(m_project + "/SysSet.xml"), cut);
        QVERIFY(c()->lastError().contains(m_project + "/SysSet.xml"));
        QVERIFY(c()->getSysSetXmlInfo().deviceType.contains(60)); // still in memory
        // Mended, the next store writes everything.
        writeFile(m_project + "/SysSet.xml", good);
        // Stores what memory kept from the refused attempt, so no change has to be entered again;
        // success also clears the last error.
        QVERIFY(c()->setSysSetXmlInfo(c()->getSysSetXmlInfo()));
        QVERIFY(c()->lastError().isEmpty());
        c()->initSysSetXml(m_project);
        QCOMPARE(c()->getSysSetXmlInfo().deviceType.value(60)->strName, QStringLiteral("new"));
    }

    void failedWriteKeepsOldFile()
    {
        c()->initSysSetXml(m_project);
        SysSetXmlInfo info = c()->getSysSetXmlInfo();
        // Makes the new file far larger than the 256 given to the limit below, so writing it
        // cannot complete.
        info.strProjectName = QString(4000, QLatin1Char('x'));
        // Starts as true so that only the call itself can turn it to false.
        bool stored = true;
        {
            // The limit lives just for this block; the checks and the test's own output come after
            // it has ended.
            const FileSizeLimit limit(256);
            stored = c()->setSysSetXmlInfo(info);
        }
        QVERIFY(!stored);
        // Every byte of the old file is still there, not a shortened or half-written one.
        QCOMPARE(readFile(m_project + "/SysSet.xml"), QByteArray(kSettings));
    }

    void picturePaths()
    {
        c()->initSysSetXml(m_project);
        const QString devico = m_app->filePath("devico/");
        QVERIFY(QFile::exists(devico + "03.png"));
        // Code 3 has no entry in kSettings, so the file name comes from the code, written with two
        // digits.
        QCOMPARE(c()->getDevImgPath(3, PNG), devico + "03.png");
        QCOMPARE(c()->getDevImgPath(7, PNG), devico + "00.png");   // 07.png does not exist
        // The fallback keeps the kind asked for: a missing icon gives 00.ico, not the picture
        // 03.png that does exist.
        QCOMPARE(c()->getDevImgPath(3, ICO), devico + "00.ico");
        QCOMPARE(c()->getDevImgPath(5, PNG), devico + "00.png");   // smoke.png missing
        QVERIFY(QFile::copy(devico + "13.png", devico + "smoke.png"));
        // The same call now gives another path, so the disk is looked at anew and an earlier miss
        // is not remembered.
        QCOMPARE(c()->getDevImgPath(5, PNG), devico + "smoke.png");
        // A picture name that leaves the folder is not followed.
        QCOMPARE(c()->getDevImgPath(12, PNG), devico + "00.png");
        QVERIFY(QFile::copy(devico + "13.png", devico + "12.png"));
        // With its picture name refused, type 12 is looked up by its code, and 00.png is used only
        // while 12.png does not exist.
        QCOMPARE(c()->getDevImgPath(12, PNG), devico + "12.png");
    }

    void picturesAreCachedPerCode()
    {
        QPixmap* first = c()->getDeviceImage(40);
        QVERIFY(first && !first->isNull());
        QVERIFY(QFile::remove(m_app->filePath("devico/40.png")));
        // The same pointer comes back though the file is gone. Callers share this one pixmap, so
        // none of them may delete it.
        QCOMPARE(c()->getDeviceImage(40), first);
        QVERIFY(!first->isNull());
    }

    void deviceTypeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // Code 9 takes its name from the project's file. The other codes have no entry in
        // kSettings, so their names come from the program, and a code it does not know gives
        // "Undefined".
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
        // Type 12 becomes 91, a code with a built-in name. The name in the file goes first, so
        // "kept" is returned and not "Any Detector".
        writeFile(m_project + "/SysSet.xml", QByteArray(kSettings).replace("id=\"12\"", "id=\"91\""));
        c()->initSysSetXml(m_project);
        QCOMPARE(c()->devType2name(91), QStringLiteral("kept"));
    }
};

// QPixmap needs a GUI application object, which this macro creates and the guiless variant does
// not.
QTEST_MAIN(tst_config)
#include "tst_config.moc"
