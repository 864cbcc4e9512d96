// What a save opens, it closes: a workbook saved, refused on a full disk or
// at a file size limit, or refused for want of descriptors leaves no
// descriptor and no temporary file behind, and the next save works.
#include "FileSizeLimit.h"
#include "LiveObjects.h"
#include "SmallDisk.h"

#include "Excel/XlsxBook.h"
#include "Excel/XlsxReader.h"
#include "Excel/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class tst_XlsxWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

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
        child.start(QStringLiteral(QOV_XLSXLIMIT), {m_dir.path()});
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

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_XlsxWriter)
#include "tst_XlsxWriter.moc"
