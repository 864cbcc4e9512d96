// The open reads what the window shows, and no more: a second program that
// writes the project all along the window's open is never kept waiting past
// its patience, however large the file is.
#include "FixtureProject.h"
#include "BuildPaths.h"
#include "HelperProcess.h"
#include "TestWindow.h"
#include "treeWidget.h"

#include "Manager/dbManager.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

class tst_openBesideWriter : public QObject
{
    Q_OBJECT

private slots:
    void writerIsNeverRefusedDuringTheOpen()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // Some 20 MiB the window never shows: a read of the whole file
        // would hold the file's read lock for far longer than the writer's
        // 50 ms of patience.
        QSqlQuery fill(TempProject::db());
        QVERIFY(fill.exec("create table QovFiller (id integer primary key, data blob)"));
        QVERIFY(fill.exec("with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000) "
                          "insert into QovFiller select x, randomblob(100) from c"));
        fill.clear();
        // The window opens the file afresh, as at a program start.
        QSqlDatabase::database(dbManager::projectConnection()).close();

        QProcess writer;
        writer.start(BuildPaths::steadyWriter(), {fixture.filePath("QovFireSystem.db")});
        QCOMPARE(firstLineOf(writer), QByteArray("writing\n"));
        {
            TestWindow w;
            QTRY_VERIFY(w.tree->topLevelItemCount() == 1);
            QVERIFY(w.clickItem({"1-Main", "Loop", "Loop1"}));
            auto* table = w.window.findChild<QTableView*>("tableView");
            QTRY_COMPARE(table->model() ? table->model()->rowCount() : 0, 242);
            QTest::qWait(300);
        }
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(10000));
        const QList<QByteArray> said = writer.readAllStandardOutput().split('\n');
        const QList<QByteArray> counts = said.value(0).split(' ');
        QVERIFY2(counts.value(0).toInt() > 1, said.value(0).constData());
        QVERIFY2(counts.value(1) == "0", said.value(1).constData());
    }
};

QTEST_MAIN(tst_openBesideWriter)
#include "tst_openBesideWriter.moc"
