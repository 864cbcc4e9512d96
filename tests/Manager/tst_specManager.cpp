// The device model table: the exact file format both ways, list fields,
// the import of an upload and where the file lives.
#include "Manager/specManager.h"
#include "Manager/fileManager.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/SpecInfoDefineEvent.h"
#include "FileSizeLimit.h"
#include "TempProject.h"
#include "TestSupport.h"

#include <QtTest>

namespace {

// The header line exactly as save writes it, with the blanks after "Default Device Type" and
// before the line end. It ends in CR LF while the records end in LF, so the byte comparisons below
// depend on each character of it.
const QByteArray kHeader =
    "ERP,Device Model,Default Device Type ,Optional Device Type,"
    "Additional user defined device type,Device type \r\n";

// Builds a record without going through the reader, so the lists stay as given: no range is
// expanded and no item dropped.
SpecPtr makeSpec(const QString& erp, const QString& name, const QString& defType,
                 const QStringList& types, const QStringList& insert = {})
{
    SpecPtr spec(new Spec);
    spec->erp = erp;
    spec->name = name;
    spec->defaultDevType = defType;
    spec->listDevType = types;
    spec->listDevTypeCanInsert = insert;
    return spec;
}

// Puts the record straight into the row map, past any file. The ERP is the key, so a second record
// with the same ERP replaces the first.
void put(specManager& mgr, const SpecPtr& spec)
{
    mgr.m_mapData.insert(spec->erp, QVariant::fromValue(spec));
}

// The row map as text: one line per row, "erp|name|default|types|insert".
QString dump(const specManager& mgr)
{
    // The map is ordered by key as text, so "100" comes before "20" and "20" before "3". An empty
    // map gives an empty string.
    QStringList rows;
    for (auto it = mgr.m_mapData.cbegin(); it != mgr.m_mapData.cend(); ++it) {
        const SpecPtr s = it.value().value<SpecPtr>();
        rows << QStringList{it.key(), s->name, s->defaultDevType, s->listDevType.join(','),
                            s->listDevTypeCanInsert.join(',')}
                    .join('|');
    }
    return rows.join('\n');
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // WriteOnly empties an existing file first, so nothing of a longer older content stays behind.
    // The file is closed on return, before anything reads it again.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

EventPtr specEvent(const QString& erp, const QString& name, const QString& defType,
                   const QStringList& types, const QStringList& insert = {})
{
    QSharedPointer<SpecInfoDefineEvent> ev(new SpecInfoDefineEvent);
    ev->m_strErp = erp;
    ev->m_strName = name;
    ev->m_strDefault = defType;
    ev->m_listDevType = types;
    ev->m_listInsert = insert;
    return ev;
}

} // namespace

// Most tests follow one path: put bytes into the table file, point a manager at the folder, load
// with initData, then compare the row map or the file after save or an import. The last two tests
// set no path and let the open project decide it. Functions ending in _data supply the rows for
// the function of the same name.
class tst_specManager : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void unPackList_data();
    void unPackList();
    void read_data();
    void read();
    void missingFileGivesNoRows();

    void writeIsByteExact();
    void writeKeepsRecordsWithSeparators();
    void nonAsciiRoundTrip();
    void expandedRangesReadBack();
    void failedWriteKeepsOldFile();
    void saveWithoutFolderFails();

    void name2Erp();
    void importReplacesKnownModels();
    void importRewritesWhateverTheLastAnswer();
    void importStopsOnCancel();
    void refusedImportKeepsTheStoredModels();

    void pathFollowsOpenProject();
    void currentNamesFollowEveryChange();

private:
    // The file the manager reads and writes once setFilePath has been given the folder of m_dir.
    QString m_file;
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_specManager::init()
{
    // QtTest calls init before each test function and each data row. Replacing the old object
    // deletes its folder with all files, so no table is carried over from one case to the next.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Only the path is set here; the file does not exist until a test or a save writes it.
    m_file = m_dir->filePath(QStringLiteral("spec_EN.csv"));
}

void tst_specManager::unPackList_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");

    // Gives the items a range is expected to expand to, for example "50" becomes "50-User Define".
    const auto ud = [](const QStringList& nums) {
        QStringList items;
        for (const QString& n : nums)
            items << n + QStringLiteral("-User Define");
        return items;
    };
    QTest::newRow("empties dropped") << QStringList{"A", "", "B", ""} << QStringList{"A", "B"};
    // An item holding "Add New" is removed when it is the last one; the next row shows that the
    // words may be part of a longer text.
    QTest::newRow("Add New last") << QStringList{"A", "Add New"} << QStringList{"A"};
    QTest::newRow("Add New inside a text") << QStringList{"A", "<Add New type>"} << QStringList{"A"};
    // With "Add New" at the end the list takes a short way out: only that item goes. "50-52" is
    // not expanded and "50-User Define" is not dropped, unlike in the rows further down.
    QTest::newRow("Add New last keeps the rest as is")
        << QStringList{"50-User Define", "50-52", "Add New"} << QStringList{"50-User Define", "50-52"};
    QTest::newRow("Add New not last stays") << QStringList{"Add New", "A"} << QStringList{"Add New", "A"};
    QTest::newRow("range") << QStringList{"A", "50-52"} << QStringList{"A"} + ud({"50", "51", "52"});
    // Numbers are padded to two digits, so 5 becomes "05".
    QTest::newRow("range padded") << QStringList{"5-6"} << ud({"05", "06"});
    // Only the number at the start of the second part counts: "12 Sounder" ends the range at 12,
    // and the word is lost.
    QTest::newRow("range with text after") << QStringList{"05-12 Sounder", "X"}
                                           << ud({"05", "06", "07", "08", "09", "10", "11", "12"}) + QStringList{"X"};
    // A first part without a number counts as 0, so "ab-02" runs from 00 to 02. A second part
    // without one leaves the item as plain text, as the next row shows.
    QTest::newRow("range from no number") << QStringList{"ab-02"} << ud({"00", "01", "02"});
    QTest::newRow("second part no number") << QStringList{"05-Sm"} << QStringList{"05-Sm"};
    QTest::newRow("three parts") << QStringList{"1-2-3"} << QStringList{"1-2-3"};
    QTest::newRow("single number") << QStringList{"07"} << QStringList{"07"};
    // A range whose end lies below its start yields nothing and disappears. "1-1" is still a
    // range, of one item, and the items after a removed one must be looked at too.
    QTest::newRow("reversed range removed, scan goes on")
        << QStringList{"A", "60-50", "1-1", "B"} << QStringList{"A"} + ud({"01"}) + QStringList{"B"};
    // Two removals in a row: a scan that stepped on after removing an item would jump over the
    // second "9-1".
    QTest::newRow("reversed range first") << QStringList{"9-1", "9-1", "C"} << QStringList{"C"};
    // A range reaching past 255 is removed whole, not cut off at 255. "-9999" has an empty first
    // part, which counts as 0.
    QTest::newRow("range past the type codes left out")
        << QStringList{"A", "0-9999", "-9999", "B"} << QStringList{"A", "B"};
    QStringList allCodes;
    // The width of 2 is a minimum, so the list runs "00", "01" up to "99" and then "100" to "255".
    for (int code = 0; code <= 255; ++code)
        allCodes << QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
    QTest::newRow("range up to the last code") << QStringList{"0-255", "X"} << ud(allCodes) + QStringList{"X"};
    QTest::newRow("range past the last code") << QStringList{"0-256", "X"} << QStringList{"X"};
    // Items that arrive already marked "User Define" are dropped, while those made from a range in
    // the same call are kept.
    QTest::newRow("User Define dropped") << QStringList{"50-User Define", "A"} << QStringList{"A"};
    QTest::newRow("only User Define") << QStringList{"50-User Define", "51-User Define"} << QStringList{};
    QTest::newRow("case matters") << QStringList{"add new", "50-user define"} << QStringList{"add new", "50-user define"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void tst_specManager::unPackList()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QCOMPARE(specManager::unPackList(in), out);
}

void tst_specManager::read_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("rows");

    // The first record is skipped by its position, not its content: model 1 on that line never
    // becomes a row.
    QTest::newRow("header holding a model is skipped")
        << QByteArray("1,Head,T,A,,T,\n2,M,T,A,,T,\n") << "2|M|T|A|";
    QTest::newRow("empty line and empty first field skipped")
        << QByteArray("ERP\n\n,M,T,A,,T,\n3,N,T,A,,T,\n") << "3|N|T|A|";
    // Inside quotes a line end separates list items, so the record goes on over the line and both
    // items belong to model 1.
    QTest::newRow("quoted list over two lines")
        << QByteArray("h\r\n1,M,T,\"A\nB\",,T,\n") << "1|M|T|A,B|";
    QTest::newRow("list on one line with ;") << QByteArray("h\n1,M,T,A;B,,T,\n") << "1|M|T|A,B|";
    // A semicolon right before the line end must not add an empty item: "A;", line end, "B" gives
    // two items.
    QTest::newRow("line already ending in ;")
        << QByteArray("h\n1,M,T,\"A;\nB\",\"C\nD\",T,\n") << "1|M|T|A,B|C,D";
    QTest::newRow("empty item") << QByteArray("h\n1,M,T,A;;B,,T,\n") << "1|M|T|A,B|";
    QTest::newRow("Add New") << QByteArray("h\n1,M,T,A;Add New,,T,\n") << "1|M|T|A|";
    QTest::newRow("range")
        << QByteArray("h\n1,M,T,A;50-52,,T,\n")
        << "1|M|T|A,50-User Define,51-User Define,52-User Define|";
    QTest::newRow("short range") << QByteArray("h\n1,M,T,5-6,,T,\n")
                                 << "1|M|T|05-User Define,06-User Define|";
    QTest::newRow("User Define dropped") << QByteArray("h\n1,M,T,50-User Define;A,,T,\n") << "1|M|T|A|";
    QTest::newRow("only User Define") << QByteArray("h\n1,M,T,50-User Define;51-User Define,,T,\n")
                                      << "1|M|T||";
    QTest::newRow("further types") << QByteArray("h\n1,M,T,A,\"X\nY\",T,\n") << "1|M|T|A|X,Y";
    // Both records have ERP 1, so the later one takes the place of the earlier in the map, with
    // all of its fields.
    QTest::newRow("later record replaces")
        << QByteArray("h\n1,Old,T,A,,T,\n1,New,U,B,,U,\n") << "1|New|U|B|";
    QTest::newRow("rows in text order")
        << QByteArray("h\n3,C,T,A,,T,\n20,B,T,A,,T,\n100,A,T,A,,T,\n") << "100|A|T|A|\n20|B|T|A|\n3|C|T|A|";
    QTest::newRow("CR LF everywhere")
        << QByteArray("h\r\n1,M,T,\"A\r\nB\",,T,\r\n2,N,T,C,,T,\r\n") << "1|M|T|A,B|\n2|N|T|C|";
    QTest::newRow("no line end at the end") << QByteArray("h\n1,M,T,A,,T,") << "1|M|T|A|";
    // Missing fields read as empty. A line with an ERP alone is still a record.
    QTest::newRow("too few fields") << QByteArray("h\n7,Only\n8\n") << "7|Only|||\n8||||";
    // Without the closing quote the line of model 3 belongs to the quoted field of model 2 and
    // gives no row of its own. Model 1, read before it, is untouched.
    QTest::newRow("unbalanced quote runs to the end")
        << QByteArray("h\n1,M,T,A,,T,\n2,N,T,\"A\nB,,T,\n3,O,T,C,,T,\n") << "1|M|T|A|\n2|N|T|A,B|";
    QTest::newRow("lone quote at the end") << QByteArray("h\n1,M,T,\"") << "1|M|T||";
    // The three mark bytes stand before the header, and model 1 still reads with its plain ERP as
    // key.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFh\n1,M,T,A,,T,\n") << "1|M|T|A|";
    QTest::newRow("header only") << QByteArray("h\r\n") << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void tst_specManager::read()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, rows);
    QVERIFY(writeFile(m_file, body));
    specManager mgr;
    // setFilePath takes the folder and must come before initData, which does the reading. The two
    // zeros select nothing here: the table belongs to the whole project.
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    QCOMPARE(dump(mgr), rows);
}

void tst_specManager::missingFileGivesNoRows()
{
    QVERIFY(writeFile(m_file, "h\n1,M,T,A,,T,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    // Shows that a row was really loaded, so that the empty map further down proves that the
    // second load cleared it.
    QCOMPARE(mgr.m_mapData.size(), 1);
    QVERIFY(QFile::remove(m_file));
    mgr.initData(0, 0);
    QVERIFY(mgr.m_mapData.isEmpty());
    QCOMPARE(mgr.name2Erp(QStringLiteral("M")), QString());
}

void tst_specManager::writeIsByteExact()
{
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    put(mgr, makeSpec("20", "Two Types", "T", {"A", "B"}));
    // The name holds place markers as QString::arg uses them. They must reach the file unchanged,
    // which building the line by chained arg calls would not ensure.
    put(mgr, makeSpec("100", "M%2 %1", "T", {"X"}, {"P", "Q"}));
    put(mgr, makeSpec("3", "Nothing", "", {}));
    QVERIFY(mgr.save(false));

    // Rows come out in key order, not in the order they were put in. A list is quoted only when it
    // has two or more items, one per line. The default type is written twice, as third and sixth
    // field, and each record ends in a comma.
    const QByteArray expected = kHeader
        + "100,M%2 %1,T,X,\"P\nQ\",T,\n"
        + "20,Two Types,T,\"A\nB\",,T,\n"
        + "3,Nothing,,,,,\n";
    QCOMPARE(readFile(m_file), expected);

    // What was written reads back the same.
    specManager again;
    again.setFilePath(m_dir->path());
    again.initData(0, 0);
    QCOMPARE(dump(again), dump(mgr));
}

// Ranges expand to one item per number, up to the last device type code;
// written out, each item is a line of its own, and such a file reads back whole.
void tst_specManager::expandedRangesReadBack()
{
    // Here "-255" runs from 0 to 255, which is 256 items. Model 1 thus has 1 + 256 + 1 = 258 items
    // and model 2 has 3 * 256 = 768, as repeated ranges are not merged.
    QVERIFY(writeFile(m_file, kHeader + "1,A,3,\"3;-255;5\",,3,\n2,B,3,\"-255;-255;-255\",,3,\n3,C,4,\"-255;7\",,4,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    QCOMPARE(mgr.m_mapData.size(), 3);
    const QStringList first = mgr.m_mapData.value("1").value<SpecPtr>()->listDevType;
    QCOMPARE(first.size(), 258);
    QCOMPARE(first.at(0), QStringLiteral("3"));
    QCOMPARE(first.at(1), QStringLiteral("00-User Define"));
    QCOMPARE(first.at(256), QStringLiteral("255-User Define"));
    QCOMPARE(first.at(257), QStringLiteral("5"));
    QCOMPARE(mgr.m_mapData.value("2").value<SpecPtr>()->listDevType.size(), 768);
    QVERIFY(mgr.save(false));

    // Read back, the user-defined items fall away and the rest stays in order.
    specManager again;
    again.setFilePath(m_dir->path());
    again.initData(0, 0);
    QCOMPARE(again.m_mapData.size(), 3);
    QCOMPARE(again.m_mapData.value("1").value<SpecPtr>()->listDevType, QStringList({"3", "5"}));
    QCOMPARE(again.m_mapData.value("2").value<SpecPtr>()->listDevType, QStringList());
    QCOMPARE(again.m_mapData.value("3").value<SpecPtr>()->listDevType, QStringList({"7"}));
    // Model 3 follows a quoted field of 768 lines; its name shows that the reader found the end of
    // that field.
    QCOMPARE(again.m_mapData.value("3").value<SpecPtr>()->name, QStringLiteral("C"));
}

// Texts from a panel may hold the separators; the file must still read back
// as the same records with the same number of list items.
void tst_specManager::writeKeepsRecordsWithSeparators()
{
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    // On writing, commas, semicolons and line breaks inside a text become blanks and double quotes
    // become single ones. The name has a comma followed by a blank, which is why two blanks are
    // expected after "Smoke".
    put(mgr, makeSpec("1", "Smoke, \"big\"\nnew", "T,1", {"A;B", "C,D", "E\nF"}, {"\"G\""}));
    put(mgr, makeSpec("2", "Next", "T", {"H"}));
    QVERIFY(mgr.save(false));

    specManager again;
    again.setFilePath(m_dir->path());
    again.initData(0, 0);
    QCOMPARE(again.m_mapData.keys(), (QStringList{"1", "2"}));
    const SpecPtr first = again.m_mapData.value("1").value<SpecPtr>();
    QCOMPARE(first->name, QStringLiteral("Smoke  'big' new"));
    QCOMPARE(first->defaultDevType, QStringLiteral("T 1"));
    // "A;B" comes back as one item "A B". Had the semicolon been kept, the list would have grown
    // from three items to four.
    QCOMPARE(first->listDevType, (QStringList{"A B", "C D", "E F"}));
    QCOMPARE(first->listDevTypeCanInsert, (QStringList{"'G'"}));
    // Everything after the first line of the dump: the record after the difficult one is whole,
    // and no extra record has appeared.
    QCOMPARE(dump(again).section('\n', 1), QStringLiteral("2|Next|T|H|"));
}

void tst_specManager::nonAsciiRoundTrip()
{
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    put(mgr, makeSpec(QStringLiteral("9001"), QStringLiteral("Détecteur 感烟探测器"),
                      QStringLiteral("Wärme"), {QStringLiteral("Wärme"), QStringLiteral("烟感")},
                      {QStringLiteral("Ελληνικά")}));
    QVERIFY(mgr.save(false));
    const QByteArray bytes = readFile(m_file);
    QVERIFY(bytes.startsWith("ERP,")); // no byte-order mark
    // The name is stored as UTF-8, whatever the locale of the machine running the test.
    QVERIFY(bytes.contains(QStringLiteral("感烟探测器").toUtf8()));

    specManager again;
    again.setFilePath(m_dir->path());
    again.initData(0, 0);
    QCOMPARE(dump(again), dump(mgr));
    QCOMPARE(again.name2Erp(QStringLiteral("Détecteur 感烟探测器")), QStringLiteral("9001"));
}

void tst_specManager::failedWriteKeepsOldFile()
{
    const QByteArray old = kHeader + "1,Old,T,A,,T,\n";
    QVERIFY(writeFile(m_file, old));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    // Each record takes some 25 bytes, so 400 of them come to about 10,000 bytes, far past the
    // limit of 2048.
    for (int i = 0; i < 400; ++i)
        put(mgr, makeSpec(QString::number(1000 + i), QStringLiteral("Model %1").arg(i), "T", {"A", "B"}));

    // Files may not grow past 2 KiB for a moment: the write fails half way.
    bool ok = true;
    {
        // The limit ends with this block, before the file is read back and compared.
        const FileSizeLimit limit(2048);
        ok = mgr.save(true);
    }

    QVERIFY(!ok);
    QCOMPARE(readFile(m_file), old);
    // A partly written new file must not be left beside the old one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"spec_EN.csv"});
}

void tst_specManager::saveWithoutFolderFails()
{
    specManager mgr;
    // save does not create missing folders; it reports false.
    mgr.setFilePath(m_dir->filePath(QStringLiteral("no/such/folder")));
    put(mgr, makeSpec("1", "M", "T", {"A"}));
    QVERIFY(!mgr.save(false));

    specManager unloaded; // no project open and no path: nothing to write to
    QVERIFY(!unloaded.save(false));
}

void tst_specManager::name2Erp()
{
    QVERIFY(writeFile(m_file, kHeader + "1001,Multi,T,A,,T,\n1002,Heat,T,A,,T,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    QCOMPARE(mgr.name2Erp(QStringLiteral("Heat")), QStringLiteral("1002"));
    QCOMPARE(mgr.name2Erp(QStringLiteral("Multi")), QStringLiteral("1001"));
    // The lookup is exact in case, and a name that is not found gives an empty ERP, just as an
    // empty name does.
    QCOMPARE(mgr.name2Erp(QStringLiteral("heat")), QString());
    QCOMPARE(mgr.name2Erp(QString()), QString());
}

// A heartbeat and two models of which only one is known: the heartbeat counts
// as one step past the answers, the known model is replaced, the unknown one
// dropped and the file written with one step per record.
void tst_specManager::importReplacesKnownModels()
{
    QVERIFY(writeFile(m_file, kHeader + "1,One,T,A,,T,\n2,Two,T,A,,T,\n3,Three,T,A,,T,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    // The spies are set after the load, so they count only the signals of the import.
    QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
    QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);

    const QList<EventPtr> events{EventPtr(new HeartEvent),
                                 specEvent("2", "Two New", "U", {"50-User Define", "B"}, {"C"}),
                                 specEvent("99", "Unknown", "T", {"A"})};
    QVERIFY(mgr.saveValue(events));

    // Three events make the heartbeat step 3 + 1 = 4; the three records written then give 5, 6 and
    // 7.
    QCOMPARE(intArgs(progress), (QList<int>{4, 5, 6, 7}));
    QCOMPARE(refresh.count(), 1);
    // The lists of an upload are taken as they come.
    QCOMPARE(dump(mgr), QStringLiteral("1|One|T|A|\n2|Two New|U|50-User Define,B|C\n3|Three|T|A|"));
    QCOMPARE(mgr.name2Erp(QStringLiteral("Two New")), QStringLiteral("2"));
    // The lookup by name must follow the replacement: the old name may no longer lead to the
    // model.
    QCOMPARE(mgr.name2Erp(QStringLiteral("Two")), QString());
    QCOMPARE(readFile(m_file), kHeader + "1,One,T,A,,T,\n2,Two New,U,\"50-User Define\nB\",C,U,\n"
                                         "3,Three,T,A,,T,\n");
}

void tst_specManager::importRewritesWhateverTheLastAnswer()
{
    QVERIFY(writeFile(m_file, kHeader + "1,One,T,A,,T,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    QSignalSpy progress(&mgr, &dbManager::sigSendSaveProcess);
    QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);

    QVERIFY(mgr.saveValue(QList<EventPtr>{specEvent("1", "One New", "T", {"A"}), EventPtr(new LoopInfoDefineEvent)}));
    // Two events and one record written give 2 + 1 = 3. An answer of another kind adds no step of
    // its own, and being last does not keep the file from being written.
    QCOMPARE(intArgs(progress), (QList<int>{3}));
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(readFile(m_file), kHeader + "1,One New,T,A,,T,\n");

    // Nothing replaced: the file is left alone.
    QVERIFY(writeFile(m_file, "untouched"));
    // An import that matches no model still counts as successful and still asks for a refresh, but
    // does not write.
    QVERIFY(mgr.saveValue(QList<EventPtr>{specEvent("77", "New", "T", {"A"}), EventPtr(new HeartEvent)}));
    QCOMPARE(readFile(m_file), QByteArray("untouched"));
    QCOMPARE(refresh.count(), 2);
}

void tst_specManager::importStopsOnCancel()
{
    QVERIFY(writeFile(m_file, kHeader + "1,One,T,A,,T,\n"));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    QSignalSpy refresh(&mgr, &dbManager::sigRefreshUI);
    mgr.setCancelState(true);
    // A cancelled import is no failure: it returns true and sends its one refresh, with the map
    // and the file unchanged.
    QVERIFY(mgr.saveValue(QList<EventPtr>{specEvent("1", "One New", "T", {"A"})}));
    QCOMPARE(dump(mgr), QStringLiteral("1|One|T|A|"));
    QCOMPARE(readFile(m_file), kHeader + "1,One,T,A,,T,\n");
    QCOMPARE(refresh.count(), 1);
}

// The file refuses the upload: the models shown are the stored ones, and the
// one upload entry says why. Stored, it counts the models replaced.
void tst_specManager::refusedImportKeepsTheStoredModels()
{
    QByteArray old = kHeader;
    // Sixty records make the file larger than the 512 bytes allowed below, so that the rewrite
    // must fail.
    for (int i = 1; i <= 60; ++i)
        old += QByteArray::number(i) + ",Model " + QByteArray::number(i) + ",T,A,,T,\n";
    QVERIFY(writeFile(m_file, old));
    specManager mgr;
    mgr.setFilePath(m_dir->path());
    mgr.initData(0, 0);
    const QString before = dump(mgr);
    const QList<EventPtr> events{specEvent("2", "Two New", "U", {"A"}), EventPtr(new HeartEvent),
                                 specEvent("3", "Three New", "U", {"A"})};
    {
        const FileSizeLimit limit(512);
        mgr.sltRecvAllData(events);
    }
    QVERIFY(mgr.importRefused());
    QVERIFY(!mgr.importError().isEmpty());
    QCOMPARE(dump(mgr), before);
    // The lookup by name has to be put back together with the rows, or it would find "Two New" for
    // a model shown as "Model 2".
    QCOMPARE(mgr.name2Erp(QStringLiteral("Model 2")), QStringLiteral("2"));
    QCOMPARE(readFile(m_file), old);

    mgr.sltRecvAllData(events);
    QVERIFY(!mgr.importRefused());
    // The heartbeat between the two models is not counted.
    QCOMPARE(mgr.importResult().stored, 2);
    QCOMPARE(mgr.name2Erp(QStringLiteral("Two New")), QStringLiteral("2"));
}

// A manager that lives on while another project is opened reads and writes
// the file of the project open now.
void tst_specManager::pathFollowsOpenProject()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    fileManager files;
    QCOMPARE(files.newPrj(QStringLiteral("Alpha"), QString()), fileManager::SUCCESS);
    const QString alphaFile = fileManager::getPrjPath() + QStringLiteral("/csvconfig/spec_EN.csv");
    QVERIFY(writeFile(alphaFile, kHeader + "1,Alpha Model,T,A,,T,\n"));

    // No path is set on this manager, so each load and save asks for the project open at that
    // moment.
    specManager mgr;
    mgr.initData(0, 0);
    QCOMPARE(mgr.name2Erp(QStringLiteral("Alpha Model")), QStringLiteral("1"));

    QCOMPARE(files.newPrj(QStringLiteral("Beta"), QString()), fileManager::SUCCESS);
    const QString betaFile = fileManager::getPrjPath() + QStringLiteral("/csvconfig/spec_EN.csv");
    QVERIFY(writeFile(betaFile, kHeader + "2,Beta Model,T,B,,T,\n"));
    mgr.initData(0, 0);
    QCOMPARE(dump(mgr), QStringLiteral("2|Beta Model|T|B|"));

    // The map holds a shared pointer, so changing the name through the copy taken out here changes
    // the stored record itself.
    mgr.m_mapData.value("2").value<SpecPtr>()->name = QStringLiteral("Beta Edited");
    QVERIFY(mgr.save(false));
    QCOMPARE(readFile(betaFile), kHeader + "2,Beta Edited,T,B,,T,\n");
    QCOMPARE(readFile(alphaFile), kHeader + "1,Alpha Model,T,A,,T,\n");
}

// The names an upload looks its models up in are the file's as it is now,
// however it changed since the last look: rewritten in place at the same size
// at once, saved by the program, refused, removed, or another project opened.
void tst_specManager::currentNamesFollowEveryChange()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    fileManager files;
    QCOMPARE(files.newPrj(QStringLiteral("Alpha"), QString()), fileManager::SUCCESS);
    const QString file = fileManager::getPrjPath() + QStringLiteral("/csvconfig/spec_EN.csv");
    // Each call asks currentNames anew and writes the map as "name=ERP" pairs in name order. No
    // manager object is involved.
    const auto names = []() {
        const QMap<QString, QString> map = specManager::currentNames();
        QStringList list;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            list << it.key() + QLatin1Char('=') + it.value();
        return list.join(QLatin1Char(' '));
    };

    QVERIFY(writeFile(file, kHeader + "1,Model A,T,A,,T,\n"));
    QCOMPARE(names(), QStringLiteral("Model A=1"));
    QCOMPARE(names(), QStringLiteral("Model A=1"));

    // The same size, written in place right after the last look.
    QFile inPlace(file);
    // ReadWrite keeps the content. The 9 bytes "1,Model A" right after the header are overwritten
    // by 9 others, so the file size cannot tell the change.
    QVERIFY(inPlace.open(QIODevice::ReadWrite));
    QVERIFY(inPlace.seek(kHeader.size()));
    QCOMPARE(inPlace.write("2,Model B"), qint64(9));
    inPlace.close();
    QCOMPARE(names(), QStringLiteral("Model B=2"));

    specManager mgr;
    mgr.initData(0, 0);
    mgr.m_mapData.value("2").value<SpecPtr>()->name = QStringLiteral("Model C");
    QVERIFY(mgr.save(false));
    QCOMPARE(names(), QStringLiteral("Model C=2"));

    // A file the reader refuses gives no names, as it gives no rows.
    QVERIFY(writeFile(file, kHeader + "1,Model A,T,A,,T,\n3,Model D,T,1-300,,T,\n"));
    mgr.initData(0, 0);
    QVERIFY(!mgr.readError().isEmpty());
    QCOMPARE(names(), QString());

    QVERIFY(QFile::remove(file));
    QCOMPARE(names(), QString());
    QVERIFY(writeFile(file, kHeader + "4,Model E,T,A,,T,\n"));
    QCOMPARE(names(), QStringLiteral("Model E=4"));

    QCOMPARE(files.newPrj(QStringLiteral("Beta"), QString()), fileManager::SUCCESS);
    // The same ERP and file size as in the project before, but another name and another path.
    QVERIFY(writeFile(fileManager::getPrjPath() + QStringLiteral("/csvconfig/spec_EN.csv"),
                      kHeader + "4,Model F,T,A,,T,\n"));
    QCOMPARE(names(), QStringLiteral("Model F=4"));
}

QTEST_GUILESS_MAIN(tst_specManager)
#include "tst_specManager.moc"
