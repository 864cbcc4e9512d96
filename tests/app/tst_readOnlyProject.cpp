// A project another program holds (qov_projectholder, a second process built
// from the program's core): the window says so in one box, opens it
// read-only or not at all, and a read-only window changes nothing on disk.

#include "FileBytes.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "ProjectHolder.h"
#include "ReadOnlyWindow.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "TreeItems.h"
#include "XlsxProbe.h"

#include "COM/AppDir.h"
#include "COM/ProjectLock.h"
#include "treeWidget.h"

#include <QDirIterator>
#include <QMap>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Both entries are passed to chooseMenu through command() with their leading tab, so the tab
// belongs to the text and must stay.
const char* const kOpen = "\tOpen project";
const char* const kSaveAs = "\tSave as project";
// The root captions expected of the fixture's tree, in this order. Comparing the whole list also
// shows that a refused deletion left "10-Lumo8" in its place.
const QStringList kControllers{"1-Main", "2-Vela", "4-Remote", "10-Lumo8", "Zone"};

// Tells which file the window's own connection points at. The false keeps Qt from opening the
// connection as a side effect of asking.
QString openDatabase()
{
    return QSqlDatabase::database("QovCfg", false).databaseName();
}

// Another program's commit: a device of controller 1 Loop1 renamed.
bool renameFirstDevice(const QString& dbFile, const QString& name)
{
    bool stored = false;
    {
        // A connection name of its own keeps this write apart from "QovCfg"; adding a connection
        // under a name in use would replace the existing one.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "anotherProgram");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        // The chain stops at the first failure, and the row count must be exactly 1: an update
        // that matched no row runs without an error, yet would leave the test nothing to detect.
        stored = db.open()
            && query.exec(QString("update DeviceInfo set Description = '%1' where ControllerID = 1 and LoopId = 1 "
                                  "and DevOneCode = 1 and type = 0")
                              .arg(name))
            && query.numRowsAffected() == 1;
    }
    // Comes after the inner block because Qt wants no live database or query object on a
    // connection that is removed; the block's end destroys both.
    QSqlDatabase::removeDatabase("anotherProgram");
    return stored;
}

// Looks for a cell whose displayed text equals the whole of the given text, not a part of it. A
// null view, or a view without a model, counts as not showing it.
bool tableShows(QTableView* view, const QString& text)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->index(row, column).data().toString() == text)
                return true;
        }
    }
    return false;
}

// The menu choice is queued before the click, since the menu opens during the click. Callers queue
// file and box answers earlier still, and read the boxes as soon as this returns.
void command(TestWindow& w, ModalDriver& driver, const char* entry)
{
    driver.chooseMenu(entry);
    QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
}

} // namespace

// Each test builds its own project, holder and window, queues the driver's answers and then acts.
// The driver's list of boxes grows through a test, so an index such as at(3) means the fourth box
// since the start, and an exact size also proves that no extra box came up.
class tst_readOnlyProject : public QObject
{
    Q_OBJECT
private slots:
    // Held at start: opened read-only, every kind of write is refused with
    // the one reason and nothing of the folder changes.
    void heldLastProjectOpensReadOnly()
    {
        ReadOnlyWindow held;
        // Checked before the window, so that a holder that failed to start is reported with its
        // own output.
        QVERIFY2(held.other.holds(), qPrintable(held.other.line() + held.other.errorText()));
        QVERIFY(held.isValid());
        const FixtureProject& fixture = held.fixture;
        const ProjectHolder& other = held.other;
        ModalDriver& driver = held.driver;
        TestWindow& w = *held.window;
        // This box was recorded while the window was being built, before the test did anything.
        const ModalDriver::Box told = driver.boxes().at(0);
        QCOMPARE(told.title, QString("Project in use"));
        QVERIFY2(told.text.contains(fixture.folder()) && told.text.contains(QString("process %1").arg(other.pid())),
                 qPrintable(told.text));
        QCOMPARE(told.button, QString("Open Read-Only"));
        QCOMPARE(w.window.windowTitle(), "QOVDEF V4.1 - " + fixture.name() + " - read-only");
        QCOMPARE(w.rootChildren(), kControllers);
        // The three refusals below must end in exactly this text, which ties them all to the one
        // lock and its holder.
        const QString reason = ProjectLock::writeRefusal();
        QVERIFY(reason.contains(QString("process %1").arg(other.pid())));

        // An edit: a controller deleted from the tree menu.
        driver.answerBox(QMessageBox::Yes);
        driver.chooseMenu("Delete Panel");
        QVERIFY(rightClickItem(w.tree, {"10-Lumo8"}));
        // Three boxes: the one at start, the deletion question answered with Yes, and the error
        // checked next.
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 3; }));
        QCOMPARE(driver.boxes().at(2).title, QString("Error"));
        QCOMPARE(driver.boxes().at(2).text, QString("Deleting controller 10 could not be saved; the stored value is kept.\n") + reason);
        QCOMPARE(w.rootChildren(), kControllers);

        // To PC: one message, and no link is even asked for.
        QVERIFY(w.clickItem({"1-Main", "Loop", "Loop1"}));
        QTest::mouseClick(w.button("btnUpload"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 4; }));
        QCOMPARE(driver.boxes().at(3).text, QString("To PC stores into the project: nothing was uploaded.\n") + reason);
        QCOMPARE(driver.boxes().at(3).icon, int(QMessageBox::Warning)); // a refusal

        // The settings file: the zone quantity.
        driver.chooseMenu("Set Zone Qty");
        driver.fillDialog({{"lineEditQty", "250"}}, "btnOk");
        QVERIFY(rightClickItem(w.tree, {"Zone"}));
        // Waiting for the box alone is not enough: the quantity dialog may still be open behind
        // it, and the checks should run once both are gone.
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 5 && !QApplication::activeModalWidget(); }));
        QCOMPARE(driver.boxes().at(4).text,
                 QString("The zone quantity could not be saved; the stored value is kept.\n") + reason);

        // One box at start, two for the deletion, one for To PC and one for the zone quantity make
        // five.
        QCOMPARE(driver.boxes().size(), 5);
        QVERIFY(held.unchanged());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // To Panel and export act on what is stored: a node the other program
    // changed since it was read is read again, and nothing stale is sent.
    void toPanelAndExportActOnWhatIsStored()
    {
        ReadOnlyWindow held;
        QVERIFY(held.isValid());
        const FixtureProject& fixture = held.fixture;
        ModalDriver& driver = held.driver;
        TestWindow& w = *held.window;
        // The loop has to be shown before the rename, otherwise the window would hold no outdated
        // rows to notice.
        QVERIFY(w.clickItem({"1-Main", "Loop", "Loop1"}));
        auto* view = w.window.findChild<QTableView*>("tableView");
        QVERIFY(tableShows(view, "Entrance"));

        // Writes to the database file directly, without asking for the project lock, so it
        // succeeds while the holder process keeps the project.
        QVERIFY(renameFirstDevice(fixture.filePath("QovFireSystem.db"), "Renamed elsewhere"));
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 2; }));
        QCOMPARE(driver.boxes().at(1).title, QString("Note"));
        QVERIFY2(driver.boxes().at(1).text.startsWith("The other program changed the project"),
                 qPrintable(driver.boxes().at(1).text));
        QCOMPARE(driver.boxes().at(1).icon, int(QMessageBox::Warning));
        // The filter keeps the entries naming a QMessageBox; equal sizes mean that nothing else,
        // such as a link dialog, was seen.
        QCOMPARE(driver.seen().filter("QMessageBox").size(), driver.seen().size()); // no link was asked for
        // The same view shows the new name without another click on the node, so To Panel itself
        // had the rows read again.
        QVERIFY(tableShows(view, "Renamed elsewhere"));

        QTemporaryDir out;
        QVERIFY(out.isValid());
        driver.answerFile(out.filePath("loop.xlsx"));
        QTest::mouseClick(w.button("btnExportExcel"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 3; }));
        QCOMPARE(driver.boxes().at(2).title, QString("Export Excel"));
        XlsxProbe book;
        QVERIFY2(book.read(out.filePath("loop.xlsx")), qPrintable(book.error()));
        QStringList texts;
        for (const XlsxProbe::Cell& cell : book.cells("Loop1"))
            texts << cell.text;
        QVERIFY(texts.contains("Renamed elsewhere"));
        // Finding the new name is not enough on its own: an outdated row exported beside it would
        // pass the check above.
        QVERIFY(!texts.contains("Entrance"));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // No answer is queued for the box, so the driver's default applies, which is "Do Not Open".
    // The window then starts without a project: empty tree, plain title, no current node and no
    // reason to refuse writes, while the holder keeps its lock.
    void declinedOpensNothing()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // The holder must have the folder before the window exists, because the window tries the
        // last project while it is being built.
        ProjectHolder other(fixture.folder());
        QVERIFY(other.holds());
        ModalDriver driver;
        // Has to come before the window is built. QtTest also fails the test if the announced
        // message never appears.
        QTest::ignoreMessage(QtDebugMsg, "Open last project database failed!");
        TestWindow w;
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).button, QString("Do Not Open"));
        QCOMPARE(w.tree->topLevelItemCount(), 0);
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1"));
        QVERIFY(!w.window.getCurNode());
        QVERIFY(ProjectLock::writeRefusal().isEmpty());
        QVERIFY(other.holds());
    }

    // Open and Save As onto a folder another program holds: Open asks,
    // "not at all" keeps the open project; Save As copies nothing; read-only
    // lets the left project's lock go; once the other program quits, Open
    // writes again.
    void openAndSaveAsOntoAHeldFolder()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString otherFolder = AppDir::filePath("Projects/Other");
        QVERIFY(copyTree(fixture.folder(), otherFolder));
        // The copy keeps the fixture's .prj name inside a folder called Other. The titles expected
        // below end in "Other", so they follow the folder and not the file.
        const QString otherPrj = otherFolder + "/" + fixture.name() + ".prj";
        // Held by pointer so that the other program can be ended in the middle of the test.
        auto other = std::make_unique<ProjectHolder>(otherFolder);
        QVERIFY(other->holds());
        // Taken once the holder is running, so whatever it writes on taking the folder is already
        // part of the comparison.
        const QMap<QString, QByteArray> theirs = folderBytes(otherFolder);

        ModalDriver driver;
        TestWindow w;
        QVERIFY(driver.boxes().isEmpty());
        QCOMPARE(w.window.windowTitle(), "QOVDEF V4.1 - " + fixture.name());
        // Taken after the window has opened the project, so that changes made by opening are not
        // blamed on Save As.
        const QMap<QString, QByteArray> mine = folderBytes(fixture.folder());

        driver.answerFile(otherPrj);
        command(w, driver, kOpen);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Project in use"));
        // No answer was queued, so Open was declined; the connection still points at the first
        // project's file.
        QCOMPARE(openDatabase(), fixture.filePath("QovFireSystem.db"));
        QCOMPARE(w.rootChildren(), kControllers);

        // Save As is answered with a folder, where Open is answered with a .prj file.
        driver.answerFile(otherFolder);
        command(w, driver, kSaveAs);
        QCOMPARE(driver.boxes().size(), 2);
        const QString refused = driver.boxes().at(1).text;
        QVERIFY2(refused.contains(QString("process %1").arg(other->pid())) && refused.contains("Save As does not replace it"),
                 qPrintable(refused));
        QCOMPARE(folderBytes(otherFolder), theirs);
        QCOMPARE(folderBytes(fixture.folder()), mine);

        driver.answerFile(otherPrj);
        driver.answerBox(QMessageBox::Open);
        command(w, driver, kOpen);
        QCOMPARE(driver.boxes().size(), 3);
        QCOMPARE(openDatabase(), otherFolder + "/QovFireSystem.db");
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1 - Other - read-only"));
        {
            // A second holder can take the first project only if the window released its lock on
            // switching. The block ends this holder at once.
            ProjectHolder left(fixture.folder());
            QVERIFY2(left.holds(), qPrintable(left.line()));
        }

        // Let go: the window offers to write it; kept read-only, the next
        // Open writes it.
        other.reset();
        // No click brings this box up; it arrives while the wait below runs the event loop, so its
        // answer is queued first.
        driver.answerBox(QMessageBox::No);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 4; }));
        QCOMPARE(driver.boxes().at(3).title, QString("Project released"));
        QCOMPARE(driver.boxes().at(3).button, QString("Stay Read-Only"));
        driver.answerFile(otherPrj);
        command(w, driver, kOpen);
        // Still four boxes: the folder is free now, so Open has nothing to ask.
        QCOMPARE(driver.boxes().size(), 4);
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1 - Other"));
        // The reverse of the earlier check: a new holder must fail here, which proves that the
        // window now has the lock itself.
        ProjectHolder after(otherFolder);
        QVERIFY(!after.holds());
        QVERIFY(ProjectLock::writeRefusal().isEmpty());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }
};

QTEST_MAIN(tst_readOnlyProject)
#include "tst_readOnlyProject.moc"
