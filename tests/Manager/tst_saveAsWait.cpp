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
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace waits {

// A copy of the test's project in Projects/other with `ledger.db` (200 rows,
// in `mode`) beside it: the target of the Save As.
QString makeTarget(const TempProject& site, const QString& mode)
{
    const QString target = site.app().filePath("Projects/other");
    const QString ledger = target + "/ledger.db";
    if (!copyTree(site.folder(), target, {ProjectLock::fileName()}) || !makeLedger(ledger, mode, 200))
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
    // shell does) writes all along the Save As: it never finds the path
    // empty (it would make a new database there and fail on its table), each
    // of its commits is in the user's database, the very file at its path,
    // and nothing is set aside beside it. It commits every few milliseconds;
    // many user files make the moves after the switch take their time.
    void aWriterOpeningForEachCommitKeepsItsDatabase_data() { addJournalModes(); }

    void aWriterOpeningForEachCommitKeepsItsDatabase()
    {
        QFETCH(QString, mode);
        if (python3().isEmpty())
            QSKIP("no python3 here to write from a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = waits::makeTarget(site, mode);
        QVERIFY(!target.isEmpty());
        for (int i = 0; i < 400; ++i)
            QVERIFY(writeFileBytes(target + QString("/note%1.txt").arg(i), "a note"));
        const QString ledger = target + "/ledger.db";
        const QString ledgerId = fileIdOf(ledger);
        const QString stop = site.app().filePath("stop-writing");

        QProcess writer;
        QVERIFY(startCommitsPerOpen(writer, ledger, stop));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QVERIFY(writeFileBytes(stop, ""));
        QVERIFY(writer.waitForFinished(30000));
        const QByteArray said = writer.readAllStandardOutput();
        QVERIFY2(writer.exitCode() == 0 && said.startsWith("commits "), said.constData());
        const int commits = said.mid(8).trimmed().toInt();
        QVERIFY(commits > 0);
        QVERIFY2(user.told.size() >= 1 && user.told.last().startsWith("Save as project: The project was saved"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(fileIdOf(ledger), ledgerId);
        QCOMPARE(countIn(ledger, "select count(*) from t"), 200 + commits);
        // SQLite may keep a -wal or -shm beside it; nothing is set aside.
        QCOMPARE(QDir(target).entryList({"*before-save-as*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(besideOf(target), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_saveAsWait)
#include "tst_saveAsWait.moc"
