// Faults really injected under the project store: a full disk (a small tmpfs,
// and a file-size limit in a child process), a second process holding the
// database's lock, and damaged tables. Nothing may be half stored, and no
// refused write may be reported as done.
#include "COM/AppDir.h"
#include "BuildPaths.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/devManager.h"
#include "Manager/fileManager.h"
#include "Comm/HeartEvent.h"
#include "Manager/formulaExManager.h"
#include "Manager/formulaManager.h"
#include "Manager/groupManager.h"
#include "Manager/handKeyManager.h"
#include "Manager/logManager.h"
#include "Manager/loopsManager.h"
#include "Manager/panelinfoManager.h"
#include "Manager/project.h"
#include "Manager/repeaterManager.h"
#include "Manager/zcbsManager.h"
#include "Manager/zoneManager.h"
#include "DbContent.h"
#include "LockHolder.h"
#include "SmallDisk.h"
#include "TempProject.h"
#include "Manager/dbManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The one loop that the device tests seed, upload and compare. Seeding and upload both run over
// kDevices, so the upload changes existing rows and adds none.
const int kPanel = 1;
const int kLoop = 1;
const int kDevices = 242;
// As first argument this makes the program act as the size-limited child instead of running the
// tests.
const char* const kSizeLimitChild = "--under-size-limit";

// Every message of the process, to find the errors a refused write logs.
QStringList& messages()
{
    static QStringList list;
    return list;
}

// The handler that was active before ours. collectMessages passes each message on to it, so the
// normal test output still appears.
QtMessageHandler g_previousHandler = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    messages() << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Searches everything logged since init last cleared the list, so a match comes from the running
// test or its preparation.
bool logged(const QString& part)
{
    for (const QString& line : qAsConst(messages())) {
        if (line.contains(part))
            return true;
    }
    return false;
}

bool seedLoop()
{
    QSqlDatabase conn = TempProject::db();
    // One transaction around all inserts: a failed one takes the earlier ones back with it.
    conn.transaction();
    for (int n = 1; n <= kDevices; ++n) {
        if (!TempProject::exec("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneLocalNo, DeviceType, "
                               "Description, type) VALUES (?, ?, ?, ?, 3, ?, 0)",
                               {kPanel, kLoop, n, n, QStringLiteral("old %1").arg(n)})) {
            conn.rollback();
            return false;
        }
    }
    return conn.commit();
}

// The loop's rows as stored, one text per device.
QStringList loopRows()
{
    QSqlQuery query(TempProject::db());
    // type = 0 leaves out other rows of DeviceInfo, such as the repeater row one test adds. The
    // order makes the first row device 1 and the last one device 242.
    query.prepare("SELECT DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, Description, IsOnline FROM DeviceInfo "
                  "WHERE ControllerID = ? AND LoopId = ? AND type = 0 ORDER BY DevOneCode");
    query.addBindValue(kPanel);
    query.addBindValue(kLoop);
    QStringList rows;
    // A failed query gives one marker row, so it is not mistaken for an empty loop.
    if (!query.exec())
        return {QStringLiteral("<query failed>")};
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        rows << columns.join('|');
    }
    return rows;
}

// An upload of the whole loop, each device with a long new description so
// that the changed rows spread over several pages.
QList<EventPtr> loopUpload()
{
    QList<EventPtr> events;
    for (int n = 1; n <= kDevices; ++n) {
        QSharedPointer<LoopInfoDefineEvent> event(new LoopInfoDefineEvent);
        event->m_nPanelId = kPanel;
        event->m_nLoopId = kLoop;
        event->m_nOneCode = n;
        // Three padded digits follow the fixed part: device 5 gets "000002005".
        event->m_strDevCode = QStringLiteral("000002%1").arg(n, 3, 10, QLatin1Char('0'));
        // The seeded rows have type 3, so type and text both change when the upload is stored.
        event->m_nDevType = 7;
        event->m_nIsOnline = 1;
        event->m_strNote = QStringLiteral("uploaded device %1 on the second floor, east wing corridor").arg(n);
        events << event;
    }
    return events;
}

// Points the project connection at another file, with a short busy time-out
// so that a locked file fails at once.
bool reconnect(const QString& file)
{
    QSqlDatabase conn = TempProject::db();
    // File name and options take effect only on opening, so the connection is closed first. The
    // managers reach the same connection by its name and work on the new file from then on.
    conn.close();
    conn.setDatabaseName(file);
    conn.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    return conn.open();
}

// Every row of every table of a connection, to tell that nothing changed.
QStringList dump(const QString& connection)
{
    const QSqlDatabase db = QSqlDatabase::database(connection);
    QStringList rows;
    for (const QString& table : db.tables()) {
        QSqlQuery query(db);
        // A table that cannot be read gives its error text instead of rows, so the cause shows up
        // in a failed comparison.
        if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
            return {table + QStringLiteral(": ") + query.lastError().text()};
        while (query.next()) {
            // The table name comes first, so equal values in two tables remain different rows.
            QStringList columns{table};
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            rows << columns.join('|');
        }
    }
    // SELECT without ORDER BY promises no order, so the rows are sorted to make two dumps
    // comparable.
    rows.sort();
    return rows;
}

bool shortBusyTimeout(const QString& connection)
{
    // The false keeps Qt from opening the connection on access; it is opened below with the new
    // options.
    QSqlDatabase conn = QSqlDatabase::database(connection, false);
    conn.close();
    conn.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    return conn.open();
}

// One upload import of each kind, with its manager loaded as the tree loads it.
struct Import
{
    // Held as the base class, because the tests use nothing but the common upload entry and its
    // result.
    QSharedPointer<dbManager> manager;
    QList<EventPtr> events;
    int records = 0; // what a stored import counts: records, not card answers
};

// Each branch loads its manager first and then builds answers that differ from what is stored. A
// kind not listed leaves the manager null, which the test checks before going on.
Import importOf(const QString& kind)
{
    Import import;
    if (kind == "loop cards") {
        QSharedPointer<loopsManager> cards(new loopsManager);
        cards->initData(kPanel, 0);
        QSharedPointer<CardInfoDefineEvent> event(new CardInfoDefineEvent);
        // The reference is needed to change the slots in the event itself. All of them get the
        // same card.
        for (int& slot : event->m_nSlot)
            slot = 6; // double loop cards
        import = {cards, {event}, 0};
    } else if (kind == "key panels") {
        QSharedPointer<zcbsManager> panels(new zcbsManager);
        panels->initData(kPanel, 0);
        QSharedPointer<CardInfoDefineEvent> event(new CardInfoDefineEvent);
        event->m_nZcbCount = 3;
        import = {panels, {event}, 0};
    } else if (kind == "repeaters") {
        QSharedPointer<repeaterManager> repeaters(new repeaterManager);
        repeaters->initData(kPanel, 0);
        // The rows are loaded again after the panel type is set, so that the import works on what
        // was loaded under that type.
        repeaters->setPanelType(Lumox_LPCB);
        repeaters->initData(kPanel, 0);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<RepeaterInfoDefineEvent> event(new RepeaterInfoDefineEvent);
            event->m_nKey = n;
            event->m_strDevCode = QStringLiteral("000003001");
            event->m_strNote = QStringLiteral("uploaded");
            import.events << event;
        }
        import.manager = repeaters;
    } else if (kind == "keys") {
        // The keys belong to key panel 1, so the layout is first given one such panel. This writes
        // to the database, and therefore importOf must run before the lock is taken.
        panelinfoManager layout;
        layout.initData(kPanel, 0);
        layout.setZcbCount(1);
        QSharedPointer<handKeyManager> keys(new handKeyManager);
        keys->initData(kPanel, 1);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<ZCPKeyDefineEvent> event(new ZCPKeyDefineEvent);
            event->m_nZCPPanelId = 1;
            event->m_nKey = n;
            event->m_nDevType = 3;
            event->m_strZone = QStringLiteral("000012");
            import.events << event;
        }
        import.manager = keys;
    } else if (kind == "groups") {
        QSharedPointer<groupManager> groups(new groupManager);
        groups->initData(kPanel, 0);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<GroupInfoDefineEvent> event(new GroupInfoDefineEvent);
            event->m_nCurPanelID = n;
            // The length is given because the bytes are data and not text.
            event->m_arrayGroup = QByteArray("\x01\x02", 2);
            import.events << event;
        }
        import.manager = groups;
    } else if (kind == "extended formulas") {
        QSharedPointer<formulaExManager> formulas(new formulaExManager);
        formulas->initData(kPanel, 0);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<FormulaDefineEvent> event(new FormulaDefineEvent);
            event->m_nPanelId = kPanel;
            event->m_nId = n;
            event->m_strContend = QStringLiteral("f(001)=a(002)");
            import.events << event;
        }
        import.manager = formulas;
    } else if (kind == "linkage formulas") {
        QSharedPointer<formulaManager> formulas(new formulaManager);
        formulas->initData(kPanel, 0);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<FormulaDefineEvent> event(new FormulaDefineEvent);
            event->m_nPanelId = kPanel;
            event->m_nId = n;
            event->m_nType = 1; // alarm
            // The number n in the text makes the three formulas differ from each other.
            event->m_strContend = QStringLiteral("1,3,13 = 7,0,22,e;=Lobby=Alarm %1=0").arg(n);
            import.events << event;
        }
        import.manager = formulas;
    } else if (kind == "logs") {
        QSharedPointer<logManager> logs(new logManager);
        logs->initData(kPanel, 0);
        for (int n = 1; n <= 3; ++n) {
            QSharedPointer<LogInfoDefineEvent> event(new LogInfoDefineEvent);
            event->m_nId = n;
            event->m_strContent = QStringLiteral("uploaded");
            import.events << event;
        }
        import.manager = logs;
    }
    // Three events count as three records, while a single card answer stays at 0. This has to come
    // before the heartbeat is added, or the card lists would have two entries and count as
    // records.
    if (import.records == 0 && import.events.size() > 1)
        import.records = import.events.size();
    // The link's heartbeat comes with every upload: it is no record.
    import.events << EventPtr(new HeartEvent);
    return import;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList allEntries(const QString& folder)
{
    QStringList list;
    // Hidden entries and subfolders are included, so that leftover temporary files and journals
    // show up in the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(folder).relativeFilePath(it.next());
    list.sort();
    return list;
}

// Every file this process writes from now on is limited to `bytes`; a write
// past the limit fails with EFBIG instead of a signal.
bool limitFileSize(const QByteArray& bytes)
{
    // By default this signal ends the process. Ignored, it lets write return an error that the
    // store can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The child never raises it again, so each case needs a
    // process of its own.
    limit.rlim_cur = static_cast<rlim_t>(bytes.toLongLong());
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The child process of the file-size limit cases:
//   <limit> import <database>       the loop upload; prints "stored" or "refused"
//   <limit> saveas <project> <to>   Save As of the project; prints the error code
//   <limit> newprj <appDir> <name>  a new project; prints the error code
int underSizeLimit(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program name and the flag: args then holds the limit, the action and the
    // parameters of the action.
    const QStringList args = app.arguments().mid(2);
    const QByteArray limit = args.value(0).toLatin1();
    const QString action = args.value(1);
    QTextStream out(stdout);
    if (action == QLatin1String("import")) {
        {
            // The connection gets the project's name, since the manager looks it up by that name.
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbManager::projectConnection());
            conn.setDatabaseName(args.value(2));
            if (!conn.open())
                return 3;
            devManager manager;
            // Loading and building the upload come before the limit, so that the limit meets
            // nothing but the store.
            manager.initData(kPanel, kLoop);
            const QList<EventPtr> events = loopUpload();
            if (!limitFileSize(limit))
                return 3;
            out << (manager.saveValue(events) ? "stored" : "refused") << '\n';
        }
        // Reached after the block above has destroyed the manager and the connection handle; Qt
        // warns about a connection that is removed while still in use.
        QSqlDatabase::removeDatabase(dbManager::projectConnection());
        return 0;
    }
    fileManager files;
    if (action == QLatin1String("saveas")) {
        const QString project = args.value(2);
        // Exit code 3 means that the preparation failed, and 2 at the end an unknown action. The
        // caller sees either as "exit 3" or "exit 2", never as a refusal.
        if (fileManager::openPrj(project + QStringLiteral("/x.prj")) != fileManager::SUCCESS || !limitFileSize(limit))
            return 3;
        out << files.saveAsPrj(args.value(3)) << '\n';
        return 0;
    }
    if (action == QLatin1String("newprj")) {
        // The child has an application directory of its own, so it is told to use the one of the
        // test.
        AppDir::setPath(args.value(2));
        if (!limitFileSize(limit))
            return 3;
        out << files.newPrj(args.value(3), QString()) << '\n';
        return 0;
    }
    return 2;
}

// Runs this test program as the child above; its output, or "exit <code>".
QByteArray runUnderSizeLimit(qint64 bytes, const QStringList& args)
{
    QProcess child;
    // The flag must be the first argument, because main looks for it there.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QLatin1String(kSizeLimitChild), QString::number(bytes)} + args);
    if (!child.waitForFinished(60000))
        return "timed out";
    // A crash or an exit code other than 0 gives a text that matches no expected answer, together
    // with what the child wrote to its error output.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return "exit " + QByteArray::number(child.exitCode()) + " " + child.readAllStandardError();
    return child.readAllStandardOutput().trimmed();
}

} // namespace

// Each test notes the stored state, brings in one fault and checks that the write reports failure
// and leaves that state as it was. Most then lift the fault and repeat the same call, which shows
// that the fault alone caused the refusal. Helper processes hold the lock or carry the size limit,
// so the test process itself stays free of both.
class tst_storeFaults : public QObject
{
    Q_OBJECT
private:
    // Made anew by init for each test and data row, so that damage done in one case cannot reach
    // the next.
    QScopedPointer<TempProject> m_project;

    // The loop upload on the project connection must be refused as a whole.
    void expectImportRefused()
    {
        const QStringList before = loopRows();
        devManager manager;
        manager.initData(kPanel, kLoop);
        // The copy keeps the entries from before the import. If they are equal afterwards, the
        // refused upload has not reached the map.
        const QMap<QString, QVariant> mapBefore = manager.m_mapData;
        QVERIFY(!manager.saveValue(loopUpload()));
        QCOMPARE(manager.m_mapData, mapBefore);
        QCOMPARE(loopRows(), before);
        // Every nested transaction must be closed again. A level left open would make the next
        // import run inside the failed one.
        QCOMPARE(DbTransaction::of(TempProject::db())->depth(), 0);
    }

    // With the fault gone the same upload is stored whole.
    void expectImportStored()
    {
        devManager manager;
        manager.initData(kPanel, kLoop);
        QVERIFY(manager.saveValue(loopUpload()));
        const QStringList rows = loopRows();
        // The upload replaces the seeded rows, so the number stays at 242.
        QCOMPARE(rows.size(), kDevices);
        // The blank after the number matters: without it "device 1" would also match devices 10
        // and 100.
        QVERIFY2(rows.first().contains("uploaded device 1 ") && rows.last().contains("uploaded device 242 "),
                 qPrintable(rows.first() + " / " + rows.last()));
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first project is opened, so the connections opened later can get
        // the short time-out.
        dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
        g_previousHandler = qInstallMessageHandler(collectMessages);
    }

    void init()
    {
        messages().clear();
        m_project.reset(new TempProject);
        // When a check in init fails, QtTest does not run the test function itself.
        QVERIFY(m_project->isValid());
        QVERIFY(seedLoop());
    }

    // Destroys the project here, before init creates the next one. With reset alone the new object
    // would be built while the old one still existed.
    void cleanup() { m_project.reset(); }

    void importOnFullDisk_data()
    {
        QTest::addColumn<int>("freeKb");
        // The first store finds no room for the journal: SQLite ends the
        // transaction by itself, and no later store may run outside it.
        QTest::newRow("store refused") << 8;
        // Every store fits; the commit finds no room.
        QTest::newRow("commit refused") << 16;
    }

    void importOnFullDisk()
    {
        QFETCH(int, freeKb);
        // A tmpfs of 1 MiB. Where mounting is not permitted the test is skipped, and the cases
        // with a file-size limit cover the same ground.
        SmallDisk disk(1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        const QString file = disk.filePath("QovFireSystem.db");
        QVERIFY(QFile::copy(m_project->filePath("QovFireSystem.db"), file));
        QVERIFY(reconnect(file));
        // Filled only after the database has been copied and opened, so the space left is all that
        // the import can use.
        QVERIFY(disk.fillLeaving(freeKb * 1024));

        expectImportRefused();
        // SQLite's own message must reach the log, which shows that the import failed for lack of
        // room and not for another reason.
        QVERIFY(logged("database or disk is full"));

        disk.makeRoom();
        expectImportStored();
    }

    void importUnderFileSizeLimit()
    {
        const QStringList before = loopRows();
        // The limit of 12 KiB lies below the size of the database file, so the child can load the
        // loop but cannot write the later pages. The test process has no such limit and stores the
        // same upload afterwards.
        QCOMPARE(runUnderSizeLimit(12 * 1024, {"import", m_project->filePath("QovFireSystem.db")}),
                 QByteArray("refused"));
        QCOMPARE(loopRows(), before);
        expectImportStored();
    }

    // The full-disk cases of Save As and a new project, where no small disk
    // can be mounted: files may not grow past a limit.
    void saveAsUnderFileSizeLimitKeepsOlderCopy()
    {
        fileManager files;
        const QString copy = m_project->app().filePath("copy");
        QCOMPARE(files.saveAsPrj(copy), fileManager::SUCCESS);
        const QStringList entriesBefore = allEntries(copy);
        const QByteArray dbBefore = readFile(copy + "/QovFireSystem.db");
        // Makes the project differ from the copy. Without it, unchanged bytes would not show
        // whether the older copy had been kept or replaced.
        QVERIFY(TempProject::exec("UPDATE DeviceInfo SET Description = 'changed since'"));

        QCOMPARE(runUnderSizeLimit(16 * 1024, {"saveas", m_project->folder(), copy}),
                 QByteArray::number(fileManager::FILE_COPYFAIL));
        // Neither a temporary file nor a partial copy may be left in the folder.
        QCOMPARE(allEntries(copy), entriesBefore);
        QCOMPARE(readFile(copy + "/QovFireSystem.db"), dbBefore);
    }

    void newProjectUnderFileSizeLimitLeavesNothing()
    {
        const QString projects = m_project->app().filePath("Projects");
        const QStringList before = allEntries(projects);
        // The child gets the application directory of the test, so its attempt would show in the
        // folder listed above.
        QCOMPARE(runUnderSizeLimit(16 * 1024, {"newprj", m_project->app().path(), "limited"}),
                 QByteArray::number(fileManager::FILE_COPYFAIL));
        QCOMPARE(allEntries(projects), before);
        fileManager files;
        // The name must still be free: a leftover of the failed attempt would stand in the way
        // here.
        QCOMPARE(files.newPrj("limited", QString()), fileManager::SUCCESS);
    }

    void importWhileAnotherProcessHoldsTheLock()
    {
        const QString file = m_project->filePath("QovFireSystem.db");
        QVERIFY(reconnect(file));
        {
            // A second process is needed for the lock to come from outside. It lasts until the end
            // of this block, so the upload after the block finds the file free.
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            expectImportRefused();
            // The statement's own error reaches the log.
            QVERIFY(logged("database is locked"));
        }
        expectImportStored();
    }

    void importsUnderLockStoreNothing_data()
    {
        // The three columns belong together: the kind of import, the connection it writes through
        // and the file behind that connection.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("file");
        const QString project = dbManager::projectConnection();
        for (const char* kind :
             {"loop cards", "key panels", "repeaters", "keys", "groups", "extended formulas", "linkage formulas"})
            QTest::newRow(kind) << kind << project << "QovFireSystem.db";
        // The log has a database and a connection of its own, so the lock must be on Log.db and
        // not on the project file.
        QTest::newRow("logs") << "logs" << logManager::logConnection() << "Log.db";
    }

    // Every import that another process's lock refuses stores nothing and
    // says so through the one upload entry, with the store's reason; with the
    // lock gone the same answers are stored and counted as the records stored.
    void importsUnderLockStoreNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, connection);
        QFETCH(QString, file);
        // Loaded before the lock and before the first dump, because preparing the keys changes the
        // database.
        const Import import = importOf(kind);
        QVERIFY(import.manager);
        QVERIFY(shortBusyTimeout(connection));
        const QStringList before = dump(connection);
        const QByteArray bytesBefore = readFile(m_project->filePath(file));
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), m_project->filePath(file));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            import.manager->sltRecvAllData(import.events);
            const dbManager::ImportResult refused = import.manager->importResult();
            QVERIFY(refused.refused);
            QVERIFY2(refused.reason.contains("database is locked"), qPrintable(refused.reason));
            QCOMPARE(refused.stored, 0);
        }
        QCOMPARE(dump(connection), before);
        // Comparing the bytes is stricter than comparing the rows: no page of the file may have
        // been written.
        QCOMPARE(readFile(m_project->filePath(file)), bytesBefore);
        import.manager->sltRecvAllData(import.events);
        QVERIFY2(!import.manager->importRefused(), qPrintable(import.manager->importError()));
        // Three for the kinds that upload records and 0 for the two card answers, which is why the
        // next check compares the database as well.
        QCOMPARE(import.manager->importResult().stored, import.records);
        QVERIFY(dump(connection) != before);
    }

    // A single edit the database refuses reports false and changes nothing in
    // memory: not the row map, not the shared record, not the undo list.
    void singleStoresReportRefusedWrites()
    {
        const QString file = m_project->filePath("QovFireSystem.db");
        QVERIFY(reconnect(file));
        devManager devices;
        devices.initData(kPanel, kLoop);
        const DevInfoPtr first = devices.m_mapData.value("1").value<DevInfoPtr>();
        QVERIFY(first);
        // The map shares its records, so the edit is made on a copy. Changing first itself would
        // alter the map without any store.
        DevInfoPtr edited = first->clone();
        edited->strDescription = QStringLiteral("edited");
        QVERIFY(devices.saveValue(QVariant::fromValue(edited)));
        // One undo step, back to the seeded record, taken while writing still works.
        devices.insertUndoList("1", QVariant::fromValue(first));

        // Gives the repeater manager a stored row 1 to load. Its type 3 keeps it out of loopRows.
        QVERIFY(TempProject::exec("INSERT INTO DeviceInfo (ControllerID, DevOneCode, type) VALUES (?, 1, 3)", {kPanel}));
        repeaterManager repeaters;
        repeaters.initData(kPanel, 0);
        zoneManager zones;
        zones.initData(0, 0);
        TempProject::exec("INSERT INTO ZoneInfo (id, ZoneNo) VALUES (1, '000001')");

        LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
        QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));

        DevInfoPtr other = edited->clone();
        other->strDescription = QStringLiteral("refused");
        QVERIFY(!devices.saveValue(QVariant::fromValue(other)));
        // Compares pointers: the map must still hold the very object stored last, not just an
        // equal one.
        QCOMPARE(devices.m_mapData.value("1").value<DevInfoPtr>(), edited);

        devices.setDefault("1");
        // edited is the object in the map, so a default written into it before the store was
        // refused would show here.
        QCOMPARE(edited->strDescription, QStringLiteral("edited"));
        QCOMPARE(edited->nDeviceType, first->nDeviceType);

        // A refused undo must keep its step. The test relies on it further down, where the same
        // step is undone once the lock is gone.
        devices.undo();
        QVERIFY(devices.canUndo());
        QCOMPARE(devices.m_mapData.value("1").value<DevInfoPtr>(), edited);

        RepeaterInfoPtr repeater(new RepeaterInfo);
        repeater->nOneCode = 1;
        QVERIFY(!repeaters.saveValue(QVariant::fromValue(repeater)));
        // The refused object must not have entered the map in place of the loaded one.
        QVERIFY(repeaters.m_mapData.value("1").value<RepeaterInfoPtr>() != repeater);

        ZoneInfoPtr zone(new ZoneInfo);
        zone->nId = 1;
        QVERIFY(!zones.saveValue(QVariant::fromValue(zone)));
        QVERIFY(zones.m_mapData.value("1").value<ZoneInfoPtr>() != zone);

        holder.release();
        devices.undo();
        QVERIFY(!devices.canUndo());
        // The bars match the whole column, so the text is exactly "old 1" again and not "edited".
        QVERIFY(loopRows().first().contains("|old 1|"));
    }

    // Removing or renumbering a controller the database refuses leaves the
    // controller list as it was.
    void controllerEditsReportRefusedWrites()
    {
        const QString file = m_project->filePath("QovFireSystem.db");
        QVERIFY(reconnect(file));
        project site(static_cast<QObject*>(nullptr));
        QVERIFY(site.loadDb(file, dbManager::projectConnection()));
        PanelInfo info;
        info.id = 5;
        info.name = QStringLiteral("North");
        QVERIFY(site.addPanel(info));
        // A copy with another id: reName is given the old id and the complete new record.
        PanelInfo renamed = info;
        renamed.id = 6;
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(!site.reName(5, renamed));
            QVERIFY(!site.delPanel(5));
            // Both refused calls must leave the list under its old key 5. After the release the
            // key changes to 6 together with the stored id.
            QCOMPARE(site.m_mapData.keys(), QStringList{"5"});
        }
        QVERIFY(site.reName(5, renamed));
        QCOMPARE(site.m_mapData.keys(), QStringList{"6"});
        QVERIFY(site.delPanel(6));
        QVERIFY(site.m_mapData.isEmpty());
        QCOMPARE(TempProject::scalar("SELECT count(*) FROM ControllerInfo"), 0);
    }

    // Slot 4 of a controller holds a double loop card (loops 7 and 8). When
    // the card cannot be stored, the loops keep their devices.
    void refusedCardKeepsItsLoops()
    {
        panelinfoManager layout;
        layout.initData(2, 0);
        CardInfo doubleLoop;
        doubleLoop.nCardType = LoopCard;
        doubleLoop.nCardSubType = Double_Loop;
        // The index counts from 0, so 3 is slot 4. With two loops to a card it holds loops 3 * 2 +
        // 1 = 7 and 8.
        QVERIFY(layout.setCardInfo(3, doubleLoop));
        const int seeded = TempProject::scalar("SELECT count(*) FROM DeviceInfo WHERE ControllerID = 2 AND LoopId IN (7, 8)");
        // Storing the card must have created devices, or the comparison after the refusal would
        // prove nothing.
        QVERIFY(seeded > 0);

        // A damaged slot table: the card's kind can no longer be written.
        QVERIFY(TempProject::exec("CREATE TRIGGER refuse_cards BEFORE UPDATE ON PanelInfo "
                                  "BEGIN SELECT RAISE(ABORT, 'slot table damaged'); END"));
        CardInfo none;
        none.nCardType = NONE;
        QVERIFY(!layout.setCardInfo(3, none));
        QCOMPARE(TempProject::scalar("SELECT count(*) FROM DeviceInfo WHERE ControllerID = 2 AND LoopId IN (7, 8)"),
                 seeded);
        // The card kept in memory must agree with the table again, not only the stored rows.
        QCOMPARE(layout.getCardInfo().at(3).nCardSubType, Double_Loop);
        QVERIFY(logged("slot table damaged"));
    }

    void saveAsOnFullDiskKeepsOlderCopy()
    {
        SmallDisk disk(1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        fileManager files;
        const QString copy = disk.filePath("copy");
        QCOMPARE(files.saveAsPrj(copy), fileManager::SUCCESS);
        const QStringList entriesBefore = allEntries(copy);
        const QByteArray dbBefore = readFile(copy + "/QovFireSystem.db");
        const QByteArray logBefore = readFile(copy + "/Log.db");

        // The project grows, the disk has no room for the new copy.
        QVERIFY(TempProject::exec("UPDATE DeviceInfo SET Description = Description || ' with a longer text'"));
        // A second copy of the device rows makes the project clearly larger than the copy saved
        // before.
        QVERIFY(TempProject::exec("CREATE TABLE filler AS SELECT * FROM DeviceInfo"));
        QVERIFY(disk.fillLeaving(16 * 1024));
        QCOMPARE(files.saveAsPrj(copy), fileManager::FILE_COPYFAIL);
        QCOMPARE(allEntries(copy), entriesBefore);
        QCOMPARE(readFile(copy + "/QovFireSystem.db"), dbBefore);
        QCOMPARE(readFile(copy + "/Log.db"), logBefore);

        // Into a folder that did not exist, a failure leaves no folder.
        QCOMPARE(files.saveAsPrj(disk.filePath("other")), fileManager::FILE_COPYFAIL);
        // A folder that the failed call created itself must be removed again, while the existing
        // folder above keeps its files.
        QVERIFY(!QFileInfo::exists(disk.filePath("other")));

        disk.makeRoom();
        QCOMPARE(files.saveAsPrj(copy), fileManager::SUCCESS);
        // Compares the content of the two databases, so a different page layout in the copy does
        // not matter.
        QCOMPARE(dbContent(copy + "/QovFireSystem.db"), dbContent(m_project->filePath("QovFireSystem.db")));
    }

    void newProjectOnFullDiskLeavesNothing()
    {
        SmallDisk disk(1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        // The program directory on the small disk.
        const QString app = disk.filePath("app");
        QVERIFY(copyAppTemplate(app));
        // New projects are created below this directory, so the database copy lands on the full
        // disk.
        AppDir::setPath(app);

        fileManager files;
        QVERIFY(disk.fillLeaving(32 * 1024)); // less than the project database
        QCOMPARE(files.newPrj("full", QString()), fileManager::FILE_COPYFAIL);
        QCOMPARE(allEntries(app + "/Projects"), QStringList());

        disk.makeRoom();
        QCOMPARE(files.newPrj("full", QString()), fileManager::SUCCESS);
        // Hidden entries count too: nothing of the failed attempt may lie beside the finished
        // project.
        QCOMPARE(QDir(app + "/Projects").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"full"});
        // The path holds for the whole process and the small disk goes away with this function, so
        // it is set back to the project's own directory.
        AppDir::setPath(m_project->app().path());
    }

    void damagedProjectFilesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        // The second value selects the branch in damageFile, so both must use the same words.
        QTest::newRow("zero bytes") << "empty";
        QTest::newRow("text") << "text";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("bad header") << "header";
        QTest::newRow("overwritten pages") << "pages";
        QTest::newRow("missing table") << "drop";
        QTest::newRow("wrong user_version") << "version";
    }

    // A damaged file is refused at every door a project is opened by, with the
    // reason in the log, and stays byte for byte as it was.
    void damagedProjectFilesAreRefused()
    {
        QFETCH(QString, damage);
        const QString folder = m_project->app().filePath("Projects/broken");
        // The copy lies below Projects because the last way in, further down, finds it by its name
        // "broken" and not by a path.
        QVERIFY(copyTree(m_project->folder(), folder));
        const QString file = folder + "/QovFireSystem.db";
        QVERIFY(damageFile(file, damage));
        // Read after the damage is done, as the state that no attempt to open may change.
        const QByteArray bytes = readFile(file);
        const QString openProject = fileManager::getPrjPath();

        QCOMPARE(fileManager::openPrj(folder + "/broken.prj"), fileManager::FILE_OPENFAIL);
        // A refused project must not take the place of the one that is open.
        QCOMPARE(fileManager::getPrjPath(), openProject);

        dbManager manager;
        QVERIFY(!manager.loadDb(file, dbManager::projectConnection()));
        // The shared connection must still be on the old file. Closing it before the new file had
        // been checked would leave the open project without a database.
        QCOMPARE(TempProject::db().databaseName(), m_project->filePath("QovFireSystem.db"));

        // Noting the name does not look into the file, so this succeeds; the refusal comes when
        // the project is loaded.
        QCOMPARE(fileManager::setLastPrjName("broken"), fileManager::SUCCESS);
        project site(static_cast<QObject*>(nullptr));
        QVERIFY(!site.loadLastPrj());
        QCOMPARE(fileManager::getPrjPath(), openProject);

        QVERIFY(logged("Project database refused: " + file));
        QCOMPARE(readFile(file), bytes);
    }

private:
    static bool damageFile(const QString& file, const QString& damage)
    {
        // These two kinds leave a valid SQLite file whose content is wrong, so they are made with
        // SQL. The others change the raw bytes.
        if (damage == "drop" || damage == "version") {
            bool ok = false;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
                db.setDatabaseName(file);
                QSqlQuery query(db);
                ok = db.open()
                    && query.exec(damage == "drop" ? "DROP TABLE KeyInfo" : "PRAGMA user_version = 7");
                db.close();
            }
            // The inner block has ended the query and the handle by now, as removing a connection
            // requires.
            QSqlDatabase::removeDatabase("damage");
            return ok;
        }
        QFile raw(file);
        QByteArray bytes = raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
        raw.close();
        // At least 16384 bytes are needed. The cut at 3 * 4096 + 100 = 12388 and the overwritten
        // bytes 4096 to 12287 then both fall inside the file.
        if (bytes.size() < 4 * 4096)
            return false;
        if (damage == "empty")
            bytes.clear();
        else if (damage == "text")
            bytes = "This is the site plan, not a database.\n";
        else if (damage == "truncate")
            bytes.truncate(3 * 4096 + 100);
        else if (damage == "header")
            bytes.replace(0, 16, QByteArray("SQLite format 2\0", 16));
        else if (damage == "pages")
            bytes.replace(4096, 2 * 4096, QByteArray(2 * 4096, '\xab'));
        // Truncate removes the old content first, so the shorter variants do not keep the end of
        // the former file.
        return raw.open(QIODevice::WriteOnly | QIODevice::Truncate) && raw.write(bytes) == bytes.size();
    }
};

int main(int argc, char* argv[])
{
    // Decided before any application object exists, because the child creates its own and Qt
    // allows only one per process.
    if (argc > 2 && qstrcmp(argv[1], kSizeLimitChild) == 0)
        return underSizeLimit(argc, argv);
    QCoreApplication app(argc, argv);
    tst_storeFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storeFaults.moc"
