// qov_bench: the program's hot paths against a baseline measured in the same
// run. One line per figure; see README (developer notes) and scripts/bench.

#include "EchoLink.h"
#include "ExportFigure.h"
#include "Measure.h"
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
#include "treeWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>

namespace {

struct Options {
    SiteSize site;
    int rounds = 5;
    int events = 24200;
    int vaultRows = 100000;
    QList<int> treeSizes{51, 102};
};

void silentHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

void setDebugLines(bool on)
{
    QLoggingCategory::setFilterRules(on ? QString() : QStringLiteral("default.debug=false"));
}

QString debugLabel(bool on)
{
    return on ? QStringLiteral(", debug on") : QStringLiteral(", debug off");
}

// ---- upload import ------------------------------------------------------

void figureUploadImport(const Options& o)
{
    const double rawMs = medianMs(o.rounds, [&]() {
        TempProject site;
        Site::buildRaw(o.site);
    });
    const double raw = o.site.rows() / (rawMs / 1000);
    for (bool debug : {true, false}) {
        setDebugLines(debug);
        QList<double> imports, builds;
        for (int i = 0; i < o.rounds; ++i) {
            TempProject site;
            const Site::BuildTimes times = Site::buildByProduct(o.site);
            imports << times.importMs;
            builds << times.layoutMs + times.importMs;
        }
        printFigure(QStringLiteral("upload import rows/s") + debugLabel(debug),
                    o.site.rows() / (median(imports) / 1000), raw, QStringLiteral("rows/s"));
        printFigure(QStringLiteral("site build rows/s") + debugLabel(debug),
                    o.site.rows() / (median(builds) / 1000), raw, QStringLiteral("rows/s"));
    }
    setDebugLines(true);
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
    const double ms = medianMs(o.rounds, [&]() {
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
    const double ms = medianMs(o.rounds, [&]() {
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
    const double bare = bareEventsPerSecond(o);
    for (bool debug : {true, false}) {
        setDebugLines(debug);
        printFigure(QStringLiteral("download events/s") + debugLabel(debug), downloadEventsPerSecond(o),
                    bare, QStringLiteral("events/s"));
    }
    setDebugLines(true);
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
    fileManager::setLastPrjName(QStringLiteral("site"));
    OpenProject open;
    QList<double> clicks;
    for (int i = 0; i < o.rounds; ++i) {
        QCoreApplication::processEvents(); // the node of the click before goes first
        clicks << medianMs(1, [&]() { open.tree.click(open.tree.topLevelItem(0), 0); });
    }
    const double product = median(clicks);
    const double raw = medianMs(o.rounds, []() { Site::readEveryTableRaw(); });
    printFigure(QStringLiteral("root click ms"), product, raw, QStringLiteral("ms"));

    // The first click on a site seeds every controller's group masks.
    QList<double> firstClicks;
    for (int i = 0; i < o.rounds; ++i) {
        Site::dropGroupMasks();
        QCoreApplication::processEvents();
        firstClicks << medianMs(1, [&]() { open.tree.click(open.tree.topLevelItem(0), 0); });
    }
    printFigure(QStringLiteral("root click seeding the groups ms"), median(firstClicks), raw, QStringLiteral("ms"));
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

double fullTreeRebuildMs(const Options& o, int controllers)
{
    TempProject site;
    SiteSize size = o.site;
    size.controllers = controllers;
    size.devices = 1;
    Site::buildByProduct(size);
    fileManager::setLastPrjName(QStringLiteral("site"));
    OpenProject open;
    return medianMs(o.rounds, [&]() { open.tree.loadTree(); });
}

void figureTree(const Options& o)
{
    const int small = o.treeSizes.value(0);
    const int large = o.treeSizes.value(1);
    const QString sizes = QStringLiteral(", %1 vs %2 controllers").arg(large).arg(small);
    QList<double> smallRuns, largeRuns;
    for (int i = 0; i < o.rounds; ++i) {
        smallRuns << cardsWithTreeMs(small, o.site.cards);
        largeRuns << cardsWithTreeMs(large, o.site.cards);
    }
    printFigure(QStringLiteral("cards set with the tree following") + sizes, median(largeRuns),
                median(smallRuns), QStringLiteral("ms"));
    printFigure(QStringLiteral("tree rebuild") + sizes, fullTreeRebuildMs(o, large), fullTreeRebuildMs(o, small),
                QStringLiteral("ms"));
}

// Runs this program as a child with `args` and returns the numbers it printed.
QList<double> runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    child.waitForFinished(-1);
    QList<double> values;
    for (const QByteArray& field : child.readAllStandardOutput().simplified().split(' '))
        values << field.toDouble();
    return values;
}

// Median of each printed number over the rounds, for each of the children's
// arguments. The children take turns round by round, so that a change of the
// machine's load during the figure falls on all of them alike.
QList<QList<double>> childMedians(int rounds, const QList<QStringList>& children)
{
    QVector<QList<QList<double>>> columns(children.size());
    for (int i = 0; i < rounds; ++i) {
        for (int child = 0; child < children.size(); ++child) {
            const QList<double> values = runChild(children.at(child));
            QList<QList<double>>& own = columns[child];
            for (int c = 0; c < values.size(); ++c) {
                if (own.size() <= c)
                    own.append(QList<double>());
                own[c] << values.at(c);
            }
        }
    }
    QList<QList<double>> medians;
    for (const QList<QList<double>>& own : columns) {
        QList<double> childMedian;
        for (const QList<double>& column : own)
            childMedian << median(column);
        medians << childMedian;
    }
    return medians;
}

void figureOpenSite(const Options& o)
{
    TempProject site;
    Site::buildByProduct(o.site);
    fileManager::setLastPrjName(QStringLiteral("site"));
    const QList<QList<double>> medians =
        childMedians(o.rounds, {{QStringLiteral("open"), site.app().path()},
                                {QStringLiteral("raw-open"), site.filePath(QStringLiteral("QovFireSystem.db"))}});
    const QList<double>& product = medians.at(0);
    const QList<double>& raw = medians.at(1);
    printFigure(QStringLiteral("open + tree + loop table ms"), product.value(0), raw.value(0),
                QStringLiteral("ms"));
    printFigure(QStringLiteral("open + tree + loop table peak RSS"), product.value(1), raw.value(1),
                QStringLiteral("KiB"));
}

// ---- keyed driver -------------------------------------------------------

void figureVault(const Options& o)
{
    QTemporaryDir dir;
    const QString rows = QString::number(o.vaultRows);
    const QList<QList<double>> medians = childMedians(
        o.rounds, {{QStringLiteral("vault"), QStringLiteral("QVAULTDB"), dir.filePath(QStringLiteral("v.db")), rows},
                   {QStringLiteral("vault"), QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("s.db")), rows}});
    const QList<double>& vault = medians.at(0);
    const QList<double>& stock = medians.at(1);
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, write %1 rows ms").arg(rows), vault.value(0),
                stock.value(0), QStringLiteral("ms"));
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, read %1 rows ms").arg(rows), vault.value(1),
                stock.value(1), QStringLiteral("ms"));
    // Once per connection: the key derivation, made at the first write of a
    // new file (at opening for an existing one).
    printFigure(QStringLiteral("QVAULTDB vs QSQLITE, open a new file and create a table ms"), vault.value(2),
                stock.value(2), QStringLiteral("ms"));
}

// ---- child processes ----------------------------------------------------

// The program's way to a site on screen: the project, its tree, one loop table.
void childOpen(const QString& appDir)
{
    AppDir::setPath(appDir);
    QElapsedTimer timer;
    timer.start();
    {
        project prj;
        prj.loadLastPrj();
        prj.initData(0, 0);
        treeWidget tree;
        tree.setProject(&prj);
        tree.loadTree();
        const QList<QTreeWidgetItem*> loops = tree.findItems(QStringLiteral("Loop1"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!loops.isEmpty())
            tree.click(loops.first(), 0);
        std::printf("%.3f %ld\n", timer.nsecsElapsed() / 1e6, peakRssKb());
    }
}

QVector<QVariant> readAll(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(sql);
    QVector<QVariant> values;
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            values << query.value(i);
    }
    return values;
}

void childRawOpen(const QString& dbFile)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(dbFile);
        db.open();
        const QVector<QVariant> controllers = readAll(db, QStringLiteral("select * from ControllerInfo"));
        const QVector<QVariant> cardSlots = readAll(db, QStringLiteral("select * from PanelInfo"));
        const QVector<QVariant> loop = readAll(
            db, QStringLiteral("select * from DeviceInfo where ControllerID=1 and LoopId=1 and type=0"));
        std::printf("%.3f %ld\n", timer.nsecsElapsed() / 1e6, peakRssKb());
    }
}

void childVault(const QString& driver, const QString& file, int rows)
{
    QCoreApplication::addLibraryPath(QStringLiteral(QOV_PLUGIN_DIR));
    QFile::remove(file);
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("bench"));
    db.setDatabaseName(file);
    db.setPassword(QStringLiteral("bench key"));
    if (!db.open()) {
        std::fprintf(stderr, "%s does not open %s\n", qPrintable(driver), qPrintable(file));
        return;
    }
    QSqlQuery query(db);
    query.exec(QStringLiteral("create table t (id integer primary key, name text, value integer)"));
    const double openMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    db.transaction();
    query.prepare(QStringLiteral("insert into t (id, name, value) values (?, ?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        query.bindValue(0, i);
        query.bindValue(1, QStringLiteral("row %1").arg(i));
        query.bindValue(2, i * 7);
        query.exec();
    }
    db.commit();
    const double writeMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QVector<QVariant> values = readAll(db, QStringLiteral("select * from t"));
    const double readMs = timer.nsecsElapsed() / 1e6;
    std::printf("%.3f %.3f %.3f\n", writeMs, readMs, openMs);
    query.clear();
    db.close();
}

int runChildMode(const QStringList& args)
{
    const QString mode = args.value(0);
    if (mode == QLatin1String("open"))
        childOpen(args.value(1));
    else if (mode == QLatin1String("raw-open"))
        childRawOpen(args.value(1));
    else if (mode == QLatin1String("vault"))
        childVault(args.value(1), args.value(2), args.value(3).toInt());
    else
        return 2;
    return 0;
}

int intOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QOV_APP_TEMPLATE_DIR").isEmpty())
        qputenv("QOV_APP_TEMPLATE_DIR", QOV_APP_TEMPLATE_DIR_DEFAULT);
    // Qt's own start-up notes would interleave with the figures.
    qInstallMessageHandler(silentHandler);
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
        {QStringLiteral("rounds"), QStringLiteral("Rounds per figure; the median counts (5)."), QStringLiteral("n")},
        {QStringLiteral("events"), QStringLiteral("Events of the download (24200)."), QStringLiteral("n")},
        {QStringLiteral("vault-rows"), QStringLiteral("Rows written and read per driver (100000)."), QStringLiteral("n")},
        {QStringLiteral("tree"), QStringLiteral("Two controller counts of the tree figures (51,102)."),
         QStringLiteral("a,b")},
        {QStringLiteral("figures"),
         QStringLiteral("Comma-separated subset of: upload, open, root, download, tree, vault, export (all)."),
         QStringLiteral("list")},
        {QStringLiteral("child"), QStringLiteral("Internal: one measurement in its own process.")},
    });
    parser.process(app);

    // The program's own log, written where the rounds write their projects.
    QTemporaryDir logDir;
    AppDir::setPath(logDir.path());
    Logger::getInstance();
    CGlobal::instance()->setNetMode(false);

    if (parser.isSet(QStringLiteral("child")))
        return runChildMode(parser.positionalArguments());

    Options o;
    o.site.controllers = intOption(parser, QStringLiteral("controllers"), o.site.controllers);
    o.site.cards = qMin(5, intOption(parser, QStringLiteral("cards"), o.site.cards));
    o.site.devices = qMin(242, intOption(parser, QStringLiteral("devices"), o.site.devices));
    o.rounds = intOption(parser, QStringLiteral("rounds"), o.rounds);
    o.events = intOption(parser, QStringLiteral("events"), o.events);
    o.vaultRows = intOption(parser, QStringLiteral("vault-rows"), o.vaultRows);
    const QStringList tree = parser.value(QStringLiteral("tree")).split(QLatin1Char(','));
    if (tree.size() == 2 && tree.at(0).toInt() > 0 && tree.at(1).toInt() > 0)
        o.treeSizes = {tree.at(0).toInt(), tree.at(1).toInt()};

    std::printf("site: %d controllers, %d double loop cards each, %d devices a loop (%d devices); "
                "%d rounds, medians\n",
                o.site.controllers, o.site.cards, o.site.devices, o.site.rows(), o.rounds);
    const QList<QPair<QString, std::function<void(const Options&)>>> figures{
        {QStringLiteral("upload"), figureUploadImport},
        {QStringLiteral("open"), figureOpenSite},
        {QStringLiteral("root"), figureRootClick},
        {QStringLiteral("download"), figureDownload},
        {QStringLiteral("tree"), figureTree},
        {QStringLiteral("vault"), figureVault},
        {QStringLiteral("export"), [](const Options& opt) { figureExport(opt.site, opt.rounds); }},
    };
    const QStringList chosen = parser.value(QStringLiteral("figures")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto& figure : figures) {
        if (chosen.isEmpty() || chosen.contains(figure.first))
            figure.second(o);
    }
    return 0;
}
