// Save As over a folder keeps what the folder held beside its project as the
// very files, and every claim finishes what a cut Save As left: against a
// real second program (qov_saveas held or killed between its steps), another
// program inside a write transaction, second users, a link to the project
// and a copy of the folders on another filesystem.

#include "DbContent.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "ForeignWriter.h"
#include "HelperProcess.h"
#include "OtherUserProgram.h"
#include "OtherUsers.h"
#include "RecordingUser.h"
#include "SaveAsSteps.h"
#include "SmallDisk.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/SaveAsBuild.h"
#include "Manager/SaveAsNames.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"
#include "Manager/logManager.h"
#include "Manager/project.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int controllers(const QString& folder, int id)
{
    return countIn(folder + "/QovFireSystem.db",
                   QString("select count(*) from ControllerInfo where ControllerID = %1").arg(id));
}

// What a Save As left inside `folder`: its mark, its builds (not its record
// of the copy, which stays with it).
QStringList insideOf(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList({".QovCfg.*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(ProjectLock::fileName());
    names.removeAll(SaveAsNames::Record);
    return names;
}

} // namespace

class tst_saveAsMove : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ProjectLock::setReadOnly(QString(), QString()); }

    // What is written into the target while a Save As over it is held
    // (while it copies, right after the exchange, while it moves the
    // folder's entries into the copy after two renames) is in the saved
    // project: a new file, a file an editor saves (a new file renamed over
    // the old), a line a program appends through a file it holds open (the
    // same file, its inode kept). A name written anew into the copy after
    // the switch keeps both files, and the Save As says where the earlier
    // one went.
    void filesWrittenDuringAHeldSaveAsStay_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("while it copies") << "copy" << true;
        QTest::newRow("right after the exchange") << "switched" << true;
        QTest::newRow("while it moves, after two renames") << "move" << false;
    }

    void filesWrittenDuringAHeldSaveAsStay()
    {
        QFETCH(QString, stop);
        QFETCH(bool, exchange);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString target = site.folder();
        QVERIFY(writeFileBytes(target + "/notes.txt", "first draft"));
        QVERIFY(QDir().mkpath(target + "/reports") && writeFileBytes(target + "/reports/log.txt", "line 1\n"));
        QVERIFY(QDir().mkpath(target + "/letters") && writeFileBytes(target + "/letters/a.txt", "dear"));
        const QString logId = fileIdOf(target + "/reports/log.txt");
        closeProjectConnection();
        // A program that keeps its log open.
        QFile log(target + "/reports/log.txt");
        QVERIFY(log.open(QIODevice::Append));

        QProcess saving;
        QStringList more{"hold"};
        if (!exchange)
            more << "noexchange";
        QVERIFY(startStopped(saving, other + "/site.prj", target, stop, more));
        QVERIFY(writeFileBytes(target + "/late.txt", "written during the Save As"));
        QVERIFY(writeFileBytes(target + "/.notes.txt.swp", "second draft"));
        QCOMPARE(::rename(QFile::encodeName(target + "/.notes.txt.swp").constData(),
                          QFile::encodeName(target + "/notes.txt").constData()),
                 0);
        QVERIFY(log.write("line 2\n") == 7 && log.flush());
        saving.write("\n");
        QVERIFY(saving.waitForFinished(30000));
        log.close();
        const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
        QVERIFY2(said.startsWith("saved 0 \n"), qPrintable(said));

        QCOMPARE(controllers(target, 5), 1);
        QCOMPARE(fileBytes(target + "/late.txt"), QByteArray("written during the Save As"));
        QCOMPARE(fileBytes(target + "/notes.txt"), QByteArray("second draft"));
        QCOMPARE(fileBytes(target + "/reports/log.txt"), QByteArray("line 1\nline 2\n"));
        QCOMPARE(fileIdOf(target + "/reports/log.txt"), logId);
        QCOMPARE(fileBytes(target + "/letters/a.txt"), QByteArray("dear"));
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(insideOf(target), QStringList());
        if (stop == "switched") {
            // notes.txt was written anew into the copy: the earlier one is kept.
            QCOMPARE(fileBytes(target + "/notes.txt.before-save-as"), QByteArray("first draft"));
            QVERIFY2(said.contains("notes notes.txt was written anew during the Save As; the file it held before is "
                                   "kept beside it as notes.txt.before-save-as."),
                     qPrintable(said));
        } else if (stop == "copy") {
            QVERIFY(!QFileInfo::exists(target + "/notes.txt.before-save-as"));
        }
    }

    // A program whose working folder is the target writes files and
    // folders by relative path all through a Save As over it: after the
    // switch its folder is the replaced one. Every file it wrote is kept:
    // moved into the saved project, or (while it still writes) in the
    // replaced folder the end line names, which the next claim empties into
    // the project and removes.
    void aProgramWritingInTheTargetLosesNothing()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(writeFileBytes(target + "/notes.txt", "mine"));
        QTemporaryDir outside;
        const QString stop = outside.filePath("stop");
        const QString list = outside.filePath("written");
        // Three writers; each lists a name once its file is written whole.
        QProcess writer;
        writer.setWorkingDirectory(target);
        writer.start("sh", {"-c", "w() { i=0; exec 3>>\"$2.$1\"; while [ ! -e \"$3\" ]; do i=$((i+1)); n=\"$1$i\";"
                                  " if echo \"$n\" > \"$n\" 2>/dev/null; then echo \"$n\" >&3; fi;"
                                  " if [ $((i % 20)) -eq 0 ] && mkdir \"d$n\" 2>/dev/null"
                                  " && echo \"d$n/f\" > \"d$n/f\" 2>/dev/null; then echo \"d$n/f\" >&3; fi;"
                                  " done; }; w a \"$1\" \"$2\" & w b \"$1\" \"$2\" & w c \"$1\" \"$2\" & wait",
                            "writer", list, stop});
        QVERIFY(writer.waitForStarted(10000));
        const auto written = [&]() {
            QStringList names;
            for (const char* part : {".a", ".b", ".c"})
                names += QString::fromLatin1(fileBytes(list + part)).split('\n', Qt::SkipEmptyParts);
            return names;
        };
        const auto writtenReach = [&](int count) {
            for (int waited = 0; waited < 10000 && written().size() < count; waited += 10)
                QThread::msleep(10);
            return written().size() >= count;
        };
        QVERIFY(writtenReach(300));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QCOMPARE(user.told.size(), 1);
        const QString said = user.told.first();
        QVERIFY2(said.startsWith("Save as project: The project was saved to " + target), qPrintable(said));
        // The end line names the replaced folder where it stays, and only then.
        const QRegularExpression stays("Files were still being written into (\\S+), the folder of the project it "
                                       "replaced \\(a program may have it as its working folder\\): they are kept "
                                       "there, and the next open of (\\S+) moves them into the project\\.");
        const QRegularExpressionMatch named = stays.match(said);
        const QString left = named.hasMatch() ? named.captured(1) : QString();
        const QStringList beside = besideOf(target);
        // Where the replaced folder went, nothing more can be written there.
        if (!left.isEmpty())
            QVERIFY(writtenReach(written().size() + 300));
        QVERIFY(writeFileBytes(stop, ""));
        QVERIFY(writer.waitForFinished(10000));

        const auto lost = [&](const QStringList& places) {
            QStringList missing;
            for (const QString& name : written()) {
                bool found = false;
                for (const QString& place : places)
                    found = found || fileBytes(place + '/' + name) == (name + '\n').toLatin1();
                if (!found)
                    missing << name;
            }
            return missing.join(", ");
        };
        QCOMPARE(lost({target, left.isEmpty() ? target : left}), QString());
        QCOMPARE(beside, left.isEmpty() ? QStringList() : QStringList(QFileInfo(left).fileName()));
        if (named.hasMatch())
            QCOMPARE(named.captured(2), target);
        QCOMPARE(controllers(target, 5), 0);
        QCOMPARE(fileBytes(target + "/notes.txt"), QByteArray("mine"));

        // The next claim moves what stayed into the project, and the folder goes.
        const QString settled = claim(target);
        if (!left.isEmpty())
            QVERIFY2(settled.contains("The project a Save As replaced in " + target + ", left at " + left
                                      + ", is removed."),
                     qPrintable(settled));
        QCOMPARE(besideOf(target), QStringList());
        QVERIFY(!QFileInfo::exists(target + "/" + SaveAsNames::markName()));
        QCOMPARE(lost({target}), QString());
    }

    // A replaced folder that files keep arriving in (qov_saveas writes one
    // into it right before each rmdir, and writes its log again) stays with
    // them, named in the end line; the log written again takes its name,
    // each earlier one kept beside it and named. A second Save As there
    // meanwhile leaves both such folders; the next claim moves every file
    // into the project and both folders go, saying of each log it keeps
    // beside which one stays (it cannot know which came first).
    void filesStillArrivingAreMovedInByTheNextClaim()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), target, 5));
        closeProjectConnection();
        const QRegularExpression stays("Files were still being written into (\\S+), the folder of the project it "
                                       "replaced \\(a program may have it as its working folder\\): they are kept "
                                       "there, and the next open of " + QRegularExpression::escape(target)
                                       + " moves them into the project\\.");
        QStringList left;
        QString lastLog;
        for (int run = 0; run < 2; ++run) {
            QProcess saving;
            saving.start(BuildPaths::saveAs(), {site.filePath("site.prj"), target, "arriving"});
            QVERIFY(saving.waitForStarted(10000));
            const QString log = "log-" + QString::number(saving.processId());
            QVERIFY(saving.waitForFinished(30000));
            const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
            QVERIFY2(said.startsWith("saved 0 \nnotes "), qPrintable(said));
            for (auto it = stays.globalMatch(said); it.hasNext();)
                left << it.next().captured(1);
            left.removeDuplicates();
            QCOMPARE(left.size(), run + 1);
            QStringList beside;
            for (const QString& folder : left)
                beside << QFileInfo(folder).fileName();
            beside.sort();
            QCOMPARE(besideOf(target), beside);
            lastLog = log;
            if (run == 0) {
                // Seven rounds moved the log, the eighth's stays.
                QCOMPARE(fileBytes(target + '/' + log), QByteArray("7"));
                QCOMPARE(fileBytes(target + '/' + log + ".before-save-as-6"), QByteArray("6"));
                QVERIFY2(said.contains(log + " was written again during the Save As; the earlier file is kept beside "
                                             "it as " + log + ".before-save-as."),
                         qPrintable(said));
            }
        }
        QCOMPARE(controllers(target, 5), 0);

        const QString settled = claim(target);
        QVERIFY2(settled.contains("What was written into " + left.first()), qPrintable(settled));
        const QRegularExpression found(QRegularExpression::escape(lastLog)
                                       + " of the saved project stays at its path; the file of that name that was in "
                                         "the replaced folder is kept beside it as "
                                       + QRegularExpression::escape(lastLog) + "\\.before-save-as-\\d+\\.");
        QVERIFY2(found.match(settled).hasMatch(), qPrintable(settled));
        QVERIFY2(!settled.contains("anew"), qPrintable(settled));
        QCOMPARE(besideOf(target), QStringList());
        QVERIFY(!QFileInfo::exists(target + "/" + SaveAsNames::markName()));
        const QStringList late = QDir(target).entryList({"late-*"}, QDir::Files);
        // Eight rounds over each replaced folder, and eight more over the
        // first one by the second Save As's claim.
        QCOMPARE(late.size(), 24);
        for (const QString& name : late)
            QCOMPARE(fileBytes(target + '/' + name), name.toLatin1());
        // Every log written is kept: 1 to 8 of the first program, 1 to 16 of the second.
        QList<int> logs;
        for (const QString& name : QDir(target).entryList({"log-*"}, QDir::Files))
            logs << fileBytes(target + '/' + name).toInt();
        std::sort(logs.begin(), logs.end());
        QList<int> all;
        for (int n = 1; n <= 16; ++n)
            all << n << (n <= 8 ? n : 0);
        all.removeAll(0);
        std::sort(all.begin(), all.end());
        QCOMPARE(logs, all);
    }

    // An entry the target held beside its project that a path of the copy
    // takes (the copy's own file over the user's folder or file, its folder
    // over the user's file, a file inside a merged folder) is kept beside
    // it whole, the very entry, under a free name that says so, and the
    // Save As names it. A file every project holds (its settings) is the
    // replaced project's: the copy's takes its place, nothing kept.
    void aUsersEntryTheCopyDisplacesIsKept_data()
    {
        QTest::addColumn<QStringList>("copy");   // "path=bytes" the saved project holds
        QTest::addColumn<QStringList>("user");   // "path=bytes" the target holds beside its project
        QTest::addColumn<QStringList>("after");  // "path=bytes" the target holds after, the user's the very files
        QTest::addColumn<QString>("note");
        QTest::newRow("the copy's file over the user's folder")
            << QStringList{"reports=the copy's"} << QStringList{"reports/r.txt=r", "reports/2024/q1.txt=q1"}
            << QStringList{"reports=the copy's", "reports.before-save-as/r.txt=r",
                           "reports.before-save-as/2024/q1.txt=q1"}
            << "The saved project holds its own reports; the folder that was there is kept beside it, whole, as "
               "reports.before-save-as.";
        QTest::newRow("the copy's file over the user's file")
            << QStringList{"notes.txt=the copy's"} << QStringList{"notes.txt=mine"}
            << QStringList{"notes.txt=the copy's", "notes.txt.before-save-as=mine"}
            << "The saved project holds its own notes.txt; the file that was there is kept beside it as "
               "notes.txt.before-save-as.";
        QTest::newRow("the copy's folder over the user's file")
            << QStringList{"reports/x.txt=the copy's"} << QStringList{"reports=mine"}
            << QStringList{"reports/x.txt=the copy's", "reports.before-save-as=mine"}
            << "The saved project holds its own reports; the file that was there is kept beside it as "
               "reports.before-save-as.";
        QTest::newRow("the kept name taken")
            << QStringList{"notes.txt=the copy's"} << QStringList{"notes.txt=mine", "notes.txt.before-save-as=older"}
            << QStringList{"notes.txt=the copy's", "notes.txt.before-save-as=older", "notes.txt.before-save-as-2=mine"}
            << "The saved project holds its own notes.txt; the file that was there is kept beside it as "
               "notes.txt.before-save-as-2.";
        QTest::newRow("inside a merged folder")
            << QStringList{"csvconfig/x.csv=the copy's"} << QStringList{"csvconfig/x.csv=mine", "csvconfig/y.csv=y"}
            << QStringList{"csvconfig/x.csv=the copy's", "csvconfig/x.csv.before-save-as=mine", "csvconfig/y.csv=y"}
            << "The saved project holds its own csvconfig/x.csv; the file that was there is kept beside it as "
               "csvconfig/x.csv.before-save-as.";
        QTest::newRow("the project's settings")
            << QStringList{"SysSet.xml=<saved/>"} << QStringList{"SysSet.xml=<old/>"}
            << QStringList{"SysSet.xml=<saved/>"} << QString();
    }

    void aUsersEntryTheCopyDisplacesIsKept()
    {
        QFETCH(QStringList, copy);
        QFETCH(QStringList, user);
        QFETCH(QStringList, after);
        QFETCH(QString, note);
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), target, 5));
        const auto plant = [](const QString& folder, const QStringList& files) {
            for (const QString& file : files) {
                const QString path = folder + '/' + file.section('=', 0, 0);
                QFile::remove(path);
                if (!QDir().mkpath(QFileInfo(path).path()) || !writeFileBytes(path, file.section('=', 1).toUtf8()))
                    return false;
            }
            return true;
        };
        QVERIFY(plant(site.folder(), copy));
        QVERIFY(plant(target, user));
        QMap<QString, QString> ids; // content -> the user's file's id
        for (const QString& file : user)
            ids.insert(file.section('=', 1), fileIdOf(target + '/' + file.section('=', 0, 0)));
        closeProjectConnection();

        fileManager files;
        QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
        QCOMPARE(files.saveAsPrj(target, [](const QString&) { return true; }), fileManager::SUCCESS);
        QCOMPARE(files.notes(), note);
        QCOMPARE(controllers(target, 5), 0);
        for (const QString& file : after) {
            const QString path = target + '/' + file.section('=', 0, 0);
            QCOMPARE(fileBytes(path), file.section('=', 1).toUtf8());
            if (ids.contains(file.section('=', 1)))
                QCOMPARE(fileIdOf(path), ids.value(file.section('=', 1)));
        }
        QStringList kept = QDir(target).entryList({"*.before-save-as*"}, QDir::AllEntries | QDir::Hidden);
        kept += QDir(target + "/csvconfig").entryList({"*.before-save-as*"}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(kept.size(), after.filter(QRegularExpression("\\.before-save-as[^/]*=")).size()
                                  + (after.filter("reports.before-save-as/").isEmpty() ? 0 : 1));
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(insideOf(target), QStringList());
    }

    // Two Save As into one folder, the first held right after it judged the
    // place (a new folder, an empty one, a project it replaces without a
    // question) or once it made its build beside,
    // the second saving there meanwhile: the first asks the Replace question
    // naming the project it now finds; answered no, it changes nothing, the
    // second's project and log as saved; answered yes, it replaces them. A
    // first that finds a file of another program there instead refuses,
    // naming the folder; one whose build another program removed says so.
    // Nothing is left beside the folder or inside it.
    void twoSaveAsIntoOneFolder_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("answer");
        QTest::newRow("judged a new folder, answered no") << "judged" << "new" << "no";
        QTest::newRow("judged an empty folder, answered no") << "judged" << "empty" << "no";
        QTest::newRow("judged a project of its name, answered no") << "judged" << "project" << "no";
        QTest::newRow("its build made, answered no") << "made" << "new" << "no";
        QTest::newRow("judged a new folder, answered yes") << "judged" << "new" << "yes";
        QTest::newRow("judged a new folder, a file put there") << "judged" << "new" << "file";
        QTest::newRow("its build removed by another program") << "made" << "new" << "removed";
    }

    void twoSaveAsIntoOneFolder()
    {
        QFETCH(QString, stop);
        QFETCH(QString, place);
        QFETCH(QString, answer);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString target = site.app().filePath("Projects/copy");
        if (place == "empty")
            QVERIFY(QDir().mkdir(target));
        if (place == "project")
            QVERIFY(makeOther(site.folder(), target, 7));
        closeProjectConnection();
        QProcess first;
        QVERIFY(startStopped(first, other + "/site.prj", target, stop, {"hold", answer}));
        QString build;
        QMap<QString, QByteArray> second;
        if (answer == "removed") {
            QCOMPARE(besideOf(target).size(), 1);
            build = site.app().filePath("Projects/" + besideOf(target).first());
            QVERIFY(build.contains(".QovCfg-new-"));
            QVERIFY(QDir(build).removeRecursively());
        } else if (answer == "file") {
            QVERIFY(QDir().mkdir(target) && writeFileBytes(target + "/notes.txt", "another program's"));
        } else {
            fileManager files;
            QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
            QCOMPARE(files.saveAsPrj(target, [](const QString&) { return true; }), fileManager::SUCCESS);
            QCOMPARE(files.notes(), QString());
            second = folderBytes(target);
            second.remove('/' + ProjectLock::fileName());
            QVERIFY(second.contains("/Log.db") && second.contains("/site.prj"));
        }
        first.write("\n");
        QVERIFY(first.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(first.readAllStandardOutput());
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(insideOf(target), QStringList());
        if (answer == "removed") {
            QCOMPARE(said, QString("saved %1 Save As could not copy the project into %2: another program removed the "
                                   "copy Save As was building at %3. Nothing was copied.\n")
                               .arg(int(fileManager::FILE_COPYFAIL))
                               .arg(target, build));
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        if (answer == "file") {
            QCOMPARE(said, QString("saved %1 %2 changed while Save As copied the project (another Save As or program "
                                   "wrote there): nothing was copied, and what is there stays. Save As again to "
                                   "choose what to do with it.\n")
                               .arg(int(fileManager::TARGET_REFUSED))
                               .arg(target));
            QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"notes.txt"});
            return;
        }
        if (answer == "yes") {
            QCOMPARE(said, QString("asked site\nsaved 0 \n"));
            QCOMPARE(controllers(target, 5), 1);
            return;
        }
        QCOMPARE(said, QString("asked site\nsaved %1 \n").arg(int(fileManager::CANCELLED)));
        QMap<QString, QByteArray> now = folderBytes(target);
        now.remove('/' + ProjectLock::fileName());
        QCOMPARE(now, second);
    }

    // While the user answers the Replace question for the project in the
    // target, another program saves its own project there: the Save As asks
    // again, in the window's own question, naming the project it now finds;
    // answered no, it ends cancelled, the other program's project whole.
    void aProjectSavedThereWhileTheUserAnswersIsAskedAbout()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString target = site.app().filePath("Projects/third");
        QVERIFY(makeOther(site.folder(), target, 7));
        QVERIFY(QFile::rename(target + "/site.prj", target + "/third.prj"));
        closeProjectConnection();

        // Yes to the first question, once the other program saved; no after.
        struct Answering : RecordingUser
        {
            QString other;
            QString target;
            QString said;
            bool askReplaceProject(const QString& text) override
            {
                told << "Replace? " + text;
                if (!said.isEmpty())
                    return false;
                QProcess saving;
                saving.start(BuildPaths::saveAs(), {other + "/site.prj", target});
                saving.waitForFinished(30000);
                said = QString::fromLocal8Bit(saving.readAllStandardOutput());
                return true;
            }
        } user;
        user.other = other;
        user.target = target;
        project prj;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QCOMPARE(user.said, QString("asked third\nsaved 0 \n"));
        const QString question = "Replace? %1 holds the project \"%2\". Save As replaces it with this project: its "
                                 "controllers, settings and log there are lost; the other files and folders there "
                                 "stay, beside the saved project.\nReplace the project \"%2\"?";
        QCOMPARE(user.told, QStringList({question.arg(target, "third"), question.arg(target, "site"),
                                         "Save as project: Save As cancelled: nothing was copied."}));
        QCOMPARE(controllers(target, 5), 1);
        QCOMPARE(countIn(target + "/Log.db", "select count(*) from sqlite_master where name = 'Other_5'"), 1);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A project of the open one's name that another project folder's Save
    // As put there (a second window that saved first) is another project:
    // replaced only when the user says so. The folder's own copy, saved
    // again from the same project, is replaced without a question.
    void aProjectOfItsNameCopiedFromElsewhereIsAskedAbout()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString target = site.app().filePath("Projects/copy");
        closeProjectConnection();
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, other + "/site.prj", target));
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));

        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QCOMPARE(user.told.size(), 2);
        QVERIFY2(user.told.at(0).startsWith("Replace? " + target + " holds the project \"site\"."),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(user.told.at(1), QString("Save as project: Save As cancelled: nothing was copied."));
        QCOMPARE(controllers(target, 5), 1);

        QVERIFY(openThenSaveAs(session, user, other + "/site.prj", target));
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(controllers(target, 5), 1);
    }

    // Two programs Save As into one folder at once (a new folder, an empty
    // one), round after round: one saves; the other asks naming the project
    // it then finds there (answered no), finds that folder held, or finds
    // the build it had just made beside it taken by the other's claim as a
    // leftover; never both "saved", and the folder holds the one saved, whole.
    void twoSaveAsAtOnce_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("a new folder") << false;
        QTest::newRow("an empty folder") << true;
    }

    void twoSaveAsAtOnce()
    {
        QFETCH(bool, empty);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        closeProjectConnection();
        const QString saved = "saved 0 \n";
        for (int round = 0; round < 12; ++round) {
            const QString target = site.app().filePath(QString("Projects/copy%1").arg(round));
            if (empty)
                QVERIFY(QDir().mkdir(target));
            QProcess a;
            QProcess b;
            a.start(BuildPaths::saveAs(), {site.filePath("site.prj"), target, "none", "no"});
            b.start(BuildPaths::saveAs(), {other + "/site.prj", target, "none", "no"});
            QVERIFY(a.waitForFinished(30000) && b.waitForFinished(30000));
            const QString saidA = QString::fromLocal8Bit(a.readAllStandardOutput());
            const QString saidB = QString::fromLocal8Bit(b.readAllStandardOutput());
            const QString both = QString("round %1:\n%2\n%3").arg(round).arg(saidA, saidB);
            QVERIFY2((saidA == saved) != (saidB == saved), qPrintable(both));
            const QString lost = saidA == saved ? saidB : saidA;
            // The build it had just made taken for a leftover: before its lock
            // was held, or after.
            const QString taken = QString("saved %1 Save As could not copy the project into %2: another program "
                                          "(took the folder|removed the copy Save As was building at) %3/.%4.QovCfg-new-")
                                      .arg(int(fileManager::FILE_COPYFAIL))
                                      .arg(QRegularExpression::escape(target),
                                           QRegularExpression::escape(QFileInfo(target).path()),
                                           QRegularExpression::escape(QFileInfo(target).fileName()));
            QVERIFY2(QRegularExpression(QString("^(asked [^\n]*\n)+saved %1 \n$|^saved %2 ")
                                            .arg(int(fileManager::CANCELLED))
                                            .arg(int(fileManager::PRJ_HELD)))
                             .match(lost)
                             .hasMatch()
                         || QRegularExpression("^" + taken).match(lost).hasMatch(),
                     qPrintable(both));
            QCOMPARE(controllers(target, 5), saidB == saved ? 1 : 0);
            QVERIFY(QFileInfo(target + "/site.prj").isFile());
            QCOMPARE(countIn(target + "/Log.db", "select count(*) from sqlite_master where name = 'Other_5'"),
                     saidB == saved ? 1 : 0);
            QCOMPARE(besideOf(target), QStringList());
            QCOMPARE(insideOf(target), QStringList());
        }
    }

    // Another program's SQLite database in the target moves only whole and
    // never while that program is inside a write transaction, in either
    // journal mode: the Save As waits for it, saying so, then refuses naming
    // the file, nothing written; once that program committed, the Save As
    // carries the database (the very file) with all its rows, the committed
    // one too.
    void anotherProgramsTransactionIsNeverRolledBack_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("beside");
        QTest::newRow("rollback journal") << "delete" << "-journal";
        QTest::newRow("WAL") << "wal" << "-wal";
    }

    void anotherProgramsTransactionIsNeverRolledBack()
    {
        QFETCH(QString, mode);
        QFETCH(QString, beside);
        if (python3().isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), target, 5));
        const QString ledger = target + "/ledger.db";
        QVERIFY(makeLedger(ledger, mode, 200));
        const QString ledgerId = fileIdOf(ledger);
        closeProjectConnection();

        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 201, Commit::WhenTold));
        QVERIFY(QFileInfo::exists(ledger + beside));
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QCOMPARE(user.told, QStringList({"Wait: Save As waits for another program to end its write to " + ledger
                                             + ".\nCancel stops the Save As: nothing is changed.",
                                         "warning: Save As could not keep " + ledger + ", which " + target
                                             + " holds beside its project, in the copy: another program is inside "
                                               "a write transaction on this database and did not end it within 2 "
                                               "seconds; it is moved only whole, between transactions. Nothing was "
                                               "copied."}));
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        QCOMPARE(after, before);
        QCOMPARE(besideOf(target), QStringList());

        writer.write("\n");
        QCOMPARE(firstLineOf(writer), QByteArray("committed\n"));
        QVERIFY(writer.waitForFinished(10000));
        user.told.clear();
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(controllers(target, 5), 0);
        QCOMPARE(fileIdOf(ledger), ledgerId);
        QVERIFY(!QFileInfo::exists(ledger + "-journal"));
        QCOMPARE(countIn(ledger, "select count(*) from t"), 201);
        QCOMPARE(countIn(ledger, "select count(*) from t where x = 201"), 1);
    }

    // A write transaction another program opens on its database in the
    // target while a Save As there copies: the Save As waits for it right
    // before the switch and keeps any new one out until the database is
    // moved, so the transaction committed meanwhile is never rolled back; a
    // transaction still open when the wait ends refuses the Save As, naming
    // the file, the target as it was.
    void aTransactionOpenedDuringTheSaveAsIsKept_data()
    {
        QTest::addColumn<bool>("commits");
        QTest::newRow("committed while the Save As waits") << true;
        QTest::newRow("still open") << false;
    }

    void aTransactionOpenedDuringTheSaveAsIsKept()
    {
        QFETCH(bool, commits);
        if (python3().isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString target = site.folder();
        const QString ledger = target + "/ledger.db";
        QVERIFY(makeLedger(ledger, QString(), 200));
        closeProjectConnection();

        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", target, "copy", {"hold"}));
        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 201, Commit::WhenTold, 500));
        if (commits) {
            writer.write("\n");
            QVERIFY(writer.waitForBytesWritten(10000));
        }
        saving.write("\n");
        QVERIFY(saving.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
        if (!commits) {
            QCOMPARE(said, QString("saved %1 Save As could not put its copy in place in %2: %3: another program is "
                                   "inside a write transaction on this database and did not end it within 2 "
                                   "seconds; it is moved only whole, between transactions. Nothing was copied.\n")
                               .arg(int(fileManager::FILE_COPYFAIL))
                               .arg(target, ledger));
            QCOMPARE(controllers(target, 5), 0);
            writer.write("\n");
        } else {
            QCOMPARE(said, QString("saved 0 \n"));
            QCOMPARE(controllers(target, 5), 1);
        }
        QCOMPARE(firstLineOf(writer), QByteArray("committed\n"));
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(besideOf(target), QStringList());
        QVERIFY(!QFileInfo::exists(ledger + "-journal"));
        QCOMPARE(countIn(ledger, "select count(*) from t"), 201);
    }

    // A second user saving over a project of that user's: a file of a third
    // user in it stays that user's, the very file; a folder of a third user
    // it may not write (so may not move) refuses the Save As before anything
    // is written, naming it. Root saving over the same keeps that folder as
    // it was, the very folder.
    void secondUsersEntriesStayTheirs_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a third user's file") << false;
        QTest::newRow("a third user's folder") << true;
    }

    void secondUsersEntriesStayTheirs()
    {
        QFETCH(bool, folder);
        const OtherUserProgram saveAs(BuildPaths::saveAs());
        if (!saveAs.why().isEmpty())
            QSKIP(qPrintable(saveAs.why()));
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        const QString target = place.filePath("project");
        QVERIFY(makeOther(site.folder(), target, 5));
        const QString theirs = target + (folder ? "/shared" : "/memo.txt");
        if (folder)
            QVERIFY(QDir().mkpath(theirs) && writeFileBytes(theirs + "/plan.txt", "the plan"));
        else
            QVERIFY(writeFileBytes(theirs, "a memo"));
        QCOMPARE(QProcess::execute("chown", {"-R", "4251:4251", place.path()}), 0);
        QCOMPARE(QProcess::execute("chown", {"-R", "4252:4252", theirs}), 0);
        QCOMPARE(::chmod(QFile::encodeName(theirs).constData(), folder ? 0755 : 0644), 0);
        const QString theirId = fileIdOf(theirs);
        QCOMPARE(QProcess::execute("chmod", {"-R", "o+rX", site.folder()}), 0);
        openToOthers(site.folder());
        openToOthers(place.path());
        closeProjectConnection();
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        QProcess saving;
        saveAs.start(saving, 4251, {site.filePath("site.prj"), target});
        QVERIFY(saving.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(fileIdOf(theirs), theirId);
        if (!folder) {
            QCOMPARE(said, QString("saved 0 \n"));
            QCOMPARE(fileBytes(theirs), QByteArray("a memo"));
            QCOMPARE(controllers(target, 5), 0);
            return;
        }
        QCOMPARE(said, QString("saved %1 Save As could not keep %2, which %3 holds beside its project, in the copy: "
                               "it is a folder of another user that this user may not write, and so may not move "
                               "into the copy. Nothing was copied.\n")
                           .arg(int(fileManager::TARGET_REFUSED))
                           .arg(theirs, target));
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        QCOMPARE(after, before);

        // Root may move it, and does.
        fileManager files;
        QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
        QCOMPARE(files.saveAsPrj(target, [](const QString&) { return true; }), fileManager::SUCCESS);
        QCOMPARE(fileIdOf(theirs), theirId);
        QCOMPARE(fileBytes(theirs + "/plan.txt"), QByteArray("the plan"));
        QCOMPARE(controllers(target, 5), 0);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A Save As through a link to the project, cut right after the exchange
    // and between the two renames, is finished by the next claim through the
    // link (an open, the last project at start) as through the real folder:
    // the saved project there whole, nothing left beside the real folder,
    // and the next Save As through the link saves.
    void aTargetThroughALinkSettles_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("after the exchange") << "switched";
        QTest::newRow("between the two renames") << "halfway";
    }

    void aTargetThroughALinkSettles()
    {
        QFETCH(QString, stop);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(writeFileBytes(site.filePath("notes.txt"), "mine"));
        const QString link = site.app().filePath("site-link");
        QVERIFY(QFile::link(site.folder(), link));
        closeProjectConnection();
        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", link, stop));
        kill(saving);
        QCOMPARE(QFileInfo::exists(site.folder()), stop != "halfway");

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        if (stop == "halfway") {
            QVERIFY(session.openLast(link));
            QVERIFY2(user.told.size() == 1
                         && user.told.first().startsWith("Save as project: A Save As into " + site.folder()
                                                         + " was cut off with its copy whole: the copy is put in place."),
                     qPrintable(user.told.join('\n')));
        } else {
            const QString said = claim(link);
            QVERIFY2(said.startsWith("The project a Save As replaced in " + site.folder()), qPrintable(said));
        }
        QCOMPARE(besideOf(site.folder()), QStringList());
        QCOMPARE(controllers(site.folder(), 5), 1);
        QCOMPARE(fileBytes(site.filePath("notes.txt")), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(site.filePath(SaveAsNames::markName())));

        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), site.app().filePath("Projects/copy")));
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        // The project there now is the other one's copy (of the same name):
        // it is replaced only when the user says so.
        user.replace = true;
        QVERIFY(openThenSaveAs(session, user, site.app().filePath("Projects/copy/site.prj"), link));
        QVERIFY2(user.told.size() == 2 && user.told.at(0).startsWith("Replace? ")
                     && user.told.at(1).startsWith("Save as project: The project was saved"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(besideOf(site.folder()), QStringList());
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // What a cut Save As left, copied with its marks onto another filesystem
    // (another device number, as a disk mounted again gets), is settled there
    // by the next claim: the saved project whole, the user's file kept,
    // nothing left beside.
    void aMarkReadOnAnotherDeviceSettles_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("after the exchange") << "switched";
        QTest::newRow("between the two renames") << "halfway";
    }

    void aMarkReadOnAnotherDeviceSettles()
    {
        QFETCH(QString, stop);
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir here;
        const QString target = here.filePath("project");
        QVERIFY(makeOther(site.folder(), target, 6));
        QVERIFY(writeFileBytes(target + "/notes.txt", "mine"));
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        // Another filesystem: shared memory, or a small disk of root's.
        std::unique_ptr<QTemporaryDir> shm(new QTemporaryDir("/dev/shm/qov-mark-XXXXXX"));
        std::unique_ptr<SmallDisk> disk;
        struct stat a;
        struct stat b;
        QString there = shm->isValid() ? shm->path() : QString();
        QCOMPARE(::stat(QFile::encodeName(here.path()).constData(), &a), 0);
        if (there.isEmpty() || ::stat(QFile::encodeName(there).constData(), &b) != 0 || a.st_dev == b.st_dev) {
            disk.reset(new SmallDisk(32 << 20));
            if (!disk->isMounted())
                QSKIP(qPrintable("no other filesystem to copy the folders onto: " + disk->error()));
            there = disk->path();
            QCOMPARE(::stat(QFile::encodeName(there).constData(), &b), 0);
        }
        QVERIFY(a.st_dev != b.st_dev);
        closeProjectConnection();
        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", target, stop));
        kill(saving);
        QCOMPARE(QProcess::execute("cp", {"-a", here.path() + "/.", there}), 0);

        const QString moved = there + "/project";
        const QString said = claim(moved);
        QVERIFY2(said.contains("The project a Save As replaced in " + moved), qPrintable(said));
        QCOMPARE(besideOf(moved), QStringList());
        QCOMPARE(controllers(moved, 5), 1);
        QCOMPARE(controllers(moved, 6), 0);
        QCOMPARE(fileBytes(moved + "/notes.txt"), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(moved + "/" + SaveAsNames::markName()));
    }

    // A build whose name as a build never reached the disk (a power cut
    // before the folder holding it was synced) is found under the private
    // name it was made under, marked: the next claim removes it whole and
    // says so; the project there stays as it was.
    void aBuildUnderItsPrivateNameIsRemoved()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        closeProjectConnection();
        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", site.folder(), "database"));
        kill(saving);
        QCOMPARE(besideOf(site.folder()).size(), 1);
        const QString build = QFileInfo(site.folder()).path() + '/' + besideOf(site.folder()).first();
        QString made = build;
        made.replace(".QovCfg-build-", ".QovCfg-new-");
        QVERIFY(QDir().rename(build, made));

        const QString said = claim(site.folder());
        QCOMPARE(said, "The unfinished copy a Save As into " + site.folder() + " left at " + made + " is removed.");
        QCOMPARE(besideOf(site.folder()), QStringList());
        QCOMPARE(controllers(site.folder(), 5), 0);
    }

    // A Save As into an empty folder cut while its build's entries are
    // renamed out (the folder holds the copy's first files but no project
    // yet) is finished by the next claim before the folder is judged: a Save
    // As there, and the last project at start.
    void anEmptyFolderCutWhileItsBuildIsRenamedOut_data()
    {
        QTest::addColumn<QString>("claim");
        QTest::newRow("Save As") << "saveas";
        QTest::newRow("the last project at start") << "last";
    }

    void anEmptyFolderCutWhileItsBuildIsRenamedOut()
    {
        QFETCH(QString, claim);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QString empty = site.app().filePath("Projects/empty");
        QVERIFY(QDir().mkpath(empty));
        closeProjectConnection();
        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", empty, "out"));
        kill(saving);
        QVERIFY(QFileInfo::exists(empty + "/csvconfig"));
        QVERIFY(!QFileInfo::exists(empty + "/QovFireSystem.db"));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        const QString settled = "Save as project: A Save As into " + empty
            + " was cut off with its copy whole: the copy is put in place.";
        if (claim == "last") {
            QVERIFY(session.openLast(empty));
            QCOMPARE(user.told, QStringList(settled));
        } else {
            // The copy put in place is the other project's (of the same
            // name): it is replaced only when the user says so.
            user.replace = true;
            QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), empty));
            QVERIFY2(user.told.size() == 2 && user.told.at(0).startsWith("Replace? ")
                         && user.told.at(1).startsWith("Save as project: The project was saved")
                         && user.told.at(1).contains(settled.mid(QString("Save as project: ").size())),
                     qPrintable(user.told.join('\n')));
        }
        QCOMPARE(insideOf(empty), QStringList());
        QCOMPARE(controllers(empty, 5), claim == "last" ? 1 : 0);
        QCOMPARE(QDir(empty).entryList({"*.prj"}), QStringList("site.prj"));
    }

    // A Save As over the copy a Save As made before (a weekly backup)
    // replaces without a word each entry the copy brings that nobody
    // changed since that Save As put it there, by the record it left in
    // the copy, also where the source's version changed meanwhile; so too
    // an entry the same in kind and bytes as the copy's. An entry the user
    // changed or made there since, or any entry where the record is
    // missing, damaged or of another folder, and not the same, is kept
    // beside and named, as every entry of the user's.
    void anEntryItsCopyPutThereIsReplacedWithoutAWord_data()
    {
        QTest::addColumn<QString>("into");   // the first copy: into a "new" or an "empty" folder
        QTest::addColumn<QString>("change"); // what happens before the second Save As
        QTest::addColumn<QStringList>("kept"); // "name=bytes" or "name->link text" kept beside
        QTest::newRow("unchanged") << "new" << "" << QStringList();
        QTest::newRow("the source's version changed") << "new" << "source" << QStringList();
        QTest::newRow("the user's edit") << "new" << "edit" << QStringList{"notes.txt.before-save-as=my edit"};
        QTest::newRow("the user's edit in place, of the same size, its times set back")
            << "new" << "in place" << QStringList{"notes.txt.before-save-as=WEEK 1"};
        QTest::newRow("a new entry of the user's at that path")
            << "new" << "new entry" << QStringList{"notes.txt.before-save-as=a new note"};
        QTest::newRow("a file in a folder the user edited")
            << "new" << "edit inside" << QStringList{"reports/r.txt.before-save-as=my report"};
        QTest::newRow("a link the user pointed elsewhere")
            << "new" << "link" << QStringList{"latest.lnk.before-save-as->reports"};
        QTest::newRow("a link made again with the same text, the source changed")
            << "new" << "same link" << QStringList();
        QTest::newRow("no record, the source changed")
            << "new" << "no record" << QStringList{"notes.txt.before-save-as=week 1"};
        QTest::newRow("no record, the same bytes and link text") << "new" << "no record, same" << QStringList();
        QTest::newRow("a damaged record, the source changed")
            << "new" << "damaged" << QStringList{"notes.txt.before-save-as=week 1"};
        QTest::newRow("a record copied from another folder, the source changed")
            << "new" << "copied record" << QStringList{"notes.txt.before-save-as=week 1"};
        QTest::newRow("the copy moved to another folder, the source changed")
            << "new" << "moved" << QStringList{"notes.txt.before-save-as=week 1"};
        QTest::newRow("first into an empty folder, unchanged") << "empty" << "" << QStringList();
        QTest::newRow("first into an empty folder, the source changed") << "empty" << "source" << QStringList();
        QTest::newRow("first into an empty folder, the user's edit in place, its times set back")
            << "empty" << "in place" << QStringList{"notes.txt.before-save-as=WEEK 1"};
    }

    void anEntryItsCopyPutThereIsReplacedWithoutAWord()
    {
        QFETCH(QString, into);
        QFETCH(QString, change);
        QFETCH(QStringList, kept);
        TempProject site;
        QVERIFY(site.isValid());
        const auto encoded = [](const QString& path) { return QFile::encodeName(path); };
        const auto linkText = [&](const QString& path) {
            char text[256];
            const ssize_t got = ::readlink(encoded(path).constData(), text, sizeof text);
            return got < 0 ? QString("<no link>") : QString::fromUtf8(text, int(got));
        };
        QVERIFY(writeFileBytes(site.filePath("notes.txt"), "week 1"));
        QVERIFY(QDir().mkpath(site.filePath("reports")) && writeFileBytes(site.filePath("reports/r.txt"), "report"));
        QCOMPARE(::symlink("notes.txt", encoded(site.filePath("latest.lnk")).constData()), 0);
        QString target = site.app().filePath("Projects/backup");
        if (into == "empty")
            QVERIFY(QDir().mkpath(target));
        closeProjectConnection();
        fileManager files;
        QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
        QCOMPARE(files.saveAsPrj(target), fileManager::SUCCESS);
        QCOMPARE(files.notes(), QString());
        const QString record = target + '/' + SaveAsNames::Record;
        QVERIFY(QFileInfo(record).isFile());

        const auto sourceChanges = [&]() {
            return writeFileBytes(site.filePath("notes.txt"), "week 2, longer")
                && writeFileBytes(site.filePath("reports/r.txt"), "report 2")
                && QFile::remove(site.filePath("latest.lnk"))
                && ::symlink("reports", encoded(site.filePath("latest.lnk")).constData()) == 0;
        };
        QThread::msleep(20); // a later change gets a later time
        if (change == "source" || change == "same link" || change == "damaged" || change == "copied record"
            || change == "moved" || change == "no record") {
            if (change == "no record" || change == "damaged" || change == "copied record" || change == "moved") {
                // Only the notes change: the rest is the same in bytes and text.
                QVERIFY(writeFileBytes(site.filePath("notes.txt"), "week 2, longer"));
            } else {
                QVERIFY(sourceChanges());
            }
        }
        if (change == "edit") {
            QVERIFY(writeFileBytes(target + "/notes.txt", "my edit"));
        } else if (change == "in place") {
            struct stat before;
            QCOMPARE(::lstat(encoded(target + "/notes.txt").constData(), &before), 0);
            QFile notes(target + "/notes.txt");
            QVERIFY(notes.open(QIODevice::ReadWrite) && notes.write("WEEK 1") == 6);
            notes.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, encoded(target + "/notes.txt").constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        } else if (change == "new entry") {
            QVERIFY(QFile::remove(target + "/notes.txt") && writeFileBytes(target + "/notes.txt", "a new note"));
        } else if (change == "edit inside") {
            QVERIFY(writeFileBytes(target + "/reports/r.txt", "my report"));
        } else if (change == "link" || change == "same link") {
            QVERIFY(QFile::remove(target + "/latest.lnk"));
            QCOMPARE(::symlink(change == "link" ? "reports" : "notes.txt", encoded(target + "/latest.lnk").constData()),
                     0);
        } else if (change.startsWith("no record")) {
            QVERIFY(QFile::remove(record));
        } else if (change == "damaged") {
            QByteArray bytes = fileBytes(record);
            bytes[bytes.size() / 2] = bytes.at(bytes.size() / 2) == '1' ? '2' : '1';
            QVERIFY(writeFileBytes(record, bytes));
        } else if (change == "copied record") {
            const QString elsewhere = site.app().filePath("Projects/elsewhere");
            QCOMPARE(files.saveAsPrj(elsewhere), fileManager::SUCCESS);
            QVERIFY(QFile::remove(record) && QFile::copy(elsewhere + '/' + SaveAsNames::Record, record));
        } else if (change == "moved") {
            const QString moved = site.app().filePath("Projects/moved");
            QVERIFY(QDir().rename(target, moved));
            target = moved;
        }

        QCOMPARE(files.saveAsPrj(target), fileManager::SUCCESS);
        QCOMPARE(fileBytes(target + "/notes.txt"), fileBytes(site.filePath("notes.txt")));
        QCOMPARE(fileBytes(target + "/reports/r.txt"), fileBytes(site.filePath("reports/r.txt")));
        QCOMPARE(linkText(target + "/latest.lnk"), linkText(site.filePath("latest.lnk")));
        QStringList found;
        QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(".before-save-as"))
                continue;
            const QString name = path.mid(target.size() + 1);
            found << (it.fileInfo().isSymLink() ? name + "->" + linkText(path)
                                                : name + '=' + QString::fromUtf8(fileBytes(path)));
        }
        found.sort();
        kept.sort();
        QCOMPARE(found, kept);
        QStringList said;
        for (const QString& entry : kept)
            said << entry.section(QRegularExpression("=|->"), 0, 0);
        for (const QString& name : said)
            QVERIFY2(files.notes().contains("kept beside it as " + name + '.'), qPrintable(files.notes()));
        if (kept.isEmpty())
            QCOMPARE(files.notes(), QString());
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(insideOf(target), QStringList());
    }

    // An entry of the copy that the source now holds as another kind (a
    // folder become a file, a file become a folder) is replaced where all
    // of it is the earlier copy's own, unchanged; otherwise kept beside,
    // whole and named. Nothing stays beside the project, and no words
    // promise a next open's move.
    void anEntryOfAnotherKindInTheSourceReplacesTheCopys_data()
    {
        QTest::addColumn<QString>("entry");   // what becomes another kind: "reports" (a folder) or "notes.txt"
        QTest::addColumn<QString>("change");  // the user's change in the copy, before the second Save As
        QTest::addColumn<QStringList>("kept"); // "path=bytes" kept beside
        QTest::newRow("a folder become a file") << "reports" << "" << QStringList();
        QTest::newRow("a folder become a file, its copy's file edited")
            << "reports" << "reports/r.txt"
            << QStringList{"reports.before-save-as/2024/q1.txt=q1", "reports.before-save-as/r.txt=my change"};
        QTest::newRow("a folder become a file, the user's file in it")
            << "reports" << "reports/mine.txt"
            << QStringList{"reports.before-save-as/2024/q1.txt=q1", "reports.before-save-as/mine.txt=my change",
                           "reports.before-save-as/r.txt=report"};
        QTest::newRow("a file become a folder") << "notes.txt" << "" << QStringList();
        QTest::newRow("a file become a folder, the file edited")
            << "notes.txt" << "notes.txt" << QStringList{"notes.txt.before-save-as=my change"};
    }

    void anEntryOfAnotherKindInTheSourceReplacesTheCopys()
    {
        QFETCH(QString, entry);
        QFETCH(QString, change);
        QFETCH(QStringList, kept);
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(writeFileBytes(site.filePath("notes.txt"), "week 1"));
        QVERIFY(QDir().mkpath(site.filePath("reports/2024")) && writeFileBytes(site.filePath("reports/r.txt"), "report")
                && writeFileBytes(site.filePath("reports/2024/q1.txt"), "q1"));
        const QString target = site.app().filePath("Projects/backup");
        closeProjectConnection();
        fileManager files;
        QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
        QCOMPARE(files.saveAsPrj(target), fileManager::SUCCESS);
        if (change == "reports/mine.txt" && entry == "reports")
            QVERIFY(writeFileBytes(target + "/reports/mine.txt", "my change"));
        else if (!change.isEmpty())
            QVERIFY(writeFileBytes(target + '/' + change, "my change"));
        // The source's entry becomes the other kind.
        if (entry == "reports") {
            QVERIFY(QDir(site.filePath("reports")).removeRecursively());
            QVERIFY(writeFileBytes(site.filePath("reports"), "now a file"));
        } else {
            QVERIFY(QFile::remove(site.filePath("notes.txt")));
            QVERIFY(QDir().mkpath(site.filePath("notes.txt")) && writeFileBytes(site.filePath("notes.txt/a.txt"), "a"));
        }

        QCOMPARE(files.saveAsPrj(target), fileManager::SUCCESS);
        if (entry == "reports")
            QCOMPARE(fileBytes(target + "/reports"), QByteArray("now a file"));
        else
            QCOMPARE(fileBytes(target + "/notes.txt/a.txt"), QByteArray("a"));
        QStringList found;
        QDirIterator it(target, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(".before-save-as"))
                found << path.mid(target.size() + 1) + '=' + QString::fromUtf8(fileBytes(path));
        }
        found.sort();
        QCOMPARE(found, kept);
        if (!kept.isEmpty())
            QVERIFY2(files.notes().contains("kept beside it, whole, as " + entry + ".before-save-as.")
                         || files.notes().contains("kept beside it as " + entry + ".before-save-as."),
                     qPrintable(files.notes()));
        else
            QCOMPARE(files.notes(), QString());
        QVERIFY2(!files.notes().contains("next open"), qPrintable(files.notes()));
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(insideOf(target), QStringList());
        // The next open finds nothing to finish.
        QCOMPARE(claim(target), QString());
    }

    // Ten Save As in a row over one's own backup of a project whose notes
    // change each week, with a user's files, folders, a link and a
    // read-only folder beside it: no entry is ever kept beside, and each
    // says "saved" alone.
    void tenBackupsGatherNothing()
    {
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(writeFileBytes(site.filePath("notes.txt"), "week 0"));
        QVERIFY(writeFileBytes(site.filePath("plan.xlsx"), "a workbook"));
        QVERIFY(QDir().mkpath(site.filePath("reports/2024")) && writeFileBytes(site.filePath("reports/2024/q1.txt"), "q1"));
        QVERIFY(QDir().mkpath(site.filePath("archive")) && writeFileBytes(site.filePath("archive/old.txt"), "old"));
        QCOMPARE(::chmod(QFile::encodeName(site.filePath("archive")).constData(), 0555), 0);
        QCOMPARE(::symlink("notes.txt", QFile::encodeName(site.filePath("latest.lnk")).constData()), 0);
        const QString target = site.app().filePath("Projects/backup");
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        for (int week = 1; week <= 10; ++week) {
            QVERIFY(writeFileBytes(site.filePath("notes.txt"), QString("week %1").arg(week).toUtf8()));
            user.told.clear();
            session.saveAs(target);
            QVERIFY2(user.savedOnly() && !user.told.first().contains('\n'), qPrintable(user.told.join('\n')));
            QCOMPARE(fileBytes(target + "/notes.txt"), QString("week %1").arg(week).toUtf8());
            QCOMPARE(fileBytes(target + "/archive/old.txt"), QByteArray("old"));
        }
        QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.contains(".before-save-as"), qPrintable(path));
        }
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(::chmod(QFile::encodeName(site.filePath("archive")).constData(), 0755), 0);
    }
};

QTEST_GUILESS_MAIN(tst_saveAsMove)
#include "tst_saveAsMove.moc"
