// Save As over a folder that holds another program's SQLite database, that
// program a real second process: a write transaction it holds is waited for
// (said) in either journal mode, and a program that opens the database anew
// for each commit keeps writing into the very file at its path.

#include "FileBytes.h"
#include "HelperProcess.h"
#include "SaveAsSteps.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/fileManager.h"
#include "Manager/project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

namespace waits {

class User : public ProjectSession::User
{
public:
    QStringList told; // "title: text" of every box, and each wait said once

    bool askOpenReadOnly(const QString& title, const QString& text) override
    {
        told << title + ": " + text;
        return false;
    }
    bool askWriteHere(const QString&) override { return false; }
    bool askReplaceProject(const QString&) override { return true; }
    bool askRemove(const QString&, const QString&) override { return false; }
    void tell(const QString& title, const QString& text, bool) override { told << title + ": " + text; }
    bool showWait(const QString& text) override
    {
        if (told.value(told.size() - 1) != "Wait: " + text)
            told << "Wait: " + text;
        return true;
    }
    void endWait() override {}
    bool isBusy() override { return false; }
    void leaveProject() override {}
    void showProject() override {}
    void showAccess() override {}
};

int rowsIn(const QString& dbFile)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ledgerRows");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        if (db.open() && query.exec("select count(*) from t") && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("ledgerRows");
    return count;
}

ino_t inodeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A copy of the test's project in Projects/other with `ledger.db` (200 rows,
// in `mode`) beside it: the target of the Save As.
QString makeTarget(const TempProject& site, const QString& mode)
{
    const QString target = site.app().filePath("Projects/other");
    const QString ledger = target + "/ledger.db";
    if (!copyTree(site.folder(), target, {ProjectLock::fileName()}) || !execIn(ledger, "pragma journal_mode = " + mode)
        || !execIn(ledger, "create table t (x)")
        || !execIn(ledger, "with recursive c(i) as (select 1 union all select i + 1 from c where i < 200) "
                           "insert into t select i from c"))
        return QString();
    closeProjectConnection();
    return target;
}

} // namespace waits

class tst_saveAsWait : public QObject
{
    Q_OBJECT
private slots:
    // A write transaction that ends within the wait: the Save As says it
    // waits, waits (also in WAL mode, where no lock byte of the database file
    // tells of the writer) and then saves, the committed row kept.
    void aTransactionEndingWithinTheWaitIsWaitedFor_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rollback journal") << "delete";
        QTest::newRow("WAL") << "wal";
    }

    void aTransactionEndingWithinTheWaitIsWaitedFor()
    {
        QFETCH(QString, mode);
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        const QString ledger = target + "/ledger.db";
        const ino_t ledgerInode = waits::inodeOf(ledger);

        QProcess writer;
        writer.start(python, {"-c", "import sqlite3, sys, time\n"
                                    "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                    "db.execute('begin immediate')\n"
                                    "db.execute('insert into t values (201)')\n"
                                    "print('inside', flush=True)\n"
                                    "time.sleep(0.8)\n"
                                    "db.execute('commit')\n"
                                    "print('committed', flush=True)\n"
                                    "sys.stdin.readline()\n",
                              ledger});
        QCOMPARE(firstLineOf(writer), QByteArray("inside\n"));

        project prj;
        waits::User user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        user.told.clear();
        session.saveAs(target);
        // Said while the Save As waited, read then by its event loop.
        while (!writer.canReadLine() && writer.waitForReadyRead(10000)) {
        }
        QCOMPARE(writer.readLine(), QByteArray("committed\n"));
        QCOMPARE(user.told.size(), 2);
        QCOMPARE(user.told.at(0), "Wait: Save As waits for another program to end its write to " + ledger
                                      + ".\nCancel stops the Save As: nothing is changed.");
        QVERIFY2(user.told.at(1).startsWith("Save as project: The project was saved"), qPrintable(user.told.at(1)));
        endHelperProcess(writer);
        QCOMPARE(waits::inodeOf(ledger), ledgerInode);
        QCOMPARE(waits::rowsIn(ledger), 201);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A transaction begun while the Save As copies is met right before the
    // switch: the user's stop of that wait ends the Save As cancelled, its
    // copy gone and the target as it was; the transaction then commits.
    void aStopOfTheWaitBeforeTheSwitchChangesNothing()
    {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(copyTree(site.folder(), other, {ProjectLock::fileName()}));
        const QString target = site.folder();
        const QString ledger = target + "/ledger.db";
        QVERIFY(execIn(ledger, "create table t (x)"));
        closeProjectConnection();
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", target, "copy", {"hold", "cancel"}));
        QProcess writer;
        writer.start(python, {"-c", "import sqlite3, sys\n"
                                    "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                    "db.execute('begin immediate')\n"
                                    "db.execute('insert into t values (1)')\n"
                                    "print('inside', flush=True)\n"
                                    "sys.stdin.readline()\n"
                                    "db.execute('commit')\n"
                                    "print('committed', flush=True)\n",
                              ledger});
        QCOMPARE(firstLineOf(writer), QByteArray("inside\n"));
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
        QCOMPARE(waits::rowsIn(ledger), 1);
    }

    // A program that opens the database for each commit (as the sqlite3
    // shell does) writes all along the Save As: it never finds the path
    // empty (it would make a new database there and fail on its table), each
    // of its commits is in the user's database, the very file at its path,
    // and nothing is set aside beside it. It commits every few milliseconds;
    // many user files make the moves after the switch take their time.
    void aWriterOpeningForEachCommitKeepsItsDatabase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rollback journal") << "delete";
        QTest::newRow("WAL") << "wal";
    }

    void aWriterOpeningForEachCommitKeepsItsDatabase()
    {
        QFETCH(QString, mode);
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        for (int i = 0; i < 400; ++i)
            QVERIFY(writeFileBytes(target + QString("/note%1.txt").arg(i), "a note"));
        const QString ledger = target + "/ledger.db";
        const ino_t ledgerInode = waits::inodeOf(ledger);
        const QString stop = site.app().filePath("stop-writing");

        QProcess writer;
        writer.start(python, {"-c", "import os, sqlite3, sys, time\n"
                                    "n = 0\n"
                                    "while not os.path.exists(sys.argv[2]):\n"
                                    "    db = sqlite3.connect(sys.argv[1], timeout=20, isolation_level=None)\n"
                                    "    try:\n"
                                    "        db.execute('insert into t values (?)', (1000 + n,))\n"
                                    "    except Exception as e:\n"
                                    "        print('failed after', n, 'commits:', e, flush=True)\n"
                                    "        sys.exit(1)\n"
                                    "    finally:\n"
                                    "        db.close()\n"
                                    "    n += 1\n"
                                    "    time.sleep(0.003)\n"
                                    "    if n == 1:\n"
                                    "        print('writing', flush=True)\n"
                                    "print('commits', n, flush=True)\n",
                              ledger, stop});
        QCOMPARE(firstLineOf(writer), QByteArray("writing\n"));

        project prj;
        waits::User user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        user.told.clear();
        session.saveAs(target);
        QVERIFY(writeFileBytes(stop, ""));
        QVERIFY(writer.waitForFinished(30000));
        const QByteArray said = writer.readAllStandardOutput();
        QVERIFY2(writer.exitCode() == 0 && said.startsWith("commits "), said.constData());
        const int commits = said.mid(8).trimmed().toInt();
        QVERIFY(commits > 0);
        QVERIFY2(user.told.size() >= 1 && user.told.last().startsWith("Save as project: The project was saved"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(waits::inodeOf(ledger), ledgerInode);
        QCOMPARE(waits::rowsIn(ledger), 200 + commits);
        // SQLite may keep a -wal or -shm beside it; nothing is set aside.
        QCOMPARE(QDir(target).entryList({"*before-save-as*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(besideOf(target), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_saveAsWait)
#include "tst_saveAsWait.moc"
