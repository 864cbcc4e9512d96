// Save As over a folder that holds another program's SQLite database, that
// program a real second process: a write transaction it holds is waited for
// (said) in either journal mode, and a program that opens the database anew
// for each commit keeps writing into the very file at its path.

#include "FileBytes.h"
#include "ForeignWriter.h"
#include "HelperProcess.h"
#include "RecordingUser.h"
#include "SaveAsSteps.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/fileManager.h"
#include "Manager/project.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace waits {

// A copy of the test's project in Projects/other with the database
// `ledger` (relative, 200 rows, in `mode`) beside it: the target of the
// Save As.
QString makeTarget(const TempProject& site, const QString& mode, const QString& ledger = "ledger.db")
{
    const QString target = site.app().filePath("Projects/other");
    if (!copyTree(site.folder(), target, {ProjectLock::fileName()})
        || !QDir().mkpath(QFileInfo(target + '/' + ledger).path()) || !makeLedger(target + '/' + ledger, mode, 200))
        return QString();
    closeProjectConnection();
    return target;
}

// A thread that looks at a path in a tight loop until stopped (or a bound
// of looks), counting the looks that find nothing there.
class PathWatch
{
public:
    explicit PathWatch(const QString& path)
        : m_path(QFile::encodeName(path)),
          m_thread([this] {
              struct stat info;
              for (long look = 0; !m_stop && look < 200000000L; ++look) {
                  if (::lstat(m_path.constData(), &info) != 0)
                      ++m_missing;
                  ++m_looks;
              }
          })
    {
    }
    ~PathWatch() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long missing() const { return m_missing; }
    long looks() const { return m_looks; }

private:
    const QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_missing{0};
    std::atomic<long> m_looks{0};
    std::thread m_thread;
};

// True when a listing of `folder` (in the order the system gives, as a
// walk of the folder meets its entries) holds `first` before `second`.
bool listedBefore(const QString& folder, const QString& first, const QString& second)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name == first || name == second)
            return name == first;
    }
    return false;
}

// A database name whose -shm this filesystem lists after it (`shmAfter`)
// or before it, tried in the folder `scratch` of the same filesystem (which
// lists names in an order of their own, whatever the folder); empty where
// no name of the first 64 does.
QString nameListing(const QString& scratch, bool shmAfter)
{
    if (!QDir().mkpath(scratch))
        return QString();
    for (int i = 0; i < 64; ++i) {
        const QString name = QString("ledger%1.db").arg(i);
        if (!writeFileBytes(scratch + '/' + name, "") || !writeFileBytes(scratch + '/' + name + "-shm", ""))
            return QString();
        const bool after = listedBefore(scratch, name, name + "-shm");
        QFile::remove(scratch + '/' + name);
        QFile::remove(scratch + '/' + name + "-shm");
        if (after == shmAfter)
            return name;
    }
    return QString();
}

} // namespace waits

class tst_saveAsWait : public QObject
{
    Q_OBJECT
private slots:
    // A write transaction that ends within the wait: the Save As says it
    // waits, waits (also in WAL mode, where no lock byte of the database file
    // tells of the writer) and then saves, the committed row kept.
    void aTransactionEndingWithinTheWaitIsWaitedFor_data() { addJournalModes(); }

    void aTransactionEndingWithinTheWaitIsWaitedFor()
    {
        QFETCH(QString, mode);
        if (python3().isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        const QString ledger = target + "/ledger.db";
        const QString ledgerId = fileIdOf(ledger);

        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 201, Commit::OnItsOwn, 800));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        // Said while the Save As waited, read then by its event loop.
        while (!writer.canReadLine() && writer.waitForReadyRead(10000)) {
        }
        QCOMPARE(writer.readLine(), QByteArray("committed\n"));
        QCOMPARE(user.told.size(), 2);
        QCOMPARE(user.told.at(0), "Wait: Save As waits for another program to end its write to " + ledger
                                      + ".\nCancel stops the Save As: nothing is changed.");
        QVERIFY2(user.told.at(1).startsWith("Save as project: The project was saved"), qPrintable(user.told.at(1)));
        endHelperProcess(writer);
        QCOMPARE(fileIdOf(ledger), ledgerId);
        QCOMPARE(countIn(ledger, "select count(*) from t"), 201);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A transaction begun while the Save As copies is met right before the
    // switch: the user's stop of that wait ends the Save As cancelled, its
    // copy gone and the target as it was; the transaction then commits.
    void aStopOfTheWaitBeforeTheSwitchChangesNothing()
    {
        if (python3().isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(copyTree(site.folder(), other, {ProjectLock::fileName()}));
        const QString target = site.folder();
        const QString ledger = target + "/ledger.db";
        QVERIFY(makeLedger(ledger, QString(), 0));
        closeProjectConnection();
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", target, "copy", {"hold", "cancel"}));
        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 1, Commit::WhenTold));
        saving.write("\n");
        QVERIFY(saving.waitForFinished(30000));
        QCOMPARE(QString::fromLocal8Bit(saving.readAllStandardOutput()),
                 QString("saved %1 \n").arg(int(fileManager::CANCELLED)));
        writer.write("\n");
        QCOMPARE(firstLineOf(writer), QByteArray("committed\n"));
        QVERIFY(writer.waitForFinished(10000));
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        after.remove("/ledger.db"); // the committed row
        before.remove("/ledger.db");
        QCOMPARE(after, before);
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(countIn(ledger, "select count(*) from t"), 1);
    }

    // A program that opens the database for each commit (as the sqlite3
    // shell does) writes all along several Save As in a row: its path never
    // goes missing, not for a moment (a program would make a new database
    // there and fail on its table), each of its commits is in the user's
    // database, the very file at its path and its only name, and nothing is
    // set aside beside it; also in a folder of the user's, which stays with
    // what else it holds. It commits every few milliseconds; many user
    // files make the moves after the switch take their time.
    void aWriterOpeningForEachCommitKeepsItsDatabase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ledger");
        QTest::newRow("rollback journal") << "delete" << "ledger.db";
        QTest::newRow("WAL") << "wal" << "ledger.db";
        QTest::newRow("WAL, in a folder of the user's") << "wal" << "data/ledger.db";
        QTest::newRow("rollback journal, in a folder of the user's") << "delete" << "data/ledger.db";
    }

    void aWriterOpeningForEachCommitKeepsItsDatabase()
    {
        QFETCH(QString, mode);
        QFETCH(QString, ledger);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode, ledger);
        QVERIFY(!target.isEmpty());
        for (int i = 0; i < 400; ++i)
            QVERIFY(writeFileBytes(target + QString("/note%1.txt").arg(i), "a note"));
        const QString path = target + '/' + ledger;
        const QString folder = QFileInfo(path).path();
        QVERIFY(writeFileBytes(folder + "/readme.txt", "the ledger's"));
        const QString readmeId = fileIdOf(folder + "/readme.txt");
        const QString ledgerId = fileIdOf(path);
        const QString stop = site.app().filePath("stop-writing");

        QProcess writer;
        QVERIFY(startCommitsPerOpen(writer, path, stop));
        waits::PathWatch watch(path);

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        for (int again = 0; again < 2; ++again)
            session.saveAs(target);
        watch.stop();
        QVERIFY(writeFileBytes(stop, ""));
        QVERIFY(writer.waitForFinished(30000));
        const QByteArray said = writer.readAllStandardOutput();
        QVERIFY2(writer.exitCode() == 0 && said.startsWith("commits "), said.constData());
        const int commits = said.mid(8).trimmed().toInt();
        QVERIFY(commits > 0);
        QCOMPARE(user.told.size(), 3);
        for (const QString& told : qAsConst(user.told))
            QVERIFY2(told.startsWith("Save as project: The project was saved"), qPrintable(told));
        QVERIFY(watch.looks() > 0);
        QCOMPARE(watch.missing(), 0L);
        QCOMPARE(fileIdOf(path), ledgerId);
        QCOMPARE(countIn(path, "select count(*) from t"), 200 + commits);
        QCOMPARE(fileIdOf(folder + "/readme.txt"), readmeId);
        // SQLite may keep a -wal or -shm beside it; nothing is set aside.
        QCOMPARE(QDir(folder).entryList({"*before-save-as*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(besideOf(target), QStringList());
    }

    // A database another program keeps open in WAL mode, its last commit
    // still in the -wal: the Save As carries it with its -wal and -shm, the
    // very files, by a second name in the copy or, on a disk that refuses
    // hard links (after the first), moved right after the switch; the
    // program's commit is there once it closes, and no second name is left.
    void aDatabaseOpenInWalModeKeepsItsFiles_data()
    {
        QTest::addColumn<QStringList>("more");
        QTest::newRow("hard links") << QStringList();
        QTest::newRow("a disk that refuses hard links") << QStringList{"onelink"};
    }

    void aDatabaseOpenInWalModeKeepsItsFiles()
    {
        QFETCH(QStringList, more);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, "wal");
        QVERIFY(!target.isEmpty());
        const QString ledger = target + "/ledger.db";
        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 201, Commit::OnItsOwn));
        QCOMPARE(firstLineOf(writer), QByteArray("committed\n"));
        QStringList ids;
        for (const QString& file : {ledger, ledger + "-wal", ledger + "-shm"})
            ids << fileIdOf(file);
        QVERIFY(!ids.contains(QString()));

        QProcess saving;
        saving.start(BuildPaths::saveAs(), QStringList{site.filePath("site.prj"), target, "none"} + more);
        QVERIFY(saving.waitForFinished(30000));
        QCOMPARE(QString::fromLocal8Bit(saving.readAllStandardOutput()), QString("saved 0 \n"));
        QStringList now;
        for (const QString& file : {ledger, ledger + "-wal", ledger + "-shm"})
            now << fileIdOf(file);
        QCOMPARE(now, ids);
        endHelperProcess(writer);
        QCOMPARE(countIn(ledger, "select count(*) from t where x = 201"), 1);
        QCOMPARE(QDir(target).entryList({"ledger*"}, QDir::AllEntries | QDir::Hidden), QStringList{"ledger.db"});
        QCOMPARE(besideOf(target), QStringList());
    }

    // The lock a Save As takes on another program's database holds from
    // before the exchange until the database is in place: a third program's
    // write right before the exchange and right after it is kept out, for a
    // WAL database another program has open, whichever of it and its -shm
    // the folder lists first (a look into the -shm once the lock was taken
    // let go of it), and for one in rollback-journal mode.
    void theLockOverTheSwitchHolds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("first"); // what the folder lists first: "database" or "-shm"
        QTest::addColumn<QString>("stop");
        for (const char* stop : {"switch", "switched"}) {
            const QString at = QString(stop) == "switch" ? "right before the exchange" : "right after the exchange";
            QTest::newRow(qPrintable("WAL, the database listed first, " + at)) << "wal" << "database" << stop;
            QTest::newRow(qPrintable("WAL, its -shm listed first, " + at)) << "wal" << "-shm" << stop;
            QTest::newRow(qPrintable("rollback journal, " + at)) << "delete" << "database" << stop;
        }
    }

    void theLockOverTheSwitchHolds()
    {
        QFETCH(QString, mode);
        QFETCH(QString, first);
        QFETCH(QString, stop);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString name =
            mode == "wal" ? waits::nameListing(site.app().filePath("scratch"), first == "database") : "ledger.db";
        if (name.isEmpty())
            QSKIP("this filesystem lists every database name of the test and its -shm the other way round");
        const QString target = waits::makeTarget(site, mode, name);
        QVERIFY(!target.isEmpty());
        const QString ledger = target + '/' + name;
        // Another program keeps it open, its commit made.
        QProcess holder;
        QVERIFY(startTransaction(holder, ledger, 201, Commit::OnItsOwn));
        QCOMPARE(firstLineOf(holder), QByteArray("committed\n"));
        if (mode == "wal") {
            const bool databaseFirst = waits::listedBefore(target, name, name + "-shm");
            qInfo().noquote() << "the folder lists" << (databaseFirst ? name + " before its -shm" : "the -shm before " + name);
            QCOMPARE(databaseFirst ? QString("database") : QString("-shm"), first);
        }

        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, stop, {"hold"}));
        QCOMPARE(writeNow(ledger, 999), QByteArray("locked"));
        saving.write("\n");
        QVERIFY(saving.waitForFinished(30000));
        QCOMPARE(QString::fromLocal8Bit(saving.readAllStandardOutput()), QString("saved 0 \n"));
        endHelperProcess(holder);
        QCOMPARE(countIn(ledger, "select count(*) from t"), 201);
        QCOMPARE(integrityOf(ledger), QString("ok"));
        QCOMPARE(besideOf(target), QStringList());
    }

    // A program working inside the target (a script or the sqlite3 shell run
    // there) opens the database by its name in that folder, one connection
    // per commit, while another program keeps a connection open: after a
    // switch it would write into the replaced folder, beside the copy. The
    // Save As refuses, naming it, whether it worked there from the start
    // or entered right before the exchange (the switch is then undone); every
    // commit it was told of is in the database at the path, which is whole,
    // and the folder holds what it held.
    void aProgramWorkingInsideTheTargetIsNamed_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("since");
        for (const char* mode : {"wal", "delete"}) {
            const QString named = QString(mode) == "wal" ? "WAL" : "rollback journal";
            QTest::newRow(qPrintable(named + ", there from the start")) << mode << "start";
            QTest::newRow(qPrintable(named + ", there since right before the exchange")) << mode << "exchange";
        }
        // A disk that cannot exchange: the switch's two renames are undone.
        QTest::newRow("WAL, there since right before the two renames") << "wal" << "renames";
    }

    void aProgramWorkingInsideTheTargetIsNamed()
    {
        QFETCH(QString, mode);
        QFETCH(QString, since);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        const QString ledger = target + "/ledger.db";
        QVERIFY(writeFileBytes(target + "/notes.txt", "mine"));
        QVERIFY(execIn(target + "/QovFireSystem.db", "insert into ControllerInfo (ControllerID, ControllerName) values "
                                                     "(9, 'Other')"));
        const QString ledgerId = fileIdOf(ledger);
        QProcess holder;
        QVERIFY(startTransaction(holder, ledger, 201, Commit::OnItsOwn));
        QCOMPARE(firstLineOf(holder), QByteArray("committed\n"));
        const QString stop = site.app().filePath("stop-writing");
        QProcess writer;
        QString said;
        if (since == "start") {
            QVERIFY(startCommitsPerOpenIn(writer, target, "ledger.db", stop));
            project prj;
            RecordingUser user;
            ProjectSession session(&prj, &user);
            QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
            said = user.told.join('\n');
            QVERIFY2(said.contains("Nothing was copied."), qPrintable(said));
        } else {
            QProcess saving;
            const QStringList more = since == "renames" ? QStringList{"hold", "noexchange"} : QStringList{"hold"};
            QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "switch", more));
            QVERIFY(startCommitsPerOpenIn(writer, target, "ledger.db", stop));
            // On, and on again at the exchange that undoes the switch.
            saving.write(since == "renames" ? "\n" : "\n\n");
            QVERIFY(saving.waitForFinished(30000));
            said = QString::fromLocal8Bit(saving.readAllStandardOutput());
            said.remove(QRegularExpression("^between\n"));
            QVERIFY2(said.startsWith(QString("saved %1 ").arg(int(fileManager::FILE_COPYFAIL))), qPrintable(said));
        }
        const QString named = QString("the program python3 (process %1) works inside %2 (it is its working folder)")
                                  .arg(writer.processId())
                                  .arg(target);
        QVERIFY2(said.contains(named), qPrintable(said));
        QVERIFY2(said.contains(ledger + ": ") || said.contains(ledger + ", which"), qPrintable(said));
        // It commits on: its first commit, however long the machine's load
        // and SQLite's busy wait make it take.
        QVERIFY(saidFirst(writer, "writing\n"));
        const int commits = commitsOf(writer, stop);
        QVERIFY(commits > 0);
        endHelperProcess(holder);
        QCOMPARE(fileIdOf(ledger), ledgerId);
        QCOMPARE(countIn(ledger, "select count(*) from t"), 201 + commits);
        QCOMPARE(integrityOf(ledger), QString("ok"));
        // The project there stays.
        QCOMPARE(countIn(target + "/QovFireSystem.db", "select count(*) from ControllerInfo where ControllerID = 9"), 1);
        QCOMPARE(fileBytes(target + "/notes.txt"), QByteArray("mine"));
        QCOMPARE(QDir(target).entryList({"*before-save-as*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(besideOf(target), QStringList());
    }

    // A database written in the replaced folder after the switch (while the
    // Save As moves what the folder held) never takes the place of the one
    // at its path: it is kept beside, whole with its -wal and -shm, and
    // named; a journal there without its database is kept apart from the
    // database of its name, never placed beside it as its own.
    void aDatabaseWrittenInTheReplacedFolderIsKeptBeside_data() { addJournalModes(); }

    void aDatabaseWrittenInTheReplacedFolderIsKeptBeside()
    {
        QFETCH(QString, mode);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        QVERIFY(makeLedger(target + "/archive.db", mode, 7));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(writeFileBytes(target + '/' + name, name));
        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "move", {"hold"}));
        const QStringList beside = besideOf(target);
        QCOMPARE(beside.size(), 1);
        const QString replaced = QFileInfo(target).path() + '/' + beside.first();
        // A program writes a ledger of its own there, and keeps it open.
        QVERIFY(makeLedger(replaced + "/ledger.db", mode, 5));
        QProcess holder;
        QVERIFY(startTransaction(holder, replaced + "/ledger.db", 6, Commit::OnItsOwn));
        QCOMPARE(firstLineOf(holder), QByteArray("committed\n"));
        QVERIFY(writeFileBytes(replaced + "/archive.db-journal", QByteArray(512, 'j')));
        saving.write("\n");
        QVERIFY(saving.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
        QVERIFY2(said.startsWith("saved 0 \n"), qPrintable(said));
        QVERIFY2(said.contains("ledger.db was written in the replaced folder during the Save As: the database at its "
                               "path stays, and the one written there is kept beside it, whole, as "
                               "ledger.db.before-save-as."),
                 qPrintable(said));
        QVERIFY2(said.contains("archive.db-journal, a file SQLite keeps beside a database, was in the replaced folder "
                               "without its database: it is kept as archive.db-journal.before-save-as"),
                 qPrintable(said));
        endHelperProcess(holder);
        QCOMPARE(countIn(target + "/ledger.db", "select count(*) from t"), 200);
        QCOMPARE(integrityOf(target + "/ledger.db"), QString("ok"));
        QCOMPARE(countIn(target + "/ledger.db.before-save-as", "select count(*) from t"), 6);
        QCOMPARE(integrityOf(target + "/ledger.db.before-save-as"), QString("ok"));
        QVERIFY(!QFileInfo::exists(target + "/archive.db-journal"));
        QCOMPARE(fileBytes(target + "/archive.db-journal.before-save-as"), QByteArray(512, 'j'));
        QCOMPARE(countIn(target + "/archive.db", "select count(*) from t"), 7);
        QCOMPARE(besideOf(target), QStringList());
    }

    // Whatever is made in the replaced folder under the name of a database
    // the Save As carried (or of a file SQLite keeps beside it), before the
    // first move out of it, never takes the database's path: the database
    // there stays the very file, whole, and the entry made is kept beside
    // it; the words say which is which. So too where the Save As is cut
    // there and the next open finishes it.
    void anEntryMadeUnderACarriedDatabasesNameIsKeptBeside_data()
    {
        QTest::addColumn<QString>("database"); // the one carried
        QTest::addColumn<QString>("name"); // what is made
        QTest::addColumn<QString>("kind"); // what is made there
        QTest::addColumn<QString>("copyHolds"); // a file written into the copy meanwhile
        QTest::addColumn<bool>("cut");
        // A program keeps the database open in WAL mode, and the Save As
        // makes only one hard link: the database is not linked but moved,
        // with its folder where it is in one.
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("words");
        const QString made = "ledger.db was made in the replaced folder during the Save As, under the name of a "
                             "database the Save As carried: the database at its path stays, and the ";
        QTest::newRow("empty file") << "ledger.db" << "ledger.db" << "empty" << "" << false << false
                                    << made + "file made there is kept beside it as ledger.db.before-save-as.";
        QTest::newRow("text file") << "ledger.db" << "ledger.db" << "text" << "" << false << false
                                   << made + "file made there is kept beside it as ledger.db.before-save-as.";
        QTest::newRow("text file, moved") << "ledger.db" << "ledger.db" << "text" << "" << false << true
                                          << made + "file made there is kept beside it as ledger.db.before-save-as.";
        QTest::newRow("folder") << "ledger.db" << "ledger.db" << "folder" << "" << false << false
                                << made + "folder made there is kept beside it, whole, as ledger.db.before-save-as.";
        QTest::newRow("link") << "ledger.db" << "ledger.db" << "link" << "" << false << false
                              << made + "entry made there is kept beside it as ledger.db.before-save-as.";
        QTest::newRow("database") << "ledger.db" << "ledger.db" << "database" << "" << false << false
                                  << "ledger.db was written in the replaced folder during the Save As: the database "
                                     "at its path stays, and the one written there is kept beside it, whole, as "
                                     "ledger.db.before-save-as.";
        QTest::newRow("folder named as its journal")
            << "ledger.db" << "ledger.db-journal" << "folder" << "" << false << false
            << "ledger.db-journal, a folder under the name of a file SQLite keeps beside a database, was in the "
               "replaced folder without its database: it is kept, whole, as ledger.db-journal.before-save-as, apart "
               "from the database of its name.";
        QTest::newRow("database named as its WAL")
            << "ledger.db" << "ledger.db-wal" << "database" << "" << false << false
            << "ledger.db-wal, a file SQLite keeps beside a database, was in the replaced folder without its "
               "database: it is kept as ledger.db-wal.before-save-as, apart from the database of its name.";
        QTest::newRow("in a folder") << "data/ledger.db" << "data/ledger.db" << "text" << "" << false << false
                                     << "data/ledger.db was made in the replaced folder during the Save As, under the "
                                        "name of a database the Save As carried: the database at its path stays, and "
                                        "the file made there is kept beside it as data/ledger.db.before-save-as.";
        QTest::newRow("file over the folder that holds it")
            << "data/ledger.db" << "data" << "text" << "" << false << false
            << "data was made in the replaced folder during the Save As, under the name of the folder that holds "
               "data/ledger.db, a database the Save As carried: that folder stays at its path, and the file made "
               "there is kept beside it as data.before-save-as.";
        QTest::newRow("file over the folder that holds it, moved")
            << "data/ledger.db" << "data" << "text" << "" << false << true
            << "data was made in the replaced folder during the Save As, under the name of the folder that holds "
               "data/ledger.db, a database the Save As carried: that folder stays at its path, and the file made "
               "there is kept beside it as data.before-save-as.";
        // A database made in the replaced folder where the copy holds no
        // database at its path: the words say what the copy holds.
        QTest::newRow("database, the copy holding a WAL of its name")
            << "ledger.db" << "other.db" << "database" << "other.db-wal" << false << false
            << "other.db was in the replaced folder, and the saved project holds other.db-wal without a database of "
               "its name: SQLite would take it for this database's own, so the database is kept apart from it, "
               "whole, as other.db.before-save-as.";
        QTest::newRow("database, the copy holding a file of its name")
            << "ledger.db" << "other.db" << "database" << "other.db" << false << false
            << "other.db of the saved project stays at its path; the file of that name that was in the replaced "
               "folder is kept beside it as other.db.before-save-as.";
        QTest::newRow("cut, the next open finishes")
            << "ledger.db" << "ledger.db" << "text" << "" << true << false
            << "The saved project holds a database at ledger.db, which stays at its path; the file of that name that "
               "was in the replaced folder is kept beside it as ledger.db.before-save-as.";
    }

    void anEntryMadeUnderACarriedDatabasesNameIsKeptBeside()
    {
        QFETCH(QString, database);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, copyHolds);
        QFETCH(bool, cut);
        QFETCH(bool, moved);
        QFETCH(QString, words);
        if (moved && python3().isEmpty())
            QSKIP("no python3 here to keep the database open from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, "wal", database);
        QVERIFY(!target.isEmpty());
        const QString ledger = target + '/' + database;
        const QString ledgerId = fileIdOf(ledger).section(' ', 0, 0);
        for (const char* file : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(writeFileBytes(target + '/' + file, file));
        QProcess holder;
        if (moved) {
            QVERIFY(startTransaction(holder, ledger, 201, Commit::OnItsOwn));
            QCOMPARE(firstLineOf(holder), QByteArray("committed\n"));
        }
        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "move",
                             moved ? QStringList{"hold", "onelink"} : QStringList{"hold"}));
        const QStringList beside = besideOf(target);
        QCOMPARE(beside.size(), 1);
        const QString made = QFileInfo(target).path() + '/' + beside.first() + '/' + name;
        // A folder it emptied there goes first.
        QDir().rmdir(made);
        QVERIFY2(!QFileInfo::exists(made), "the carried database left the replaced folder before the first move");
        if (kind == "empty")
            QVERIFY(writeFileBytes(made, ""));
        else if (kind == "text")
            QVERIFY(writeFileBytes(made, "not a database"));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(made) && writeFileBytes(made + "/inside.txt", "inside"));
        else if (kind == "link")
            QVERIFY(QFile::link("elsewhere.db", made));
        else
            QVERIFY(makeLedger(made, "wal", 5));
        if (!copyHolds.isEmpty())
            QVERIFY(writeFileBytes(target + '/' + copyHolds, "the copy's"));
        QString said;
        if (cut) {
            kill(saving);
            said = claim(target);
        } else {
            saving.write("\n");
            QVERIFY(saving.waitForFinished(30000));
            said = QString::fromLocal8Bit(saving.readAllStandardOutput());
            QVERIFY2(said.startsWith("saved 0 \n"), qPrintable(said));
        }
        QVERIFY2(said.contains(words), qPrintable(said));
        QVERIFY2(!said.contains("anew"), qPrintable(said));
        if (moved)
            endHelperProcess(holder);
        // The database at its path is the very file, every row in it.
        QCOMPARE(fileIdOf(ledger).section(' ', 0, 0), ledgerId);
        QCOMPARE(countIn(ledger, "select count(*) from t"), moved ? 201 : 200);
        QCOMPARE(integrityOf(ledger), QString("ok"));
        // What was made there is beside it, as it was made.
        const QString kept = target + '/' + name + ".before-save-as";
        const QFileInfo keptInfo(kept);
        if (kind == "empty" || kind == "text")
            QCOMPARE(fileBytes(kept), kind == "empty" ? QByteArray() : QByteArray("not a database"));
        else if (kind == "folder")
            QCOMPARE(fileBytes(kept + "/inside.txt"), QByteArray("inside"));
        else if (kind == "link")
            QVERIFY(keptInfo.isSymLink() && QFile::symLinkTarget(kept) == target + "/elsewhere.db");
        else
            QCOMPARE(countIn(kept, "select count(*) from t"), 5);
        QCOMPARE(keptInfo.isDir(), kind == "folder");
        if (!copyHolds.isEmpty())
            QCOMPARE(fileBytes(target + '/' + copyHolds), QByteArray("the copy's"));
        QStringList ledgers{"ledger.db"};
        if (name.contains("ledger"))
            ledgers << QFileInfo(name).fileName() + ".before-save-as";
        QCOMPARE(QFileInfo(ledger).dir().entryList({"ledger*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 ledgers);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A Save As cut right after its switch, its database's old names still
    // in the replaced folder: the next claim leaves the database one name,
    // at its path, whole, and nothing set aside.
    void aCutAfterTheSwitchLeavesTheDatabaseOneName()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, "delete");
        QVERIFY(!target.isEmpty());
        const QString ledger = target + "/ledger.db";
        const QString ledgerId = fileIdOf(ledger);
        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "switched"));
        kill(saving);
        QVERIFY(fileIdOf(ledger).endsWith(" links 2"));
        QVERIFY(!claim(target).isEmpty());
        QCOMPARE(fileIdOf(ledger), ledgerId);
        QCOMPARE(countIn(ledger, "select count(*) from t"), 200);
        QCOMPARE(QDir(target).entryList({"ledger*"}, QDir::AllEntries | QDir::Hidden), QStringList{"ledger.db"});
        QCOMPARE(besideOf(target), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_saveAsWait)
#include "tst_saveAsWait.moc"
