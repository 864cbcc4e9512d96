// The tree menu's loop paste over the real window: what it writes, what it
// refuses, and Back of it.
#include "FixtureProject.h"
#include "BuildPaths.h"
#include "LockHolder.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"

#include "UI/Model/devModel.h"
#include "Manager/dbManager.h"

#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// Every row of every table, sqlite's own included, each value with its
// storage type, in row id order: equal dumps hold the same values.
QStringList projectDump()
{
    const QSqlDatabase db = TempProject::db();
    // The tables are sorted by name so that two dumps line up row by row whatever order the driver
    // lists them in.
    QStringList tables = db.tables(QSql::AllTables);
    tables.sort();
    QStringList rows;
    for (const QString& table : tables) {
        QSqlQuery query(db);
        // A table without row ids rejects the first query; the second then reads it in whatever
        // order sqlite returns. A table that fails both leaves one marker row instead of dropping
        // out of the dump.
        if (!query.exec(QString("select typeof(rowid), * from \"%1\" order by rowid").arg(table))
            && !query.exec(QString("select * from \"%1\"").arg(table))) {
            rows << table + "|<unreadable>";
            continue;
        }
        while (query.next()) {
            QStringList fields{table};
            // The type prefix keeps apart values that print alike: the number 1 and the text '1'
            // differ, and so do null and an empty text, which toString alone would both turn into
            // nothing.
            for (int i = 0; i < query.record().count(); ++i)
                fields << QString("%1:%2").arg(query.isNull(i) ? "null" : query.value(i).typeName(),
                                               query.value(i).toString());
            rows << fields.join('|');
        }
    }
    return rows;
}

// The first row that differs, for a readable failure.
QString firstDifference(const QStringList& now, const QStringList& before)
{
    // value(i) gives an empty string past the end of a list, so a row missing from one dump is
    // reported as a difference too instead of running out of range.
    for (int i = 0; i < qMax(now.size(), before.size()); ++i) {
        if (now.value(i) != before.value(i))
            return now.value(i) + " was " + before.value(i);
    }
    return QString();
}

// The order of the members matters: they are built from the top and destroyed from the bottom, so
// the project is there before the window and outlives it. Each test makes its own Site, so its
// changes to the project do not reach the next test or data row.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w;

    QToolButton* back() const { return w.button("btnBack"); }
    void pressBack()
    {
        QTest::mouseClick(back(), Qt::LeftButton);
        settleEvents();
    }
    QString description(int row) const { return w.cell(row, devModel::ColDescription); }
};
} // namespace

class tst_loopPaste : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the first project is opened. The timeout bounds how long a write waits on a
    // locked database before it fails, which backRefused depends on to get its error box.
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    // Copy, a new id for the source's controller, paste: the copy as it was
    // taken is pasted and the user told where it came from; one Back gives
    // back the database as it was, hidden columns and stored types included.
    void pasteAndBack()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        // The target holds what its table does not show.
        QVERIFY(TempProject::exec("update DeviceInfo set Description = null, PASProperty = 1, Spec = 'x' "
                                  "where ControllerID = 1 and LoopId = 2 and DevOneCode = 1"));
        QVERIFY(TempProject::exec("update DeviceInfo set Description = 'Kept' "
                                  "where ControllerID = 1 and LoopId = 2 and DevOneCode = 2"));
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        // The source changes after the copy was taken. A paste that read the loop again would
        // bring 'Changed' along, which the count of 0 below rules out.
        QVERIFY(TempProject::exec("update DeviceInfo set Description = 'Changed' where ControllerID = 1 "
                                  "and LoopId = 1"));
        // The answer is set up before the menu entry is chosen, because the modal dialog runs
        // inside that call. The panel's node is then 7-Main, while the message still names
        // controller 1, the id at the time of the copy.
        s.driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(s.w.menu(s.driver, {"1-Main"}, "Edit Panel"));
        s.driver.clear();
        // Taken after the setup and the panel edit, so Back is measured against the state just
        // before the paste and has to undo nothing else.
        const QStringList before = projectDump();

        QVERIFY(s.w.menu(s.driver, {"7-Main", "Loop", "Loop2"}, "Loop paste"));
        QCOMPARE(s.driver.boxTexts(),
                 QStringList({"Loop paste: Pasted loop 1 of controller 1 as it was copied: 242 device(s)."}));
        QCOMPARE(s.description(0), QString("Entrance"));
        QCOMPARE(s.description(1), QString("Call point"));
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 7 and LoopId = 2 "
                                     "and Description = 'Changed'"),
                 0);
        // Makes sure the paste did change the database; without this the comparison after Back
        // would also hold for a paste that wrote nothing.
        QVERIFY(projectDump() != before);

        QVERIFY(s.back()->isEnabled());
        s.pressBack();
        const QStringList after = projectDump();
        QVERIFY2(after == before, qPrintable(firstDifference(after, before)));
        // One press used up all there was to undo, so the paste of 242 devices counts as a single
        // step.
        QVERIFY(!s.back()->isEnabled());
        // An empty string and a null one compare equal here, so this line checks only what is
        // shown. That the stored null came back as null is proved by the dump comparison above.
        QCOMPARE(s.description(0), QString());
        QCOMPARE(s.description(1), QString("Kept"));
        QCOMPARE(s.driver.boxTexts().size(), 1);
    }

    // A copy of a loop with fewer addresses goes over the addresses it has;
    // the loop keeps its others, and the user is told so.
    void pasteOfAShorterLoop()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(TempProject::exec("delete from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode > 200"));
        // Each text carries its own address, so a kept row can be told from a shifted one: row 200
        // counts from zero and must read 'Own 201'.
        QVERIFY(TempProject::exec("update DeviceInfo set Description = 'Own ' || DevOneCode where ControllerID = 1 "
                                  "and LoopId = 2"));
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop2"}, "Loop paste"));
        QCOMPARE(s.driver.boxTexts(), QStringList({"Loop paste: Pasted loop 1 of controller 1 as it was copied: 200 "
                                            "device(s).\nThe 42 device(s) of this loop at addresses the copy does "
                                            "not have are kept."}));
        QCOMPARE(s.w.model()->rowCount(), 242);
        QCOMPARE(s.description(0), QString("Entrance"));
        // Rows 199 and 200 are the two sides of the edge. Address 200 is the last one in the copy,
        // whose empty description replaces 'Own 200'; address 201 is the first one kept, and 201
        // to 242 make the 42.
        QCOMPARE(s.description(199), QString());
        QCOMPARE(s.description(200), QString("Own 201"));
        QCOMPARE(TempProject::scalar("select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 2 and "
                                     "type = 0 and Description like 'Own %'"),
                 42);
    }

    // A paste that would break the loop or a reference is refused with the
    // reason, and nothing changes.
    void pasteRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        // The copy names zone 000001, which is renumbered without it.
        QTest::newRow("zone gone") << "update ZoneInfo set ZoneNo = '000900' where ZoneNo = '000001'"
                                   << "The copied loop 1 of controller 1 names 1 zone(s) that this project does "
                                      "not have: 000001.";
        // Addresses 201 to 242 are all gone from the target, but the message names only the first
        // one the copy cannot place. For the empty loop below that is address 1.
        QTest::newRow("fewer addresses") << "delete from DeviceInfo where ControllerID = 1 and LoopId = 2 "
                                            "and DevOneCode > 200"
                                         << "The copied loop 1 of controller 1 has address 201, which this loop "
                                            "does not have.";
        QTest::newRow("empty loop") << "delete from DeviceInfo where ControllerID = 1 and LoopId = 2"
                                    << "The copied loop 1 of controller 1 has address 1, which this loop does not "
                                       "have.";
    }
    void pasteRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        // The change comes between copy and paste, so the copy is taken from an intact project and
        // the refusal has to come from checking it against the project as it is at the paste.
        QVERIFY(TempProject::exec(change));
        const QStringList before = projectDump();
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop2"}, "Loop paste"));
        QCOMPARE(s.driver.boxTexts(), QStringList({"Loop paste: " + message + "\nNothing was pasted."}));
        QCOMPARE(projectDump(), before);
        // A refused paste must leave no entry either, or Back would offer to undo a change that
        // never happened.
        QVERIFY(!s.back()->isEnabled());
    }

    // A copy whose devices name a zone the target controller's family does
    // not hold (VelaN 1 to 60, Lumo8 1 to 999) is refused naming the
    // controller and how many devices name it; at the edge it is pasted.
    void pasteWithinTheFamilysZones_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("message");   // the box after the paste
        QTest::addColumn<bool>("pasted");
        // Two devices get the zone number, which is where the 2 in the refusal comes from; the
        // Lumo8 statement below touches one device, hence its 1.
        const QString vela = "update DeviceInfo set ZoneNo = '%1' where ControllerID = 2 and LoopId = 1 and "
                             "type = 0 and DevOneCode in (1, 2)";
        const QString lumo8 = "update DeviceInfo set ZoneNo = '%1' where ControllerID = 10 and LoopId = 12 and "
                              "type = 0 and DevOneCode = 5";
        // Gives ids 99 and 100 the numbers 000999 and 001000, since 99 + 900 = 999. Both zones
        // then exist in the project, so 001000 is refused for the family's range and not as a
        // missing zone.
        const QString lumo8Zones = "update ZoneInfo set ZoneNo = printf('%06d', id + 900) where id in (99, 100)";
        const QStringList velaLoop = {"2-Vela", "Loop", "Loop1"};
        QTest::newRow("VelaN at 60") << QStringList{vela.arg("000060")} << velaLoop << velaLoop
                                     << "Loop paste: Pasted loop 1 of controller 2 as it was copied: 242 device(s)."
                                     << true;
        QTest::newRow("VelaN past 60") << QStringList{vela.arg("000061")} << velaLoop << velaLoop
                                       << "Loop paste: Controller 2 holds zones 000001 to 000060: 2 device(s) of the "
                                          "copied loop 1 of controller 2 name 000061.\nNothing was pasted."
                                       << false;
        QTest::newRow("Lumo8 at 999") << QStringList{lumo8Zones, lumo8.arg("000999")}
                                      << QStringList{"10-Lumo8", "Loop", "Loop12"}
                                      << QStringList{"10-Lumo8", "Loop", "Loop1"}
                                      << "Loop paste: Pasted loop 12 of controller 10 as it was copied: 242 device(s)."
                                      << true;
        QTest::newRow("Lumo8 past 999") << QStringList{lumo8Zones, lumo8.arg("001000")}
                                        << QStringList{"10-Lumo8", "Loop", "Loop12"}
                                        << QStringList{"10-Lumo8", "Loop", "Loop1"}
                                        << "Loop paste: Controller 10 holds zones 000001 to 000999: 1 device(s) of "
                                           "the copied loop 12 of controller 10 name 001000.\nNothing was pasted."
                                        << false;
    }
    void pasteWithinTheFamilysZones()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(QString, message);
        QFETCH(bool, pasted);
        Site s;
        QVERIFY(s.fixture.isValid());
        // Unlike in pasteRefused, the statements run before the copy, because the copied devices
        // themselves have to carry the zone number under test.
        for (const QString& statement : setup)
            QVERIFY(TempProject::exec(statement));
        QVERIFY(s.w.menu(s.driver, from, "Loop copy"));
        const QStringList before = projectDump();
        QVERIFY(s.w.menu(s.driver, to, "Loop paste"));
        QCOMPARE(s.driver.boxTexts(), QStringList({message}));
        // Only a refusal is held to an unchanged database. A change is not demanded of the
        // accepted pastes, since the VelaN loop is pasted onto itself and may end up with the same
        // values; Back must be enabled even so.
        if (!pasted)
            QCOMPARE(projectDump(), before);
        QCOMPARE(s.back()->isEnabled(), pasted);
    }

    // A Back the store refuses says so and leaves the pasted loop, stored
    // and shown, and its entry; once the store takes writes again it works.
    void backRefused()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const QStringList before = projectDump();
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop2"}, "Loop paste"));
        s.driver.clear();
        const QStringList pasted = projectDump();
        {
            // The lock lasts for this block only. The wait for the box stays inside it, so the
            // first Back is refused while the database is still locked, and the second Back runs
            // after the release.
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              s.fixture.filePath(QStringLiteral("QovFireSystem.db")));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            s.pressBack();
            QVERIFY(ModalDriver::waitFor([&] { return !s.driver.boxes().isEmpty(); }));
        }
        QCOMPARE(s.driver.boxes().size(), 1);
        QCOMPARE(s.driver.boxes().first().title, QString("Error"));
        QVERIFY(s.driver.boxes().first().text.startsWith("Undoing the last change could not be saved"));
        // Compared with the dump taken after the paste, so a Back that undid part of the loop
        // before failing would show here.
        QCOMPARE(projectDump(), pasted);
        QCOMPARE(s.description(0), QString("Entrance"));
        QVERIFY(s.back()->isEnabled());

        s.pressBack();
        // This dump dates from before the copy, so the match also shows that copying a loop writes
        // nothing to the project.
        QCOMPARE(projectDump(), before);
        QCOMPARE(s.description(0), QString());
        QVERIFY(!s.back()->isEnabled());
    }
};

QTEST_MAIN(tst_loopPaste)
#include "tst_loopPaste.moc"
