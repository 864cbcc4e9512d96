// Workbooks written by other programs, and by hand in the ways those
// programs may write them, take the export's sheets by Add Sheets and by
// Replace: the result is read back cell for cell by openpyxl and by
// LibreOffice. A damaged workbook is refused and left as it was.
#include "Excel/WzExcel.h"
#include "Excel/excelManager.h"
#include "Manager/devManager.h"
#include "Manager/zoneManager.h"
#include "FixtureProject.h"
#include "XlsxProbe.h"

#include <QtTest>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

const char* const kCalc = "/usr/bin/soffice";
// One CSV file per sheet ("<file>-<sheet>.csv"), UTF-8, text cells quoted.
const char* const kCsvFilter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The export of a walk over `nodes` into `path`, as the window runs it:
// one workbook, every node's sheets, saved once at the end.
bool exportInto(const QString& path, bool replace, const QList<dbManager*>& nodes, QString* error)
{
    WzExcel book(path);
    book.setNewWorkbook(replace);
    if (!book.open(false, false)) {
        *error = book.errorString();
        return false;
    }
    for (dbManager* node : nodes) {
        excelManager writer;
        writer.setDbManager(node);
        writer.setPanelType(Lumox_LPCB);
        if (!writer.writeTo(&book)) {
            *error = writer.errorString();
            return false;
        }
    }
    if (book.isNewWorkbook())
        book.deleteWorkSheet(QStringLiteral("Sheet1"));
    if (!book.save()) {
        *error = book.errorString();
        return false;
    }
    return true;
}

// LibreOffice converts the files to CSV, one file per sheet, in one run
// with a profile of its own (so that runs in parallel do not meet).
bool calcToCsv(const QStringList& files, const QString& outDir, QString* error)
{
    QTemporaryDir profile;
    QProcess calc;
    calc.setProcessChannelMode(QProcess::MergedChannels);
    calc.start(QString::fromLatin1(kCalc),
               QStringList{"--headless", "--norestore",
                           "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--convert-to",
                           QString::fromLatin1(kCsvFilter), "--outdir", outDir}
                   + files);
    if (!calc.waitForFinished(240000) || calc.exitStatus() != QProcess::NormalExit || calc.exitCode() != 0) {
        *error = QStringLiteral("LibreOffice failed: %1 %2").arg(calc.errorString(), QString::fromUtf8(calc.readAll()));
        return false;
    }
    return true;
}

// The rows of a CSV file as LibreOffice writes it (quoted fields may hold
// commas, quotes and line breaks).
QList<QStringList> readCsv(const QString& path)
{
    const QString text = QString::fromUtf8(fileBytes(path));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += c;
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            rows << (row << field);
            row.clear();
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// The sheets LibreOffice wrote for a converted file, by sheet name.
QMap<QString, QByteArray> csvSheets(const QString& outDir, const QString& file)
{
    const QString stem = QFileInfo(file).completeBaseName() + '-';
    QMap<QString, QByteArray> sheets;
    for (const QString& name : QDir(outDir).entryList({stem + "*.csv"}, QDir::Files))
        sheets.insert(name.mid(stem.size()).chopped(4), fileBytes(outDir + '/' + name));
    return sheets;
}

// What one foreign workbook came to: the files of a row of the table.
struct Carried
{
    QString row;
    QString source;
    QString added;
    QString replaced;
    QStringList sourceSheets;
};

} // namespace

class tst_foreignWorkbooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addSheetsAndReplaceReadBackByOpenpyxl_data();
    void addSheetsAndReplaceReadBackByOpenpyxl();
    void libreOfficeReadsEveryResultCellForCell();
    void damagedWorkbookIsRefusedUntouched_data();
    void damagedWorkbookIsRefusedUntouched();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QList<dbManager*> nodes() { return {m_zones.get(), m_loop.get()}; }

    std::unique_ptr<FixtureProject> m_project;
    std::unique_ptr<zoneManager> m_zones;
    std::unique_ptr<devManager> m_loop;
    QTemporaryDir m_dir;
    XlsxProbe m_fresh;          // the export's sheets in a workbook of their own
    QList<Carried> m_carried;
};

void tst_foreignWorkbooks::initTestCase()
{
    m_project.reset(new FixtureProject);
    QVERIFY(m_project->isValid());
    QVERIFY(m_dir.isValid());
    m_zones.reset(new zoneManager);
    m_zones->initData(0, 0);
    m_loop.reset(new devManager);
    m_loop->initData(FixtureProject::MainId, 1);

    QString error;
    QVERIFY2(exportInto(path("fresh.xlsx"), false, nodes(), &error), qPrintable(error));
    QVERIFY2(m_fresh.read(path("fresh.xlsx")), qPrintable(m_fresh.error()));
    QCOMPARE(m_fresh.sheetNames(), (QStringList{"Zone", "Loop1"}));
    QVERIFY(m_fresh.lastRow("Zone") > 1 && m_fresh.lastRow("Loop1") > 1);

    // The workbook made elsewhere, and as LibreOffice writes it again.
    QVERIFY2(XlsxProbe::writeForeign(path("openpyxl.xlsx"), &error), qPrintable(error));
    QVERIFY(QDir().mkpath(path("calc")));
    QProcess calc;
    QTemporaryDir profile;
    calc.start(QString::fromLatin1(kCalc), {"--headless", "--norestore",
                                            "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                                            "--convert-to", "xlsx", "--outdir", path("calc"), path("openpyxl.xlsx")});
    QVERIFY2(calc.waitForFinished(240000) && calc.exitCode() == 0, calc.readAllStandardError().constData());
    QVERIFY(QFile::rename(path("calc/openpyxl.xlsx"), path("libreoffice.xlsx")));
}

void tst_foreignWorkbooks::cleanupTestCase()
{
    m_loop.reset();
    m_zones.reset();
    m_project.reset();
}

void tst_foreignWorkbooks::addSheetsAndReplaceReadBackByOpenpyxl_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("openpyxl") << path("openpyxl.xlsx");
    QTest::newRow("LibreOffice") << path("libreoffice.xlsx");
    int n = 0;
    for (const QString& kind : XlsxProbe::variantKinds()) {
        const QString file = path(QStringLiteral("variant%1.xlsx").arg(++n));
        QString error;
        if (!XlsxProbe::writeVariant(kind, path("openpyxl.xlsx"), file, &error))
            qWarning().noquote() << error;
        QTest::newRow(qPrintable(kind)) << file;
    }
}

// Add Sheets: the workbook's own sheets stay cell for cell as they were
// (dates, numbers, formulas with their values, defined names), its "Zone"
// is the export's, Loop1 is added after; Replace: the export's sheets alone.
void tst_foreignWorkbooks::addSheetsAndReplaceReadBackByOpenpyxl()
{
    QFETCH(QString, source);
    XlsxProbe before;
    QVERIFY2(before.read(source), qPrintable(before.error()));
    QCOMPARE(before.sheetNames(), (QStringList{"Site", "Notes", "Zone"}));

    const QString stem = QFileInfo(source).completeBaseName();
    Carried carried{QTest::currentDataTag(), source, path(stem + "-added.xlsx"), path(stem + "-replaced.xlsx"),
                    before.sheetNames()};
    QVERIFY(QFile::copy(source, carried.added));
    QVERIFY(QFile::copy(source, carried.replaced));
    QString error;
    QVERIFY2(exportInto(carried.added, false, nodes(), &error), qPrintable(error));
    // A second walk into the workbook the first one wrote.
    QVERIFY2(exportInto(carried.added, false, {m_loop.get()}, &error), qPrintable(error));
    QVERIFY2(exportInto(carried.replaced, true, nodes(), &error), qPrintable(error));

    XlsxProbe added;
    QVERIFY2(added.read(carried.added), qPrintable(added.error()));
    QCOMPARE(added.sheetNames(), (QStringList{"Site", "Notes", "Zone", "Loop1"}));
    for (const QString& sheet : {"Site", "Notes"}) {
        const QMap<QString, XlsxProbe::Cell> want = before.cells(sheet), got = added.cells(sheet);
        QCOMPARE(got.keys(), want.keys());
        for (const QString& ref : want.keys()) {
            QCOMPARE(got.value(ref).type, want.value(ref).type);
            QCOMPARE(got.value(ref).text, want.value(ref).text);
        }
    }
    QCOMPARE(added.cached("Site", "C1"), QString("484"));
    QCOMPARE(added.definedNames(), before.definedNames());
    XlsxProbe replaced;
    QVERIFY2(replaced.read(carried.replaced), qPrintable(replaced.error()));
    QCOMPARE(replaced.sheetNames(), (QStringList{"Zone", "Loop1"}));
    for (const XlsxProbe* result : {&added, &replaced}) {
        for (const QString& sheet : m_fresh.sheetNames()) {
            const QMap<QString, XlsxProbe::Cell> want = m_fresh.cells(sheet), got = result->cells(sheet);
            QCOMPARE(got.keys(), want.keys());
            for (const QString& ref : want.keys())
                QCOMPARE(got.value(ref).text, want.value(ref).text);
        }
        QCOMPARE(result->properties().value("QovCfg sheet panels"), m_fresh.properties().value("QovCfg sheet panels"));
    }
    m_carried << carried;
}

// The same files through LibreOffice: the carried sheets read as in the
// source, the export's sheets cell for cell as openpyxl reads them.
void tst_foreignWorkbooks::libreOfficeReadsEveryResultCellForCell()
{
    QVERIFY(!m_carried.isEmpty());
    QStringList files{path("fresh.xlsx")};
    for (const Carried& carried : qAsConst(m_carried))
        files << carried.source << carried.added << carried.replaced;
    const QString out = path("csv");
    QVERIFY(QDir().mkpath(out));
    QString error;
    QVERIFY2(calcToCsv(files, out, &error), qPrintable(error));

    const QMap<QString, QByteArray> fresh = csvSheets(out, path("fresh.xlsx"));
    QCOMPARE(fresh.keys(), (QStringList{"Loop1", "Zone"}));
    for (const QString& sheet : fresh.keys()) {
        const QList<QStringList> rows = readCsv(out + "/fresh-" + sheet + ".csv");
        QCOMPARE(rows.size(), m_fresh.lastRow(sheet));
        const QMap<QString, XlsxProbe::Cell> cells = m_fresh.cells(sheet);
        int filled = 0;
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c) {
                const QString ref = XlsxProbe::ref(r + 1, c + 1);
                QVERIFY2(rows.at(r).at(c) == cells.value(ref).text, qPrintable(sheet + ' ' + ref));
                filled += !rows.at(r).at(c).isEmpty();
            }
        }
        QCOMPARE(filled, cells.size());
    }
    for (const Carried& carried : qAsConst(m_carried)) {
        const QByteArray row = carried.row.toUtf8();
        const QMap<QString, QByteArray> source = csvSheets(out, carried.source);
        const QMap<QString, QByteArray> added = csvSheets(out, carried.added);
        const QMap<QString, QByteArray> replaced = csvSheets(out, carried.replaced);
        QVERIFY2(added.keys() == (QStringList{"Loop1", "Notes", "Site", "Zone"}), row.constData());
        QVERIFY2(added.value("Site") == source.value("Site") && added.value("Notes") == source.value("Notes"),
                 row.constData());
        QVERIFY2(!added.value("Site").isEmpty(), row.constData());
        QVERIFY2(replaced.keys() == fresh.keys(), row.constData());
        for (const QString& sheet : fresh.keys()) {
            QVERIFY2(added.value(sheet) == fresh.value(sheet), qPrintable(carried.row + ": " + sheet));
            QVERIFY2(replaced.value(sheet) == fresh.value(sheet), qPrintable(carried.row + ": " + sheet));
        }
    }
}

void tst_foreignWorkbooks::damagedWorkbookIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("stray < in the content types") << "[Content_Types].xml" << QByteArray("</Types>")
                                                 << QByteArray("<</Types>");
    QTest::newRow("undeclared prefix in the relations")
        << "xl/_rels/workbook.xml.rels" << QByteArray("</Relationships>") << QByteArray("<p:x/></Relationships>");
    QTest::newRow("relations cut short") << "xl/_rels/workbook.xml.rels" << QByteArray("</Relationships>")
                                         << QByteArray("<Relationship ");
    QTest::newRow("document type with an entity")
        << "[Content_Types].xml" << QByteArray("<Types ")
        << QByteArray("<!DOCTYPE Types [<!ENTITY e \"</Types>\">]><Types ");
}

// A workbook with a damaged list part: the save fails with the reason and
// the file keeps every byte; no temporary file is left beside it.
void tst_foreignWorkbooks::damagedWorkbookIsRefusedUntouched()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QTemporaryDir folder;
    const QString file = folder.filePath("site.xlsx");
    QString error;
    QVERIFY2(XlsxProbe::writeForeign(file, &error), qPrintable(error));
    // The part rewritten by Python's zipfile: the rest of the package stays.
    const QString script = "import sys,zipfile\n"
          "src=zipfile.ZipFile(sys.argv[1]); parts={n: src.read(n) for n in src.namelist()}; src.close()\n"
          "parts[sys.argv[2]]=parts[sys.argv[2]].replace(sys.argv[3].encode(), sys.argv[4].encode(), 1)\n"
          "dst=zipfile.ZipFile(sys.argv[1],'w')\n"
          "[dst.writestr(n, d) for n, d in parts.items()]\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, file, part, QString::fromUtf8(from), QString::fromUtf8(to)});
    QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
    const QByteArray bytes = fileBytes(file);

    QVERIFY(!exportInto(file, false, nodes(), &error));
    QVERIFY2(!error.isEmpty(), qPrintable(error));
    QCOMPARE(fileBytes(file), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.xlsx"});
}

QTEST_GUILESS_MAIN(tst_foreignWorkbooks)
#include "tst_foreignWorkbooks.moc"
