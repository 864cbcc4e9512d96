// A node whose rows the store refuses to read (another process holds the
// file's lock) is never taken for an empty one: the window says so once,
// keeps it read-only, sends and exports nothing of it, and reads it again
// when the user selects it again.
#include "AnsweringPanels.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "LockHolder.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Manager/logManager.h"
#include "Manager/dbManager.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// The main window on the fixture; every link it makes is counted.
struct Site : TransferWindow, AnsweringPanels
{
    Site()
        : AnsweringPanels(window)
    {
    }

    QWidget* editorArea() const { return window.findChild<QWidget*>(QStringLiteral("widget")); }

    QList<ModalDriver::Box> boxesTitled(const QString& title) const
    {
        QList<ModalDriver::Box> found;
        for (const ModalDriver::Box& box : driver.boxes())
            if (box.title == title)
                found << box;
        return found;
    }
};

QString logDatabase()
{
    return QSqlDatabase::database(logManager::logConnection(), false).databaseName();
}

} // namespace

class tst_unreadNodes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void init() { CGlobal::instance()->setNetMode(false); }

    void refusedReadIsReadOnly_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("table");  // rows in the table view, or an editor
        QTest::addColumn<bool>("logFile"); // read from the log database
        QTest::newRow("loop") << QStringList{"1-Main", "Loop", "Loop1"} << true << false;
        QTest::newRow("cards") << QStringList{"1-Main", "Loop"} << true << false;
        QTest::newRow("zone") << QStringList{"Zone"} << true << false;
        QTest::newRow("repeater") << QStringList{"1-Main", "Repeater"} << true << false;
    }

    void refusedReadIsReadOnly() { checkRefusedRead(); }

    // The editors, apart: each row reads under the lock several times.
    void refusedEditorReadIsReadOnly_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("table");  // rows in the table view, or an editor
        QTest::addColumn<bool>("logFile"); // read from the log database
        QTest::newRow("key page") << QStringList{"1-Main", "ZCP", "ZCP1"} << false << false;
        QTest::newRow("serial key page") << QStringList{"2-Vela", "ZCP", "ZCP1"} << false << false;
        QTest::newRow("graphic formulas") << QStringList{"1-Main", "C&E"} << false << false;
        QTest::newRow("extended formulas") << QStringList{"2-Vela", "C&E"} << false << false;
        QTest::newRow("group form") << QStringList{"1-Main", "Net Group"} << false << false;
        QTest::newRow("log viewer") << QStringList{"1-Main", "Log"} << false << true;
    }

    void refusedEditorReadIsReadOnly() { checkRefusedRead(); }

private:
    void checkRefusedRead()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, table);
        QFETCH(bool, logFile);
        Site w;
        QVERIFY(w.fixture.isValid());
        const QString file = logFile ? logDatabase() : w.fixture.filePath("QovFireSystem.db");
        QVERIFY(QFileInfo::exists(file));
        const QByteArray before = fileBytes(file);
        // Named with its controller: every controller has its Loop1, its C&E...
        const QString caption = path.size() > 1 ? path.last() + " of " + path.first() : path.last();
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(clickItem(w.tree, path));
            const QList<ModalDriver::Box> errors = w.boxesTitled("Error");
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.at(0).text.startsWith(caption + " could not be read: ")
                         && errors.at(0).text.contains("database is locked"),
                     qPrintable(errors.at(0).text));
            // Nothing of it can be edited, pasted, saved or deleted.
            QVERIFY(!w.view->isEnabled());
            QVERIFY(!w.editorArea()->isEnabled());

            // To Panel sends nothing of it and says why.
            if (w.button("btnDownload")->isEnabled()) {
                w.driver.clear();
                QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
                QVERIFY(w.links.isEmpty());
                const QString line = w.window.statusBar()->currentMessage();
                QVERIFY2(line.startsWith("To Panel failed: ") && line.contains(" could not be read: ")
                             && line.endsWith("Nothing was sent."),
                         qPrintable(line));
            }
            // An export writes no sheet of it and says why, before any file is chosen.
            if (w.button("btnExportExcel")->isEnabled()) {
                w.driver.clear();
                QTest::mouseClick(w.button("btnExportExcel"), Qt::LeftButton);
                QCOMPARE(w.driver.boxes().size(), 1);
                QVERIFY2(w.driver.boxes().at(0).text.endsWith("no sheet was written."),
                         qPrintable(w.driver.boxes().at(0).text));
                QVERIFY(!w.driver.seen().join(' ').contains("QFileDialog"));
            }
        }
        QCOMPARE(fileBytes(file), before);

        // Selected again, it is read again: the stored rows, editable.
        w.driver.clear();
        QVERIFY(clickItem(w.tree, path));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY(w.view->isEnabled());
        QVERIFY(w.editorArea()->isEnabled());
        TreeNode* node = w.window.getCurNode();
        QVERIFY(node && node->pManager && node->pManager->isRead());
        if (table)
            QVERIFY(w.view->model() && w.view->model()->rowCount() > 0);
    }

private slots:
    void writersOfUnreadNodeChangeNothing_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("buttons"); // an editor with writing buttons shown
        QTest::newRow("loop table") << QStringList{"1-Main", "Loop", "Loop1"} << false;
        QTest::newRow("key page") << QStringList{"1-Main", "ZCP", "ZCP1"} << true;
        QTest::newRow("serial key page") << QStringList{"2-Vela", "ZCP", "ZCP1"} << true;
        QTest::newRow("graphic formulas") << QStringList{"1-Main", "C&E"} << true;
        QTest::newRow("extended formulas") << QStringList{"2-Vela", "C&E"} << true;
        // Its boxes are made from the masks read: none when unread.
        QTest::newRow("group form") << QStringList{"1-Main", "Net Group"} << false;
    }

    // A node opened under another process's lock: once the lock is gone the
    // store would take a write, but nothing the node shows may be written.
    // Its Save, Save New, Delete, OK, the group form's boxes and the like are
    // out of reach, and the keys that would reach them (Delete, Enter, Space)
    // change nothing.
    void writersOfUnreadNodeChangeNothing()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, buttons);
        Site w;
        QVERIFY(w.fixture.isValid());
        const QString file = w.fixture.filePath("QovFireSystem.db");
        const QByteArray before = fileBytes(file);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), file);
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            QVERIFY(clickItem(w.tree, path));
            QCOMPARE(w.boxesTitled("Error").size(), 1);
        }
        w.driver.clear();
        const QStringList writers = {"Save", "Save New", "Delete", "OK", "Ok", "New", "Copy"};
        int found = 0;
        for (QAbstractButton* button : w.editorArea()->findChildren<QAbstractButton*>()) {
            // A group form stores each box as it is clicked.
            if (!writers.contains(button->text()) && !qobject_cast<QCheckBox*>(button))
                continue;
            ++found;
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(found > 0, buttons);
        for (QWidget* target : {static_cast<QWidget*>(w.view), w.editorArea(), static_cast<QWidget*>(&w.window)}) {
            for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Return, Qt::Key_Space})
                QTest::keyClick(target, key);
        }
        QTest::qWait(50);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(fileBytes(file), before);
    }
};

QTEST_MAIN(tst_unreadNodes)
#include "tst_unreadNodes.moc"
