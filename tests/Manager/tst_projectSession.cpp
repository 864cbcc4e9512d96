// The project's life without a window: the claim of a folder, read-only and
// its release, SQLite's recovery at the open and Save As made whole, against
// real second programs (qov_renumber and qov_saveas killed inside their work,
// qov_projectholder, flock), links, a bind mount and second users.

#include "DbContent.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "OtherUserProgram.h"
#include "OtherUsers.h"
#include "FileSizeLimit.h"
#include "HelperProcess.h"
#include "ProjectHolder.h"
#include "RecordingUser.h"
#include "SaveAsSteps.h"
#include "SmallDisk.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/AppDir.h"
#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/SaveAsBuild.h"
#include "Manager/SaveAsNames.h"
#include "Manager/dbManager.h"
#include "Manager/logManager.h"
#include "Manager/project.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <iostream>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The run as another user that reopenWritesOnceTheFilesMayBeWritten starts.
const char* const kChildFolder = "QOV_SESSION_CHILD_FOLDER";
// The run as another user that opens one project and prints what it was told.
const char* const kChildOpen = "QOV_SESSION_CHILD_OPEN";

PanelInfo controller(int id)
{
    PanelInfo info;
    info.id = id;
    info.name = QStringLiteral("Annex");
    info.type = Lumox_LPCB;
    info.machineType = Lumox_Repeater;
    return info;
}

// The journals SQLite keeps beside a folder's databases.
QStringList journals(const QString& folder)
{
    return QDir(folder).entryList({"*-journal", "*-mj*"}, QDir::Files | QDir::Hidden);
}

// Controller 3 with a log table: what qov_renumber renumbers over both files.
bool seedRenumber()
{
    logManager logs;
    return TempProject::exec("insert into ControllerInfo (ControllerID, ControllerName) values (3, 'three')")
        && logs.newDbTable(3);
}

// The files of `folder` that only this program writes, with their bytes:
// the databases, their journals and the lock file are SQLite's and the lock's.
QMap<QString, QByteArray> filesBesideDatabases(const QString& folder)
{
    QMap<QString, QByteArray> files = folderBytes(folder);
    for (auto it = files.begin(); it != files.end();) {
        const QString name = it.key();
        const bool sqlite = name.startsWith("/QovFireSystem.db") || name.startsWith("/Log.db")
            || name == "/" + ProjectLock::fileName();
        it = sqlite ? files.erase(it) : it + 1;
    }
    return files;
}

// The names in `folder`, journals and the lock file aside.
QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(ProjectLock::fileName());
    // The record a Save As leaves with its copy.
    names.removeAll(SaveAsNames::Record);
    for (const QString& journal : journals(folder))
        names.removeAll(journal);
    return names;
}

// The files under `folder`, by their names relative to it, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

// A controller renumber (3 to 7) in `folder` by a second program, killed
// inside its commit over both databases: their journals stay behind.
bool killRenumberInsideCommit(const QString& folder)
{
    QProcess other;
    other.start(BuildPaths::renumber(), {folder, "3", "7", "stop"});
    const QByteArray said = firstLineOf(other);
    kill(other);
    if (said != "between\n")
        qWarning().noquote() << "qov_renumber:" << said << other.readAllStandardError();
    return said == "between\n" && journals(folder).size() == 3;
}

// A second user of the group 4250 may write each of `names` in `folder`.
bool groupMemberWrites(const QString& folder, const QString& names)
{
    QProcess second;
    second.setWorkingDirectory(folder);
    second.start("setpriv", {"--reuid=4251", "--regid=4251", "--groups=4250", "sh", "-c",
                             "for name in " + names + "; do test -w \"$name\" || exit 1; done; echo writes"});
    return second.waitForFinished(10000) && second.readAllStandardOutput() == "writes\n";
}

int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A user's own entries in a project folder, none of them the project's: a
// file at the top (one named after the database), files in the project's
// folder and in one of the user's, an empty folder and a link leading to
// `outside`.
const QMap<QString, QByteArray> kUsersFiles{{"notes.txt", "mine"},
                                            {"QovFireSystem.db-backup", "a backup"},
                                            {"reports/notes.txt", "the report"},
                                            {"csvconfig/archive/x.csv", "1;2;3"}};

bool plantUsersEntries(const QString& folder, const QString& outside)
{
    for (auto it = kUsersFiles.begin(); it != kUsersFiles.end(); ++it) {
        const QString file = folder + '/' + it.key();
        if (!QDir().mkpath(QFileInfo(file).path()) || !writeFileBytes(file, it.value()))
            return false;
    }
    return QDir().mkpath(folder + "/drafts") && QFile::link(outside, folder + "/outside.lnk");
}

QString linkText(const QString& path)
{
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof(text));
    return size < 0 ? QString() : QFile::decodeName(QByteArray(text, int(size)));
}

// The first of the user's entries in `folder` that is not as planted; empty
// when all are.
QString usersEntryNotKept(const QString& folder, const QString& outside)
{
    for (auto it = kUsersFiles.begin(); it != kUsersFiles.end(); ++it) {
        if (fileBytes(folder + '/' + it.key()) != it.value())
            return it.key();
    }
    const QFileInfo drafts(folder + "/drafts");
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (!drafts.isDir() || drafts.isSymLink() || !QDir(drafts.filePath()).isEmpty(all))
        return "drafts";
    if (!QFileInfo(folder + "/outside.lnk").isSymLink() || linkText(folder + "/outside.lnk") != outside)
        return "outside.lnk";
    return QString();
}

// Lines with the ids of a Save As's reserved names made "<id>".
QStringList withoutIds(QStringList lines)
{
    static const QRegularExpression id("(QovCfg-(?:build|replaced)-)[0-9a-f]{16}");
    for (QString& line : lines)
        line.replace(id, "\\1<id>");
    return lines;
}

// The next claim of `target`, as every way the program comes to write a
// place makes it: the folder's, or (where it is missing) the place's.
QString claimPlace(const QString& target)
{
    if (!QFileInfo::exists(target)) {
        ProjectLock lock;
        QString settled;
        if (ProjectSession::claimFolder(target, lock, nullptr, &settled))
            return settled;
        return SaveAsBuild::settle(target);
    }
    return claim(target);
}

} // namespace

class tst_projectSession : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ProjectLock::setReadOnly(QString(), QString()); }

    // moved() tells any caller that the open project's folder moved: where
    // to when this program holds it, and "moved or deleted" when it is open
    // read-only (another program holds it); nothing once it is closed.
    void movedIsNoticed()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString folder = QFileInfo(site.folder()).canonicalFilePath();
        for (const bool readOnly : {false, true}) {
            const QString place = folder + (readOnly ? "-held" : "-moved");
            std::unique_ptr<ProjectHolder> other(readOnly ? new ProjectHolder(folder) : nullptr);
            QVERIFY(!other || other->holds());
            project prj;
            RecordingUser user;
            ProjectSession session(&prj, &user);
            QVERIFY(session.openProject(folder + "/site.prj"));
            QCOMPARE(session.title().endsWith(" - read-only"), readOnly);
            QCOMPARE(session.moved(), QString());

            QCOMPARE(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(place).constData()), 0);
            QCOMPARE(session.moved(), ProjectLock::movedWords(folder, readOnly ? QString() : place, false));
            QCOMPARE(::rename(QFile::encodeName(place).constData(), QFile::encodeName(folder).constData()), 0);
            QCOMPARE(session.moved(), QString());
            session.close();
            QCOMPARE(session.moved(), QString());
        }
    }

    // A writer killed inside a commit over both databases (a renumber): the
    // open, by Open or of the last project at start, lets SQLite roll it
    // back first, and the project opens as it was last stored.
    void openRollsBackACommitCutOff_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("Open") << false;
        QTest::newRow("the last project at start") << true;
    }

    void openRollsBackACommitCutOff()
    {
        QFETCH(bool, atStart);
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(seedRenumber());
        const QStringList db = dbContent(site.filePath("QovFireSystem.db"));
        const QStringList log = dbContent(site.filePath("Log.db"));
        closeProjectConnection();
        QVERIFY(killRenumberInsideCommit(site.folder()));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        if (atStart) {
            QVERIFY(session.openLast(site.folder()));
        } else {
            QVERIFY2(session.openProject(site.filePath("site.prj")), qPrintable(user.told.join('\n')));
        }
        QVERIFY2(user.told.isEmpty(), qPrintable(user.told.join('\n')));
        QVERIFY(!session.folder().isEmpty());
        QCOMPARE(journals(site.folder()), QStringList());
        QCOMPARE(dbContent(site.filePath("QovFireSystem.db")), db);
        QCOMPARE(dbContent(site.filePath("Log.db")), log);
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 3"), 1);
    }

    // Where this program may not write (another program holds the folder),
    // the journal stays: the open says what happened and what to do. A file
    // that is no database, or a damaged one, is refused. Every file is left
    // as it was.
    void refusedOpenLeavesTheFilesAsTheyAre_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("journal, held elsewhere") << "journal" << "its journal %1-journal is beside it: a program "
                                                                 "writing it was cut off inside a change";
        QTest::newRow("no database") << "foreign" << "file is not a database";
        QTest::newRow("damaged") << "damaged" << "malformed";
    }

    void refusedOpenLeavesTheFilesAsTheyAre()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(seedRenumber());
        closeProjectConnection();
        const QString dbFile = site.filePath("QovFireSystem.db");
        QProcess holder;
        if (fault == "journal") {
            QVERIFY(killRenumberInsideCommit(site.folder()));
            // A program that holds the folder's lock and writes nothing.
            holder.start("flock", {site.filePath(ProjectLock::fileName()), "sh", "-c", "echo held; exec sleep 60"});
            QCOMPARE(firstLineOf(holder), QByteArray("held\n"));
        } else if (fault == "foreign") {
            QVERIFY(writeFileBytes(dbFile, QByteArray(8192, 'x')));
        } else {
            QByteArray bytes = fileBytes(dbFile);
            bytes.replace(100, 12, QByteArray(12, '\xff'));
            QVERIFY(writeFileBytes(dbFile, bytes));
        }
        QMap<QString, QByteArray> before = folderBytes(site.folder());
        before.remove("/" + ProjectLock::fileName());

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(!session.openProject(site.filePath("site.prj")));
        QVERIFY2(user.told.last().contains(told.arg(dbFile)), qPrintable(user.told.join('\n')));
        QMap<QString, QByteArray> after = folderBytes(site.folder());
        after.remove("/" + ProjectLock::fileName());
        QCOMPARE(after, before);
        if (holder.state() == QProcess::Running)
            kill(holder);
    }

    // A Save As into a folder whose writer was killed inside a commit: the
    // journal left there is SQLite's to roll back before the copy replaces
    // the databases, so the folder holds the saved project alone.
    void saveAsOverACommitCutOffHoldsTheSavedProject()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(seedRenumber());
        closeProjectConnection();
        QVERIFY(killRenumberInsideCommit(site.folder()));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(other + "/site.prj"));
        session.saveAs(site.folder());
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(journals(site.folder()), QStringList());
        QCOMPARE(dbContent(site.filePath("QovFireSystem.db")), dbContent(other + "/QovFireSystem.db"));
        QCOMPARE(dbContent(site.filePath("Log.db")), dbContent(other + "/Log.db"));
    }

    // A Save As killed at each of its steps: over a project of another name
    // whose settings differ (the exchange, and the two renames a filesystem
    // without it takes), into a new folder and into an existing empty one.
    // The target then opens, with no question, as the whole old project or
    // the whole saved one, never a mix; the next claim of the place
    // completes or removes what the cut left beside or inside it (a line
    // says so), and nothing else: a file of the user's beside it stays, and
    // so do the user's own entries in a project folder, the very files (a
    // cut while they are carried into the copy leaves them whole, and their
    // second names in the build go). A Save As there then saves whole.
    void saveAsCutOffLeavesOneProjectWhole_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("into"); // "over", "over, no exchange", "new", "empty"
        QTest::addColumn<QString>("holds"); // "old", "new", "nothing"
        for (const char* stop : {"made", "copy", "database", "dbsync", "log", "logsync", "mark", "switch"})
            QTest::newRow(qPrintable(QString("over, ") + stop)) << stop << "over" << "old";
        for (const char* stop : {"switched", "move", "remove", "tidy"})
            QTest::newRow(qPrintable(QString("over, ") + stop)) << stop << "over" << "new";
        QTest::newRow("over, no exchange, halfway") << "halfway" << "over, no exchange" << "new";
        QTest::newRow("over, no exchange, remove") << "remove" << "over, no exchange" << "new";
        QTest::newRow("over, no exchange, move") << "move" << "over, no exchange" << "new";
        QTest::newRow("over, no exchange, mark") << "mark" << "over, no exchange" << "old";
        for (const char* stop : {"made", "copy", "database", "logsync", "mark"})
            QTest::newRow(qPrintable(QString("new folder, ") + stop)) << stop << "new" << "nothing";
        QTest::newRow("new folder, tidy") << "tidy" << "new" << "new";
        for (const char* stop : {"made", "copy", "log", "mark"})
            QTest::newRow(qPrintable(QString("empty folder, ") + stop)) << stop << "empty" << "nothing";
        for (const char* stop : {"out", "prj", "gone"})
            QTest::newRow(qPrintable(QString("empty folder, ") + stop)) << stop << "empty" << "new";
    }

    void saveAsCutOffLeavesOneProjectWhole()
    {
        QFETCH(QString, stop);
        QFETCH(QString, into);
        QFETCH(QString, holds);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(writeFileBytes(other + "/SysSet.xml", "<saved/>"));
        QVERIFY(QFile::rename(site.filePath("site.prj"), site.filePath("old.prj")));
        const QString target = into.startsWith("over") ? site.folder()
            : into == "new"                            ? site.app().filePath("Projects/copy")
                                                       : site.app().filePath("Projects/empty");
        if (into == "empty")
            QVERIFY(QDir().mkpath(target + "/minutes"));
        QVERIFY(writeFileBytes(site.app().filePath("Projects/site.notes"), "mine"));
        const QString outside = site.app().filePath("Projects/site.notes");
        const bool over = into.startsWith("over");
        QMap<QString, QString> ids;
        if (over) {
            QVERIFY(plantUsersEntries(target, outside));
            for (const QString& name : kUsersFiles.keys())
                ids.insert(name, fileIdOf(target + '/' + name));
        }
        const QStringList db = dbContent(site.filePath("QovFireSystem.db"));
        const QStringList log = dbContent(site.filePath("Log.db"));
        const QByteArray settings = fileBytes(site.filePath("SysSet.xml"));
        const QStringList newDb = dbContent(other + "/QovFireSystem.db");
        const QStringList newLog = dbContent(other + "/Log.db");
        QVERIFY(db != newDb && log != newLog);
        closeProjectConnection();

        QProcess saving;
        QStringList args{other + "/site.prj", target, stop};
        if (into.endsWith("no exchange"))
            args << "noexchange";
        saving.start(BuildPaths::saveAs(), args);
        const QByteArray said = firstLineOf(saving);
        QVERIFY2(said == "between\n", qPrintable(said + saving.readAllStandardError()));
        kill(saving);

        const QString words = claimPlace(target);
        QVERIFY2(words != "not claimed", qPrintable(words));
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(fileBytes(site.app().filePath("Projects/site.notes")), QByteArray("mine"));
        if (over) {
            QCOMPARE(usersEntryNotKept(target, outside), QString());
            for (const QString& name : kUsersFiles.keys())
                QCOMPARE(fileIdOf(target + '/' + name), ids.value(name));
        }
        if (holds == "nothing") {
            QVERIFY2(into == "empty" ? namesIn(target) == QStringList("minutes") : !QFileInfo::exists(target),
                     qPrintable(namesIn(target).join(", ")));
        } else {
            const bool saved = holds == "new";
            QCOMPARE(dbContent(target + "/QovFireSystem.db"), saved ? newDb : db);
            QCOMPARE(dbContent(target + "/Log.db"), saved ? newLog : log);
            QCOMPARE(fileBytes(target + "/SysSet.xml"), saved ? QByteArray("<saved/>") : settings);
            QCOMPARE(QDir(target).entryList({"*.prj"}), QStringList(saved ? "site.prj" : "old.prj"));
            QCOMPARE(journals(target), QStringList());
            QStringList names = namesIn(target);
            names.sort();
            QStringList whole{"Log.db", "QovFireSystem.db", "SysSet.xml", "csvconfig", saved ? "site.prj" : "old.prj"};
            if (into == "empty")
                whole << "minutes";
            if (over)
                whole << "notes.txt" << "QovFireSystem.db-backup" << "reports" << "drafts" << "outside.lnk";
            whole.sort();
            QCOMPARE(names, whole);
        }

        // The next Save As there asks nothing of the cut and saves whole.
        project prj;
        RecordingUser user;
        user.replace = true;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, other + "/site.prj", target));
        QVERIFY2(user.told.last().startsWith("Save as project: The project was saved")
                     && user.told.filter("Remove?").isEmpty(),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), newDb);
        QCOMPARE(dbContent(target + "/Log.db"), newLog);
        QCOMPARE(QDir(target).entryList({"*.prj"}), QStringList("site.prj"));
        QCOMPARE(besideOf(target), QStringList());
        QVERIFY(!QFileInfo::exists(target + "/" + SaveAsNames::markName()));
        if (over) {
            QCOMPARE(usersEntryNotKept(target, outside), QString());
            QCOMPARE(fileBytes(outside), QByteArray("mine"));
        }
    }

    // What a cut left is settled at the next open of the folder (Open, or
    // the last project at start where the cut left the folder missing) and
    // told in one line, without a question; the project opens whole, old or
    // saved, and the next open says nothing.
    void openSettlesWhatACutSaveAsLeft_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("words"); // %1 the target, %2 beside it, %3 the replaced name
        QTest::newRow("copy whole, not switched") << "mark" << false
                                                  << "The unfinished copy a Save As into %1 left at %2 is removed.";
        QTest::newRow("switched, replaced project beside") << "switched" << true
                                                           << "The project a Save As replaced in %1, left at %2, is "
                                                              "removed.";
        QTest::newRow("between the two renames")
            << "halfway" << true
            << "A Save As into %1 was cut off with its copy whole: the copy is put in place. The project a Save As "
               "replaced in %1, left at %3, is removed.";
        QTest::newRow("between the two renames, New of its name")
            << "halfway, new" << true
            << "A Save As into %1 was cut off with its copy whole: the copy is put in place. The project a Save As "
               "replaced in %1, left at %3, is removed.";
    }

    void openSettlesWhatACutSaveAsLeft()
    {
        QFETCH(QString, stop);
        QFETCH(bool, saved);
        QFETCH(QString, words);
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        closeProjectConnection();
        QProcess saving;
        QVERIFY(startStopped(saving, other + "/site.prj", site.folder(), stop.section(',', 0, 0)));
        kill(saving);
        QCOMPARE(QFileInfo::exists(site.folder()), !stop.startsWith("halfway"));
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QStringList told;
        if (stop == "halfway, new") {
            // New refuses the name, as for any folder there; the project there is the saved one.
            session.newProject("site", QString());
            told << "warning: " + ProjectSession::errorText(fileManager::DIR_EXIST);
            QVERIFY(session.openProject(site.filePath("site.prj")));
        } else if (stop == "halfway") {
            QVERIFY(session.openLast(site.folder()));
        } else {
            QVERIFY(session.openProject(site.filePath("site.prj")));
        }
        words.replace("%1", site.folder())
            .replace("%2", SaveAsBuild::besidePrefix(site.folder()) + "build-<id>")
            .replace("%3", SaveAsBuild::besidePrefix(site.folder()) + "replaced-<id>");
        told.prepend("Save as project: " + words);
        QCOMPARE(withoutIds(user.told), told);
        QCOMPARE(besideOf(site.folder()), QStringList());
        QVERIFY(!QFileInfo::exists(site.filePath(SaveAsNames::markName())));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 5"), saved ? 1 : 0);

        user.told.clear();
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QCOMPARE(user.told, QStringList());
    }

    // On a filesystem that cannot exchange, the two renames put the copy
    // in place and the replaced project goes. A folder of the user's under
    // a name like the one the target is renamed to is in no Save As's way
    // (the names a Save As takes hold an id of its own) and stays.
    void saveAsWithoutExchange()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(writeFileBytes(other + "/SysSet.xml", "<saved/>"));
        closeProjectConnection();
        const QString planted = SaveAsBuild::besidePrefix(site.folder()) + "replaced";
        QVERIFY(QDir().mkpath(planted) && writeFileBytes(planted + "/notes.txt", "mine"));

        QProcess saving;
        saving.start(BuildPaths::saveAs(), {other + "/site.prj", site.folder(), "", "noexchange"});
        QVERIFY(saving.waitForFinished(30000));
        QCOMPARE(saving.readAllStandardOutput(), QByteArray("saved 0 \n"));
        QCOMPARE(fileBytes(site.filePath("SysSet.xml")), QByteArray("<saved/>"));
        QCOMPARE(dbContent(site.filePath("QovFireSystem.db")), dbContent(other + "/QovFireSystem.db"));
        QCOMPARE(besideOf(site.folder()), QStringList(QFileInfo(planted).fileName()));
        QCOMPARE(fileBytes(planted + "/notes.txt"), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(site.filePath(SaveAsNames::markName())));
    }

    // What carries no mark of a build of its own is none of a Save As's:
    // folders under the reserved names (one holding a mark copied from a
    // real build of another target, under that build's id) are left as
    // they are by the open and by a Save As, which is not kept from
    // saving by them. A folder an older version's Save As left inside the
    // project is told once and left.
    void whatCarriesNoMarkStays()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        closeProjectConnection();
        // A real build's mark, copied.
        QProcess saving;
        const QString copy = site.app().filePath("Projects/copy");
        QVERIFY(startStopped(saving, other + "/site.prj", copy, "mark"));
        kill(saving);
        QCOMPARE(besideOf(copy).size(), 1);
        const QString realBuild = QFileInfo(copy).path() + '/' + besideOf(copy).first();
        const QString id = realBuild.right(16);
        const QByteArray mark = fileBytes(realBuild + "/" + SaveAsNames::markName());
        QVERIFY(!mark.isEmpty());
        QVERIFY(QDir(realBuild).removeRecursively());
        const QString beside = SaveAsBuild::besideName(site.folder(), id);
        const QString replaced = SaveAsBuild::replacedName(site.folder(), id);
        QVERIFY(QDir().mkpath(beside) && writeFileBytes(beside + "/thesis.txt", "chapter 1"));
        QVERIFY(QDir().mkpath(replaced) && writeFileBytes(replaced + "/" + SaveAsNames::markName(), mark));
        QVERIFY(writeFileBytes(site.filePath(SaveAsNames::markName()), mark));
        QVERIFY(QDir().mkpath(site.filePath(".QovCfg.save-as/files")));
        const auto watched = [&] {
            QMap<QString, QByteArray> files = folderBytes(beside);
            files.unite(folderBytes(replaced));
            return files;
        };
        const QMap<QString, QByteArray> before = watched();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QVERIFY2(user.told.size() == 1 && user.told.first().startsWith("Unfinished Save As: The folder " + site.folder()
                                                                       + " holds " + site.filePath(".QovCfg.save-as")),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(watched(), before);
        QCOMPARE(fileBytes(site.filePath(SaveAsNames::markName())), mark);

        QVERIFY(openThenSaveAs(session, user, other + "/site.prj", site.folder()));
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(watched(), before);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 5"), 1);
    }

    // A Save As holds its target as a writer while it writes: no other
    // program opens it half written.
    void saveAsHoldsItsTargetWhileItWrites()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/copy");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(!ProjectLock::hasLockFile(target));
        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "database"));

        ProjectLock lock;
        ProjectLock::Owner owner;
        QVERIFY(!ProjectSession::claimFolder(target, lock, &owner));
        QCOMPARE(owner.pid, saving.processId());
        ProjectHolder holder(target);
        QVERIFY(!holder.holds());
        kill(saving);
        QVERIFY(ProjectSession::claimFolder(target, lock, &owner));
    }

    // A symbolic link in the target under a name Save As writes (a
    // database to another project's or to the open project's own, a log to
    // a file outside, csvconfig to a shared folder) leads no write: the
    // copy is built beside and switched for the folder, and the replaced
    // project's removal takes the link, not what it leads to.
    void saveAsWritesNothingThroughALink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("to");
        QTest::newRow("database to another project") << "QovFireSystem.db" << "victim/QovFireSystem.db";
        QTest::newRow("database to the open project's") << "QovFireSystem.db" << "Projects/site/QovFireSystem.db";
        QTest::newRow("log to a file outside") << "Log.db" << "outside/plain.bin";
        QTest::newRow("csvconfig to a shared folder") << "csvconfig" << "groupCsv";
        QTest::newRow("the .prj to a file outside") << "site.prj" << "outside/plain.bin";
    }

    void saveAsWritesNothingThroughALink()
    {
        QFETCH(QString, name);
        QFETCH(QString, to);
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(makeOther(site.folder(), site.app().filePath("victim"), 6));
        QVERIFY(QDir().mkpath(site.app().filePath("outside")));
        QVERIFY(writeFileBytes(site.app().filePath("outside/plain.bin"), "not a project"));
        QVERIFY(copyTree(site.filePath("csvconfig"), site.app().filePath("groupCsv")));
        QVERIFY(writeFileBytes(site.app().filePath("groupCsv/spec_EN.csv"), "the group's own"));
        QCOMPARE(QProcess::execute("rm", {"-r", target + '/' + name}), 0);
        QVERIFY(QFile::link(site.app().filePath(to), target + '/' + name));
        closeProjectConnection();
        // Every file the link could lead a write to.
        const auto watched = [&] {
            QMap<QString, QByteArray> files;
            for (const QString& folder : {"target", "victim", "outside", "groupCsv"}) {
                const QMap<QString, QByteArray> in = folderBytes(site.app().filePath(folder));
                for (auto it = in.begin(); it != in.end(); ++it)
                    files.insert(folder + it.key(), it.value());
            }
            files.insert("site.db", fileBytes(site.filePath("QovFireSystem.db")));
            return files;
        };
        const QMap<QString, QByteArray> before = watched();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QMap<QString, QByteArray> after = watched();
        QMap<QString, QByteArray> expected = before;
        for (const QString& key : before.keys()) {
            if (key.startsWith("target/"))
                expected.remove(key);
        }
        for (const QString& key : after.keys()) {
            if (key.startsWith("target/"))
                after.remove(key);
        }
        QCOMPARE(after, expected);
        QVERIFY(!QFileInfo(target + '/' + name).isSymLink());
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(fileBytes(target + "/csvconfig/spec_EN.csv"), fileBytes(site.filePath("csvconfig/spec_EN.csv")));
    }

    // A snapshot of the target made of hard links (cp -al) keeps what it
    // held: the target's databases get files of their own.
    void saveAsLeavesAHardLinkedSnapshotAsItWas()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        const QString snapshot = site.app().filePath("snapshot");
        QVERIFY(makeOther(site.folder(), target, 5));
        QCOMPARE(QProcess::execute("cp", {"-al", target, snapshot}), 0);
        const QMap<QString, QByteArray> before = folderBytes(snapshot);
        closeProjectConnection();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(folderBytes(snapshot), before);
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(dbContent(target + "/Log.db"), dbContent(site.filePath("Log.db")));
    }

    // Save As into an existing empty folder writes into that folder: a
    // group's setgid folder under umask 002 stays the group's (a second
    // user of the group writes the copy), a mounted disk stays mounted,
    // and a folder holding only a lock file or an empty folder is empty.
    void saveAsIntoAnExistingFolderKeepsIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a group's folder") << "group";
        QTest::newRow("a mounted disk") << "mount";
        QTest::newRow("only a lock file") << "lock";
        QTest::newRow("only an empty folder") << "folder";
    }

    void saveAsIntoAnExistingFolderKeepsIt()
    {
        QFETCH(QString, kind);
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        std::unique_ptr<SmallDisk> disk;
        QString target = place.filePath("empty");
        QVERIFY(QDir().mkpath(target));
        if (kind == "mount") {
            disk.reset(new SmallDisk(8 << 20));
            if (!disk->isMounted())
                QSKIP(qPrintable("no disk to mount: " + disk->error()));
            target = disk->path();
        } else if (kind == "group") {
            if (::geteuid() != 0)
                QSKIP("the folder is given to a group by root only");
            QCOMPARE(::chown(QFile::encodeName(target).constData(), uid_t(-1), 4250), 0);
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 02770), 0);
        } else if (kind == "lock") {
            QVERIFY(writeFileBytes(target + '/' + ProjectLock::fileName(), ""));
        } else {
            QVERIFY(QDir().mkpath(target + "/minutes"));
        }
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
        closeProjectConnection();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        const mode_t mask = ::umask(002);
        session.saveAs(target);
        ::umask(mask);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
        QCOMPARE(after.st_dev, before.st_dev);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(fileBytes(target + "/SysSet.xml"), fileBytes(site.filePath("SysSet.xml")));
        QCOMPARE(QDir(target).entryList({"*.prj"}), QStringList("site.prj"));
        if (kind != "group")
            return;
        for (const QString& name : {"QovFireSystem.db", "Log.db", "SysSet.xml", "csvconfig/spec_EN.csv"}) {
            struct stat file;
            QCOMPARE(::stat(QFile::encodeName(target + '/' + name).constData(), &file), 0);
            QCOMPARE(int(file.st_gid), 4250);
            QCOMPARE(int(file.st_mode & 07777), 0664);
        }
        const QString why = noOtherUsers();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        openToOthers(place.path());
        QVERIFY(groupMemberWrites(target, "QovFireSystem.db Log.db csvconfig"));
    }

    // A project whose own log is damaged is still copied out, into a new
    // folder or over a project: its project database whole, an empty log,
    // and the words say so.
    void saveAsCopiesAProjectWhoseLogIsDamaged_data()
    {
        QTest::addColumn<bool>("overProject");
        QTest::newRow("new folder") << false;
        QTest::newRow("over a project") << true;
    }

    void saveAsCopiesAProjectWhoseLogIsDamaged()
    {
        QFETCH(bool, overProject);
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(seedRenumber());
        const QString target = site.app().filePath("target");
        if (overProject)
            QVERIFY(makeOther(site.folder(), target, 5));
        closeProjectConnection();
        QByteArray bytes = fileBytes(site.filePath("Log.db"));
        bytes.replace(100, 12, QByteArray(12, '\xff'));
        QVERIFY(writeFileBytes(site.filePath("Log.db"), bytes));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QVERIFY2(user.told.size() == 1 && user.told.first().startsWith("Save as project: The project was saved")
                     && user.told.first().contains("The log " + site.filePath("Log.db") + " could not be read whole"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(dbContent(target + "/Log.db"), QStringList("user_version 0"));
        QCOMPARE(fileBytes(site.filePath("Log.db")), bytes);
    }

    // A project database damaged deep inside (a page no open reads, of a
    // table the program does not use) is not copied as it is: the Save As
    // fails on it and writes nothing, into a new folder or over a project.
    void saveAsRefusesADatabaseDamagedDeepInside_data()
    {
        QTest::addColumn<bool>("overProject");
        QTest::newRow("new folder") << false;
        QTest::newRow("over a project") << true;
    }

    void saveAsRefusesADatabaseDamagedDeepInside()
    {
        QFETCH(bool, overProject);
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        if (overProject)
            QVERIFY(makeOther(site.folder(), target, 5));
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());
        QVERIFY(TempProject::exec("create table filler (x)"));
        QVERIFY(TempProject::exec("insert into filler with recursive n(i) as (select 1 union all select i + 1 from n "
                                  "where i < 300) select randomblob(1000) from n"));
        closeProjectConnection();
        // The last page of the file: a page of filler's tree, never its root.
        QByteArray bytes = fileBytes(site.filePath("QovFireSystem.db"));
        const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
        QVERIFY(pageSize >= 512 && bytes.size() > 20 * pageSize);
        bytes.replace(bytes.size() - pageSize, 8, QByteArray(8, '\x7f'));
        QVERIFY(writeFileBytes(site.filePath("QovFireSystem.db"), bytes));

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(openThenSaveAs(session, user, site.filePath("site.prj"), target));
        QVERIFY2(user.told.size() == 1
                     && user.told.first().startsWith("warning: Save As could not copy the databases into " + target)
                     && user.told.first().endsWith("Nothing was copied."),
                 qPrintable(user.told.join('\n')));
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        QCOMPARE(after, before);
        QCOMPARE(besideOf(target), QStringList());
    }

    // A project another tool put into WAL mode after it was opened, its last
    // commit still in the WAL beside it: the copy holds that commit too.
    void saveAsCopiesTheCommitsOfADatabaseInWalMode()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        {
            QSqlDatabase tool = QSqlDatabase::addDatabase("QSQLITE", "walTool");
            tool.setDatabaseName(site.filePath("QovFireSystem.db"));
            QVERIFY(tool.open());
            QSqlQuery query(tool);
            QVERIFY(query.exec("PRAGMA journal_mode = WAL") && query.next() && query.value(0).toString() == "wal");
            QVERIFY(query.exec("PRAGMA wal_autocheckpoint = 0"));
            QVERIFY(query.exec("create table walOnly (x)") && query.exec("insert into walOnly values ('in the wal')"));
            query.finish();
            QVERIFY(QFileInfo(site.filePath("QovFireSystem.db-wal")).size() > 0);
            user.told.clear();
            session.saveAs(target);
            tool.close();
        }
        QSqlDatabase::removeDatabase("walTool");
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QVERIFY(dbContent(target + "/QovFireSystem.db").contains("walOnly:in the wal"));
    }

    // A target whose databases SQLite could not write as they are (damaged,
    // another text encoding, a log in UTF-16) is replaced whole by the copy
    // built beside it: no question beyond the project's own, and a full disk
    // during the build leaves it byte for byte as it was, the disk named.
    void saveAsReplacesABrokenTargetWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        QTest::newRow("damaged database") << "QovFireSystem.db" << "damaged";
        QTest::newRow("damaged log") << "Log.db" << "damaged";
        QTest::newRow("UTF-16 database") << "QovFireSystem.db" << "utf16";
        QTest::newRow("UTF-16 log") << "Log.db" << "utf16";
    }

    void saveAsReplacesABrokenTargetWhole()
    {
        QFETCH(QString, file);
        QFETCH(QString, fault);
        TempProject site;
        QVERIFY(site.isValid());
        SmallDisk disk(4 << 20);
        const bool full = disk.isMounted();
        const QString target = full ? disk.filePath("target") : site.app().filePath("target");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(TempProject::exec("create table filler as select * from DeviceInfo"));
        const QString broken = target + '/' + file;
        if (fault == "damaged") {
            QByteArray bytes = fileBytes(broken);
            bytes.replace(100, 12, QByteArray(12, '\xff'));
            QVERIFY(writeFileBytes(broken, bytes));
        } else {
            QVERIFY(QFile::remove(broken));
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "utf16");
            db.setDatabaseName(broken);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("PRAGMA encoding = 'UTF-16le'") && query.exec("create table ControllerInfo (ControllerID)"));
            query.clear();
            db.close();
        }
        QSqlDatabase::removeDatabase("utf16");
        closeProjectConnection();
        const QMap<QString, QByteArray> before = folderBytes(target);

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        if (full) {
            QVERIFY(disk.fillLeaving(QFileInfo(site.filePath("QovFireSystem.db")).size() / 2));
            user.told.clear();
            session.saveAs(target);
            QVERIFY2(user.told.size() == 1 && user.told.first().contains("No space left on device")
                         && user.told.first().endsWith("Nothing was copied."),
                     qPrintable(user.told.join('\n')));
            QMap<QString, QByteArray> after = folderBytes(target);
            after.remove('/' + ProjectLock::fileName());
            QCOMPARE(after, before);
            QCOMPARE(besideOf(target), QStringList());
            disk.makeRoom();
        }
        user.told.clear();
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(dbContent(target + "/Log.db"), dbContent(site.filePath("Log.db")));
        QCOMPARE(journals(target), QStringList());
        QCOMPARE(besideOf(target), QStringList());
    }

    // A full disk at each step of a Save As over an earlier copy that takes
    // room (its mark, a file, the project database, the log; the folder's
    // own links move into the copy, taking none): the words name the full
    // disk, the copy there stays byte for byte, and nothing of the Save As
    // is left beside it.
    void saveAsOnAFullDiskLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("what"); // what the words say could not be copied
        QTest::newRow("its mark") << "mark" << "the project";
        QTest::newRow("a file") << "file" << "";
        QTest::newRow("the database") << "database" << "the databases";
        QTest::newRow("the log") << "log" << "the databases";
    }

    void saveAsOnAFullDiskLeavesTheTargetAsItWas()
    {
        QFETCH(QString, step);
        QFETCH(QString, what);
        TempProject site;
        QVERIFY(site.isValid());
        SmallDisk disk(8 << 20);
        if (!disk.isMounted())
            QSKIP(qPrintable("no disk to mount: " + disk.error()));
        const QString target = disk.filePath("copy");
        QVERIFY(seedRenumber());
        closeProjectConnection();
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        session.saveAs(target);
        QVERIFY2(user.told.last().startsWith("Save as project: The project was saved"), qPrintable(user.told.join('\n')));
        QVERIFY(TempProject::exec("create table filler as select * from DeviceInfo"));
        // Links of the user's whose text takes a page each on this disk:
        // more than the pages left to spare after the log below.
        const QString far = "/nowhere/" + QString(200, 'x');
        for (int i = 0; i < 8; ++i)
            QVERIFY(QFile::link(far + QString::number(i), target + "/link" + QString::number(i)));
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        // What each step takes on the disk, in whole pages.
        const auto pages = [](qint64 bytes) { return (bytes + 4095) / 4096 * 4096; };
        // A database's copy is the committed file, byte for byte.
        const auto copySize = [&](const QString& file) { return pages(QFileInfo(file).size()); };
        // The target's lock file and the build's get their owner's line, the mark its own page.
        const qint64 mark = 3 * 4096;
        qint64 files = 0;
        for (const QString& name : filesBesideDatabases(site.folder()).keys())
            files += pages(QFileInfo(site.folder() + name).size());
        const qint64 db = copySize(site.filePath("QovFireSystem.db"));
        const qint64 log = copySize(site.filePath("Log.db"));
        QVERIFY(db > 8192 && log > 0 && files > 0);
        const qint64 room = step == "mark" ? 0
            : step == "file"              ? mark
            : step == "database"          ? mark + files + pages(db / 2)
                                          : mark + files + db;
        QVERIFY(disk.fillLeaving(room));
        user.told.clear();
        session.saveAs(target);
        const QString said = user.told.value(0);
        const bool named = said.startsWith("warning: Save As could not copy ")
            && (what.isEmpty() ? !said.contains("copy the ") : said.contains("copy " + what + " into " + target));
        QVERIFY2(user.told.size() == 1 && named && said.contains("No space left on device")
                     && said.endsWith("Nothing was copied."),
                 qPrintable(user.told.join('\n')));
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        QCOMPARE(after, before);
        QCOMPARE(besideOf(target), QStringList());

        disk.makeRoom();
        user.told.clear();
        session.saveAs(target);
        QVERIFY2(user.told.last().startsWith("Save as project: The project was saved"), qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(linkText(target + "/link7"), far + "7");
    }

    // Over a project in a folder a group shares (setgid, owned by root), a
    // Save As by a second user of the group: the copy switched in keeps the
    // folder's group and mode and its files' modes, is the group's, and a
    // member of the group writes it. The folder's own reports stay in it: one
    // of root's the user may only read stays the very file, root's, with its
    // bytes, mode, group and time.
    void saveAsOverAGroupProjectKeepsItsGroup()
    {
        const OtherUserProgram saveAs(BuildPaths::saveAs());
        if (!saveAs.why().isEmpty())
            QSKIP(qPrintable(saveAs.why()));
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        const QString shared = place.filePath("shared");
        const QString target = shared + "/project";
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(QDir().mkpath(target + "/reports") && writeFileBytes(target + "/reports/notes.txt", "the report"));
        QCOMPARE(QProcess::execute("chgrp", {"-R", "4250", shared}), 0);
        QCOMPARE(QProcess::execute("chmod", {"-R", "u=rwX,g=rwX,o=", shared}), 0);
        QCOMPARE(QProcess::execute("find", {shared, "-type", "d", "-exec", "chmod", "g+s", "{}", "+"}), 0);
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
        const QString readOnly = target + "/reports/read-only.txt";
        QVERIFY(writeFileBytes(readOnly, "read only"));
        QCOMPARE(::chown(QFile::encodeName(readOnly).constData(), 0, 4250), 0);
        QCOMPARE(::chmod(QFile::encodeName(readOnly).constData(), 0640), 0);
        const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(readOnly).constData(), past, 0), 0);
        const QString readOnlyId = fileIdOf(readOnly);
        QCOMPARE(QProcess::execute("chmod", {"-R", "o+rX", site.folder()}), 0);
        openToOthers(site.folder());
        openToOthers(place.path());
        closeProjectConnection();
        const int folderMode = modeOf(target);
        QCOMPARE(folderMode, 02770);

        QProcess saving;
        saveAs.start(saving, 4251, {site.filePath("site.prj"), target}, "4250");
        QVERIFY(saving.waitForFinished(30000));
        const QByteArray said = saving.readAllStandardOutput();
        QVERIFY2(said == "saved 0 \n", qPrintable(said + saving.readAllStandardError()));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(int(info.st_gid), 4250);
        QCOMPARE(int(info.st_uid), 4251);
        QCOMPARE(modeOf(target), folderMode);
        for (const QString& name : {"QovFireSystem.db", "Log.db", "SysSet.xml", "site.prj", "csvconfig/spec_EN.csv"}) {
            QCOMPARE(::stat(QFile::encodeName(target + '/' + name).constData(), &info), 0);
            QCOMPARE(int(info.st_gid), 4250);
            QCOMPARE(int(info.st_mode & 07777), 0660);
        }
        QCOMPARE(modeOf(target + "/csvconfig"), 02770);
        // The folder's own reports stay, the group's as they were.
        QCOMPARE(modeOf(target + "/reports"), 02770);
        QCOMPARE(::stat(QFile::encodeName(target + "/reports").constData(), &info), 0);
        QCOMPARE(int(info.st_gid), 4250);
        QCOMPARE(fileBytes(target + "/reports/notes.txt"), QByteArray("the report"));
        QCOMPARE(fileBytes(readOnly), QByteArray("read only"));
        QCOMPARE(::stat(QFile::encodeName(readOnly).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0640);
        QCOMPARE(int(info.st_gid), 4250);
        QCOMPARE(qint64(info.st_mtim.tv_sec), qint64(1600000000));
        QCOMPARE(int(info.st_uid), 0);
        QCOMPARE(fileIdOf(readOnly), readOnlyId);
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(besideOf(target), QStringList());
        QVERIFY(groupMemberWrites(target, "QovFireSystem.db Log.db SysSet.xml csvconfig ."));
    }

    // A second user's project holding a folder of that user's made
    // read-only: the copy keeps it, read-only, with its file, and the
    // replaced project goes whole, its read-only folder too.
    void saveAsOverAReadOnlyFolderOfTheUsers()
    {
        const OtherUserProgram saveAs(BuildPaths::saveAs());
        if (!saveAs.why().isEmpty())
            QSKIP(qPrintable(saveAs.why()));
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        const QString target = place.filePath("project");
        const QString archive = target + "/archive";
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(QDir().mkpath(archive) && writeFileBytes(archive + "/2025.txt", "last year"));
        QCOMPARE(QProcess::execute("chown", {"-R", "4251:4251", place.path()}), 0);
        QCOMPARE(::chmod(QFile::encodeName(archive).constData(), 0555), 0);
        QCOMPARE(QProcess::execute("chmod", {"-R", "o+rX", site.folder()}), 0);
        openToOthers(site.folder());
        openToOthers(place.path());
        closeProjectConnection();

        QProcess saving;
        saveAs.start(saving, 4251, {site.filePath("site.prj"), target});
        QVERIFY(saving.waitForFinished(30000));
        QCOMPARE(saving.readAllStandardOutput(), QByteArray("saved 0 \n"));
        QCOMPARE(besideOf(target), QStringList());
        QCOMPARE(modeOf(archive), 0555);
        QCOMPARE(fileBytes(archive + "/2025.txt"), QByteArray("last year"));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
    }

    // Where the copy cannot be switched for the project there (a mount
    // point; a parent folder this user may not write), Save As refuses
    // before it writes anything, naming the folder, the reason and what
    // would work.
    void saveAsRefusesASwitchItCannotMake()
    {
        TempProject site;
        QVERIFY(site.isValid());
        closeProjectConnection();
        SmallDisk disk(4 << 20);
        if (disk.isMounted()) {
            QVERIFY(copyTree(site.folder(), disk.path(), {ProjectLock::fileName()}));
            const QMap<QString, QByteArray> before = folderBytes(disk.path());
            // The disk's folder sits in the shared temporary folder, which
            // other tests change: only names made after it count.
            const auto around = [&disk] {
                return QDir(QFileInfo(disk.path()).path())
                    .entryList({"*" + QFileInfo(disk.path()).fileName() + "*"},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            };
            const QStringList aroundBefore = around();
            fileManager files;
            QCOMPARE(fileManager::openPrj(site.filePath("site.prj")), fileManager::SUCCESS);
            QCOMPARE(files.saveAsPrj(disk.path()), fileManager::TARGET_REFUSED);
            QCOMPARE(files.refusal(), "Save As cannot replace the project in " + disk.path() + ": it is a mount point "
                                      "(another disk or folder is mounted there), which cannot be switched for a new "
                                      "copy. Nothing was copied. Save As into a new folder inside it, or into another "
                                      "folder.");
            QCOMPARE(folderBytes(disk.path()), before);
            QCOMPARE(around(), aroundBefore);
        }
        const OtherUserProgram saveAs(BuildPaths::saveAs());
        if (!saveAs.why().isEmpty())
            QSKIP(qPrintable(saveAs.why()));
        QTemporaryDir place;
        const QString locked = place.filePath("locked");
        const QString target = locked + "/project";
        QVERIFY(makeOther(site.folder(), target, 5));
        QCOMPARE(QProcess::execute("chown", {"-R", "4251", target}), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QCOMPARE(QProcess::execute("chmod", {"-R", "o+rX", site.folder()}), 0);
        openToOthers(site.folder());
        openToOthers(place.path());
        const QMap<QString, QByteArray> before = folderBytes(locked);
        QProcess saving;
        saveAs.start(saving, 4251, {site.filePath("site.prj"), target});
        QVERIFY(saving.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(saving.readAllStandardOutput());
        QVERIFY2(said.startsWith(QString("saved %1 Save As cannot replace the project in %2: this user may not write "
                                         "the folder %3 that holds it")
                                     .arg(int(fileManager::TARGET_REFUSED))
                                     .arg(target, locked))
                     && said.contains("Nothing was copied. Save As into a folder this user may write"),
                 qPrintable(said + saving.readAllStandardError()));
        QCOMPARE(folderBytes(locked), before);
    }

    // A target another tool left in WAL mode: a Save As cut while it
    // writes the copy's log leaves the target's files as they were, and the
    // claim puts the file back into rollback-journal mode.
    void saveAsOverAWalTargetIsOneOutcome()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(execIn(target + "/QovFireSystem.db", "PRAGMA journal_mode = WAL"));
        const QStringList db = dbContent(target + "/QovFireSystem.db");
        const QStringList log = dbContent(target + "/Log.db");
        closeProjectConnection();

        QProcess saving;
        QVERIFY(startStopped(saving, site.filePath("site.prj"), target, "log"));
        kill(saving);
        ProjectLock lock;
        QVERIFY(ProjectSession::claimFolder(target, lock, nullptr));
        QCOMPARE(fileBytes(target + "/QovFireSystem.db").mid(18, 2), QByteArray("\x01\x01", 2));
        lock.release();
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), db);
        QCOMPARE(dbContent(target + "/Log.db"), log);
        QCOMPARE(besideOf(target), QStringList());
    }

    // Copies an older version's Save As cut off left beside the target are
    // told at the next Save As there and removed on the user's word only; a
    // file of the user's beside them stays. Those it left inside the
    // project there go with the project the copy replaces.
    void saveAsOffersToRemoveWhatACutLeft()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/copy");
        QVERIFY(makeOther(site.folder(), target, 5));
        const QString beside = site.app().filePath("Projects/.copy.unfinished-save-as-3f9c");
        QVERIFY(makeOther(site.folder(), beside, 6));
        const QString inside = target + "/.SysSet.xml.unfinished-save-as-77a1";
        QVERIFY(writeFileBytes(inside, "<half/>"));
        QVERIFY(writeFileBytes(site.app().filePath("Projects/copy.notes"), "mine"));
        closeProjectConnection();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        for (const bool remove : {false, true}) {
            user.remove = remove;
            user.told.clear();
            session.saveAs(target);
            QVERIFY2(user.told.size() == 2 && user.told.first().startsWith("Remove? Save as project: A Save As cut off earlier left")
                         && user.told.first().contains(beside) && !user.told.first().contains(inside)
                         && user.told.last().startsWith("Save as project: The project was saved")
                         && user.told.last().endsWith(remove ? "They are removed." : "They are kept."),
                     qPrintable(user.told.join('\n')));
            QCOMPARE(QFileInfo::exists(beside), !remove);
            QVERIFY(!QFileInfo::exists(inside));
        }
        QCOMPARE(fileBytes(site.app().filePath("Projects/copy.notes")), QByteArray("mine"));
    }

    // Files of the user named as an older version named its copies are the
    // user's: an open neither removes them nor takes one as a project file,
    // in its folder or in a project inside it, whatever a record there says
    // (a copy that is a hard link to another project's database, a name
    // leading out of the folder). Such a record is told once.
    void filesNamedLikeCopiesStayTheUsers()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(QDir().mkpath(site.filePath("minutes")));
        for (const QString& name : {"report.v2.saving", "minutes/2026-12-16 energy.saving", "csvconfig/devices.saving"})
            QVERIFY(writeFileBytes(site.filePath(name), "mine: " + name.toUtf8()));
        // A project inside it, where an older version's Save As was cut off.
        const QString archive = site.filePath("archive/2025");
        QVERIFY(makeOther(site.folder(), site.app().filePath("Projects/a2025"), 6));
        QVERIFY(QDir().mkpath(site.filePath("archive")));
        QVERIFY(QDir().rename(site.app().filePath("Projects/a2025"), archive));
        QVERIFY(writeFileBytes(archive + "/QovFireSystem.db.saving", fileBytes(site.filePath("QovFireSystem.db"))));
        QVERIFY(writeFileBytes(archive + "/.QovCfg.saving", "QovFireSystem.db\n"));
        // A record planted in the project itself.
        const QString outside = site.app().filePath("outside");
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(site.filePath("d")));
        QVERIFY(writeFileBytes(outside + "/plan", "plan"));
        QCOMPARE(::link(QFile::encodeName(other + "/QovFireSystem.db").constData(),
                        QFile::encodeName(site.filePath("QovFireSystem.db.saving")).constData()),
                 0);
        QVERIFY(writeFileBytes(site.filePath(".QovCfg.saving"), "QovFireSystem.db\nd/../../outside/plan\n"));
        closeProjectConnection();
        QMap<QString, QByteArray> before = folderBytes(site.folder());
        before.remove("/" + ProjectLock::fileName());

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QVERIFY2(user.told.size() == 1 && user.told.first().startsWith("Unfinished Save As: The folder " + site.folder()),
                 qPrintable(user.told.join('\n')));
        QMap<QString, QByteArray> after = folderBytes(site.folder());
        after.remove("/" + ProjectLock::fileName());
        QCOMPARE(after, before);
        QCOMPARE(fileBytes(outside + "/plan"), QByteArray("plan"));
        // The project's database is its own file: an edit here is not the other's.
        QVERIFY(prj.addPanel(controller(20)));
        QCOMPARE(dbContent(other + "/QovFireSystem.db").filter("ControllerInfo:20|").size(), 0);

        user.told.clear();
        QVERIFY(session.openProject(archive + "/site.prj"));
        QVERIFY2(user.told.size() == 1 && user.told.first().startsWith("Unfinished Save As: The folder " + archive),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 6"), 1);
        QVERIFY(QFileInfo::exists(archive + "/QovFireSystem.db.saving"));

        // A folder holding only a user's file named like a copy is no empty folder.
        QTemporaryDir thesis;
        QVERIFY(writeFileBytes(thesis.filePath("thesis.saving"), "chapter 1"));
        user.told.clear();
        session.saveAs(thesis.path());
        QVERIFY2(user.told.value(0).contains("holds files but no project"), qPrintable(user.told.join('\n')));
        QCOMPARE(folderBytes(thesis.path()).keys(), QStringList({"/thesis.saving"}));
    }

    // The program folder reached through a bind mount is the program folder:
    // Save As never writes the templates there.
    void saveAsKnowsTheProgramFolderThroughABindMount()
    {
        if (::geteuid() != 0)
            QSKIP("a folder is mounted by root only");
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        const QString bound = place.filePath("bound");
        QVERIFY(QDir().mkpath(bound));
        QProcess mount;
        mount.start("mount", {"--bind", site.app().path(), bound});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP(qPrintable("no bind mount here: " + QString::fromLocal8Bit(mount.readAllStandardError())));
        const QByteArray templates = fileBytes(site.app().filePath("QovFireSystem.db"));
        const QMap<QString, QByteArray> projects = folderBytes(site.app().filePath("Projects"));
        fileManager files;
        QList<int> results;
        for (const QString& target : {bound, bound + "/Projects", bound + "/csvconfig/x"})
            results << int(files.saveAsPrj(target));
        QProcess::execute("umount", {bound});
        QCOMPARE(results, QList<int>({fileManager::TARGET_REFUSED, fileManager::TARGET_REFUSED, fileManager::TARGET_REFUSED}));
        QCOMPARE(fileBytes(site.app().filePath("QovFireSystem.db")), templates);
        QCOMPARE(folderBytes(site.app().filePath("Projects")), projects);
    }

    // Save As over another project asks first, naming it: No writes nothing;
    // Replace leaves one project in the folder, named once. An older copy of
    // the same project (its .prj of the same name) is replaced without a
    // question. Either way the user's own entries in the folder stay, the
    // very files, and the link there leads where it led, nothing written
    // through it.
    void saveAsOverAnotherProjectAsksFirst()
    {
        TempProject site("Site");
        QVERIFY(site.isValid());
        QVERIFY(TempProject::exec("insert into ControllerInfo (ControllerID, ControllerName) values (1, 'a'), "
                                  "(2, 'b'), (3, 'c')"));
        fileManager files;
        QCOMPARE(files.newPrj("Old", QString()), fileManager::SUCCESS);
        const QString old = site.app().filePath("Projects/Old");
        QVERIFY(execIn(old + "/QovFireSystem.db",
                       "insert into ControllerInfo (ControllerID, ControllerName) values (1, 'x'), (2, 'y')"));
        const QString outside = site.app().filePath("outside.txt");
        QVERIFY(writeFileBytes(outside, "not the project's"));
        QVERIFY(plantUsersEntries(old, outside));
        const QString notesId = fileIdOf(old + "/reports/notes.txt");
        closeProjectConnection();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("Site.prj")));
        const QMap<QString, QByteArray> before = folderBytes(old);
        session.saveAs(old);
        QVERIFY2(user.told.size() == 2 && user.told.at(0).startsWith("Replace? " + old + " holds the project \"Old\"")
                     && user.told.at(1) == "Save as project: Save As cancelled: nothing was copied.",
                 qPrintable(user.told.join('\n')));
        QCOMPARE(folderBytes(old), before);

        user.replace = true;
        user.told.clear();
        session.saveAs(old);
        QVERIFY2(user.told.size() == 2 && user.told.at(1).startsWith("Save as project: The project was saved"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(QDir(old).entryList({"*.prj"}), QStringList({"Site.prj"}));
        QCOMPARE(dbContent(old + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(usersEntryNotKept(old, outside), QString());
        QCOMPARE(fileIdOf(old + "/reports/notes.txt"), notesId);

        QVERIFY(TempProject::exec("insert into ControllerInfo (ControllerID, ControllerName) values (4, 'd')"));
        user.told.clear();
        session.saveAs(old);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(old + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(QDir(old).entryList({"*.prj"}), QStringList({"Site.prj"}));
        QCOMPARE(usersEntryNotKept(old, outside), QString());
        QCOMPARE(fileIdOf(old + "/reports/notes.txt"), notesId);
        QCOMPARE(fileBytes(outside), QByteArray("not the project's"));
        QCOMPARE(besideOf(old), QStringList());
    }

    // What the folder holds that cannot be carried into the copy (a named
    // pipe, at the top or in a folder; a disk mounted in a folder) refuses
    // the Save As before the switch, naming it: the folder stays as it
    // was, the build goes.
    void saveAsRefusesWhatItCannotCarry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("a named pipe") << "pipe" << "it is a named pipe (FIFO)";
        QTest::newRow("a named pipe in a folder") << "reports/pipe" << "it is a named pipe (FIFO)";
        QTest::newRow("a disk mounted in a folder")
            << "reports/disk" << "another disk or folder is mounted there, which cannot be moved into the copy";
    }

    void saveAsRefusesWhatItCannotCarry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, why);
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("target");
        const QString path = target + '/' + entry;
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(QDir().mkpath(target + "/reports") && writeFileBytes(target + "/reports/notes.txt", "the report"));
        const bool mount = entry.endsWith("disk");
        // The disk goes before the folders, whatever the test's end.
        struct Unmount
        {
            QString path;
            ~Unmount()
            {
                if (!path.isEmpty())
                    QProcess::execute("umount", {path});
            }
        } unmount;
        if (mount) {
            if (::geteuid() != 0)
                QSKIP("a disk is mounted by root only");
            QVERIFY(QDir().mkpath(path));
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", path}) != 0)
                QSKIP("no disk to mount here");
            unmount.path = path;
            QVERIFY(writeFileBytes(path + "/on-the-disk.txt", "mounted"));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }
        closeProjectConnection();
        QMap<QString, QByteArray> before = folderBytes(target);
        before.remove('/' + ProjectLock::fileName());

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        session.saveAs(target);
        QMap<QString, QByteArray> after = folderBytes(target);
        after.remove('/' + ProjectLock::fileName());
        struct stat info;
        const bool stays = ::lstat(QFile::encodeName(path).constData(), &info) == 0
            && (mount ? S_ISDIR(info.st_mode) : S_ISFIFO(info.st_mode));
        QCOMPARE(user.told, QStringList("warning: Save As could not keep " + path + ", which " + target
                                        + " holds beside its project, in the copy: " + why
                                        + ". Nothing was copied."));
        QCOMPARE(after, before);
        QVERIFY(stays);
        QVERIFY(fileIdOf(target + "/reports/notes.txt").endsWith(" links 1"));
        QCOMPARE(besideOf(target), QStringList());
    }

    // The project's folder is copied as it is: a link is made again as the
    // same link, never followed (to a file, to a folder, to a folder around
    // it, dangling, leading outside); the user's "QovFireSystem.db-backup" is
    // copied like any file (only SQLite's own files beside the databases are
    // not), so that over an earlier copy the result holds the project's
    // backup, not the replaced one's.
    void saveAsCopiesTheSourceAsItIs()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString outside = site.app().filePath("outside");
        QVERIFY(QDir().mkpath(outside) && writeFileBytes(outside + "/x.txt", "outside"));
        QVERIFY(writeFileBytes(site.filePath("notes.txt"), "notes"));
        QVERIFY(writeFileBytes(site.filePath("QovFireSystem.db-backup"), "the project's backup"));
        QVERIFY(writeFileBytes(site.filePath("QovFireSystem-backup.db"), "another backup"));
        const QMap<QString, QString> links{{"notes.lnk", "notes.txt"},
                                           {"gone.lnk", "nowhere/at/all"},
                                           {"csv.lnk", "csvconfig"},
                                           {"csvconfig/up.lnk", ".."},
                                           {"outside.lnk", outside}};
        for (auto it = links.begin(); it != links.end(); ++it)
            QCOMPARE(::symlink(QFile::encodeName(it.value()).constData(), QFile::encodeName(site.filePath(it.key())).constData()), 0);
        const auto linksNotKept = [&links](const QString& folder) {
            QStringList wrong;
            for (auto it = links.begin(); it != links.end(); ++it) {
                if (!QFileInfo(folder + '/' + it.key()).isSymLink() || linkText(folder + '/' + it.key()) != it.value())
                    wrong << it.key();
            }
            return wrong;
        };
        closeProjectConnection();

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        const QString target = site.app().filePath("copy");
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(linksNotKept(target), QStringList());
        QCOMPARE(fileBytes(target + "/notes.txt"), QByteArray("notes"));
        QCOMPARE(fileBytes(target + "/QovFireSystem.db-backup"), QByteArray("the project's backup"));
        QCOMPARE(fileBytes(target + "/QovFireSystem-backup.db"), QByteArray("another backup"));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));

        // Over that copy: the project's backup of now, not the copy's.
        QVERIFY(writeFileBytes(target + "/QovFireSystem.db-backup", "the copy's own backup"));
        QVERIFY(writeFileBytes(site.filePath("QovFireSystem.db-backup"), "the project's new backup"));
        user.told.clear();
        session.saveAs(target);
        QVERIFY2(user.savedOnly(), qPrintable(user.told.join('\n')));
        QCOMPARE(fileBytes(target + "/QovFireSystem.db-backup"), QByteArray("the project's new backup"));
        QCOMPARE(linksNotKept(target), QStringList());
        QCOMPARE(folderBytes(outside).keys(), QStringList({"/x.txt"}));
        QCOMPARE(fileBytes(outside + "/x.txt"), QByteArray("outside"));
        QCOMPARE(besideOf(target), QStringList());
    }

    // What the project's folder holds that is no file, link or folder (a
    // named pipe, at the top or in a folder; a socket; a device) refuses
    // the Save As before anything is written, naming it: an earlier copy
    // stays as it was, a new folder is not made.
    void saveAsRefusesWhatItCannotCopy_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("a named pipe") << "pipe" << "it is a named pipe (FIFO)";
        QTest::newRow("a named pipe in a folder") << "csvconfig/pipe" << "it is a named pipe (FIFO)";
        QTest::newRow("a socket") << "socket" << "it is a socket";
        QTest::newRow("a device") << "device" << "it is a device file";
    }

    void saveAsRefusesWhatItCannotCopy()
    {
        QFETCH(QString, entry);
        QFETCH(QString, why);
        TempProject site;
        QVERIFY(site.isValid());
        const QString over = site.app().filePath("over");
        QVERIFY(makeOther(site.folder(), over, 5));
        const QByteArray path = QFile::encodeName(site.filePath(entry));
        if (entry.endsWith("pipe")) {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (entry == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(path.size()) >= sizeof(address.sun_path))
                QSKIP("the temporary folder's path is too long for a socket");
            std::strcpy(address.sun_path, path.constData());
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
        } else if (::mknod(path.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
            QSKIP("a device file is made by root only");
        }
        closeProjectConnection();
        const QMap<QString, QByteArray> before = folderBytes(over);

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        const QString fresh = site.app().filePath("fresh");
        for (const QString& target : {over, fresh}) {
            user.told.clear();
            session.saveAs(target);
            QCOMPARE(user.told, QStringList("warning: Save As could not copy " + site.filePath(entry)
                                            + " of the project into " + target + ": " + why
                                            + ". Nothing was copied."));
            QCOMPARE(besideOf(target), QStringList());
        }
        QCOMPARE(folderBytes(over), before);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // A folder holding a project database that no .prj names (a user's
    // folder with a database someone sent) is replaced only after the
    // question a project of another name gets: No keeps it all; Replace
    // puts the project there, and the user's own files stay. Without a
    // question to ask, it is refused.
    void saveAsOverAnUnnamedDatabaseAsksFirst()
    {
        TempProject site("Site");
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("letters");
        QVERIFY(QDir().mkpath(target + "/photos"));
        QVERIFY(writeFileBytes(target + "/letter.txt", "Dear Sir"));
        QVERIFY(writeFileBytes(target + "/photos/lobby.jpg", "a photo"));
        QVERIFY(QFile::copy(site.filePath("QovFireSystem.db"), target + "/QovFireSystem.db"));
        QVERIFY(execIn(target + "/QovFireSystem.db",
                       "insert into ControllerInfo (ControllerID, ControllerName) values (9, 'Sent')"));
        closeProjectConnection();
        const QMap<QString, QByteArray> before = folderBytes(target);
        const QString sent = dbContent(target + "/QovFireSystem.db").join('\n');
        QVERIFY(sent.contains("Sent"));

        fileManager files;
        QVERIFY(files.openPrj(site.filePath("Site.prj")) == fileManager::SUCCESS);
        QCOMPARE(files.saveAsPrj(target), fileManager::CANCELLED);
        QCOMPARE(files.refusal(), target + " holds a project database that no project file (.prj) there names: "
                                           "nothing was copied.");
        QCOMPARE(folderBytes(target), before);

        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("Site.prj")));
        session.saveAs(target);
        const QString question = "Replace? " + target + " holds a project database that no project file (.prj) "
                                 "there names: it may be another project's, sent or copied there. Save As replaces "
                                 "it with this project: the controllers, settings and log it holds are lost; the other "
                                 "files and folders there stay, beside the saved project.\nReplace the project "
                                 "database in " + target + "?";
        QCOMPARE(user.told, QStringList({question, "Save as project: Save As cancelled: nothing was copied."}));
        QCOMPARE(folderBytes(target), before);

        user.replace = true;
        user.told.clear();
        session.saveAs(target);
        QVERIFY2(user.told.size() == 2 && user.told.at(0) == question
                     && user.told.at(1).startsWith("Save as project: The project was saved"),
                 qPrintable(user.told.join('\n')));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(site.filePath("QovFireSystem.db")));
        QCOMPARE(QDir(target).entryList({"*.prj"}), QStringList({"Site.prj"}));
        QCOMPARE(fileBytes(target + "/letter.txt"), QByteArray("Dear Sir"));
        QCOMPARE(fileBytes(target + "/photos/lobby.jpg"), QByteArray("a photo"));
        QCOMPARE(besideOf(target), QStringList());
    }

    // Save As says why it copies nothing: into the open project's own folder
    // or one inside it, once that folder moved away, and after Close.
    void saveAsRefusalsSayWhy()
    {
        TempProject site;
        QVERIFY(site.isValid());
        closeProjectConnection();
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        const QString copy = site.app().filePath("copy");
        const QString moved = site.app().filePath("Projects/moved");
        for (const QString& target : {site.folder(), site.filePath("csvconfig")}) {
            user.told.clear();
            session.saveAs(target);
            QCOMPARE(user.told, QStringList("warning: " + target + " is the open project's folder or a folder inside "
                                            "it; a project is not copied into itself: nothing was copied."));
        }
        QVERIFY(QDir().rename(site.folder(), moved));
        user.told.clear();
        session.saveAs(copy);
        QVERIFY2(user.told.size() == 1 && user.told.first().startsWith("warning: The project's folder " + site.folder()
                                                                       + " moved or is gone"),
                 qPrintable(user.told.join('\n')));
        QVERIFY(QDir().rename(moved, site.folder()));
        session.close();
        user.told.clear();
        session.saveAs(copy);
        QCOMPARE(user.told, QStringList("warning: No project is open: Save As has nothing to copy."));
        QVERIFY(!QFileInfo::exists(copy));
    }

    // The program folder, and a folder of files that is not a project, are
    // no Save As target: refused, nothing written (not even a lock file).
    void saveAsRefusesTheProgramFolderAndForeignFiles()
    {
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir foreign;
        QVERIFY(foreign.isValid());
        QVERIFY(writeFileBytes(foreign.filePath("QovFireSystem.db.txt"), "notes"));
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QString app = site.app().path();
        const QMap<QString, QByteArray> templates = folderBytes(app + "/csvconfig");
        const QByteArray db = fileBytes(app + "/QovFireSystem.db");
        fileManager files;
        for (const QString& target : {app, app + "/", app + "/csvconfig", app + "/Projects", app + "/Projects/",
                                      foreign.path()}) {
            QCOMPARE(files.saveAsPrj(target), fileManager::TARGET_REFUSED);
            QVERIFY2(files.refusal().startsWith(QDir::toNativeSeparators(target) + " "), qPrintable(files.refusal()));
        }
        QCOMPARE(fileBytes(app + "/QovFireSystem.db"), db);
        QCOMPARE(folderBytes(app + "/csvconfig"), templates);
        QCOMPARE(folderBytes(foreign.path()).keys(), QStringList({"/QovFireSystem.db.txt"}));
        QCOMPARE(files.saveAsPrj(empty.path()), fileManager::SUCCESS);
        QCOMPARE(dbContent(empty.filePath("QovFireSystem.db")), dbContent(site.filePath("QovFireSystem.db")));
    }

    // Under umask 002 in a folder a group shares, the files the program
    // makes are the group's to write (0666 less the umask, as the lock file):
    // a second user of the group writes them.
    void filesAreMadeForTheGroup()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        const QString projects = app.filePath("Projects");
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(projects).constData(), uid_t(-1), 4250), 0);
        QCOMPARE(::chmod(QFile::encodeName(projects).constData(), 02775), 0);
        const mode_t mask = ::umask(002);
        fileManager files;
        const fileManager::errorCode made = files.newPrj("shared", QString());
        QTemporaryDir copyPlace;
        const QString copy = copyPlace.filePath("copy");
        const fileManager::errorCode copied = files.saveAsPrj(copy);
        ::umask(mask);
        QCOMPARE(made, fileManager::SUCCESS);
        QCOMPARE(copied, fileManager::SUCCESS);
        const QString folder = app.filePath("Projects/shared");
        const QStringList names{"QovFireSystem.db", "Log.db", "SysSet.xml", "csvconfig/spec_EN.csv"};
        for (const QString& name : names) {
            QCOMPARE(modeOf(folder + '/' + name), 0664);
            QCOMPARE(modeOf(copy + '/' + name), 0664);
        }

        const QString why = noOtherUsers();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        openToOthers(folder);
        QVERIFY(groupMemberWrites(folder, "QovFireSystem.db Log.db SysSet.xml"));
    }

    // A folder the user may write holding a database file (and its
    // journal) the user may not: the refusal names the file, not the folder.
    void aJournalTheUserCannotRollBackNamesWhatIsMissing()
    {
        const OtherUserProgram self(QCoreApplication::applicationFilePath());
        if (!self.why().isEmpty())
            QSKIP(qPrintable(self.why()));
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(seedRenumber());
        closeProjectConnection();
        QVERIFY(killRenumberInsideCommit(site.folder()));
        openToOthers(site.folder());
        QCOMPARE(::chmod(QFile::encodeName(site.folder()).constData(), 0777), 0);
        const QString dbFile = site.filePath("QovFireSystem.db");
        QCOMPARE(::chmod(QFile::encodeName(dbFile).constData(), 0644), 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildOpen, site.filePath("site.prj"));
        env.insert("QOV_APP_DIR", site.app().path());
        child.setProcessEnvironment(env);
        self.start(child, 4251);
        QVERIFY(child.waitForFinished(30000));
        const QString told = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(told.contains("This user may not write the file " + dbFile + ": open it once as a user who may")
                     && !told.contains("the folder " + site.folder()),
                 qPrintable(told + child.readAllStandardError()));
    }

    // A second user opens a project whose files that user cannot write:
    // read-only. Closed, the files made writable, opened again in the same
    // program: it writes, and the title says so.
    void reopenWritesOnceTheFilesMayBeWritten()
    {
        const OtherUserProgram self(QCoreApplication::applicationFilePath());
        if (!self.why().isEmpty())
            QSKIP(qPrintable(self.why()));
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const QString folder = place.filePath("Shared");
        QVERIFY(copyTree(site.folder(), folder));
        openToOthers(folder);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFolder, folder);
        env.insert("QOV_APP_DIR", site.app().path());
        child.setProcessEnvironment(env);
        self.start(child, 4251);
        const QByteArray first = firstLineOf(child);
        QVERIFY2(first.startsWith("closed "), qPrintable(first + child.readAllStandardError()));
        QVERIFY2(first.contains(" - read-only"), first.constData());
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QCOMPARE(::chmod(QFile::encodeName(folder + '/' + file).constData(), 0666), 0);
        child.write("go\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAllStandardOutput();
        QVERIFY2(said == "reopened QOVDEF V4.1 - Shared\nstored\n",
                 qPrintable(said + child.readAllStandardError()));
    }
};

// The other user's program: opens, closes, waits for the files to become
// writable, opens again and stores a controller.
static int runChild(const QString& folder)
{
    project prj;
    RecordingUser user;
    ProjectSession session(&prj, &user);
    session.openProject(folder + "/site.prj");
    std::printf("closed %s\n", qPrintable(session.title()));
    std::fflush(stdout);
    session.close();
    std::string line;
    std::getline(std::cin, line);
    session.openProject(folder + "/site.prj");
    std::printf("reopened %s\n", qPrintable(session.title()));
    const dbManager::WriteResult stored = prj.addPanel(controller(7));
    std::printf("%s\n", stored ? "stored" : qPrintable(stored.told()));
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildOpen)) {
        AppDir::setPath(qEnvironmentVariable("QOV_APP_DIR"));
        project prj;
        RecordingUser user;
        ProjectSession session(&prj, &user);
        session.openProject(qEnvironmentVariable(kChildOpen));
        std::printf("%s\n", qPrintable(user.told.join('\n')));
        return 0;
    }
    if (qEnvironmentVariableIsSet(kChildFolder)) {
        AppDir::setPath(qEnvironmentVariable("QOV_APP_DIR"));
        return runChild(qEnvironmentVariable(kChildFolder));
    }
    tst_projectSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectSession.moc"
