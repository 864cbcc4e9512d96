// An action on a node whose rows the store refused to read (another process
// holds the file's lock) gives one box, the refused read, and asks and writes
// nothing after it; the node is read again at the next action on it, so that
// the same action works as soon as the store reads again.
#include "AnsweringPanels.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Manager/dbManager.h"

#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {

// The main window on the fixture; every link it makes is counted.
struct Site : TransferWindow, AnsweringPanels
{
    Site()
        : AnsweringPanels(window)
    {
    }
};

// Rows of the project database, as one text.
QString stored(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection(), false));
    QStringList rows;
    if (query.exec(sql))
        while (query.next())
            rows << query.value(0).toString();
    return rows.join(',');
}

} // namespace

class tst_unreadActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void init() { CGlobal::instance()->setNetMode(false); }

    void menuActionOnUnreadNode_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QVariantMap>("fields"); // the entry's dialog, when it has one
        QTest::addColumn<QString>("sql");        // what the entry changes
        QTest::newRow("edit panel") << QStringList{"2-Vela"} << "Edit Panel"
                                    << QVariantMap{{"textEditPanelName", "Lobby"}}
                                    << "select ControllerName from ControllerInfo where ControllerID = 2";
        QTest::newRow("delete panel") << QStringList{"2-Vela"} << "Delete Panel" << QVariantMap()
                                      << "select count(*) from DeviceInfo where ControllerID = 2";
        QTest::newRow("add panel") << QStringList() << "Add Panel"
                                   << QVariantMap{{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}
                                   << "select ControllerID from ControllerInfo order by ControllerID";
    }

    // A menu entry on a node whose read the store refused: the refusal is
    // its one box; no dialog, no question, no write after it. Once the store
    // reads again, the same entry on the same node works without a box.
    void menuActionOnUnreadNode()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, entry);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, sql);
        Site w;
        QVERIFY(w.fixture.isValid());
        const QString file = w.fixture.filePath("QovFireSystem.db");
        const QString before = stored(sql);
        const QByteArray bytes = fileBytes(file);
        const auto choose = [&] {
            if (!fields.isEmpty())
                w.driver.fillDialog(fields, "btnOk");
            w.driver.chooseMenu(entry);
            QVERIFY(rightClickItem(w.tree, path));
            QVERIFY(ModalDriver::waitFor([&] { return w.driver.menus().size() == 1; }, 30000));
            QTest::qWait(50);
        };
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            choose();
            // One box, the refused read; neither the dialog nor the delete
            // question came after it.
            QCOMPARE(w.driver.boxes().size(), 1);
            const ModalDriver::Box box = w.driver.boxes().at(0);
            QCOMPARE(box.title, QString("Error"));
            QVERIFY2(box.text.startsWith(entry + ": ") && box.text.contains(" could not be read: database is locked"),
                     qPrintable(box.text));
            QCOMPARE(w.driver.pending(), fields.isEmpty() ? 0 : 1);
            QVERIFY(!w.driver.seen().join(' ').contains("addPanelDlg"));
        }
        QCOMPARE(fileBytes(file), bytes);

        // The lock gone: the same entry on the same node, no box.
        w.driver.clear();
        w.driver.answerBox(QMessageBox::Yes); // the delete question
        choose();
        QVERIFY(ModalDriver::waitFor([&] { return stored(sql) != before; }));
        const QStringList errors = w.driver.boxTexts().filter("Error: ");
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(w.driver.boxes().size(), entry == "Delete Panel" ? 1 : 0);
        QVERIFY(w.driver.errors().isEmpty());
    }

    // A menu closed without a choice still says once that its node could
    // not be read.
    void dismissedMenuSaysTheRefusedRead()
    {
        Site w;
        QVERIFY(w.fixture.isValid());
        LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                          w.fixture.filePath("QovFireSystem.db"));
        QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
        w.driver.chooseMenu(QString());
        QVERIFY(rightClickItem(w.tree, {"2-Vela"}));
        QVERIFY(ModalDriver::waitFor([&] { return !w.driver.boxes().isEmpty(); }, 30000));
        QTest::qWait(50);
        QCOMPARE(w.driver.menus().size(), 1);
        QCOMPARE(w.driver.boxes().size(), 1);
        QVERIFY2(w.driver.boxes().at(0).text.startsWith("2-Vela could not be read: database is locked"),
                 qPrintable(w.driver.boxes().at(0).text));
    }

    // A table whose read was refused is read again by a double click on it:
    // refused again, one box; once the store reads, no box and the cells
    // edit as stored.
    void doubleClickReadsTheTableAgain()
    {
        Site w;
        QVERIFY(w.fixture.isValid());
        const QStringList path{"2-Vela", "Loop", "Loop1"};
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              w.fixture.filePath("QovFireSystem.db"));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(clickItem(w.tree, path));
            QCOMPARE(w.driver.boxes().size(), 1);
            QVERIFY(!w.view->isEnabled());
            w.driver.clear();
            QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
            QTest::qWait(50);
            QCOMPARE(w.driver.boxes().size(), 1);
            QVERIFY2(w.driver.boxes().at(0).text.startsWith("Loop1 of 2-Vela could not be read: database is locked"),
                     qPrintable(w.driver.boxes().at(0).text));
            QVERIFY(!w.view->isEnabled());
        }
        w.driver.clear();
        QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QTest::qWait(50);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY(w.view->isEnabled());
        TreeNode* node = w.window.getCurNode();
        QVERIFY(node && node->type == bran_loop && node->pManager && node->pManager->isRead());
        QVERIFY(w.view->model() && w.view->model()->rowCount() > 0);
        QCOMPARE(w.tree->currentItem(), itemAt(w.tree, path));
    }

    void uploadOfUnreadNode_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QVariantMap>("link"); // the link dialog's answer
        QTest::addColumn<QString>("what");     // the node's name in the end line
        QTest::addColumn<bool>("answered");    // the answering panel plays this family
        QTest::newRow("serial repeater") << QStringList{"2-Vela", "Repeater"}
                                         << QVariantMap{{"comboBox", "/dev/scripted"}} << "Repeater" << false;
        QTest::newRow("network repeater") << QStringList{"1-Main", "Repeater"} << QVariantMap() << "Repeater" << true;
        QTest::newRow("loop") << QStringList{"1-Main", "Loop", "Loop1"} << QVariantMap() << "Loop1" << true;
    }

    // To PC of a node whose read was refused reads it again first: refused
    // again, To PC fails before any link opens, with the reason, in one box;
    // once the store reads, the panel is asked and the rows stored.
    void uploadOfUnreadNode()
    {
        QFETCH(QStringList, path);
        QFETCH(QVariantMap, link);
        QFETCH(QString, what);
        QFETCH(bool, answered);
        Site w;
        QVERIFY(w.fixture.isValid());
        const QString name = what + " of " + path.first();
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              w.fixture.filePath("QovFireSystem.db"));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(clickItem(w.tree, path));
            QCOMPARE(w.driver.boxes().size(), 1);
            w.driver.clear();
            w.press("btnUpload", link);
            QVERIFY(w.links.isEmpty());
            QCOMPARE(w.driver.pending(), 1); // no link dialog
            QCOMPARE(w.driver.boxes().size(), 1);
            QVERIFY2(w.driver.boxes().at(0).text.startsWith("To PC: " + name + " could not be read: database is locked"),
                     qPrintable(w.driver.boxes().at(0).text));
            const QString line = w.window.statusBar()->currentMessage();
            QVERIFY2(line.startsWith("To PC failed: " + name + " could not be read: ")
                         && line.endsWith("Nothing was stored."),
                     qPrintable(line));
        }
        if (!answered)
            return;
        w.driver.clear();
        w.press("btnUpload", link);
        QVERIFY(ModalDriver::waitFor([&] { return w.button("btnUpload")->isEnabled(); }, 20000));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(w.links.size(), 1);
        QVERIFY(!w.link()->sentTypes().isEmpty());
        const QString line = w.window.statusBar()->currentMessage();
        QVERIFY2(line.startsWith("To PC done: " + what + " read and stored ("), qPrintable(line));
        TreeNode* node = w.window.getCurNode();
        QVERIFY(node && node->pManager && node->pManager->isRead());
        QVERIFY(w.view->isEnabled());
        QCOMPARE(w.tree->currentItem(), itemAt(w.tree, path));
    }
};

QTEST_MAIN(tst_unreadActions)
#include "tst_unreadActions.moc"
