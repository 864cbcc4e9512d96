// The project folder moved or deleted (by another program, the file manager)
// while the window has it open: every refusal that follows says so, and the
// project opens at its new place in the same program as its own.
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TestWindow.h"
#include "TreeItems.h"

#include "COM/ProjectLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

namespace {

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
};

QTEST_MAIN(tst_movedProject)
#include "tst_movedProject.moc"
