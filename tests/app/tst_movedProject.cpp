// The project folder moved or deleted (by another program, the file manager)
// while the window has it open: every refusal that follows says so, and the
// project opens at its new place in the same program as its own. A Save As
// over a folder that holds the open project carries it, and the window keeps
// it.
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TestWindow.h"
#include "TreeItems.h"

#include "COM/ProjectLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

namespace {

// A disk without hard links (vfat, exfat, many shares) refuses every link:
// while this is set, the program's links are refused as such a disk
// refuses them.
bool g_noHardLinks = false;

} // namespace

// The program's library calls the C library's linkat through this program,
// which defines it.
extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    using Link = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    if (g_noHardLinks) {
        errno = EPERM;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

namespace {

// Picks a command of the project menu, as a user does; the boxes it brought.
QList<ModalDriver::Box> projectCommand(TestWindow& w, ModalDriver& driver, const char* entry)
{
    const int before = driver.boxes().size();
    driver.chooseMenu(entry);
    QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
    ModalDriver::waitFor([&] { return driver.pending() == 0; });
    QTest::qWait(50);
    return driver.boxes().mid(before);
}

// The controllers stored in a project database, read as another program reads them.
QStringList storedControllers(const QString& dbFile)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        if (db.open() && query.exec("select ControllerID, ControllerName from ControllerInfo order by ControllerID")) {
            while (query.next())
                names << query.value(0).toString() + "-" + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase("reader");
    return names;
}

// Add Panel from the root's menu, as a user does; the boxes it brought.
QList<ModalDriver::Box> addPanel(TestWindow& w, ModalDriver& driver, int id)
{
    const int before = driver.boxes().size();
    driver.fillDialog({{"cmbPanelId", QString::number(id)}, {"textEditPanelName", "Lobby"}}, "btnOk");
    driver.chooseMenu("Add Panel");
    if (!rightClickItem(w.tree, {}))
        return {};
    ModalDriver::waitFor([&] { return driver.pending() == 0; });
    // A refusal is told once the action has ended.
    QTest::qWait(50);
    return driver.boxes().mid(before);
}

} // namespace

class tst_movedProject : public QObject
{
    Q_OBJECT
private slots:
    void movedWhileOpen()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString folder = QFileInfo(fixture.folder()).canonicalFilePath();
        const QString moved = folder + " moved";
        ModalDriver driver;
        TestWindow w;
        QTest::qWait(20);
        QVERIFY(driver.boxes().isEmpty());

        QCOMPARE(std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()), 0);
        const QString words = QString("The project folder %1 was moved to %2 while it was open here: nothing more can "
                                      "be stored into it from this window. Save As still saves what this window "
                                      "holds, or open the project at its new place.")
                                  .arg(folder, moved);
        // Every edit that follows says so, not SQLite's words.
        for (int id : {12, 13}) {
            const QList<ModalDriver::Box> boxes = addPanel(w, driver, id);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.at(0).text,
                     QString("The new controller %1 could not be saved; the stored value is kept.\n%2").arg(id).arg(words));
            QVERIFY(!itemAt(w.tree, {QString("%1-Lobby").arg(id)}));
        }

        // Opened at its new place in the same program: its own lock, no other
        // program's; and it is written there.
        driver.answerFile(moved + "/" + fixture.name() + ".prj");
        driver.chooseMenu("\tOpen project");
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
        QTest::qWait(50);
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1 - %1").arg(QFileInfo(moved).fileName()));
        QCOMPARE(QSqlDatabase::database("QovCfg", false).databaseName(), moved + "/QovFireSystem.db");
        QVERIFY(addPanel(w, driver, 12).isEmpty());
        QVERIFY(itemAt(w.tree, {"12-Lobby"}));

        // Deleted while open.
        QVERIFY(QDir(moved).removeRecursively());
        const QList<ModalDriver::Box> boxes = addPanel(w, driver, 13);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text,
                 QString("The new controller 13 could not be saved; the stored value is kept.\nThe project folder %1 "
                         "was deleted while it was open here: nothing more can be stored into it. Save As still saves "
                         "what this window holds.")
                     .arg(moved));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // A Save As over a folder that holds the open project (one inside it)
    // carries that project into the copy: the window keeps it, writable,
    // and no other program can take it. So on a disk without hard links,
    // where what is carried may be copies and the files the window had open
    // go with the replaced folder: the window is never cut off as if its
    // folder, which is there, had been deleted.
    void savedOverWhileOpenKeepsIt_data()
    {
        QTest::addColumn<bool>("hardLinks");
        QTest::newRow("hard links") << true;
        QTest::newRow("a disk without hard links") << false;
    }

    void savedOverWhileOpenKeepsIt()
    {
        QFETCH(bool, hardLinks);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString outer = QFileInfo(dir.path()).canonicalFilePath() + "/Site";
        const QString inner = outer + "/" + fixture.name();
        QVERIFY(copyTree(fixture.folder(), outer, {ProjectLock::fileName()}));
        QVERIFY(copyTree(fixture.folder(), inner, {ProjectLock::fileName()}));
        ModalDriver driver;
        TestWindow w;
        driver.answerFile(inner + "/" + fixture.name() + ".prj");
        QVERIFY(projectCommand(w, driver, "\tOpen project").isEmpty());
        QCOMPARE(QSqlDatabase::database("QovCfg", false).databaseName(), inner + "/QovFireSystem.db");

        g_noHardLinks = !hardLinks;
        driver.answerFile(outer);
        const QList<ModalDriver::Box> saved = projectCommand(w, driver, "\tSave as project");
        g_noHardLinks = false;
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).text, QString("The project was saved to %1; this window keeps working on %2.")
                                       .arg(outer, fixture.name()));

        const QList<ModalDriver::Box> boxes = addPanel(w, driver, 12);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        QVERIFY(itemAt(w.tree, {"12-Lobby"}));
        QCOMPARE(w.window.windowTitle(), QString("QOVDEF V4.1 - %1").arg(fixture.name()));
        QCOMPARE(QSqlDatabase::database("QovCfg", false).databaseName(), inner + "/QovFireSystem.db");
        QVERIFY(storedControllers(inner + "/QovFireSystem.db").contains("12-Lobby"));
        // Held by this window: another program's lock is refused.
        QCOMPARE(QProcess::execute("flock", {"-n", "-E", "3", inner + "/" + ProjectLock::fileName(), "true"}), 3);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }
};

QTEST_MAIN(tst_movedProject)
#include "tst_movedProject.moc"
