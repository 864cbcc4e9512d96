// What a save opens, it closes: a workbook saved, refused on a full disk or
// at a file size limit, or refused for want of descriptors leaves no
// descriptor and no temporary file behind, and the next save works. A
// workbook is put in place only when it reads back whole, however the
// library's writes were cut short.
#include "FileSizeLimit.h"
#include "BuildPaths.h"
#include "LiveObjects.h"
#include "SmallDisk.h"
#include "XlsxProbe.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxLibrary.h"
#include "Excel/XlsxPackage.h"
#include "Excel/XlsxReader.h"
#include "Excel/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

const int kTries = 20;

// Sheets as a controller's export makes them, a few claimed and left empty.
XlsxBook controllerBook()
{
    XlsxBook book;
    for (int sheet = 0; sheet < 16; ++sheet) {
        book.addSheet(QStringLiteral("Loop%1").arg(sheet + 1));
        if (sheet % 5 == 4)
            continue;
        for (int row = 1; row <= 40; ++row) {
            for (int column = 1; column <= 6; ++column)
                book.setCell(sheet, row, column, QStringLiteral("%1.%2.%3").arg(sheet).arg(row).arg(column));
        }
    }
    return book;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The first difference between the sheets and cells of two books; empty
// when they hold the same.
QString cellDifference(const XlsxBook& expected, const XlsxBook& found)
{
    if (found.sheetCount() != expected.sheetCount())
        return QString("%1 sheets of %2").arg(found.sheetCount()).arg(expected.sheetCount());
    for (int sheet = 0; sheet < expected.sheetCount(); ++sheet) {
        if (found.sheetName(sheet) != expected.sheetName(sheet))
            return QString("sheet %1 is \"%2\"").arg(expected.sheetName(sheet), found.sheetName(sheet));
        if (found.rows(sheet) != expected.rows(sheet))
            return QString("the cells of \"%1\" differ").arg(expected.sheetName(sheet));
    }
    return QString();
}

// The most bytes any part of the package holds once unpacked.
qint64 largestPart(const QString& path)
{
    XlsxPackage package(path);
    qint64 largest = 0;
    QByteArray data;
    if (package.open()) {
        for (const QString& name : package.partNames()) {
            if (package.part(name, &data))
                largest = qMax<qint64>(largest, data.size());
        }
    }
    return largest;
}

// Sheets whose parts unpacked are larger than the packed workbook: a limit
// between the two lets the workbook be written while a part is cut.
XlsxBook sweptBook()
{
    XlsxBook book;
    for (int sheet = 0; sheet < 5; ++sheet) {
        book.addSheet(QStringLiteral("Loop%1").arg(sheet + 1));
        for (int row = 1; row <= 30 + 10 * sheet; ++row) {
            for (int column = 1; column <= 6; ++column)
                book.setCell(sheet, row, column, QStringLiteral("%1.%2.%3").arg(sheet).arg(row).arg(column));
        }
    }
    return book;
}

// Where a sweep saves: the target, its old bytes and the source of added
// sheets.
struct Sweep
{
    XlsxBook book;
    QString source;
    QString path;
    QByteArray old;
    int saved = 0;
    int refused = 0;
};

// Sets up a sweep in `folder`: a new workbook over an old file, or sheets
// added to a workbook another program wrote (saved into a file of its own,
// so that every save starts from the same source).
bool prepareSweep(bool addSheets, const QString& folder, Sweep* sweep, QString* error)
{
    sweep->path = folder + "/book.xlsx";
    sweep->book = sweptBook();
    if (addSheets) {
        sweep->source = folder + "/foreign.xlsx";
        const XlsxBook added = sweep->book;
        if (!XlsxProbe::writeForeign(sweep->source, error) || !XlsxReader::read(sweep->source, sweep->book, error))
            return false;
        for (int sheet = 0; sheet < added.sheetCount(); ++sheet) {
            sweep->book.addSheet(added.sheetName(sheet));
            const XlsxBook::Rows rows = added.rows(sheet);
            for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
                for (auto cell = row->cbegin(); cell != row->cend(); ++cell)
                    sweep->book.setCell(sweep->book.sheetCount() - 1, row.key(), cell.key(), cell.value());
            }
        }
    }
    sweep->old = "the workbook as it was";
    return putBytes(sweep->path, sweep->old);
}

// One save of a sweep, its fault in place while `save` runs: refused with
// the reason, the target as it was and no file left in `folders` beyond
// those named; or saved, the workbook reading back cell for cell (the old
// bytes then put back for the next save). Empty when so, else what is wrong.
QString judgeSave(Sweep* sweep, const std::function<bool(QString*)>& save,
                  const QList<QPair<QString, QStringList>>& folders)
{
    QString error;
    if (save(&error)) {
        ++sweep->saved;
        XlsxBook back;
        QString reason;
        if (!XlsxReader::read(sweep->path, back, &reason))
            return "saved, but does not read back: " + reason;
        reason = cellDifference(sweep->book, back);
        if (!reason.isEmpty())
            return "saved, but " + reason;
        return putBytes(sweep->path, sweep->old) ? QString() : QString("cannot put the old bytes back");
    }
    ++sweep->refused;
    if (error.isEmpty())
        return "refused without a reason";
    if (bytesOf(sweep->path) != sweep->old)
        return "refused (" + error + "), but the target changed";
    for (const auto& folder : folders) {
        QStringList left = QDir(folder.first).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        if (left != folder.second)
            return "refused (" + error + "), but " + folder.first + " holds " + left.join(", ");
    }
    return QString();
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when unknown.
long statusKb(const QByteArray& field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// TMPDIR points at `folder` while it lives: the library's temporary files
// of the parts go there.
class TempFolder
{
public:
    explicit TempFolder(const QString& folder) : m_old(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

class tst_XlsxWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The library keeps a row array of 128 KiB for every sheet until the
    // workbook is closed, of which a sheet's rows use a page or two: a save
    // of many small sheets must not hold the whole of each.
    void manySheetsHoldLittleMemory()
    {
        if (sanitizerRuntime())
            QSKIP("the sanitizer's allocator keeps freed memory apart and takes no allocator settings");
        const int sheets = 600;
        XlsxBook book;
        for (int sheet = 0; sheet < sheets; ++sheet) {
            book.addSheet(QStringLiteral("Loop%1").arg(sheet + 1));
            for (int row = 1; row <= 20; ++row) {
                for (int column = 1; column <= 6; ++column)
                    book.setCell(sheet, row, column, QStringLiteral("%1.%2.%3").arg(sheet).arg(row).arg(column));
            }
        }
        // First of the tests: no save before left free heap to take from.
        QString error;
        QVERIFY2(XlsxLibrary::get(&error), qPrintable(error));
        QFile refs("/proc/self/clear_refs");
        if (!refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || refs.write("5") != 1)
            QSKIP("the peak memory cannot be reset here");
        refs.close();
        const long start = statusKb("VmRSS");
        QVERIFY2(XlsxWriter::save(book, m_dir.filePath("many.xlsx"), &error), qPrintable(error));
        const long grown = statusKb("VmHWM") - start;
        QVERIFY2(start > 0 && grown < sheets * 48, qPrintable(QString("%1 KiB for %2 sheets").arg(grown).arg(sheets)));
    }

    void savesLeaveNoDescriptor()
    {
        const XlsxBook book = controllerBook();
        const QString path = m_dir.filePath("saved.xlsx");
        QString error;
        QVERIFY2(XlsxWriter::save(book, path, &error), qPrintable(error));
        const int before = openDescriptors();
        for (int i = 0; i < kTries; ++i)
            QVERIFY2(XlsxWriter::save(book, path, &error), qPrintable(error));
        QCOMPARE(openDescriptors(), before);
        XlsxBook back;
        QVERIFY2(XlsxReader::read(path, back, &error), qPrintable(error));
        QCOMPARE(back.sheetCount(), 16);
        QCOMPARE(back.sheetName(4), QString("Loop5"));
        QVERIFY(back.rows(4).isEmpty());
        QCOMPARE(back.cell(15, 40, 6), QString("15.40.6"));
    }

    // The read-back knows how the library writes what XML cannot hold as it
    // stands: such texts save, and read back as the library wrote them.
    void textsTheLibraryEscapesSave()
    {
        XlsxBook book;
        book.addSheet("Texts");
        const QStringList texts{"a\tb\nc",     " spaced ",  "&<>\"'",      "x\x01y\x1f",
                                "carriage\rreturn", "_x0041_", QString::fromUtf8("\xe7\x81\xab\xf0\x9f\x94\xa5"),
                                QString(QChar(0xd800)) + "lone"};
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(book.setCell(0, i + 1, 1, texts.at(i)));
        const QString path = m_dir.filePath("texts.xlsx");
        QString error;
        QVERIFY2(XlsxWriter::save(book, path, &error), qPrintable(error));
        XlsxBook back;
        QVERIFY2(XlsxReader::read(path, back, &error), qPrintable(error));
        QCOMPARE(back.cell(0, 4, 1), QString("x_x0001_y_x001F_"));
        QCOMPARE(back.cell(0, 5, 1), QString("carriage_x000D_return"));
        QCOMPARE(back.cell(0, 7, 1), texts.at(6));
    }

    // Refused saves into a workbook that exists: it keeps its bytes, nothing
    // else stays in its folder and no descriptor stays open; with room back
    // the save works.
    void refusedSavesLeaveNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("addSheets");
        QTest::newRow("full filesystem") << "disk" << false;
        QTest::newRow("file size limit") << "limit" << false;
        // Sheets added to the workbook: the other sheets carried over.
        QTest::newRow("full filesystem, sheets added") << "disk" << true;
        QTest::newRow("file size limit, sheets added") << "limit" << true;
        // A sheet whose rows do not all fit in its temporary file (whose
        // writes the library does not check) while the package would.
        QTest::newRow("sheet's temporary file cut short") << "sheet" << false;
    }
    void refusedSavesLeaveNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, addSheets);
        std::unique_ptr<SmallDisk> disk;
        QTemporaryDir local;
        if (fault == "disk") {
            disk.reset(new SmallDisk(1024 * 1024));
            if (!disk->isMounted())
                QSKIP(qPrintable("no tmpfs can be mounted here: " + disk->error()));
        }
        const QString folder = disk ? disk->path() : local.path();
        const QString path = folder + "/book.xlsx";
        XlsxBook book = controllerBook();
        if (fault == "sheet") {
            book = XlsxBook();
            book.addSheet("Loop1");
            for (int row = 1; row <= 2000; ++row)
                book.setCell(0, row, 1, "x");
        }
        QString error;
        QVERIFY2(XlsxWriter::save(book, path, &error), qPrintable(error));
        const QString source = addSheets ? path : QString();
        if (addSheets) {
            QVERIFY2(XlsxReader::read(path, book, &error), qPrintable(error));
            QVERIFY(book.setCell(2, 1, 1, "changed"));
        }
        const QByteArray saved = bytesOf(path);
        const int before = openDescriptors();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (disk)
                QVERIFY(disk->fillLeaving(0));
            else
                limit.reset(new FileSizeLimit(fault == "limit" ? 4096 : saved.size() + 4096));
            for (int i = 0; i < kTries; ++i) {
                error.clear();
                QVERIFY(!XlsxWriter::save(book, path, &error, source));
                QVERIFY(!error.isEmpty());
            }
        }
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(bytesOf(path), saved);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        QCOMPARE(left, QStringList{"book.xlsx"});
        if (disk)
            disk->makeRoom();
        QVERIFY2(XlsxWriter::save(book, path, &error, source), qPrintable(error));
    }

    // A program with only a few descriptors left is refused, lives, holds
    // what it held, and saves once the limit is raised. The save needs more
    // than 16 more: every margin up to that is refused, the larger ones
    // through the library's close, until one is enough.
    void descriptorLimitIsARefusal()
    {
        QProcess child;
        child.start(BuildPaths::xlsxLimit(), {m_dir.path()});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(out + child.readAllStandardError()));
        QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 26);
        QCOMPARE(lines.takeLast(), QString("saved again"));
        for (int margin = 0; margin < lines.size(); ++margin) {
            const QString line = lines.at(margin);
            const QString refusal = QString("margin %1: refused: ").arg(margin);
            const bool refused = line.startsWith(refusal) && line.size() > refusal.size();
            QVERIFY2(!line.contains("left open") && (refused || (margin > 16 && line.endsWith(": saved"))),
                     qPrintable(line));
        }
        QVERIFY2(lines.last().endsWith(": saved"), qPrintable(lines.last()));
        XlsxBook back;
        QString error;
        QVERIFY2(XlsxReader::read(m_dir.filePath("limited.xlsx"), back, &error), qPrintable(error));
        QCOMPARE(back.sheetCount(), 16);
    }

    void cutPartsAreRefused_data()
    {
        QTest::addColumn<bool>("addSheets");
        QTest::newRow("new workbook") << false;
        QTest::newRow("sheets added to a foreign workbook") << true;
    }
    // Every limit from none to past the largest part, in steps small enough
    // that the library's part files are cut while the package still fits.
    // The control: without a limit the workbook reads back whole.
    void cutPartsAreRefused()
    {
        QFETCH(bool, addSheets);
        QTemporaryDir folder;
        Sweep sweep;
        QString error;
        QVERIFY2(prepareSweep(addSheets, folder.path(), &sweep, &error), qPrintable(error));
        const auto save = [&sweep](QString* reason) {
            return XlsxWriter::save(sweep.book, sweep.path, reason, sweep.source);
        };
        QStringList kept{"book.xlsx"};
        if (addSheets)
            kept << "foreign.xlsx";
        QString wrong = judgeSave(&sweep, save, {});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(save(&error), qPrintable(error));
        const qint64 largest = qMax<qint64>(largestPart(sweep.path), QFileInfo(sweep.path).size());
        QVERIFY(putBytes(sweep.path, sweep.old));
        for (qint64 limit = 0; limit <= largest + 1024; limit += 64) {
            const auto limited = [&save, limit](QString* reason) {
                const FileSizeLimit fileSizeLimit{rlim_t(limit)};
                return save(reason);
            };
            wrong = judgeSave(&sweep, limited, {{folder.path(), kept}});
            QVERIFY2(wrong.isEmpty(), qPrintable(QString("limit %1: %2").arg(limit).arg(wrong)));
        }
        QVERIFY2(sweep.refused > 0 && sweep.saved > 1,
                 qPrintable(QString("%1 refused, %2 saved").arg(sweep.refused).arg(sweep.saved)));
    }

    void fullTempFolderIsRefused_data()
    {
        QTest::addColumn<bool>("addSheets");
        QTest::addColumn<bool>("sameDisk");
        QTest::newRow("new workbook on another disk") << false << false;
        QTest::newRow("new workbook on the same disk") << false << true;
        QTest::newRow("sheets added, on another disk") << true << false;
    }
    // TMPDIR on a small disk, filled to every level from full to room
    // enough in steps of its pages; the control is the last level.
    void fullTempFolderIsRefused()
    {
        QFETCH(bool, addSheets);
        QFETCH(bool, sameDisk);
        SmallDisk disk(1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        QTemporaryDir other;
        const QString folder = sameDisk ? disk.filePath("target") : other.path();
        QVERIFY(QDir().mkpath(folder));
        Sweep sweep;
        QString error;
        QVERIFY2(prepareSweep(addSheets, folder, &sweep, &error), qPrintable(error));
        const auto save = [&sweep](QString* reason) {
            return XlsxWriter::save(sweep.book, sweep.path, reason, sweep.source);
        };
        QStringList kept{"book.xlsx"};
        if (addSheets)
            kept << "foreign.xlsx";
        const qint64 room = disk.freeBytes();
        for (qint64 free = 0; free <= room; free += 4096) {
            disk.makeRoom();
            QVERIFY(disk.fillLeaving(free));
            const auto cramped = [&save, &disk](QString* reason) {
                TempFolder temp(disk.path());
                return save(reason);
            };
            const QString wrong = judgeSave(&sweep, cramped, {{folder, kept}, {disk.path(), {".filler"}}});
            QVERIFY2(wrong.isEmpty(), qPrintable(QString("%1 bytes free: %2").arg(free).arg(wrong)));
            if (sweep.saved > 0)
                break;
        }
        QVERIFY(sweep.refused > 0 && sweep.saved > 0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_XlsxWriter)
#include "tst_XlsxWriter.moc"
