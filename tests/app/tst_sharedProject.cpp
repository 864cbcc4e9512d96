// What two files, two programs or two users share stays whole, worked
// through the real window: a controller renumber whose commit another
// connection refuses, a project another program lets go while this one has
// it read-only, and a project folder this user cannot write.

#include "FileBytes.h"
#include "OtherUserProgram.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "ProjectHolder.h"
#include "TableWindow.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "TreeItems.h"

#include "COM/ProjectLock.h"
#include "Manager/fileManager.h"
#include "Manager/logManager.h"
#include "treeWidget.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kControllers{"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"};
// The folder the child run of unwritableFolderOpensReadOnly opens.
const char* const kChildFolder = "QOV_UNWRITABLE_FOLDER";

// The records of the log table of `id`, or "none" when there is none.
QStringList logOf(int id)
{
    logManager opener; // opens Log.db on its connection
    QSqlQuery query(QSqlDatabase::database(logManager::logConnection()));
    if (!query.exec(QString("select LogId, RecordType, RecordName, ControllerId from LogInfo_%1 order by Id").arg(id)))
        return {"none"};
    QStringList rows;
    while (query.next())
        rows << QString("%1|%2|%3|%4").arg(query.value(0).toString(), query.value(1).toString(),
                                           query.value(2).toString(), query.value(3).toString());
    return rows;
}

QStringList rootChildren(treeWidget* tree)
{
    return tree->topLevelItemCount() ? childCaptions(tree->topLevelItem(0)) : QStringList();
}

} // namespace

// The run as another user that unwritableFolderOpensReadOnly starts: the
// window on a folder that user may read but not write.
class UnwritableFolderChild : public QObject
{
    Q_OBJECT
private slots:
    void opensReadOnlyAndChangesNothing()
    {
        const QString folder = qEnvironmentVariable(kChildFolder);
        TempAppDir app;
        QVERIFY(app.isValid());
        QCOMPARE(fileManager::setLastPrjName(folder), fileManager::SUCCESS);
        const QMap<QString, QByteArray> files = folderBytes(folder);
        QVERIFY(files.contains("/QovFireSystem.db"));

        ModalDriver driver;
        TestWindow w;
        QCOMPARE(driver.boxes().size(), 1);
        const ModalDriver::Box told = driver.boxes().at(0);
        QCOMPARE(told.title, QString("Project folder read-only"));
        QVERIFY2(told.text.contains(QString("the project folder %1 cannot be written: Permission denied").arg(folder)),
                 qPrintable(told.text));
        QVERIFY(!told.text.contains("in use") && !told.text.contains("another program"));
        QVERIFY2(w.window.windowTitle().contains("read-only"), qPrintable(w.window.windowTitle()));
        QCOMPARE(w.rootChildren(), kControllers);

        // An edit is refused with the folder's reason, and nothing changes.
        driver.answerBox(QMessageBox::Yes);
        driver.chooseMenu("Delete Panel");
        QVERIFY(rightClickItem(w.tree, {"10-Lumo8"}));
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 3; }));
        QVERIFY2(driver.boxes().at(2).text.startsWith("Deleting controller 10 could not be saved")
                     && driver.boxes().at(2).text.contains("cannot be written"),
                 qPrintable(driver.boxes().at(2).text));
        QCOMPARE(w.rootChildren(), kControllers);
        QCOMPARE(folderBytes(folder), files);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }
};

class tst_sharedProject : public QObject
{
    Q_OBJECT
private slots:
    // Edit Panel 1 -> 7 while another connection reads the project: the
    // commit over both files is refused, the user is told, and the tree,
    // the project and Log.db all keep controller 1 with its log. The same
    // edit once the reader is gone moves the controller and every record.
    void renumberRefusedAtCommitKeepsItsLog()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        const QStringList log = logOf(1);
        QCOMPARE(log.size(), 3);
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
            reader.setDatabaseName(fixture.filePath("QovFireSystem.db"));
            QSqlQuery read(reader);
            QVERIFY(reader.open() && read.exec("BEGIN") && read.exec("select count(*) from ControllerInfo")
                    && read.next());
            driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
            QVERIFY(w.menu(driver, {"1-Main"}, "Edit Panel"));
            QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }));
            QVERIFY2(driver.boxes().at(0).text.startsWith(
                         "The changes of controller 1 could not be saved; the stored value is kept."),
                     qPrintable(driver.boxes().at(0).text));
            read.exec("ROLLBACK");
            read.finish();
            reader.close();
        }
        QSqlDatabase::removeDatabase("reader");
        QCOMPARE(rootChildren(w.tree), kControllers);
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 1"), 1);
        QCOMPARE(logOf(1), log);
        QCOMPARE(logOf(7), QStringList{"none"});

        driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(w.menu(driver, {"1-Main"}, "Edit Panel"));
        QCOMPARE(rootChildren(w.tree), (QStringList{"2-Vela", "4-Remote", "7-Main", "10-Lumo8", "Zone"}));
        QCOMPARE(logOf(7), log);
        QCOMPARE(logOf(1), QStringList{"none"});
        QCOMPARE(driver.boxes().size(), 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // A log that a renumber of an older program left under another id (the
    // controller kept id 1, its log went to LogInfo_7, in a Log.db that
    // program wrote): the open puts it back and says so in its one box.
    void openPutsBackALogLeftUnderAnotherId()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QStringList log = logOf(1);
        QCOMPARE(log.size(), 3);
        QSqlQuery older(QSqlDatabase::database(logManager::logConnection()));
        QVERIFY(older.exec("alter table LogInfo_1 rename to LogInfo_7"));
        QVERIFY(older.exec("PRAGMA user_version = 1"));
        ModalDriver driver;
        TableWindow w;
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }));
        QCOMPARE(driver.boxes().at(0).text,
                 QString("The log of controller 1 (3 record(s)) lay under the id 7 in Log.db, left there by a "
                         "renumber that did not end; it is the log of controller 1 again."));
        QCOMPARE(logOf(1), log);
        QCOMPARE(logOf(7), QStringList{"none"});
        QCOMPARE(rootChildren(w.tree), kControllers);
    }

    // Read-only while another program held the project: once it lets go,
    // the window offers to write it. Taken: it writes, and it holds the
    // project now. Declined: it stays read-only, no refusal names the
    // program that is gone, and the project is free for the next one.
    void releasedProjectIsOfferedToWrite_data()
    {
        QTest::addColumn<bool>("take");
        QTest::newRow("written here") << true;
        QTest::newRow("kept read-only") << false;
    }

    void releasedProjectIsOfferedToWrite()
    {
        QFETCH(bool, take);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        auto other = std::make_unique<ProjectHolder>(fixture.folder());
        QVERIFY2(other->holds(), qPrintable(other->line() + other->errorText()));
        const QString gone = QString("process %1").arg(other->pid());
        ModalDriver driver;
        driver.answerBox(QMessageBox::Open);
        TestWindow w;
        QCOMPARE(driver.boxes().size(), 1);
        QVERIFY(w.window.windowTitle().contains("read-only"));
        QVERIFY(ProjectLock::writeRefusal().contains(gone));

        other.reset();
        driver.answerBox(take ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 2; }));
        const ModalDriver::Box offer = driver.boxes().at(1);
        QCOMPARE(offer.title, QString("Project released"));
        QVERIFY2(offer.text.contains(fixture.folder()) && !offer.text.contains(gone), qPrintable(offer.text));
        QCOMPARE(offer.button, QString(take ? "Write Here" : "Stay Read-Only"));
        QCOMPARE(w.rootChildren(), kControllers);

        driver.answerBox(QMessageBox::Yes);
        driver.chooseMenu("Delete Panel");
        QVERIFY(rightClickItem(w.tree, {"10-Lumo8"}));
        if (take) {
            QVERIFY(ModalDriver::waitFor([&] { return !rootChildren(w.tree).contains("10-Lumo8"); }));
            QVERIFY(!w.window.windowTitle().contains("read-only"));
            QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 10"), 0);
            ProjectHolder next(fixture.folder());
            QVERIFY2(next.line().startsWith(QString("held %1 ").arg(::getpid())), qPrintable(next.line()));
            QCOMPARE(driver.boxes().size(), 3);
        } else {
            QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 4; }));
            const QString refused = driver.boxes().at(3).text;
            QVERIFY2(refused.startsWith("Deleting controller 10 could not be saved") && !refused.contains("process")
                         && refused.contains("open it again to write it"),
                     qPrintable(refused));
            QVERIFY(w.window.windowTitle().contains("read-only"));
            QCOMPARE(w.rootChildren(), kControllers);
            ProjectHolder next(fixture.folder());
            QVERIFY2(next.holds(), qPrintable(next.line()));
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // The last project's lock file is a link to its database (an unpacked
    // archive, a copy tool that keeps links): the window is told the lock
    // file is not used, opens the project read-only if asked, and every
    // file, the database first, stays byte for byte.
    void lockFileLinkLeavesEveryFileAsItIs_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("symbolic link") << true;
        QTest::newRow("hard link") << false;
    }

    void lockFileLinkLeavesEveryFileAsItIs()
    {
        QFETCH(bool, symbolic);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QByteArray database = QFile::encodeName(fixture.filePath("QovFireSystem.db"));
        const QByteArray lockFile = QFile::encodeName(fixture.filePath(ProjectLock::fileName()));
        QCOMPARE(symbolic ? ::symlink(database.constData(), lockFile.constData())
                          : ::link(database.constData(), lockFile.constData()),
                 0);
        const QMap<QString, QByteArray> files = folderBytes(fixture.folder());
        QVERIFY(files.value("/QovFireSystem.db").size() > 4096);

        ModalDriver driver;
        driver.answerBox(QMessageBox::Open);
        TestWindow w;
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Project not writable"));
        QVERIFY2(driver.boxes().at(0).text.contains(symbolic ? "is a symbolic link; it is not used"
                                                             : "it is a hard link to another file"),
                 qPrintable(driver.boxes().at(0).text));
        QVERIFY(w.window.windowTitle().contains("read-only"));
        QCOMPARE(w.rootChildren(), kControllers);
        QVERIFY(w.clickItem({"1-Main", "Loop", "Loop1"}));
        QCOMPARE(folderBytes(fixture.folder()), files);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // A folder the user may read but not write (a real second user, by
    // setpriv): it opens read-only with a box that says the folder cannot
    // be written, not that anyone uses it, and nothing of it changes.
    void unwritableFolderOpensReadOnly()
    {
        const OtherUserProgram self(QCoreApplication::applicationFilePath());
        if (!self.why().isEmpty())
            QSKIP(qPrintable(self.why()));
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir place;
        QVERIFY(place.isValid());
        QCOMPARE(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
        const QString folder = place.filePath("Site");
        QVERIFY(copyTree(fixture.folder(), folder));
        QVERIFY(QFileInfo(folder + "/QovFireSystem.db").isReadable());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFolder, folder);
        env.insert("HOME", QDir::tempPath());
        env.remove("XDG_RUNTIME_DIR");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        self.start(child, 4243);
        QVERIFY(child.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains("Totals: 3 passed, 0 failed, 0 skipped"), qPrintable(said));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(kChildFolder)) {
        UnwritableFolderChild child;
        return QTest::qExec(&child, argc, argv);
    }
    tst_sharedProject test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedProject.moc"
