// The project's life without a window: the claim of a folder, read-only and
// its release, and Save As made whole, against real second programs
// (qov_saveas stopped inside a Save As and killed there, qov_projectholder),
// links, a sparse file, a file size limit and second users.

#include "FileBytes.h"
#include "OtherUsers.h"
#include "FileSizeLimit.h"
#include "HelperProcess.h"
#include "ProjectHolder.h"
#include "TempProject.h"
#include "TestSupport.h"

#include "COM/AppDir.h"
#include "COM/ProjectLock.h"
#include "Manager/ProjectSession.h"
#include "Manager/SaveAsRecord.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The run as another user that reopenWritesOnceTheFilesMayBeWritten starts.
const char* const kChildFolder = "QOV_SESSION_CHILD_FOLDER";

// The window's side, answered as a test says and recorded.
class User : public ProjectSession::User
{
public:
    bool readOnly = true;  // "Open Read-Only"
    bool writeHere = true; // "Write Here"
    QStringList told;      // "title: text" of every box
    int shown = 0;         // projects shown

    bool askOpenReadOnly(const QString& title, const QString& text) override
    {
        told << title + ": " + text;
        return readOnly;
    }
    bool askWriteHere(const QString& text) override
    {
        told << "Project released: " + text;
        return writeHere;
    }
    void tell(const QString& title, const QString& text, bool) override { told << title + ": " + text; }
    bool isBusy() override { return false; }
    void leaveProject() override {}
    void showProject() override { ++shown; }
    void showAccess() override {}
    void projectChecked() override {}
    void forgetProject() override {}
};

// One statement on a database file of another folder (another program's write).
bool execIn(const QString& dbFile, const QString& sql)
{
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "elsewhere");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        done = db.open() && query.exec(sql);
    }
    QSqlDatabase::removeDatabase("elsewhere");
    return done;
}

PanelInfo controller(int id)
{
    PanelInfo info;
    info.id = id;
    info.name = QStringLiteral("Annex");
    info.type = Lumox_LPCB;
    info.machineType = Lumox_Repeater;
    return info;
}

// The names of the copies and records of a Save As below `folder`.
QStringList workFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (SaveAsRecord::isWorkName(it.fileName()))
            found << path.mid(folder.size() + 1);
    }
    return found;
}

// A Save As of the project `prjFile` into `target` by a second program,
// stopped at `stop` (see qov_saveas); true once it stopped there.
bool startCutOffSaveAs(QProcess& other, const QString& prjFile, const QString& target, const QString& stop)
{
    other.start(QStringLiteral(QOV_SAVEAS), {prjFile, target, stop});
    const QByteArray said = firstLineOf(other);
    if (said == "between\n")
        return true;
    qWarning().noquote() << "qov_saveas:" << said << other.readAllStandardError();
    return false;
}

void kill(QProcess& other)
{
    other.kill();
    other.waitForFinished(10000);
}

// A copy of the test's project in `folder`, with a controller `id` of its own.
bool makeOther(const QString& from, const QString& folder, int id)
{
    return copyTree(from, folder, {ProjectLock::fileName()})
        && execIn(folder + "/QovFireSystem.db",
                  QString("insert into ControllerInfo (ControllerID, ControllerName) values (%1, 'Other')").arg(id))
        && execIn(folder + "/Log.db", QString("create table Other_%1 (x)").arg(id));
}

// Every folder from `path` up to the root may be entered by other users.
void openToOthers(const QString& path)
{
    for (QString dir = path; dir.size() > 1; dir = QFileInfo(dir).path()) {
        struct stat info;
        if (::stat(QFile::encodeName(dir).constData(), &info) == 0)
            ::chmod(QFile::encodeName(dir).constData(), (info.st_mode & 07777) | 0005);
    }
}

int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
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
            User user;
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

    // Read-only while a Save As into the folder held it; the Save As dies
    // before its database is put in place. "Write Here" completes it before
    // anything is written, so what is stored then survives the next open.
    void writeHereCompletesACutOffSaveAsFirst()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(ProjectLock().take(site.folder())); // the lock file a project has
        QProcess saving;
        QVERIFY(startCutOffSaveAs(saving, other + "/site.prj", site.folder(), "database"));

        project prj;
        User user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QVERIFY2(user.told.value(0).startsWith("Project in use: ") && user.told.value(0).contains(
                     QString("process %1").arg(saving.processId())),
                 qPrintable(user.told.join('\n')));
        QVERIFY(session.title().endsWith(" - read-only"));

        kill(saving);
        session.checkRelease();
        QVERIFY2(user.told.size() == 3 && user.told.at(1).startsWith("Project released: ")
                     && user.told.at(2).startsWith("Save As completed: "),
                 qPrintable(user.told.join('\n')));
        QVERIFY(session.refusal().isEmpty());
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 5"), 1);
        QVERIFY(prj.addPanel(controller(20)));
        QVERIFY(workFiles(site.folder()).isEmpty());
        session.close();

        // The next program to open it finds nothing to complete.
        ProjectLock lock;
        ProjectLock::Owner owner;
        QString completed;
        QVERIFY(ProjectSession::claimFolder(site.folder(), lock, &owner, &completed));
        QCOMPARE(completed, QString());
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID in (5, 20)"), 2);
    }

    // A Save As holds its target as a writer while it writes, a folder that
    // never had a lock file included: no other program completes it under it.
    void saveAsHoldsItsTargetWhileItWrites()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString target = site.app().filePath("Projects/copy");
        QVERIFY(makeOther(site.folder(), target, 5));
        QVERIFY(!ProjectLock::hasLockFile(target));
        QProcess saving;
        QVERIFY(startCutOffSaveAs(saving, site.filePath("site.prj"), target, "db"));
        const QMap<QString, QByteArray> during = folderBytes(target);

        ProjectLock lock;
        ProjectLock::Owner owner;
        QString completed;
        QVERIFY(!ProjectSession::claimFolder(target, lock, &owner, &completed));
        QCOMPARE(owner.pid, saving.processId());
        QCOMPARE(folderBytes(target), during);
        ProjectHolder holder(target);
        QVERIFY(!holder.holds());

        kill(saving);
        QVERIFY(ProjectSession::claimFolder(target, lock, &owner, &completed));
        QVERIFY2(completed.contains("completed now (4 file(s) put in place)"), qPrintable(completed));
        QCOMPARE(fileBytes(target + "/QovFireSystem.db"), fileBytes(site.filePath("QovFireSystem.db")));
    }

    // A Save As cut off before its database rename, retried into the same
    // folder, the retry failing while it copies (a file size limit): the first
    // one is completed before the retry writes, and the failed retry removes
    // only what it made. The folder holds one project, whole.
    void failedRetryKeepsTheFirstSaveAsWhole()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        const QString large = site.app().filePath("Projects/large");
        QVERIFY(makeOther(site.folder(), other, 5));
        QVERIFY(makeOther(site.folder(), large, 6));
        QVERIFY(writeFileBytes(large + "/attachment.bin", QByteArray(3 << 20, 'x')));
        QProcess saving;
        QVERIFY(startCutOffSaveAs(saving, other + "/site.prj", site.folder(), "database"));
        kill(saving);
        QCOMPARE(fileBytes(site.filePath("Log.db")), fileBytes(other + "/Log.db"));
        QVERIFY(fileBytes(site.filePath("QovFireSystem.db")) != fileBytes(other + "/QovFireSystem.db"));

        fileManager files;
        QCOMPARE(fileManager::openPrj(large + "/site.prj"), fileManager::SUCCESS);
        {
            FileSizeLimit limit(1 << 20);
            QCOMPARE(files.saveAsPrj(site.folder()), fileManager::FILE_COPYFAIL);
        }
        for (const char* file : {"QovFireSystem.db", "Log.db", "SysSet.xml"})
            QCOMPARE(fileBytes(site.filePath(file)), fileBytes(other + '/' + file));
        QVERIFY(!QFileInfo::exists(site.filePath("attachment.bin")));
        QCOMPARE(workFiles(site.folder()), QStringList());
    }

    // Copies a Save As killed while copying left behind are strays: never
    // copied along by a later Save As, never put in place by a completion,
    // and removed once the folder is claimed.
    void strayCopiesAreNeverTaken()
    {
        TempProject site;
        QVERIFY(site.isValid());
        const QString other = site.app().filePath("Projects/other");
        QVERIFY(makeOther(site.folder(), other, 5));
        const QByteArray otherDb = fileBytes(other + "/QovFireSystem.db");
        QProcess killed;
        QVERIFY(startCutOffSaveAs(killed, site.filePath("site.prj"), other, "record"));
        kill(killed);
        QVERIFY(workFiles(other).filter("QovFireSystem.db.").size() == 1);
        QCOMPARE(fileBytes(other + "/QovFireSystem.db"), otherDb);

        // From "other" into "site", cut off once every copy is in place.
        QProcess saving;
        QVERIFY(startCutOffSaveAs(saving, other + "/site.prj", site.folder(), "end"));
        kill(saving);
        QCOMPARE(workFiles(site.folder()), QStringList({".QovCfg.saving"}));
        ProjectLock lock;
        ProjectLock::Owner owner;
        QString completed;
        QVERIFY(ProjectSession::claimFolder(site.folder(), lock, &owner, &completed));
        QCOMPARE(completed, QString()); // everything was in place already
        QCOMPARE(fileBytes(site.filePath("QovFireSystem.db")), otherDb);
        QCOMPARE(workFiles(site.folder()), QStringList());

        ProjectLock otherLock;
        QVERIFY(ProjectSession::claimFolder(other, otherLock, &owner, &completed));
        QCOMPARE(workFiles(other), QStringList());
        QCOMPARE(fileBytes(other + "/QovFireSystem.db"), otherDb);
    }

    // The record is no way out of the folder, and no way to hold the open:
    // a damaged one is told, and nothing is renamed.
    void damagedRecordIsRefusedAndNothingRenamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a name through a linked folder") << "link";
        QTest::newRow("a name that climbs out") << "climb";
        QTest::newRow("an absolute name") << "absolute";
        QTest::newRow("a sparse record of 100 MiB") << "huge";
        QTest::newRow("a record that is a link") << "linked record";
    }

    void damagedRecordIsRefusedAndNothingRenamed()
    {
        QFETCH(QString, kind);
        TempProject site;
        QVERIFY(site.isValid());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QVERIFY(writeFileBytes(elsewhere.filePath("notes.txt"), "the engineer's notes"));
        QVERIFY(writeFileBytes(elsewhere.filePath("notes.txt.saving"), "replaced"));
        QVERIFY(QFile::link(elsewhere.path(), site.filePath("sub")));
        QVERIFY(writeFileBytes(site.filePath("QovFireSystem.db.saving"), "an older copy"));
        const QString record = site.filePath(".QovCfg.saving");
        if (kind == "link") {
            QVERIFY(writeFileBytes(record, "sub/notes.txt\nQovFireSystem.db\n"));
        } else if (kind == "climb") {
            QVERIFY(writeFileBytes(record, "QovFireSystem.db\n../site/QovFireSystem.db\n"));
        } else if (kind == "absolute") {
            QVERIFY(writeFileBytes(record, "QovFireSystem.db\n" + QFile::encodeName(elsewhere.filePath("notes.txt"))
                                               + '\n'));
        } else if (kind == "huge") {
            QVERIFY(writeFileBytes(record, "QovFireSystem.db\n"));
            QVERIFY(QFile(record).resize(qint64(100) << 20));
        } else {
            QVERIFY(writeFileBytes(elsewhere.filePath("record"), "QovFireSystem.db\n"));
            QVERIFY(QFile::link(elsewhere.filePath("record"), record));
        }
        const QMap<QString, QByteArray> outside = folderBytes(elsewhere.path());
        const QByteArray db = fileBytes(site.filePath("QovFireSystem.db"));

        ProjectLock lock;
        ProjectLock::Owner owner;
        QString completed;
        QVERIFY(!ProjectSession::claimFolder(site.folder(), lock, &owner, &completed));
        QVERIFY(!lock.isHeld());
        QVERIFY2(owner.error.contains("is damaged") && owner.error.contains("nothing of it was put in place"),
                 qPrintable(owner.error));
        QCOMPARE(fileBytes(site.filePath("QovFireSystem.db")), db);
        QCOMPARE(folderBytes(elsewhere.path()), outside);
        QCOMPARE(completed, QString());
        if (kind == "huge")
            QVERIFY2(owner.error.contains("104857600 bytes"), qPrintable(owner.error));

        // The open tells it and offers the project read-only.
        project prj;
        User user;
        ProjectSession session(&prj, &user);
        QVERIFY(session.openProject(site.filePath("site.prj")));
        QVERIFY2(user.told.value(0).startsWith("Project not writable: ") && user.told.value(0).contains("is damaged"),
                 qPrintable(user.told.join('\n')));
        QVERIFY(session.title().endsWith(" - read-only"));
        QCOMPARE(fileBytes(site.filePath("QovFireSystem.db")), db);
    }

    // A record whose copies are all in place already completes silently:
    // "completed" is said only when something was put in place.
    void recordWithNothingLeftIsRemovedSilently()
    {
        TempProject site;
        QVERIFY(site.isValid());
        QVERIFY(writeFileBytes(site.filePath(".QovCfg.saving"), "QovFireSystem.db\nLog.db\n"));
        ProjectLock lock;
        ProjectLock::Owner owner;
        QString completed;
        QVERIFY(ProjectSession::claimFolder(site.folder(), lock, &owner, &completed));
        QCOMPARE(completed, QString());
        QVERIFY(!QFileInfo::exists(site.filePath(".QovCfg.saving")));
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
        QCOMPARE(fileBytes(empty.filePath("QovFireSystem.db")), fileBytes(site.filePath("QovFireSystem.db")));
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
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start("setpriv", {"--reuid=4251", "--regid=4251", "--groups=4250", "sh", "-c",
                                 "test -w QovFireSystem.db && test -w Log.db && test -w SysSet.xml && echo writes"});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.readAllStandardOutput(), QByteArray("writes\n"));
    }

    // A second user opens a project whose files that user cannot write:
    // read-only. Closed, the files made writable, opened again in the same
    // program: it writes, and the title says so.
    void reopenWritesOnceTheFilesMayBeWritten()
    {
        const QString why = noOtherUsers();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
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
        child.start("setpriv", asUser(4251, QCoreApplication::applicationFilePath()));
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
    User user;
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
    if (qEnvironmentVariableIsSet(kChildFolder)) {
        AppDir::setPath(qEnvironmentVariable("QOV_APP_DIR"));
        return runChild(qEnvironmentVariable(kChildFolder));
    }
    tst_projectSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectSession.moc"
