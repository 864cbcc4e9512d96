// qov_bench: the program's hot paths against a baseline measured in the same
// run. One line per figure; see docs/DEVELOPING.md and scripts/bench.

#include "CompareFigure.h"
#include "DayFigure.h"
#include "EchoLink.h"
#include "ExportFigure.h"
#include "SaveAsFigure.h"
#include "SerialFigure.h"
#include "Measure.h"
#include "RawRead.h"
#include "Site.h"
#include "TempProject.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "COM/Logger.h"
#include "Comm/transfer.h"
#include "Manager/devManager.h"
#include "Manager/fileManager.h"
#include "Manager/loopsManager.h"
#include "Manager/project.h"
#include "COM/config.h"
#include "treeWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Options {
    SiteSize site;
    int rounds = 7;
    int events = 24200;
    int vaultRows = 100000;
    int types = 1000;
    QList<int> treeSizes{51, 102};
    QList<int> manySheets{300, 1200};
    QString tmpfs;
    QString disk;
    DaySize day;
    int serialRecords = 5;
    bool serialOnce = false;
};

// The stderr of the program's debug path (Qt's default handler writes
// there); the benchmark's own failures go to the stderr it was started with.
QString g_stderrFile;
FILE* g_report = stderr;

void setDebugLines(bool on)
{
    QLoggingCategory::setFilterRules(on ? QString() : QStringLiteral("default.debug=false"));
}

QString debugLabel(bool on)
{
    return on ? QStringLiteral(", debug on") : QStringLiteral(", debug off");
}

// Temporary projects go to `folder` for the life of the object.
class TempFolder
{
public:
    explicit TempFolder(const QString& folder) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.toLocal8Bit()); }
    ~TempFolder() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

// The folder as the figure's line names it: what it stands for, where it is
// and the file system it is really on (a TMPDIR on disk is not in memory).
QString folderLabel(const QString& name, const QString& folder)
{
    const QString fileSystem = QString::fromLatin1(QStorageInfo(folder).fileSystemType());
    return QStringLiteral(" [%1 %2, %3]").arg(name, folder, fileSystem.isEmpty() ? QStringLiteral("?") : fileSystem);
}

// A folder in memory: $TMPDIR when it is one, else /dev/shm when that is one,
// else $TMPDIR whatever it is on (its line says so).
QString memoryFolder()
{
    const auto inMemory = [](const QString& folder) {
        return QStorageInfo(folder).fileSystemType() == QByteArrayLiteral("tmpfs");
    };
    const QString temp = QDir::tempPath();
    if (!inMemory(temp) && qEnvironmentVariableIsEmpty("TMPDIR") && inMemory(QStringLiteral("/dev/shm")))
        return QStringLiteral("/dev/shm");
    return temp;
}

// ---- upload import ------------------------------------------------------

std::function<QList<double>()> rawBuild(const SiteSize& size, Site::Commits commits)
{
    return [size, commits]() {
        TempProject site;
        if (!site.isValid())
            throw BenchFailure("no temporary project");
        return QList<double>{Site::buildRaw(size, commits)};
    };
}

std::function<QList<double>()> productBuild(const SiteSize& size, Site::Commits commits, bool debug)
{
    return [size, commits, debug]() {
        TempProject site;
        if (!site.isValid())
            throw BenchFailure("no temporary project");
        setDebugLines(debug);
        const Site::BuildTimes times = Site::buildByProduct(size, commits);
        setDebugLines(true);
        const int stored = TempProject::scalar(QStringLiteral("select count(*) from DeviceInfo where "
                                                              "Description like 'device %'"));
        if (stored != size.rows())
            throw BenchFailure(QStringLiteral("the upload stored %1 of %2 devices").arg(stored).arg(size.rows())
                                   .toStdString());
        return QList<double>{times.importMs, times.layoutMs + times.importMs};
    };
}

// The import of a site's upload, loop by loop (a commit a loop) and as
// branch walks (a controller's loops in one transaction), each against raw
// inserts with the same transactions, with the debug lines off and on.
void uploadIn(const Options& o, const QString& label)
{
    using Site::Commits;
    const QList<QList<double>> m = inTurns(
        o.rounds, {rawBuild(o.site, Commits::PerLoop), rawBuild(o.site, Commits::PerController),
                   productBuild(o.site, Commits::PerLoop, false), productBuild(o.site, Commits::PerController, false),
                   productBuild(o.site, Commits::PerLoop, true), productBuild(o.site, Commits::PerController, true)});
    const double rows = o.site.rows();
    const double rawLoop = rows / (m.at(0).value(0) / 1000);
    const double rawBranch = rows / (m.at(1).value(0) / 1000);
    const QString unit = QStringLiteral("rows/s");
    for (bool debug : {false, true}) {
        const QList<double>& loop = m.at(debug ? 4 : 2);
        const QList<double>& branch = m.at(debug ? 5 : 3);
        printFigure(QStringLiteral("upload import, loop by loop") + debugLabel(debug) + label,
                    rows / (loop.value(0) / 1000), rawLoop, unit);
        printFigure(QStringLiteral("upload import, branch walk") + debugLabel(debug) + label,
                    rows / (branch.value(0) / 1000), rawBranch, unit);
        printFigure(QStringLiteral("site build (cards + loop by loop)") + debugLabel(debug) + label,
                    rows / (loop.value(1) / 1000), rawLoop, unit);
    }
}

void figureUploadImport(const Options& o)
{
    {
        TempFolder folder(o.tmpfs);
        uploadIn(o, folderLabel(QStringLiteral("tmpfs"), o.tmpfs));
    }
    TempFolder folder(o.disk);
    uploadIn(o, folderLabel(QStringLiteral("disk"), o.disk));
}

// ---- settings file --------------------------------------------------------

// Storing the settings file after `count` device types were added.
double storeNewTypesMs(const TempProject& site, int count)
{
    const QString folder = site.folder();
    QFile::remove(site.filePath(QStringLiteral("SysSet.xml")));
    QFile::copy(site.app().filePath(QStringLiteral("SysSet.xml")), site.filePath(QStringLiteral("SysSet.xml")));
    config::instance()->initSysSetXml(folder);
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    int id = 1000;
    for (int added = 0; added < count; ++id) {
        if (info.deviceType.contains(id))
            continue;
        DevTypePtr type(new DeviceType);
        type->id = id;
        type->strName = QStringLiteral("type %1").arg(id);
        info.deviceType.insert(id, type);
        ++added;
    }
    QElapsedTimer timer;
    timer.start();
    if (!config::instance()->setSysSetXmlInfo(info))
        throw BenchFailure(config::instance()->lastError().toStdString());
    return timer.nsecsElapsed() / 1e6;
}

void figureSettings(const Options& o)
{
    TempProject site;
    const QList<QList<double>> m =
        inTurns(o.rounds, {[&]() { return QList<double>{storeNewTypesMs(site, 4 * o.types)}; },
                           [&]() { return QList<double>{storeNewTypesMs(site, o.types)}; }});
    printFigure(QStringLiteral("settings file stored, %1 vs %2 new device types ms").arg(4 * o.types).arg(o.types),
                m.at(0).value(0), m.at(1).value(0), QStringLiteral("ms"));
}

// ---- download -----------------------------------------------------------

QList<QVariant> downloadRecords(int events)
{
    QList<QVariant> records;
    for (int loopId = 1; records.size() < events; ++loopId)
        records << Site::loopRecords(1, loopId, qMin(242, events - records.size()));
    return records;
}

double downloadEventsPerSecond(const Options& o)
{
    const QList<QVariant> records = downloadRecords(o.events);
    int sent = 0;
    const double ms = medianMs(1, [&]() {
        transfer engine;
        QEventLoop loop;
        QObject::connect(&engine, &transfer::sigSendAllRecvData, &loop, &QEventLoop::quit);
        QObject::connect(&engine, &transfer::sigSendErrorMsg, &loop, &QEventLoop::quit);
        engine.setIO(IOPTR(new EchoLink));
        engine.setPanelInfo(1, Lumox_LPCB);
        engine.setSendData(records, bran_loop, true);
        sent = engine.getNeededRecvCount();
        engine.setCancelState(false);
        engine.send();
        loop.exec();
    });
    return ms > 0 ? sent / (ms / 1000) : 0;
}

// The same round trips through the echo link, without the engine.
double bareEventsPerSecond(const Options& o)
{
    const QList<QVariant> records = downloadRecords(o.events);
    const double ms = medianMs(1, [&]() {
        EchoLink link;
        QEventLoop loop;
        int next = 0;
        auto sendNext = [&]() {
            if (next == records.size()) {
                loop.quit();
                return;
            }
            const DevInfoPtr info = records.at(next++).value<DevInfoPtr>();
            QScopedPointer<CfgEvent> event(CfgEvent::create(CfgEvent::LoopInfoDefine));
            event->m_nPanelId = info->nPanelId;
            event->m_nSerialId = next;
            link.sendEventToPanel(event.data());
        };
        QObject::connect(&link, &CIODevice::sendCfgEvent, [&](CfgEvent* answer, eumCONNECTERROR) {
            delete answer;
            sendNext();
        });
        sendNext();
        loop.exec();
    });
    return ms > 0 ? records.size() / (ms / 1000) : 0;
}

void figureDownload(const Options& o)
{
    const QList<QList<double>> m = inTurns(o.rounds, {
        [&]() { return QList<double>{bareEventsPerSecond(o)}; },
        [&]() { setDebugLines(false); const double v = downloadEventsPerSecond(o); setDebugLines(true); return QList<double>{v}; },
        [&]() { return QList<double>{downloadEventsPerSecond(o)}; },
    });
    printFigure(QStringLiteral("download events/s") + debugLabel(false), m.at(1).value(0), m.at(0).value(0),
                QStringLiteral("events/s"));
    printFigure(QStringLiteral("download events/s") + debugLabel(true), m.at(2).value(0), m.at(0).value(0),
                QStringLiteral("events/s"));
}

// ---- loading ------------------------------------------------------------

// The project of the open connection, loaded as the program opens it.
struct OpenProject {
    project prj;
    treeWidget tree;

    OpenProject()
    {
        prj.loadDb(QSqlDatabase::database(dbManager::projectConnection()).databaseName(),
                   dbManager::projectConnection());
        prj.initData(0, 0);
        tree.setProject(&prj);
        tree.loadTree();
    }
};

void figureRootClick(const Options& o)
{
    TempProject site;
    Site::buildByProduct(o.site);
    Site::settle();
    fileManager::setLastPrjName(QStringLiteral("site"));
    OpenProject open;
    auto click = [&]() {
        QCoreApplication::processEvents(); // the node of the click before goes first
        return QList<double>{medianMs(1, [&]() { open.tree.click(open.tree.topLevelItem(0), 0); })};
    };
    // The first click on a site seeds every controller's group masks.
    auto firstClick = [&]() {
        Site::dropGroupMasks();
        return click();
    };
    const QList<QList<double>> m = inTurns(
        o.rounds, {click, [&]() { return QList<double>{medianMs(1, []() { Site::readEveryTableRaw(); })}; },
                   firstClick});
    printFigure(QStringLiteral("root click ms"), m.at(0).value(0), m.at(1).value(0), QStringLiteral("ms"));
    printFigure(QStringLiteral("root click seeding the groups ms"), m.at(2).value(0), m.at(1).value(0),
                QStringLiteral("ms"));
}

// Cards set controller by controller while the tree follows, as a user lays
// out a site: the time at the larger size against the time at the smaller.
double cardsWithTreeMs(int controllers, int cards)
{
    TempProject site;
    SiteSize size;
    size.controllers = controllers;
    size.cards = 0;
    Site::buildByProduct(size);
    fileManager::setLastPrjName(QStringLiteral("site"));
    OpenProject open;
    QElapsedTimer timer;
    timer.start();
    for (int id = 1; id <= controllers; ++id) {
        loopsManager layout;
        layout.initData(id, 0);
        layout.setPanelType(Lumox_LPCB);
        QObject::connect(&layout, &dbManager::sigResetTree, &open.tree, &treeWidget::sltResetTree);
        for (int pos = 0; pos < cards; ++pos)
            layout.setCardInfo(pos, Site::doubleLoopCard());
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6;
}

// A full rebuild of the tree: the median of a few, since one takes only
// milliseconds.
double fullTreeRebuildMs(const Options& o, int controllers)
{
    TempProject site;
    SiteSize size = o.site;
    size.controllers = controllers;
    size.devices = 1;
    Site::buildByProduct(size);
    Site::settle();
    fileManager::setLastPrjName(QStringLiteral("site"));
    OpenProject open;
    return medianMs(5, [&]() { open.tree.loadTree(); });
}

void figureTree(const Options& o)
{
    const int small = o.treeSizes.value(0);
    const int large = o.treeSizes.value(1);
    const QString sizes = QStringLiteral(", %1 vs %2 controllers").arg(large).arg(small);
    const QList<QList<double>> m = inTurns(o.rounds, {
        [&]() { return QList<double>{cardsWithTreeMs(large, o.site.cards)}; },
        [&]() { return QList<double>{cardsWithTreeMs(small, o.site.cards)}; },
        [&]() { return QList<double>{fullTreeRebuildMs(o, large)}; },
        [&]() { return QList<double>{fullTreeRebuildMs(o, small)}; },
    });
    printFigure(QStringLiteral("cards set with the tree following") + sizes, m.at(0).value(0), m.at(1).value(0),
                QStringLiteral("ms"));
    printFigure(QStringLiteral("tree rebuild") + sizes, m.at(2).value(0), m.at(3).value(0), QStringLiteral("ms"));
}

// Runs `program` with `args` and returns the `count` numbers it printed. A
// child that crashes, fails or prints something else fails the run.
QList<double> runProgram(const QString& program, const QStringList& args, int count)
{
    QProcess child;
    child.setStandardErrorFile(g_stderrFile, QIODevice::Append);
    child.start(program, args);
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput().simplified();
    const QString what = QStringLiteral("child %1").arg(args.join(QLatin1Char(' ')));
    if (child.exitStatus() != QProcess::NormalExit)
        throw BenchFailure((what + QStringLiteral(" crashed")).toStdString());
    if (child.exitCode() != 0)
        throw BenchFailure((what + QStringLiteral(" failed with exit code %1").arg(child.exitCode())).toStdString());
    QList<double> values;
    for (const QByteArray& field : out.split(' ')) {
        bool ok = false;
        values << field.toDouble(&ok);
        if (!ok)
            values.clear();
        if (!ok)
            break;
    }
    if (values.size() != count)
        throw BenchFailure((what + QStringLiteral(" printed \"%1\", not %2 numbers")
                                       .arg(QString::fromLocal8Bit(out)).arg(count)).toStdString());
    return values;
}

// This program as a child measuring one thing in its own process.
std::function<QList<double>()> child(const QStringList& args, int count)
{
    return [args, count]() {
        return runProgram(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args, count);
    };
}

// A program of the benchmark's folder, started through qov_bench_exec so
// that its clock starts at its own exec.
std::function<QList<double>()> execChild(const QString& program, const QStringList& args, int count)
{
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return [dir, program, args, count]() {
        return runProgram(dir + QStringLiteral("qov_bench_exec"), QStringList{dir + program} + args, count);
    };
}

// The open of the last project as the user meets it, from the process's
// exec to Loop1's table painted after a click, against a window of the same
// kind built with Qt alone; stage by stage, in turns.
void figureOpenSite(const Options& o)
{
    TempProject site;
    Site::buildByProduct(o.site);
    Site::settle();
    fileManager::setLastPrjName(QStringLiteral("site"));
    const QString dbFile = site.filePath(QStringLiteral("QovFireSystem.db"));
    const QString rows = QString::number(o.site.devices);
    const auto open = execChild(QStringLiteral("qov_bench_open"), {site.app().path(), rows}, 7);
    const auto bare = execChild(QStringLiteral("qov_bench_bare"), {dbFile, rows}, 7);
    // One round first, not counted: the files in the page cache as for the
    // rounds after it; and the open of a laid out site writes nothing.
    // Read now: a QFileInfo asks the file system only when first asked.
    const QFileInfo before(dbFile);
    const QDateTime modifiedBefore = before.lastModified();
    const qint64 sizeBefore = before.size();
    inTurns(1, {open, bare});
    const QFileInfo after(dbFile);
    if (after.lastModified() != modifiedBefore || after.size() != sizeBefore)
        std::printf("note: opening the site wrote to its database\n");
    const QList<QList<double>> m = inTurns(o.rounds, {open, bare});
    const QList<double>& product = m.at(0);
    const QList<double>& qtOnly = m.at(1);
    const QString ms = QStringLiteral("ms");
    const QString from = QStringLiteral("open vs Qt-only window, from exec: ");
    const QStringList stages{QStringLiteral("main entered"), QStringLiteral("window built"),
                             QStringLiteral("tree painted"), QStringLiteral("Loop1 click handled"),
                             QStringLiteral("Loop1 table painted (%1 rows)").arg(product.value(6))};
    for (int i = 0; i < stages.size(); ++i)
        printFigure(from + stages.at(i), product.value(i), qtOnly.value(i), ms);
    printFigure(QStringLiteral("open to the painted loop table, peak RSS"), product.value(5), qtOnly.value(5),
                QStringLiteral("KiB"));
}

// ---- export memory --------------------------------------------------------

// Many small sheets, each saved in a child of its own: the program's writer
// against the raw library with the allocator as it comes, the peak memory
// above the child's start and the time of the save.
void figureExportMemory(const Options& o)
{
    QTemporaryDir dir;
    for (const int sheets : o.manySheets) {
        const QString count = QString::number(sheets);
        const QList<QList<double>> m = inTurns(
            o.rounds, {child({QStringLiteral("export-memory"), QStringLiteral("product"), count,
                              dir.filePath(QStringLiteral("product.xlsx"))}, 2),
                       child({QStringLiteral("export-memory"), QStringLiteral("raw"), count,
                              dir.filePath(QStringLiteral("raw.xlsx"))}, 2)});
        printFigure(QStringLiteral("export of %1 sheets, peak memory above the start").arg(sheets), m.at(0).value(0),
                    m.at(1).value(0), QStringLiteral("KiB"));
        printFigure(QStringLiteral("export of %1 sheets ms").arg(sheets), m.at(0).value(1), m.at(1).value(1),
                    QStringLiteral("ms"));
    }
}

// ---- keyed driver -------------------------------------------------------

void figureVault(const Options& o)
{
    QTemporaryDir dir;
    const QString rows = QString::number(o.vaultRows);
    const QList<QList<double>> medians = inTurns(
        o.rounds, {child({QStringLiteral("vault"), QStringLiteral("QVAULTDB"), dir.filePath(QStringLiteral("v.db")), rows}, 3),
                   child({QStringLiteral("vault"), QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("s.db")), rows}, 3)});
    const QList<double>& vault = medians.at(0);
    const QList<double>& stock = medians.at(1);
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, write %1 rows ms").arg(rows), vault.value(0),
                stock.value(0), QStringLiteral("ms"));
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, read %1 rows after reopening ms").arg(rows), vault.value(1),
                stock.value(1), QStringLiteral("ms"));
    // Once per connection: the key derivation, made at the first write of a
    // new file (at opening for an existing one).
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, open a new file and create a table ms"), vault.value(2),
                stock.value(2), QStringLiteral("ms"));
}

// ---- child processes ----------------------------------------------------

// Both drivers with the same page cache: the keyed driver's own 8 MiB.
const char* const kVaultCache = "PRAGMA cache_size = -8192";

QSqlDatabase openVault(const QString& driver, const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(file);
    db.setPassword(QStringLiteral("bench key"));
    if (!db.open())
        throw BenchFailure(QStringLiteral("%1 does not open %2").arg(driver, file).toStdString());
    QSqlQuery(db).exec(QLatin1String(kVaultCache));
    return db;
}

// Writes `rows` rows into a new file, closes it, opens it again (a new
// connection with an empty page cache) and reads them all.
int childVault(const QString& driver, const QString& file, int rows)
{
    QCoreApplication::addLibraryPath(QStringLiteral(QOV_PLUGIN_DIR));
    QFile::remove(file);
    double openMs = 0, writeMs = 0, readMs = 0;
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = openVault(driver, file, QStringLiteral("write"));
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("create table t (id integer primary key, name text, value integer)")))
            return 1;
        openMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        db.transaction();
        query.prepare(QStringLiteral("insert into t (id, name, value) values (?, ?, ?)"));
        for (int i = 1; i <= rows; ++i) {
            query.bindValue(0, i);
            query.bindValue(1, QStringLiteral("row %1").arg(i));
            query.bindValue(2, i * 7);
            query.exec();
        }
        if (!db.commit())
            return 1;
        writeMs = timer.nsecsElapsed() / 1e6;
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("write"));
    {
        QSqlDatabase db = openVault(driver, file, QStringLiteral("read"));
        timer.restart();
        const QVector<QVariant> values = readAll(db, QStringLiteral("select * from t"));
        readMs = timer.nsecsElapsed() / 1e6;
        if (values.size() != rows * 3)
            return 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
    std::printf("%.3f %.3f %.3f\n", writeMs, readMs, openMs);
    return 0;
}

int runChildMode(const QStringList& args)
{
    const QString mode = args.value(0);
    CGlobal::instance()->setNetMode(false);
    if (mode == QLatin1String("vault"))
        return childVault(args.value(1), args.value(2), args.value(3).toInt());
    if (mode == QLatin1String("export-memory"))
        return childExportMemory(args.value(1), args.value(2).toInt(), args.value(3));
    return 2;
}

int intOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// "a,b" as two counts; `fallback` unless both are positive.
QList<int> twoCounts(const QCommandLineParser& parser, const QString& name, const QList<int>& fallback)
{
    const QStringList counts = parser.value(name).split(QLatin1Char(','));
    if (counts.size() == 2 && counts.at(0).toInt() > 0 && counts.at(1).toInt() > 0)
        return {counts.at(0).toInt(), counts.at(1).toInt()};
    return fallback;
}

// Sends this process's stderr (where Qt's default handler writes every
// message) to `file`, as when the program runs with its stderr in a file.
void stderrToFile(const QString& file)
{
    const int saved = ::dup(2);
    if (saved >= 0)
        g_report = ::fdopen(saved, "w");
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ::dup2(fd, 2);
        ::close(fd);
    }
    g_stderrFile = file;
}

// The last lines the program wrote to stderr, for a failure report.
QByteArray stderrTail()
{
    QFile file(g_stderrFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QList<QByteArray> lines = file.readAll().split('\n');
    return lines.mid(qMax(0, lines.size() - 20)).join('\n');
}

bool isChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QOV_APP_TEMPLATE_DIR").isEmpty())
        qputenv("QOV_APP_TEMPLATE_DIR", QOV_APP_TEMPLATE_DIR_DEFAULT);
    const bool child = isChild(argc, argv);
    // The messages of the run (the program's own, through its log and Qt's
    // default handler, and Qt's start-up notes) go to a file, as the
    // program's do with its stderr in a file; the children append to it.
    QTemporaryDir logDir;
    if (!child)
        stderrToFile(logDir.filePath(QStringLiteral("stderr.txt")));
    // As the program's entry point: before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    registerRecordMetaTypes();
    CfgEvent::registerMetaTypes();
    qRegisterMetaType<QList<EventPtr>>("QList<EventPtr>");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures the program's hot paths against a baseline of the same run; prints one line per figure."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("controllers"), QStringLiteral("Controllers of the site (51)."), QStringLiteral("n")},
        {QStringLiteral("cards"), QStringLiteral("Double loop cards per controller, 1 to 5 (5)."), QStringLiteral("n")},
        {QStringLiteral("devices"), QStringLiteral("Devices per loop, 1 to 242 (242)."), QStringLiteral("n")},
        {QStringLiteral("rounds"), QStringLiteral("Rounds per figure; the median counts (7)."), QStringLiteral("n")},
        {QStringLiteral("events"), QStringLiteral("Events of the download (24200)."), QStringLiteral("n")},
        {QStringLiteral("vault-rows"), QStringLiteral("Rows written and read per driver (100000)."), QStringLiteral("n")},
        {QStringLiteral("types"), QStringLiteral("New device types of the settings figure, and 4 times as many (1000)."),
         QStringLiteral("n")},
        {QStringLiteral("tree"), QStringLiteral("Two controller counts of the tree figures (51,102)."),
         QStringLiteral("a,b")},
        {QStringLiteral("sheets"), QStringLiteral("Two sheet counts of the export memory figure (300,1200)."),
         QStringLiteral("a,b")},
        {QStringLiteral("tmpfs"), QStringLiteral("Folder in memory for the import figures ($TMPDIR, or /dev/shm when TMPDIR is unset and /tmp is on disk)."),
         QStringLiteral("dir")},
        {QStringLiteral("disk"), QStringLiteral("Folder on disk for the import figures (the benchmark's folder)."),
         QStringLiteral("dir")},
        {QStringLiteral("clicks"), QStringLiteral("Node clicks of the day figures, 100 of warm-up included (5000)."),
         QStringLiteral("n")},
        {QStringLiteral("cycles"), QStringLiteral("Project close/open cycles of the day figures (50)."),
         QStringLiteral("n")},
        {QStringLiteral("walks"), QStringLiteral("To Panel walks and To PC walks of the day figures (100)."),
         QStringLiteral("n")},
        {QStringLiteral("exports"), QStringLiteral("Exports of a controller of the day figures (30)."),
         QStringLiteral("n")},
        {QStringLiteral("dialogs"), QStringLiteral("Rounds of the window's dialogs opened and closed (50)."),
         QStringLiteral("n")},
        {QStringLiteral("serial-records"),
         QStringLiteral("Zones of each To Panel and To PC of the serial figure (5)."), QStringLiteral("n")},
        {QStringLiteral("serial-once"),
         QStringLiteral("The serial figure's paths once, one zone each: a VelaN To Panel and a Lumo8 To PC.")},
        {QStringLiteral("figures"),
         QStringLiteral("Comma-separated subset of: upload, open, root, download, tree, vault, export, settings, saveas, "
                        "compare, day, serial (all)."),
         QStringLiteral("list")},
        {QStringLiteral("child"), QStringLiteral("Internal: one measurement in its own process.")},
    });
    parser.process(app);

    if (child) {
        try {
            return runChildMode(parser.positionalArguments());
        } catch (const BenchFailure& failure) {
            std::fprintf(stderr, "qov_bench child: %s\n", failure.what());
            return 1;
        }
    }

    // The program's own log, written where the rounds write their projects.
    AppDir::setPath(logDir.path());
    Logger::getInstance();
    CGlobal::instance()->setNetMode(false);

    Options o;
    o.site.controllers = intOption(parser, QStringLiteral("controllers"), o.site.controllers);
    o.site.cards = qMin(5, intOption(parser, QStringLiteral("cards"), o.site.cards));
    o.site.devices = qMin(242, intOption(parser, QStringLiteral("devices"), o.site.devices));
    o.rounds = intOption(parser, QStringLiteral("rounds"), o.rounds);
    o.events = intOption(parser, QStringLiteral("events"), o.events);
    o.vaultRows = intOption(parser, QStringLiteral("vault-rows"), o.vaultRows);
    o.types = intOption(parser, QStringLiteral("types"), o.types);
    o.treeSizes = twoCounts(parser, QStringLiteral("tree"), o.treeSizes);
    o.manySheets = twoCounts(parser, QStringLiteral("sheets"), o.manySheets);
    o.day.clicks = intOption(parser, QStringLiteral("clicks"), o.day.clicks);
    o.day.cycles = intOption(parser, QStringLiteral("cycles"), o.day.cycles);
    o.day.walks = intOption(parser, QStringLiteral("walks"), o.day.walks);
    o.day.exports = intOption(parser, QStringLiteral("exports"), o.day.exports);
    o.day.dialogs = intOption(parser, QStringLiteral("dialogs"), o.day.dialogs);
    o.serialRecords = intOption(parser, QStringLiteral("serial-records"), o.serialRecords);
    o.serialOnce = parser.isSet(QStringLiteral("serial-once"));
    o.tmpfs = parser.isSet(QStringLiteral("tmpfs")) ? parser.value(QStringLiteral("tmpfs")) : memoryFolder();
    o.disk = parser.isSet(QStringLiteral("disk")) ? parser.value(QStringLiteral("disk"))
                                                  : QCoreApplication::applicationDirPath();

    std::printf("site: %d controllers, %d double loop cards each, %d devices a loop (%d devices); "
                "%d rounds in turns, medians\n",
                o.site.controllers, o.site.cards, o.site.devices, o.site.rows(), o.rounds);
    const QList<QPair<QString, std::function<void(const Options&)>>> figures{
        {QStringLiteral("upload"), figureUploadImport},
        {QStringLiteral("open"), figureOpenSite},
        {QStringLiteral("root"), figureRootClick},
        {QStringLiteral("download"), figureDownload},
        {QStringLiteral("tree"), figureTree},
        {QStringLiteral("vault"), figureVault},
        {QStringLiteral("export"),
         [](const Options& opt) {
             figureExport(opt.site, opt.rounds);
             figureExportMemory(opt);
         }},
        {QStringLiteral("settings"), figureSettings},
        {QStringLiteral("saveas"), [](const Options& opt) { figureSaveAs(opt.site, opt.rounds); }},
        {QStringLiteral("compare"), [](const Options& opt) { figureCompare(opt.rounds); }},
        {QStringLiteral("day"), [](const Options& opt) { figureDay(opt.day); }},
        {QStringLiteral("serial"),
         [](const Options& opt) { opt.serialOnce ? figureSerialOnce() : figureSerial(opt.serialRecords, opt.rounds); }},
    };
    const QStringList chosen = parser.value(QStringLiteral("figures")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    try {
        for (const auto& figure : figures) {
            if (chosen.isEmpty() || chosen.contains(figure.first))
                figure.second(o);
        }
    } catch (const BenchFailure& failure) {
        std::fprintf(g_report, "qov_bench: %s\nlast messages:\n%s\n", failure.what(), stderrTail().constData());
        std::fflush(g_report);
        return 1;
    }
    return 0;
}
