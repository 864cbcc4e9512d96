// Workbooks written by other programs, and by hand in the ways those
// programs may write them, take the export's sheets by Add Sheets and by
// Replace: the result is read back cell for cell by openpyxl and by
// LibreOffice, opens with the sheets selected that were, and stays one
// package. A damaged workbook is refused and left as it was.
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

// LibreOffice converts the files to `filter` in `outDir`, in one run. Its
// profile is the test's own (runs of other tests do not meet it) and made
// once: its first start with a new profile is the longest part of a run.
bool calcConvert(const QString& profile, const QString& filter, const QStringList& files, const QString& outDir,
                 QString* error)
{
    QProcess calc;
    calc.setProcessChannelMode(QProcess::MergedChannels);
    calc.start(QString::fromLatin1(kCalc),
               QStringList{"--headless", "--norestore", "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                           "--convert-to", filter, "--outdir", outDir}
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

// Whether two of the names are one part name (the format ignores case).
QString repeatedName(const QStringList& names)
{
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name.toLower()))
            return name;
        seen.insert(name.toLower());
    }
    return QString();
}

// Ids of a list: unique, and in 1..2147483647 (or from 2 for property ids).
bool validIds(const QList<qint64>& ids, qint64 first)
{
    const QSet<qint64> unique(ids.cbegin(), ids.cend());
    return unique.size() == ids.size()
           && std::all_of(ids.cbegin(), ids.cend(), [first](qint64 id) { return id >= first && id <= 2147483647; });
}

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
    void libreOfficeOpensTheSelectionAsItWas();
    void damagedWorkbookIsRefusedUntouched_data();
    void damagedWorkbookIsRefusedUntouched();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QList<dbManager*> nodes() { return {m_zones.get(), m_loop.get()}; }

    std::unique_ptr<FixtureProject> m_project;
    std::unique_ptr<zoneManager> m_zones;
    std::unique_ptr<devManager> m_loop;
    std::unique_ptr<devManager> m_otherLoop;    // loop 1 of panel 10
    QTemporaryDir m_dir;
    QTemporaryDir m_calcProfile; // LibreOffice's profile for the whole test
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
    m_otherLoop.reset(new devManager);
    m_otherLoop->initData(FixtureProject::Lumo8Id, 1);

    QString error;
    QVERIFY2(exportInto(path("fresh.xlsx"), false, nodes(), &error), qPrintable(error));
    QVERIFY2(m_fresh.read(path("fresh.xlsx")), qPrintable(m_fresh.error()));
    QCOMPARE(m_fresh.sheetNames(), (QStringList{"Zone", "Loop1"}));
    QVERIFY(m_fresh.lastRow("Zone") > 1 && m_fresh.lastRow("Loop1") > 1);

    // The workbook made elsewhere, and as LibreOffice writes it again.
    QVERIFY2(XlsxProbe::writeForeign(path("openpyxl.xlsx"), &error), qPrintable(error));
    QVERIFY(QDir().mkpath(path("calc")));
    QVERIFY(m_calcProfile.isValid());
    QVERIFY2(calcConvert(m_calcProfile.path(), "xlsx", {path("openpyxl.xlsx")}, path("calc"), &error),
             qPrintable(error));
    QVERIFY(QFile::rename(path("calc/openpyxl.xlsx"), path("libreoffice.xlsx")));
}

void tst_foreignWorkbooks::cleanupTestCase()
{
    m_otherLoop.reset();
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
// is the export's, Loop1 is added after, and a second walk that writes
// Loop1 again and another panel's loop 1 keeps panel 1's Loop1 and adds
// Loop1_P10. The workbook stays one package (no part twice), its sheets
// selected and its other programs' properties as they were, its ids valid.
// Replace: the export's sheets alone.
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
    QVERIFY2(exportInto(carried.added, false, {m_loop.get(), m_otherLoop.get()}, &error), qPrintable(error));
    QVERIFY2(exportInto(carried.replaced, true, nodes(), &error), qPrintable(error));

    XlsxProbe added;
    QVERIFY2(added.read(carried.added), qPrintable(added.error()));
    QCOMPARE(added.sheetNames(), (QStringList{"Site", "Notes", "Zone", "Loop1", "Loop1_P10"}));
    QCOMPARE(repeatedName(added.entries()), QString());
    QCOMPARE(added.selected(), before.selected());
    QCOMPARE(added.active(), before.active());
    QVERIFY2(validIds(added.sheetIds(), 1), qPrintable(QString::number(added.sheetIds().last())));
    QVERIFY(validIds(added.propertyIds(), 2));
    for (const QString& property : before.properties().keys())
        QCOMPARE(added.properties().value(property), before.properties().value(property));
    QVERIFY(added.lastRow("Loop1_P10") > 1);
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
    }
    const QString panels = m_fresh.properties().value("QovCfg sheet panels");
    QCOMPARE(panels, QString("Zone:0/Loop1:1"));
    QCOMPARE(added.properties().value("QovCfg sheet panels"), panels + "/Loop1_P10:10");
    QCOMPARE(replaced.properties().value("QovCfg sheet panels"), panels);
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
    QVERIFY2(calcConvert(m_calcProfile.path(), QString::fromLatin1(kCsvFilter), files, out, &error),
             qPrintable(error));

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
        QVERIFY2(added.keys() == (QStringList{"Loop1", "Loop1_P10", "Notes", "Site", "Zone"}), row.constData());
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

// LibreOffice opens each workbook Add Sheets wrote with the sheets selected
// and the sheet active that it opens the source with (it saves what it
// opened with: saved again as .xlsx, the two are compared).
void tst_foreignWorkbooks::libreOfficeOpensTheSelectionAsItWas()
{
    QVERIFY(!m_carried.isEmpty());
    QStringList files;
    for (const Carried& carried : qAsConst(m_carried))
        files << carried.source << carried.added;
    const QString out = path("saved");
    QVERIFY(QDir().mkpath(out));
    QString error;
    QVERIFY2(calcConvert(m_calcProfile.path(), "xlsx", files, out, &error), qPrintable(error));
    for (const Carried& carried : qAsConst(m_carried)) {
        XlsxProbe source, added;
        QVERIFY2(source.read(out + '/' + QFileInfo(carried.source).fileName()), qPrintable(source.error()));
        QVERIFY2(added.read(out + '/' + QFileInfo(carried.added).fileName()), qPrintable(added.error()));
        QVERIFY2(!source.selected().isEmpty(), qPrintable(carried.row));
        QVERIFY2(added.selected() == source.selected(),
                 qPrintable(carried.row + ": " + added.selected().join(',') + " selected"));
        QVERIFY2(added.active() == source.active(), qPrintable(carried.row + ": " + added.active() + " active"));
    }
}

void tst_foreignWorkbooks::damagedWorkbookIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // When set, the changed part is written as a further entry of this name.
    QTest::addColumn<QString>("duplicate");
    QTest::addColumn<QString>("reason");
    QTest::newRow("stray < in the content types") << "[Content_Types].xml" << QByteArray("</Types>")
                                                 << QByteArray("<</Types>") << QString() << QString();
    QTest::newRow("undeclared prefix in the relations")
        << "xl/_rels/workbook.xml.rels" << QByteArray("</Relationships>") << QByteArray("<p:x/></Relationships>")
        << QString() << QString();
    QTest::newRow("relations cut short") << "xl/_rels/workbook.xml.rels" << QByteArray("</Relationships>")
                                         << QByteArray("<Relationship ") << QString() << QString();
    QTest::newRow("document type with an entity")
        << "[Content_Types].xml" << QByteArray("<Types ")
        << QByteArray("<!DOCTYPE Types [<!ENTITY e \"</Types>\">]><Types ") << QString() << QString();
    // The package format allows none of these: a reader takes either entry,
    // a change to one sheet would change the other.
    QTest::newRow("two entries of one name")
        << "xl/worksheets/sheet3.xml" << QByteArray("old zone") << QByteArray("other zone")
        << "xl/worksheets/sheet3.xml" << "the part xl/worksheets/sheet3.xml twice";
    QTest::newRow("two entries of one name in other cases")
        << "[Content_Types].xml" << QByteArray("</Types>") << QByteArray("</Types>") << "[content_types].XML"
        << "the part [Content_Types].xml twice";
    QTest::newRow("two sheets on one part")
        << "xl/_rels/workbook.xml.rels" << QByteArray("Target=\"/xl/worksheets/sheet3.xml\"")
        << QByteArray("Target=\"/xl/worksheets/sheet2.xml\"") << QString()
        << "sheets \"Notes\" and \"Zone\" name one part";
    QTest::newRow("two sheets on one part named in other cases")
        << "xl/_rels/workbook.xml.rels" << QByteArray("Target=\"/xl/worksheets/sheet3.xml\"")
        << QByteArray("Target=\"/XL/Worksheets/Sheet2.xml\"") << QString()
        << "sheets \"Notes\" and \"Zone\" name one part";
    // Read as a workbook, but the relations the save rewrites would have no
    // content type: the read-back refuses the written file.
    QTest::newRow("no content type for relations")
        << "[Content_Types].xml"
        << QByteArray("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>")
        << QByteArray() << QString() << "(part _rels/.rels has no content type); the file was not changed";
}

// A workbook with a damaged list part, or a package the format does not
// allow: the save fails with the reason and the file keeps every byte; no
// temporary file is left beside it.
void tst_foreignWorkbooks::damagedWorkbookIsRefusedUntouched()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, duplicate);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString file = folder.filePath("site.xlsx");
    QString error;
    QVERIFY2(XlsxProbe::writeForeign(file, &error), qPrintable(error));
    // The part rewritten by Python's zipfile: the rest of the package stays.
    const QString script = "import sys,zipfile\n"
          "src=zipfile.ZipFile(sys.argv[1]); names=src.namelist(); parts={n: src.read(n) for n in names}; src.close()\n"
          "changed=parts[sys.argv[2]].replace(sys.argv[3].encode(), sys.argv[4].encode(), 1)\n"
          "assert changed != parts[sys.argv[2]] or sys.argv[5]\n"
          "parts[sys.argv[2]]=parts[sys.argv[2]] if sys.argv[5] else changed\n"
          "dst=zipfile.ZipFile(sys.argv[1],'w')\n"
          "[dst.writestr(n, parts[n]) for n in names]\n"
          "sys.argv[5] and dst.writestr(sys.argv[5], changed)\n"
          "dst.close()\n";
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-W", "ignore", "-c", script, file, part, QString::fromUtf8(from), QString::fromUtf8(to), duplicate});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QByteArray bytes = fileBytes(file);

    QVERIFY(!exportInto(file, false, nodes(), &error));
    QVERIFY2(!error.isEmpty(), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(fileBytes(file), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.xlsx"});
}

QTEST_GUILESS_MAIN(tst_foreignWorkbooks)
#include "tst_foreignWorkbooks.moc"
