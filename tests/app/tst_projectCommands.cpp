/*
 * Drives the main window's project menu with simulated clicks and checks what New, Open, Save As
 * and Close leave behind. A test sets up a fixture project, then a ModalDriver, then a TestWindow,
 * and queues the answers for menus, dialogs and boxes before the click that brings them up.
 * Results are then read from several independent places: the boxes the driver recorded, the tree
 * and its buttons, the database behind the project connection, the record of the last project and
 * the files on disk. Refused or cancelled commands are checked as closely as successful ones,
 * because they must leave these places as they were.
 */
#include "DbContent.h"
#include "FileBytes.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "ProjectHolder.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "TempProject.h"
#include "TestWindow.h"
#include "TreeItems.h"
#include "ViewTexts.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "COM/TextRules.h"
#include "Manager/project.h"
#include "treeWidget.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The leading tab is part of the entry's text. menuEntries compares these four strings with the
// open menu, in this order, so a changed label or order has to be changed here too.
const char* const kNew = "\tNew project";
const char* const kOpen = "\tOpen project";
const char* const kSaveAs = "\tSave as project";
const char* const kClose = "\tClose project";

QString lastProject()
{
    QFile file(AppDir::filePath("lastProject.prj"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<none>");
}

// The false keeps Qt from opening a closed connection, so asking has no side effect. If no
// connection of that name exists, the result is an empty string.
QString openDatabase()
{
    return QSqlDatabase::database("QovCfg", false).databaseName();
}

// Lists files as "path:size", recursively, with paths relative to the folder; a 19-byte table in
// csvconfig becomes "csvconfig/spec_EN.csv:19". Two lists being equal proves the same names and
// sizes, not the same bytes. Empty folders and hidden files leave no entry.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDir dir(folder);
    // Sorting by name makes the order repeatable, so lists of two folders can be compared
    // directly.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files << name + ":" + QString::number(QFileInfo(dir.filePath(name)).size());
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString& file : filesBelow(dir.filePath(sub)))
            files << sub + "/" + file;
    }
    return files;
}

// Gives one digit per button, in the order of the names below, with 1 for enabled. "11111" is
// expected with a controller node selected, "00000" with the root shown or no project open.
QString nodeButtons(TestWindow& w)
{
    QString states;
    for (const char* name : {"btnDownload", "btnUpload", "btnExportExcel", "btnDeviceType", "btnModuleType"})
        states += w.button(name)->isEnabled() ? '1' : '0';
    return states;
}

} // namespace

// QtTest runs the private slots as separate tests; command and tableView are not slots and so are
// not run. Locals are destroyed in reverse order, so the window goes before the driver and the
// fixture.
class tst_projectCommands : public QObject
{
    Q_OBJECT
private:
    // Picks a command of the project menu, as a user does: the menu pops up
    // on a plain press of "Project Managment".
    static void command(TestWindow& w, ModalDriver& driver, const char* entry)
    {
        // The choice must be queued first: the popup runs its own event loop inside the click,
        // which does not return until the menu is closed. Answers for dialogs the entry opens must
        // be queued before calling command, for the same reason.
        driver.chooseMenu(entry);
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
    }

    static QTableView* tableView(TestWindow& w) { return w.window.findChild<QTableView*>("tableView"); }

private slots:
    void menuEntries()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TestWindow w;
        // The open menu shows each entry's icon.
        QStringList icons;
        // The callback looks at the menu while it is open. It fills icons by reference, so the
        // list may be read only after the click below has returned.
        driver.chooseMenu("", [&] {
            for (QAction* action : w.button("btnPrj")->menu()->actions())
                icons << (action->icon().pixmap(16, 16).isNull() ? "none" : "icon");
        });
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        // With value(0), a menu that never appeared shows up as a failed comparison with an empty
        // list instead of an out-of-range access.
        QCOMPARE(driver.menus().value(0), QStringList({kNew, kOpen, kSaveAs, kClose}));
        QCOMPARE(icons, QStringList({"icon", "icon", "icon", "icon"}));
        // command relies on this mode: a plain press opens the menu without a delay or a separate
        // arrow.
        QCOMPARE(w.button("btnPrj")->popupMode(), QToolButton::InstantPopup);
    }

    void newRefusesAnExistingFolder()
    {
        // New is given the fixture's own name, whose folder exists already. One warning must come,
        // and tree, database, project data, record and selection must stay as they were.
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TestWindow w;
        const QString db = openDatabase();
        // Selecting a controller enables the node buttons, so "11111" at the end shows that the
        // refused command left them usable.
        QVERIFY(w.clickItem({"1-Main"}));
        driver.fillDialog({{"lineEdit", fixture.name()}, {"textEdit", "again"}}, "OK");
        command(w, driver, kNew);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("warning"));
        QCOMPARE(driver.boxes().at(0).text, QString("Directory already exist"));
        // Still the fixture, with its controllers.
        QCOMPARE(w.tree->topLevelItem(0)->text(0), fixture.name());
        QCOMPARE(w.rootChildren(), QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));
        QCOMPARE(openDatabase(), db);
        // The keys are strings and sort as text, so "10" comes before "2"; the tree above lists
        // the same controllers by number.
        QCOMPARE(w.window.getPrj()->m_mapData.keys(), QStringList({"1", "10", "2", "4"}));
        QCOMPARE(lastProject(), fixture.name());
        QCOMPARE(nodeButtons(w), QString("11111"));
        QVERIFY(driver.errors().isEmpty());
    }

    // The name is a folder name: a forbidden character is refused and the
    // dialog stays open; the description may hold anything; 40 characters at most.
    void newCreatesAndShowsTheProject()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        // This is 47 characters, 7 from "Site B " and 40 times x, which is over the limit of 40.
        const QString longName = QString("Site B ").append(QString(40, 'x'));
        // Two answers are queued for one command: the slash in the first name brings the warning,
        // and the second answer goes to the dialog that is still open.
        driver.fillDialog({{"lineEdit", "Site/B"}}, "OK");
        driver.fillDialog({{"lineEdit", longName}, {"textEdit", "Site/B: all? yes!"}}, "OK");
        command(w, driver, kNew);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Warning"));
        QCOMPARE(driver.boxes().at(0).text, forbiddenCharsWarning());
        // Two sightings, one per answer, show that the refusal did not end the command.
        QCOMPARE(driver.seen().filter("newPrjDlg").size(), 2);

        // The expected name is cut the same way: "Site B " followed by 33 times x. Folder, project
        // file and tree root must all use this cut name.
        const QString name = longName.left(40);
        const QString folder = AppDir::filePath("Projects/" + name);
        QVERIFY(QFile::exists(folder + "/QovFireSystem.db"));
        QVERIFY(QFile::exists(folder + "/" + name + ".prj"));
        QCOMPARE(openDatabase(), folder + "/QovFireSystem.db");
        QCOMPARE(lastProject(), folder);
        QCOMPARE(w.tree->topLevelItem(0)->text(0), name);
        QCOMPARE(w.rootChildren(), QStringList({"Zone"}));
        QVERIFY(w.window.getPrj()->m_mapData.isEmpty());
        // Code that reaches the project through CGlobal must get the very object the window holds,
        // not the one replaced by New.
        QCOMPARE(CGlobal::instance()->getProject(), w.window.getPrj());

        // The root node shows the new project's (empty) controller table;
        // nothing of the fixture stays reachable from the buttons.
        TreeNode* root = w.window.getCurNode();
        QVERIFY(root && root->type == bran_root && root->pManager);
        // The window's current node is the root, while the tree's own current node is something
        // else, so the two must not be taken for one another.
        QVERIFY(root != w.tree->getCurTreeNode());
        QVERIFY(tableView(w)->isVisible());
        QCOMPARE(headerTexts(tableView(w)->model()), QStringList({"id", "description", "type"}));
        QCOMPARE(tableView(w)->model()->rowCount(), 0);
        QCOMPARE(nodeButtons(w), QString("00000"));
        saveScreenshot(&w.window, "MainWindow_newProject");
    }

    void openRemembersTheFolder()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString siteA = AppDir::filePath("Projects/Site A");
        QVERIFY(copyTree(fixture.folder(), siteA));
        // The project file gets a name unlike its folder's. The root text "Site A" further down
        // then proves that the shown name comes from the folder.
        QVERIFY(QFile::rename(siteA + "/" + fixture.name() + ".prj", siteA + "/other name.prj"));
        const QString broken = AppDir::filePath("Projects/Broken");
        QVERIFY(copyTree(fixture.folder(), broken));
        // Without this file the copy cannot be opened, which gives the failing case below.
        QVERIFY(QFile::remove(broken + "/SysSet.xml"));

        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        // The pointer is kept only to be compared. It must not be dereferenced after the second
        // Open, which replaces the project's nodes.
        TreeNode* before = w.window.getCurNode();

        driver.answerFile(broken + "/" + fixture.name() + ".prj");
        command(w, driver, kOpen);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, QString("Can't copy file"));
        // A failed Open must keep the selected node and must not touch the record, or the next
        // start would try the broken project.
        QCOMPARE(w.window.getCurNode(), before);
        QCOMPARE(lastProject(), fixture.name());

        driver.answerFile(siteA + "/other name.prj");
        command(w, driver, kOpen);
        // Still the one box from the broken project: a successful Open shows none.
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(lastProject(), siteA);
        QCOMPARE(openDatabase(), siteA + "/QovFireSystem.db");
        QCOMPARE(w.tree->topLevelItem(0)->text(0), QString("Site A"));
        QCOMPARE(w.rootChildren(), QStringList({"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"}));
        QCOMPARE(columnTexts(tableView(w)->model(), 0), QStringList({"1", "2", "4", "10"}));
        // To Panel and To PC wait for a node of the opened project.
        QVERIFY(w.window.getCurNode() != before);
        QCOMPARE(w.window.getCurNode()->type, bran_root);
        QCOMPARE(nodeButtons(w), QString("00000"));
        QVERIFY(w.clickItem({"1-Main"}));
        QCOMPARE(nodeButtons(w), QString("11111"));
        QVERIFY(driver.errors().isEmpty());
    }

    void saveAsCopiesAndStays()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir target;
        QVERIFY(target.isValid());
        ModalDriver driver;
        TestWindow w;
        // Taken once the window is up, so whatever opening the project does to the folder is
        // already included.
        const QStringList projectFiles = filesBelow(fixture.folder());
        // Makes sure the list reaches into subfolders; otherwise the comparison with the target
        // could pass without csvconfig having been copied.
        QVERIFY(projectFiles.contains("csvconfig/spec_EN.csv:" + QString::number(QFileInfo(fixture.filePath("csvconfig/spec_EN.csv")).size())));

        driver.answerFile(target.path());
        command(w, driver, kSaveAs);
        // One line: where it went, and that this window keeps its project.
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Save as project"));
        // Passing both values to one arg call fills the markers in a single pass, so a percent
        // sign in the path is not taken for a marker.
        QCOMPARE(driver.boxes().at(0).text, QString("The project was saved to %1; this window keeps working on %2.")
                                                .arg(target.path(), fixture.name()));
        // Equality also rules out extra files, and shows that the project file keeps its name
        // instead of taking the target folder's.
        QCOMPARE(filesBelow(target.path()), projectFiles);
        QCOMPARE(openDatabase(), fixture.filePath("QovFireSystem.db"));
        QCOMPARE(lastProject(), fixture.name());
        QCOMPARE(w.tree->topLevelItem(0)->text(0), fixture.name());

        // Into the project folder itself: refused, nothing lost.
        driver.answerFile(fixture.folder());
        command(w, driver, kSaveAs);
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(driver.boxes().at(1).title, QString("warning"));
        QCOMPARE(driver.boxes().at(1).text, QString("%1 is the open project's folder or a folder inside it; a project "
                                                     "is not copied into itself: nothing was copied.")
                                                 .arg(fixture.folder()));
        QCOMPARE(filesBelow(fixture.folder()), projectFiles);
        QVERIFY(driver.errors().isEmpty());
    }

    // The folder the file dialog offers first holds the program's folder
    // beside it: Save As there never replaces the templates every New
    // project starts from, nor files of a folder that holds no project.
    void saveAsNeverWritesTheProgramFolderOrForeignFiles()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir foreign;
        QVERIFY(foreign.isValid());
        QVERIFY(QDir().mkpath(foreign.filePath("csvconfig")));
        // The file sits at a path that a project also uses, so a careless Save As would overwrite
        // it. Its text is 19 bytes long, which is the size expected at the end.
        QFile notes(foreign.filePath("csvconfig/spec_EN.csv"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("someone's own table") > 0);
        // Closing writes out the buffered text, so the size on disk is final before Save As looks
        // at the folder.
        notes.close();
        ModalDriver driver;
        TestWindow w;
        const QString app = AppDir::path();
        const QStringList programFiles = filesBelow(app);
        // The order matters: boxes are matched to targets by index, and the texts for entries 0
        // and 3 are checked separately below.
        const QStringList targets{app, app + "/csvconfig", app + "/Projects", foreign.path()};
        for (const QString& target : targets) {
            driver.answerFile(target);
            command(w, driver, kSaveAs);
        }
        QCOMPARE(driver.boxes().size(), targets.size());
        for (int i = 0; i < targets.size(); ++i) {
            const ModalDriver::Box box = driver.boxes().at(i);
            QCOMPARE(box.title, QString("warning"));
            // The space after the path matters: without it the program folder's path would also
            // match a text about its csvconfig subfolder.
            QVERIFY2(box.text.startsWith(targets.at(i) + " ") && box.text.endsWith("nothing was copied."),
                     qPrintable(box.text));
        }
        QVERIFY(driver.boxes().at(0).text.contains("the program's folder"));
        QVERIFY(driver.boxes().at(3).text.contains("holds files but no project"));
        QCOMPARE(filesBelow(app), programFiles);
        QCOMPARE(filesBelow(foreign.path()), QStringList({"csvconfig/spec_EN.csv:19"}));
        QVERIFY(driver.errors().isEmpty());
    }

    // The project's folder is saved as it is, through the window: a link to
    // a file, a dangling link and a link to a folder are made again as
    // links, and the user's QovFireSystem.db-backup is copied; a named pipe
    // there refuses the Save As in one box naming it, and nothing is written.
    void saveAsCopiesLinksAndRefusesAPipe()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeFileBytes(fixture.filePath("QovFireSystem.db-backup"), "the backup"));
        // Maps link name to link target. The targets are relative, so a link made again in the
        // copy points inside the copy.
        const QMap<QString, QString> links{
            {"sheet.lnk", "csvconfig/spec_EN.csv"}, {"gone.lnk", "nowhere"}, {"csv.lnk", "csvconfig"}};
        for (auto it = links.begin(); it != links.end(); ++it)
            QVERIFY(QFile::link(it.value(), fixture.filePath(it.key())));
        ModalDriver driver;
        TestWindow w;

        // The file dialog picks folders that exist: empty ones.
        const QString copy = folder.filePath("copy");
        const QString other = folder.filePath("other");
        QVERIFY(QDir().mkpath(copy) && QDir().mkpath(other));
        driver.answerFile(copy);
        command(w, driver, kSaveAs);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, QString("The project was saved to %1; this window keeps working on %2.")
                                                .arg(copy, fixture.name()));
        for (auto it = links.begin(); it != links.end(); ++it) {
            const QFileInfo link(copy + "/" + it.key());
            // symLinkTarget gives an absolute path, so a link leading back into the fixture would
            // fail here. The expected path is only built as text, which lets the dangling link
            // pass the same check.
            QVERIFY2(link.isSymLink() && QFile::symLinkTarget(link.filePath()) == QFileInfo(copy + "/" + it.value()).absoluteFilePath(),
                     qPrintable(it.key()));
        }
        QCOMPARE(fileBytes(copy + "/QovFireSystem.db-backup"), QByteArray("the backup"));

        // The pipe is added only after the successful save. Opening a pipe to read normally blocks
        // until a writer comes, so it has to be recognised by its type, not by trying to copy it.
        const QString pipe = fixture.filePath("csvconfig/feed");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        driver.answerFile(other);
        command(w, driver, kSaveAs);
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(driver.boxes().at(1).title, QString("warning"));
        QCOMPARE(driver.boxes().at(1).text, QString("Save As could not copy %1 of the project into %2: it is a named "
                                                     "pipe (FIFO). Nothing was copied.")
                                                 .arg(pipe, other));
        // The System flag is needed to list pipes and dangling links, and Hidden to list dot
        // files; without them leftovers could go unnoticed.
        QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(driver.errors().isEmpty());
    }

    // A user's folder holding a project database no .prj names (one someone
    // sent) is replaced only after the question a project of another name
    // gets: No keeps it all; Replace saves the project there, and the
    // user's letter and photos stay.
    void saveAsOverASentDatabaseAsksFirst()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.path();
        QVERIFY(QDir().mkpath(target + "/photos"));
        QVERIFY(writeFileBytes(target + "/letter.txt", "Dear Sir"));
        QVERIFY(writeFileBytes(target + "/photos/lobby.jpg", "a photo"));
        // Only the database is put there, without a .prj file, which is the case that brings the
        // question.
        QVERIFY(QFile::copy(AppDir::filePath("QovFireSystem.db"), target + "/QovFireSystem.db"));
        // Keeps the full contents, since a size alone would not reveal a database overwritten by
        // one of equal length.
        const QMap<QString, QByteArray> before = folderBytes(target);
        ModalDriver driver;
        TestWindow w;
        const QString question =
            QString("%1 holds a project database that no project file (.prj) there names: it may be another "
                    "project's, sent or copied there. Save As replaces it with this project: the controllers, "
                    "settings and log it holds are lost; the other files and folders there stay, beside the saved "
                    "project.\nReplace the project database in %1?")
                .arg(target);

        driver.answerFile(target);
        driver.answerBox(QMessageBox::No);
        command(w, driver, kSaveAs);
        // The box count runs on over the whole test: question and cancel notice make 2 here, and
        // the second round ends at 4.
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0 && driver.boxes().size() == 2; }));
        QCOMPARE(driver.boxes().at(0).title, QString("Save as project"));
        QCOMPARE(driver.boxes().at(0).text, question);
        QCOMPARE(driver.boxes().at(0).button, QString("No"));
        QCOMPARE(driver.boxes().at(1).text, QString("Save As cancelled: nothing was copied."));
        QCOMPARE(folderBytes(target), before);

        driver.answerFile(target);
        driver.answerBox(QMessageBox::Yes);
        command(w, driver, kSaveAs);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0 && driver.boxes().size() == 4; }));
        QCOMPARE(driver.boxes().at(2).text, question);
        // The driver answers with the standard Yes button, which this box labels "Replace".
        QCOMPARE(driver.boxes().at(2).button, QString("Replace"));
        QCOMPARE(driver.boxes().at(3).text, QString("The project was saved to %1; this window keeps working on %2.")
                                                .arg(target, fixture.name()));
        QCOMPARE(dbContent(target + "/QovFireSystem.db"), dbContent(fixture.filePath("QovFireSystem.db")));
        QCOMPARE(QDir(target).entryList({"*.prj"}), QStringList(fixture.name() + ".prj"));
        QCOMPARE(fileBytes(target + "/letter.txt"), QByteArray("Dear Sir"));
        QCOMPARE(fileBytes(target + "/photos/lobby.jpg"), QByteArray("a photo"));
        QCOMPARE(openDatabase(), fixture.filePath("QovFireSystem.db"));
        QVERIFY(driver.errors().isEmpty());
    }

    // The record keeps the whole path: a project opened from another folder
    // is the one reopened, and once it is gone the start says so and opens
    // nothing in its place (not the project of that name in the projects
    // folder).
    void reopensTheProjectOpened()
    {
        // Three windows follow one another, each in its own block so that it is destroyed before
        // the next one starts. They stand for three runs of the program that share the record.
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // The copy has the same folder name as the fixture, so only the full path tells the two
        // apart.
        const QString copy = elsewhere.filePath(fixture.name());
        QVERIFY(copyTree(fixture.folder(), copy));
        {
            ModalDriver driver;
            TestWindow w;
            driver.answerFile(copy + "/" + fixture.name() + ".prj");
            command(w, driver, kOpen);
            QVERIFY(driver.boxes().isEmpty());
            QCOMPARE(lastProject(), copy);
            // Only the copy loses a controller.
            driver.chooseMenu("Delete Panel");
            driver.answerBox(QMessageBox::Yes);
            // The deleted controller marks the copy. Both projects show the same root name, so the
            // missing 10-Lumo8 is what later proves which one was reopened.
            QVERIFY(rightClickItem(w.tree, {"10-Lumo8"}));
            QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        }
        // Releases the project connection between the runs, so the next window has to find its
        // database through the record.
        dbManager::releaseDB(dbManager::projectConnection());
        {
            ModalDriver driver;
            TestWindow w;
            // Lets the event loop run briefly, so that a box raised just after the start would be
            // there before the check for none.
            QTest::qWait(20);
            QVERIFY(driver.boxes().isEmpty());
            QCOMPARE(openDatabase(), copy + "/QovFireSystem.db");
            QCOMPARE(w.tree->topLevelItem(0)->text(0), fixture.name());
            QCOMPARE(w.rootChildren(), QStringList({"1-Main", "2-Vela", "4-Remote", "Zone"}));
        }
        dbManager::releaseDB(dbManager::projectConnection());
        // The fixture of the same name still exists, so a start that looked up the bare name would
        // wrongly find it.
        QVERIFY(QDir(copy).removeRecursively());
        {
            ModalDriver driver;
            // Must come before the window is made, as the message is printed during its start. The
            // test also fails if the message does not appear.
            QTest::ignoreMessage(QtDebugMsg, "Open last project database failed!");
            TestWindow w;
            QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }));
            QCOMPARE(driver.boxes().at(0).text,
                     QString("The last project \"%1\" no longer exists. No project was opened.").arg(copy));
            QCOMPARE(w.tree->topLevelItemCount(), 0);
            QVERIFY(openDatabase() != fixture.filePath("QovFireSystem.db"));
            QCOMPARE(nodeButtons(w), QString("00000"));
        }
    }

    // Two programs started from one program folder: the other one's New
    // project records its project as the last one. This window goes on
    // naming the project it writes, in the tree's root and in its title,
    // through a rebuild of the tree; its own New and Close are named too.
    void namesItsOwnProjectBesideAnother()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TestWindow w;
        const QString mine = fixture.name();
        const QString db = openDatabase();
        QCOMPARE(w.window.windowTitle(), "QOVDEF V4.1 - " + mine);
        QCOMPARE(w.tree->topLevelItem(0)->text(0), mine);

        // Plays the other program on the same program folder. From here on the record names Site2,
        // so a title or root text taken from the record would give itself away.
        ProjectHolder other(AppDir::path(), "Site2");
        QVERIFY2(other.holds(), qPrintable(other.line() + other.errorText()));
        QCOMPARE(lastProject(), AppDir::filePath("Projects/Site2"));

        // A controller added from the tree's menu rebuilds the tree.
        driver.fillDialog({{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}, "btnOk");
        driver.chooseMenu("Add Panel");
        QVERIFY(rightClickItem(w.tree, {}));
        // The count is tested first, so the new item is looked up only while the tree has its
        // root.
        QVERIFY(ModalDriver::waitFor([&] { return w.tree->topLevelItemCount() == 1 && itemAt(w.tree, {"12-Lobby"}); }));
        QCOMPARE(w.tree->topLevelItem(0)->text(0), mine);
        QCOMPARE(w.window.windowTitle(), "QOVDEF V4.1 - " + mine);
        QCOMPARE(openDatabase(), db);
        // Checks the stored row as well, since the tree alone would not show that the controller
        // was saved.
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 12"), 1);

        driver.fillDialog({{"lineEdit", "Site3"}}, "OK");
        command(w, driver, kNew);
        QCOMPARE(w.tree->topLevelItem(0)->text(0), QString("Site3"));
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1 - Site3"));
        command(w, driver, kClose);
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1"));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    void closeThenNew()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TestWindow w;
        // A node deep in the tree is selected, so Close has a current node to let go of in both
        // the window and the tree.
        QVERIFY(w.clickItem({"1-Main", "Loop", "Loop1"}));
        command(w, driver, kClose);
        QCOMPARE(w.tree->topLevelItemCount(), 0);
        QVERIFY(tableView(w)->isHidden());
        QVERIFY(w.window.findChild<QWidget*>("widget")->isHidden());
        // Both pointers must be null: the tree is empty now, and a kept pointer would refer to a
        // node of the closed project.
        QVERIFY(!w.window.getCurNode());
        QVERIFY(!w.tree->getCurTreeNode());
        QCOMPARE(nodeButtons(w), QString("00000"));
        // The next start reopens it.
        QCOMPARE(lastProject(), fixture.name());

        // New starts here without an open project, so it has to bring back the root and the table
        // view that Close hid.
        driver.fillDialog({{"lineEdit", "Site C"}}, "OK");
        command(w, driver, kNew);
        QVERIFY(driver.boxes().isEmpty());
        QCOMPARE(w.tree->topLevelItemCount(), 1);
        QCOMPARE(w.tree->topLevelItem(0)->text(0), QString("Site C"));
        QVERIFY(tableView(w)->isVisible());
        QCOMPARE(headerTexts(tableView(w)->model()), QStringList({"id", "description", "type"}));
        QVERIFY(driver.errors().isEmpty());
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_projectCommands)
#include "tst_projectCommands.moc"
