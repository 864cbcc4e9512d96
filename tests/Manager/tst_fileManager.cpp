/*
 * Exercises the life of a project folder on a real temporary directory: creating it from
 * templates, opening it, saving it under another path and remembering the last one used. The tests
 * call fileManager, then check its result code, the files on disk and the current project path.
 * That path is static and shared by all instances, so init clears it before each test. Most
 * failure cases check that a refused call leaves the path and the folders as they were.
 */
#include "Manager/ProjectSession.h"
#include "Manager/fileManager.h"
#include "DbContent.h"
#include "HelperProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Gives the tests access to the process-wide project folder.
class TestFileManager : public fileManager
{
public:
    // Reaches the static path through inheritance, so that a test can start with no project open.
    static void setPrjPath(const QString& path) { m_strPrjPath = path; }
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text instead of an empty array, which keeps it
    // distinct from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. The file closes on return, so the bytes can be read back at
    // once.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder)
{
    // Hidden entries are left out, and a folder that does not exist gives an empty list just as an
    // empty one does. Sorting by name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}
}

class tst_fileManager : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; otherwise the project opened by one test
    // would still be current in the next.
    void init() { TestFileManager::setPrjPath(QString()); }

    void newProjectCopiesTemplatesAndWritesMarker()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        fileManager fm;
        QCOMPARE(fm.newPrj(QStringLiteral("Site Ä"), QStringLiteral("note")), fileManager::SUCCESS);

        const QString folder = app.filePath(QStringLiteral("Projects/Site Ä"));
        QCOMPARE(fileManager::getPrjPath(), folder);
        // The new folder holds byte-for-byte copies of the application folder's files, including
        // one in a subfolder.
        for (const char* file : {"QovFireSystem.db", "Log.db", "SysSet.xml", "csvconfig/spec_EN.csv"})
            QCOMPARE(readFile(folder + '/' + file), readFile(app.filePath(file)));
        // The marker file is named after the project and holds the name in UTF-8 as its first
        // field. The note passed to newPrj does not appear in it.
        QCOMPARE(readFile(folder + QStringLiteral("/Site Ä.prj")),
                 QStringLiteral("Site Ä,NQovLumoxCfg_V1.0,1").toUtf8());

        // A second project of the same name changes nothing.
        QFile::remove(folder + "/Log.db");
        // Log.db was deleted just before, so a second round of copying would give itself away by
        // bringing it back.
        QCOMPARE(fm.newPrj(QStringLiteral("Site Ä"), QString()), fileManager::DIR_EXIST);
        QVERIFY(!QFileInfo::exists(folder + "/Log.db"));
    }

    // Covers separators, relative steps, blank names and characters that Windows forbids in file
    // names. "../outside" would land beside the Projects folder instead of in it.
    void newProjectRefusesNamesThatAreNoFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("climb") << "../outside";
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
        QTest::newRow("colon") << "a:b";
        QTest::newRow("question") << "a?";
        QTest::newRow("quote") << "a\"b";
        QTest::newRow("asterisk") << "*";
    }

    void newProjectRefusesNamesThatAreNoFolderName()
    {
        QFETCH(QString, name);
        TempAppDir app;
        QVERIFY(app.isValid());
        // Taken before the call so that a folder created outside Projects, as "../outside" would
        // be, shows up in the comparison afterwards.
        const QStringList before = entries(app.path());
        fileManager fm;
        QCOMPARE(fm.newPrj(name, QString()), fileManager::DIR_MKFAIL);
        QVERIFY(entries(app.filePath("Projects")).isEmpty());
        QCOMPARE(entries(app.path()), before);
        QVERIFY(fileManager::getPrjPath().isEmpty());
    }

    void newProjectKeepsAllowedPunctuation()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        fileManager fm;
        // Dots inside a name are allowed, unlike the names "." and "..". The marker keeps the
        // whole name and adds ".prj", so ".v2" must not be taken for a suffix and replaced.
        QCOMPARE(fm.newPrj(QStringLiteral("B-2 (east) #1.v2"), QString()), fileManager::SUCCESS);
        QVERIFY(QFileInfo::exists(app.filePath("Projects/B-2 (east) #1.v2/B-2 (east) #1.v2.prj")));
    }

    void newProjectStopsAtMissingTemplate()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(QFile::remove(app.filePath("Log.db")));
        fileManager fm;
        QCOMPARE(fm.newPrj(QStringLiteral("p"), QString()), fileManager::FILE_COPYFAIL);
        // Nothing is left behind, not even the folder it was built in.
        QCOMPARE(QDir(app.filePath("Projects")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(fileManager::getPrjPath().isEmpty());

        // With the template back the same name can be created.
        QVERIFY(QFile::copy(TempAppDir::templateDir() + "/Log.db", app.filePath("Log.db")));
        QCOMPARE(fm.newPrj(QStringLiteral("p"), QString()), fileManager::SUCCESS);
        // An exact match: the finished project is the only entry, with no trace of the failed
        // attempt.
        QCOMPARE(entries(app.filePath("Projects")), QStringList {QStringLiteral("p")});
    }

    void openProjectNeedsDatabaseAndSettings()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        fileManager fm;
        QCOMPARE(fm.newPrj(QStringLiteral("a"), QString()), fileManager::SUCCESS);
        QCOMPARE(fm.newPrj(QStringLiteral("b"), QString()), fileManager::SUCCESS);
        const QString a = app.filePath("Projects/a");
        const QString b = app.filePath("Projects/b");

        // After both creations b is the current project, so this call has to move the path back to
        // a.
        QCOMPARE(fm.openPrj(a + "/a.prj"), fileManager::SUCCESS);
        QCOMPARE(fileManager::getPrjPath(), a);

        // Each required file is removed in turn: the settings from b, then the database from a. A
        // failed open reports FILE_COPYFAIL and leaves a as the current project, even when a
        // itself can no longer be opened.
        QVERIFY(QFile::remove(b + "/SysSet.xml"));
        QCOMPARE(fm.openPrj(b + "/b.prj"), fileManager::FILE_COPYFAIL);
        QCOMPARE(fileManager::getPrjPath(), a);
        QVERIFY(QFile::remove(a + "/QovFireSystem.db"));
        QCOMPARE(fm.openPrj(a + "/a.prj"), fileManager::FILE_COPYFAIL);
        // A bare file name without a folder is refused as well.
        QCOMPARE(fm.openPrj(QStringLiteral("a.prj")), fileManager::FILE_COPYFAIL);
        QCOMPARE(fileManager::getPrjPath(), a);
    }

    // Over an older copy of the project: every file is the project's again,
    // the databases by what they hold; what the folder held that the
    // project does not (a folder of the user's, one the project no longer
    // has) stays.
    void saveAsCopiesWholeFolderOverwritingFiles()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        fileManager fm;
        QCOMPARE(fm.newPrj(QStringLiteral("p"), QString()), fileManager::SUCCESS);
        const QString project = app.filePath("Projects/p");
        const QString target = app.filePath("copy");
        // Empty folders of the project are copied too.
        QVERIFY(QDir().mkpath(project + "/csvconfig/archive") && QDir().mkpath(project + "/reports"));
        // The first save creates the target. The steps below then make the two sides differ, so
        // that the second save has something to overwrite.
        QCOMPARE(fm.saveAsPrj(target), fileManager::SUCCESS);
        QVERIFY(QFileInfo(target + "/csvconfig/archive").isDir() && QFileInfo(target + "/reports").isDir());
        QVERIFY(QFile::remove(target + "/csvconfig/spec_EN.csv") && writeFile(target + "/csvconfig/spec_EN.csv", "stale"));
        QVERIFY(writeFile(project + "/SysSet.xml", readFile(project + "/SysSet.xml") + "\n<!-- changed -->\n"));
        {
            // The inner block destroys the connection object and the query before removeDatabase
            // is called; Qt warns that the connection is still in use if either is alive at that
            // point.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "changed");
            db.setDatabaseName(project + "/QovFireSystem.db");
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("insert into ControllerInfo (ControllerID, ControllerName) values (9, 'new')"));
        }
        QSqlDatabase::removeDatabase("changed");

        QVERIFY(QDir().mkpath(target + "/left/over") && writeFile(target + "/left/over/kept.txt", "mine"));
        // The target still has reports from the first save, so this makes it a folder the project
        // no longer has.
        QVERIFY(QDir().rmdir(project + "/reports"));
        QCOMPARE(fm.saveAsPrj(target), fileManager::SUCCESS);
        // The expected listing is the project's own entries plus the two that only the target has.
        // They are appended at the end, so the list is sorted again to match the order of
        // entries().
        QStringList kept = entries(project) << "left" << "reports";
        kept.sort();
        QCOMPARE(entries(target), kept);
        QCOMPARE(readFile(target + "/left/over/kept.txt"), QByteArray("mine"));
        QVERIFY(QFileInfo(target + "/reports").isDir());
        for (const char* file : {"SysSet.xml", "p.prj", "csvconfig/spec_EN.csv"})
            QCOMPARE(readFile(target + '/' + file), readFile(project + '/' + file));
        // Databases are compared by content, since SQLite files holding the same rows need not
        // have the same bytes.
        for (const char* file : {"QovFireSystem.db", "Log.db"})
            QCOMPARE(dbContent(target + '/' + file), dbContent(project + '/' + file));
        // Saving a copy does not switch projects: the original folder stays current.
        QCOMPARE(fileManager::getPrjPath(), project);
    }

    void saveAsRefusesTargetsThatWouldDestroyTheProject()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        fileManager fm;
        // No project is open yet, so there is nothing to copy, and the target folder must not be
        // created either.
        QVERIFY(fm.saveAsPrj(app.filePath("copy")) != fileManager::SUCCESS);
        QVERIFY(!QFileInfo::exists(app.filePath("copy")));

        QCOMPARE(fm.newPrj(QStringLiteral("p"), QString()), fileManager::SUCCESS);
        const QString project = app.filePath("Projects/p");
        const QStringList before = entries(project);
        // Raw bytes are right here, unlike after a successful save, because a refused call must
        // not write to the database at all.
        const QByteArray db = readFile(project + "/QovFireSystem.db");
        // A copy onto the project would overwrite its own source, and a copy below it would end up
        // copying itself. "Projects/x/../p" is the same folder once the path is normalised,
        // although x does not exist.
        for (const QString& target : {project, project + "/", project + "/sub", project + "/sub/deeper",
                                      app.filePath("Projects/x/../p"), QString()}) {
            QCOMPARE(fm.saveAsPrj(target), fileManager::FILE_COPYFAIL);
        }
        QCOMPARE(entries(project), before);
        QCOMPARE(readFile(project + "/QovFireSystem.db"), db);

        // Through a symbolic link the project folder is still itself.
        QVERIFY(QFile::link(project, app.filePath("alias")));
        // The folder sub does not exist, so only resolving its parent, the link, reveals that the
        // target lies inside the project.
        QCOMPARE(fm.saveAsPrj(app.filePath("alias/sub")), fileManager::FILE_COPYFAIL);
        QCOMPARE(entries(project), before);

        // A sibling whose name merely starts with the project's name is fine.
        QCOMPARE(fm.saveAsPrj(app.filePath("Projects/p2")), fileManager::SUCCESS);
    }

    void lastProjectNameRoundTrip()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        const QString file = app.filePath("lastProject.prj");
        // Starts non-empty so that an output argument left untouched would be noticed; the first
        // read must succeed with an empty name.
        QString name = QStringLiteral("old");
        QCOMPARE(fileManager::getLastPrjName(name), fileManager::SUCCESS);
        QVERIFY(name.isEmpty());
        QVERIFY(QFileInfo(file).isFile());

        const QString site = QStringLiteral("Gebäude 北");
        QCOMPARE(fileManager::setLastPrjName(site), fileManager::SUCCESS);
        // The file holds just the UTF-8 bytes of the name, with no line end or other framing.
        QCOMPARE(readFile(file), site.toUtf8());
        QCOMPARE(fileManager::getLastPrjName(name), fileManager::SUCCESS);
        QCOMPARE(name, site);

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        // The length 7 is given because the text contains a zero byte; without it QByteArray would
        // stop after "abc". Reading the name back must end at that zero byte and drop "def".
        raw.write(QByteArray("abc\0def", 7));
        // Closing flushes the buffered bytes, so getLastPrjName finds them on disk.
        raw.close();
        QCOMPARE(fileManager::getLastPrjName(name), fileManager::SUCCESS);
        QCOMPARE(name, QStringLiteral("abc"));
    }
};

QTEST_GUILESS_MAIN(tst_fileManager)
#include "tst_fileManager.moc"
