// The workbook layer: open, sheets, cells and save, read back by the layer
// itself and by openpyxl; foreign workbooks; failures that must lose nothing.
#include "FileBytes.h"
#include "Excel/WzExcel.h"
#include "Excel/XlsxLibrary.h"
#include "XlsxProbe.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A workbook of sheets "Loop1" (rows 1 to `rows`, "r<row>c<col>" in columns
// 1 to 3) and "Zone" (A1 "zone"), saved at `path`.
bool writeBase(const QString& path, int rows = 5)
{
    WzExcel excel;
    excel.setFileName(path);
    // open() starts a new workbook when there is no file at the path. With an earlier result still
    // there, "Loop1" would be taken, createWorkSheet() would fail and so would writeBase(); tests
    // that reuse a path remove the file first.
    if (!excel.open(false, false) || !excel.createWorkSheet(QStringLiteral("Loop1"))
        || !excel.createWorkSheet(QStringLiteral("Zone")) || !excel.setCurrentWorkSheet(QStringLiteral("Loop1")))
        return false;
    // Each text names its own place, row 5 column 2 being "r5c2", so a cell that moved or was
    // overwritten shows in a comparison.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 3; ++c)
            excel.insertValue(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
    excel.setCurrentWorkSheet(QStringLiteral("Zone"));
    excel.insertValue(1, 1, QStringLiteral("zone"));
    // Sheet1 goes last, when the other two exist, because the only sheet of a workbook cannot be
    // deleted. Nothing is saved if the deletion fails.
    return excel.deleteWorkSheet(QStringLiteral("Sheet1")) && excel.save();
}

// The files of a folder other than `keep`: left-over temporary files.
QStringList strayFiles(const QString& folder, const QString& keep)
{
    // QDir leaves out hidden files by default, and a temporary file may well have a name with a
    // leading dot.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(keep);
    return files;
}

// Makes a folder read-only for this process for as long as it lives. A
// superuser ignores the rights of a folder, so it acts as "nobody" meanwhile.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        // The mode is changed before the user: "nobody" does not own the folder and could not
        // chmod it.
        if (::geteuid() == 0)
            m_root = ::seteuid(65534) == 0;
    }
    // Undone in reverse order: root has to come back first, or the chmod() that makes the folder
    // writable again would be refused.
    ~ReadOnlyFolder()
    {
        if (m_root)
            (void)::seteuid(0);
        ::chmod(m_path.constData(), 0755);
    }

private:
    QByteArray m_path;
    // True only if seteuid() succeeded, so the destructor leaves the user id alone for an ordinary
    // user.
    bool m_root = false;
};

// Files this process writes may grow to `bytes` only: a disk that fills up.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails
        // with an error instead, which save() can then report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is restored after the limit; the other way round, a write in between could
        // still end the process.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

class tst_WzExcel : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay the first test: it expects new.xlsx to be the only file in m_dir, and later
    // tests leave theirs there. QtTest runs the slots in the order they are declared.
    void newWorkbookIsWrittenAndReadBack();
    void reopenAppendsAfterEarlierSheets();
    void writingIntoASheetKeepsCellsBeyond();
    void sheetNames_data();
    void sheetNames();
    void unknownSheetNameSelectsFirstSheet();
    void operationsNeedAnOpenWorkbookAndASheet();
    void lastSheetIsNeverDeleted();
    void fileThatIsNoWorkbookFailsUntouched_data();
    void fileThatIsNoWorkbookFailsUntouched();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void workbookOfAnotherProgramIsRead();
    void sheetPanelsSurviveTheFile();

private:
    // Shared by the tests and removed with the test object, so each test uses file names of its
    // own. failedSaveKeepsOldFile() makes a separate folder because it takes the folder's rights
    // away.
    QTemporaryDir m_dir;
};

void tst_WzExcel::newWorkbookIsWrittenAndReadBack()
{
    const QString path = m_dir.filePath("new.xlsx");
    {
        // The inner block ends the writer before the file is looked at, so everything checked
        // below comes from disk and not from its memory.
        WzExcel excel;
        excel.setFileName(path);
        QVERIFY(excel.open(false, false));
        QVERIFY(excel.isNewWorkbook());
        QCOMPARE(excel.sheetNames(), QStringList{"Sheet1"});
        QVERIFY(excel.createWorkSheet("Loop1"));
        QVERIFY(excel.createWorkSheet("Zone"));
        QVERIFY(excel.setCurrentWorkSheet("Loop1"));
        QVERIFY(excel.insertValue(1, 1, "007"));
        QVERIFY(excel.insertValue(2, 3, "   On"));
        // Covers three things at once: a column with two letters, a character outside ASCII, and
        // the characters that must be escaped in the XML of a sheet.
        QVERIFY(excel.insertValue(2, 30, QString::fromUtf8("Zone Süd <&>")));
        QVERIFY(excel.setCurrentWorkSheet("ZONE"));     // case does not count
        QVERIFY(excel.insertValue(1, 1, "#ff00ff00"));
        QVERIFY(excel.deleteWorkSheet("Sheet1"));
        QVERIFY(excel.save());
    }
    QCOMPARE(strayFiles(m_dir.path(), "new.xlsx"), QStringList());

    WzExcel back(path);
    QVERIFY(back.open(false, false));
    QVERIFY(!back.isNewWorkbook());
    QCOMPARE(back.sheetNames(), (QStringList{"Loop1", "Zone"}));
    QVERIFY(back.setCurrentWorkSheet("Loop1"));
    QCOMPARE(back.getValue(1, 1), QString("007"));
    QCOMPARE(back.getValue(2, 3), QString("   On"));
    QCOMPARE(back.getValue(2, 30), QString::fromUtf8("Zone Süd <&>"));
    // A cell that was never written reads as an empty text, not as a failure.
    QCOMPARE(back.getValue(5, 5), QString());

    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Zone"}));
    // Type "s" is a text cell. Stored as a number, "007" would come back as 7 and lose its zeros.
    QCOMPARE(probe.cells("Loop1").value("A1").type, QString("s"));
    QCOMPARE(probe.text("Loop1", "A1"), QString("007"));
    QCOMPARE(probe.text("Loop1", "C2"), QString("   On"));
    // Column 30 is one full round of 26 letters plus 4, hence "AD".
    QCOMPARE(probe.text("Loop1", "AD2"), QString::fromUtf8("Zone Süd <&>"));
    QCOMPARE(probe.text("Zone", "A1"), QString("#ff00ff00"));
    // Exactly the three cells written: nothing is stored for the gap between C2 and AD2.
    QCOMPARE(probe.cells("Loop1").size(), 3);
}

void tst_WzExcel::reopenAppendsAfterEarlierSheets()
{
    const QString path = m_dir.filePath("append.xlsx");
    QVERIFY(writeBase(path));
    {
        WzExcel excel(path);
        QVERIFY(excel.open(false, false));
        QVERIFY(excel.createWorkSheet("Repeater"));
        QVERIFY(excel.setCurrentWorkSheet("Repeater"));
        QVERIFY(excel.insertValue(1, 1, "Address"));
        QVERIFY(excel.deleteWorkSheet("Sheet1"));       // none: nothing happens
        QVERIFY(excel.save());
    }
    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Zone", "Repeater"}));
    QCOMPARE(probe.row("Loop1", 5, 3), (QStringList{"r5c1", "r5c2", "r5c3"}));
    QCOMPARE(probe.text("Zone", "A1"), QString("zone"));
    QCOMPARE(probe.text("Repeater", "A1"), QString("Address"));
}

void tst_WzExcel::writingIntoASheetKeepsCellsBeyond()
{
    const QString path = m_dir.filePath("into.xlsx");
    QVERIFY(writeBase(path, 5));
    {
        WzExcel excel(path);
        QVERIFY(excel.open(false, false));
        // An existing sheet makes createWorkSheet() return false, but it stays usable: it is
        // selected and written into in the next steps.
        QVERIFY(!excel.createWorkSheet("Loop1"));
        QVERIFY(excel.setCurrentWorkSheet("Loop1"));
        QVERIFY(excel.insertValue(1, 1, "new1"));
        QVERIFY(excel.insertValue(2, 2, "new2"));
        QVERIFY(excel.insertValue(2, 3, ""));           // clears the cell
        // A row written whole: its empty texts clear, columns after it stay.
        QVERIFY(excel.insertRow(3, {"", "row3"}));
        // insertRow() starts at column 1 and touches as many columns as the list has texts. Two
        // empty texts clear A4 and B4, while C4 keeps "r4c3".
        QVERIFY(excel.insertRow(4, {"", ""}));
        // Row 7 lies beyond the five rows of the base file, with row 6 left out, so writing need
        // not continue where the sheet ends.
        QVERIFY(excel.insertRow(7, {"", "", "row7"}));
        // A text longer than a cell holds is left out and told; the rest of
        // its row is written.
        QVERIFY(!excel.insertRow(5, {QString(XlsxBook::MaxText + 1, 'x'), "row5"}));
        // Cells set from right to left are written in their columns' order.
        for (int c = 6; c >= 4; --c)
            QVERIFY(excel.insertValue(1, c, QStringLiteral("c%1").arg(c)));
        QVERIFY(excel.save());
    }
    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Zone"}));
    // "new1" replaces r1c1, the next two cells are the old ones, and c4 to c6 arrived in the order
    // 6, 5, 4.
    QCOMPARE(probe.row("Loop1", 1, 6), (QStringList{"new1", "r1c2", "r1c3", "c4", "c5", "c6"}));
    QCOMPARE(probe.row("Loop1", 2, 3), (QStringList{"r2c1", "new2", ""}));
    QCOMPARE(probe.row("Loop1", 3, 3), (QStringList{"", "row3", "r3c3"}));
    QCOMPARE(probe.row("Loop1", 4, 3), (QStringList{"", "", "r4c3"}));
    // The refused text neither shortens itself into the cell nor clears it: "r5c1" is still there,
    // and "row5" beside it was written although insertRow() returned false.
    QCOMPARE(probe.row("Loop1", 5, 3), (QStringList{"r5c1", "row5", "r5c3"}));
    QCOMPARE(probe.row("Loop1", 7, 3), (QStringList{"", "", "row7"}));
}

void tst_WzExcel::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("created");
    QTest::newRow("new name") << "Formula_Alarm" << true;
    // 31 characters is the longest sheet name Excel allows; the row with 32 tests the other side
    // of the limit.
    QTest::newRow("31 characters") << QString(31, 'x') << true;
    QTest::newRow("duplicate") << "Loop1" << false;
    QTest::newRow("case variant") << "LOOP1" << false;
    QTest::newRow("32 characters") << QString(32, 'x') << false;
    QTest::newRow("empty") << "" << false;
    // The characters Excel forbids in a sheet name, each set between two letters so that its
    // position cannot be the reason for the refusal.
    for (const char* c : {"[", "]", ":", "*", "?", "/", "\\"})
        QTest::newRow(qPrintable(QStringLiteral("character %1").arg(c))) << QStringLiteral("a%1b").arg(c) << false;
    QTest::newRow("leading apostrophe") << "'quoted" << false;
}

void tst_WzExcel::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, created);
    const QString path = m_dir.filePath("names.xlsx");
    // Each data row uses the same path, and writeBase() fails on a file that already has its
    // sheets.
    QFile::remove(path);
    QVERIFY(writeBase(path, 1));
    WzExcel excel(path);
    QVERIFY(excel.open(false, false));
    QCOMPARE(excel.createWorkSheet(name), created);
    // A refused name must leave the workbook as it was and still fit to be saved; an accepted one
    // goes to the end.
    const QStringList expected = created ? QStringList{"Loop1", "Zone", name} : QStringList{"Loop1", "Zone"};
    QCOMPARE(excel.sheetNames(), expected);
    QVERIFY(excel.save());
    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), expected);
}

void tst_WzExcel::unknownSheetNameSelectsFirstSheet()
{
    const QString path = m_dir.filePath("first.xlsx");
    QVERIFY(writeBase(path, 1));
    WzExcel excel(path);
    QVERIFY(excel.open(false, false));
    QVERIFY(excel.setCurrentWorkSheet("Zone"));
    // Zone is selected just before, so falling back to the first sheet can be told from keeping
    // the current one: the value must land in Loop1, which the last check selects by name.
    QVERIFY(excel.setCurrentWorkSheet("NoSuchSheet"));
    QVERIFY(excel.insertValue(1, 1, "first"));
    QVERIFY(excel.setCurrentWorkSheet(QString()));
    QCOMPARE(excel.getValue(1, 1), QString("first"));
    QVERIFY(excel.setCurrentWorkSheet("Loop1"));
    QCOMPARE(excel.getValue(1, 1), QString("first"));
}

void tst_WzExcel::operationsNeedAnOpenWorkbookAndASheet()
{
    // Two ways to have no file name: never set, and set to a null string. open() refuses both.
    WzExcel noName;
    QVERIFY(!noName.open(false, false));
    noName.setFileName(QString());
    QVERIFY(!noName.open(false, false));

    // Has a name but was never opened. Each operation must refuse, and save() must not create a
    // file.
    WzExcel closed(m_dir.filePath("never.xlsx"));
    QVERIFY(!closed.setCurrentWorkSheet("Sheet1"));
    QVERIFY(!closed.createWorkSheet("A"));
    QVERIFY(!closed.deleteWorkSheet("Sheet1"));
    QVERIFY(!closed.insertValue(1, 1, "x"));
    QCOMPARE(closed.getValue(1, 1), QString());
    QVERIFY(!closed.save());
    QVERIFY(!closed.setVisible(true));
    QVERIFY(!QFile::exists(m_dir.filePath("never.xlsx")));

    WzExcel noSheet(m_dir.filePath("nosheet.xlsx"));
    QVERIFY(noSheet.open(false, false));
    // Opening selects no sheet, not even the Sheet1 of a new workbook, so a write fails until
    // setCurrentWorkSheet() has been called.
    QVERIFY(!noSheet.insertValue(1, 1, "x"));
    QVERIFY(noSheet.setCurrentWorkSheet("Sheet1"));
    // Rows and columns count from 1. This and the next three calls each go one step past a limit:
    // row and column 0 or above 1048576 rows, 16384 columns and 32767 characters.
    QVERIFY(!noSheet.insertValue(0, 1, "x"));
    QVERIFY(!noSheet.insertValue(1, 16385, "x"));
    QVERIFY(!noSheet.insertValue(1048577, 1, "x"));
    QVERIFY(!noSheet.insertValue(1, 1, QString(32768, 'x')));
    // The far corner with the longest text allowed: all three upper limits are themselves still
    // valid.
    QVERIFY(noSheet.insertValue(1048576, 16384, QString(32767, 'x')));
    QVERIFY(noSheet.save());
    noSheet.close();
    QVERIFY(!noSheet.insertValue(1, 1, "x"));       // closed again
    WzExcel back(m_dir.filePath("nosheet.xlsx"));
    QVERIFY(back.open(false, false));
    QVERIFY(back.setCurrentWorkSheet("Sheet1"));
    QCOMPARE(back.getValue(1048576, 16384), QString(32767, 'x'));
}

void tst_WzExcel::lastSheetIsNeverDeleted()
{
    WzExcel excel(m_dir.filePath("last.xlsx"));
    QVERIFY(excel.open(false, false));
    QVERIFY(excel.setCurrentWorkSheet("Sheet1"));
    // The lower-case name does find Sheet1; it is refused because no other sheet would remain.
    QVERIFY(!excel.deleteWorkSheet("sheet1"));
    QCOMPARE(excel.sheetNames(), QStringList{"Sheet1"});
    QVERIFY(excel.createWorkSheet("Zone"));
    QVERIFY(excel.deleteWorkSheet("Sheet1"));
    // Zone exists by now but does not become the current sheet by itself; a caller has to select
    // again after deleting the sheet it was writing to.
    QVERIFY(!excel.insertValue(1, 1, "x"));         // the current sheet is gone
    QCOMPARE(excel.sheetNames(), QStringList{"Zone"});
}

void tst_WzExcel::fileThatIsNoWorkbookFailsUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Loop,Zone\n1,000001\n");
    QTest::newRow("empty") << QByteArray();

    const QString good = m_dir.filePath("good.xlsx");
    QFile::remove(good);
    QVERIFY(writeBase(good));
    const QByteArray bytes = fileBytes(good);
    // A zip package keeps its directory at the end, so the first half alone has lost it.
    QTest::newRow("truncated workbook") << bytes.left(bytes.size() / 2);
    QByteArray damaged = bytes;
    // Changes the bytes at 200, 297, 394 and so on. The first and last 200 bytes stay intact, so
    // the file still begins and ends like a zip package and the damage lies inside it. XOR with a
    // value other than zero changes each byte it meets.
    for (int i = 200; i < damaged.size() - 200; i += 97)
        damaged[i] = static_cast<char>(damaged.at(i) ^ 0x5a);
    QTest::newRow("damaged workbook") << damaged;

    // A zip package that holds no workbook.
    const QString other = m_dir.filePath("other.zip");
    // The path is handed over as an argument and not written into the script, so it needs no
    // quoting for Python.
    QProcess zip;
    zip.start("/usr/bin/python3", {"-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('a.txt', 'x')", other});
    QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
    QTest::newRow("zip without workbook") << fileBytes(other);
}

void tst_WzExcel::fileThatIsNoWorkbookFailsUntouched()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath("bad.xlsx");
    QVERIFY(writeFileBytes(path, content));
    WzExcel excel(path);
    QVERIFY(!excel.open(false, false));
    QVERIFY(!excel.createWorkSheet("Loop1"));
    // After a failed open() the object must not act as a new, empty workbook: a save would then
    // replace the user's file with it. Closing is still allowed.
    QVERIFY(!excel.save());
    excel.close();
    QCOMPARE(fileBytes(path), content);
}

void tst_WzExcel::failedSaveKeepsOldFile_data()
{
    // The writing library is loaded at the first save: a missing one is a
    // fault of the save like the others.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << "read-only folder" << "";
    QTest::newRow("disk full") << "disk full" << "";
    QTest::newRow("no spreadsheet library") << "no library" << "the spreadsheet library cannot be loaded";
}

void tst_WzExcel::failedSaveKeepsOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // A folder for each row: its rights are changed, and it is searched for left-over files
    // afterwards.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("data.xlsx");
    QVERIFY(writeBase(path, 3));
    const QByteArray before = fileBytes(path);

    WzExcel excel(path);
    QVERIFY(excel.open(false, false));
    QVERIFY(excel.createWorkSheet("Repeater"));
    QVERIFY(excel.setCurrentWorkSheet("Repeater"));
    // Enough rows to make the new file larger than the old one, whose size is the limit in the
    // "disk full" row.
    for (int r = 1; r <= 2000; ++r)
        QVERIFY(excel.insertValue(r, 1, QStringLiteral("row %1 of a larger workbook").arg(r)));
    // Kept in a variable and checked only when the fault is lifted: a failing QVERIFY returns at
    // once and would skip putting the library name back.
    bool saved = true;
    if (fault == "read-only folder") {
        // The guard lives in this branch only, so the folder is writable again before the
        // comparisons and the second save.
        ReadOnlyFolder guard(folder.path());
        saved = excel.save();
    } else if (fault == "disk full") {
        // The old file's size is the limit: writing the larger workbook must break off part way.
        FileSizeLimit guard(before.size());
        saved = excel.save();
    } else {
        const QString installed = XlsxLibrary::fileName();
        // The name is static and so applies to every WzExcel in the process; it must be restored
        // for the second save below and for the tests that follow.
        XlsxLibrary::setFileName(folder.filePath("libxlsxwriter-missing.so.4"));
        saved = excel.save();
        XlsxLibrary::setFileName(installed);
    }
    QVERIFY(!saved);
    QVERIFY2(excel.errorString().contains(reason), qPrintable(excel.errorString()));
    QCOMPARE(fileBytes(path), before);
    // A save that broke off must also clear away whatever it had begun to write beside the old
    // file.
    QCOMPARE(strayFiles(folder.path(), "data.xlsx"), QStringList());
    QVERIFY(excel.save());      // the fault is gone: the same workbook saves
    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), (QStringList{"Loop1", "Zone", "Repeater"}));
    QCOMPARE(probe.lastRow("Repeater"), 2000);
}

void tst_WzExcel::workbookOfAnotherProgramIsRead()
{
    const QString path = m_dir.filePath("foreign.xlsx");
    QString error;
    QVERIFY2(XlsxProbe::writeSample(path, &error), qPrintable(error));
    {
        WzExcel excel(path);
        QVERIFY(excel.open(false, false));
        QCOMPARE(excel.sheetNames(), (QStringList{"Devices", "Second", "Third"}));
        QVERIFY(excel.setCurrentWorkSheet("Devices"));
        QCOMPARE(excel.getValue(1, 1), QString("Rich text"));
        QCOMPARE(excel.getValue(1, 2), QString("42"));
        QCOMPARE(excel.getValue(1, 3), QString("3.5"));
        // The layer gives a boolean as "TRUE", while the probe below reports the same cell as
        // "True", the way Python writes it.
        QCOMPARE(excel.getValue(1, 4), QString("TRUE"));
        QCOMPARE(excel.getValue(3, 1), QString("plain"));
        QCOMPARE(excel.getValue(3, 3), QString("-7"));
        QCOMPARE(excel.getValue(2, 1), QString());
        QVERIFY(excel.setCurrentWorkSheet("Second"));
        QCOMPARE(excel.getValue(2, 2), QString("two"));
        // Names are compared without case against the sheets of a foreign file too, here with
        // "Second".
        QVERIFY(!excel.createWorkSheet("second"));
        QVERIFY(excel.createWorkSheet("Zone"));
        QVERIFY(excel.save());
    }
    XlsxProbe probe;
    QVERIFY2(probe.read(path), qPrintable(probe.error()));
    QCOMPARE(probe.sheetNames(), (QStringList{"Devices", "Second", "Third", "Zone"}));
    // The sheets not written are carried over as they were: numbers and
    // booleans keep their types.
    QCOMPARE(probe.row("Devices", 1, 4), (QStringList{"Rich text", "42", "3.5", "True"}));
    // getValue() gave this cell as the text "42"; reading it must not have turned the stored
    // number into text.
    QCOMPARE(probe.cells("Devices").value("B1").type, QString("n"));
    QCOMPARE(probe.cells("Devices").value("D1").type, QString("b"));
    QCOMPARE(probe.text("Second", "B2"), QString("two"));
}

void tst_WzExcel::sheetPanelsSurviveTheFile()
{
    // Loop1 of 60 panels: the names that carry panel ids, and which panel
    // each sheet holds, are read back from the file (far more than one
    // property's 255 characters), so a later export finds its own sheet.
    const QString path = m_dir.filePath("panels.xlsx");
    QFile::remove(path);
    {
        WzExcel excel(path);
        QVERIFY(excel.open(false, false));
        // claimWorkSheet() finds or creates the sheet of a base name for a panel, makes it the
        // current one and returns its real name.
        QCOMPARE(excel.claimWorkSheet("Zone", 0), QString("Zone"));
        for (int panel = 1; panel <= 60; ++panel) {
            const QString name = excel.claimWorkSheet("Loop1", panel);
            // The first panel to claim a base name gets it bare, here panel 1 "Loop1"; the later
            // ones get their id added, such as "Loop1_P2".
            QCOMPARE(name, panel == 1 ? QString("Loop1") : QStringLiteral("Loop1_P%1").arg(panel));
            // Written without selecting a sheet first, so it works only because the claim has done
            // that.
            QVERIFY(excel.insertValue(1, 1, QStringLiteral("panel %1").arg(panel)));
        }
        QVERIFY(excel.deleteWorkSheet("Sheet1"));
        QVERIFY(excel.save());
    }
    WzExcel again(path);
    QVERIFY(again.open(false, false));
    // 60 sheets for Loop1 and one for Zone, Sheet1 being deleted.
    QCOMPARE(again.sheetNames().size(), 61);
    // The sheet held "panel 37" in A1. Finding the same name again shows that the owner was read
    // from the file and no second sheet was made.
    QCOMPARE(again.claimWorkSheet("Loop1", 37), QString("Loop1_P37"));
    QCOMPARE(again.getValue(1, 1), QString());      // claimed: emptied for the new rows
    QCOMPARE(again.claimWorkSheet("Loop1", 1), QString("Loop1"));
    QCOMPARE(again.claimWorkSheet("Zone", 0), QString("Zone"));
    // Panel 61 gets the bare name: the id is added when the base name belongs to another panel,
    // not because the panel number is high.
    QCOMPARE(again.claimWorkSheet("Loop2", 61), QString("Loop2"));
    // One more than before: of the claims on the reopened file only Loop2 created a sheet.
    QCOMPARE(again.sheetNames().size(), 62);
}

// Without widgets a QCoreApplication is enough, so the test runs where there is no display.
QTEST_GUILESS_MAIN(tst_WzExcel)
#include "tst_WzExcel.moc"
