#include "AnsweringPanels.h"
#include "ScriptedLink.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/IOFactory.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/transfer.h"
#include "Manager/project.h"
#include "Dialog/progressDlg.h"
#include "Manager/handKeyManager.h"
#include "Manager/repeaterManager.h"
#include "UI/InputBlocker.h"
#include "UI/ViewProcess/viewProcessFactory.h"
#include "UI/formula/QWidgetFormula.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Lines written to the message log while a test runs.
QStringList g_log;
QtMessageHandler g_previous = nullptr;
void recordLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_log << text;
    if (g_previous)
        g_previous(type, context, text);
}

// The main window on the fixture, its links made as scripted panels.
//
// The engine waits for answers as long as the program does: a panel that
// answers is never waited out, however loaded the machine.
struct Drive : TransferWindow, AnsweringPanels
{
    Drive()
        : AnsweringPanels(window)
    {
    }

    // To Panel or To PC with the link dialog of the panel type answered.
    void press(const char* name, bool serial)
    {
        TransferWindow::press(name, serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap());
    }

    // A panel that takes its minute to answer a record, and the walk on a
    // loop node ready to start.
    bool slowPanelOnLoops()
    {
        transfer::Periods slow;
        slow.answer = 60000;
        slow.afterHeart = 500;
        window.getTransfer()->setPeriods(slow);
        return clickItem(tree, {"1-Main", "Loop"});
    }
};

QList<int> oneTo(int n)
{
    QList<int> list;
    for (int i = 1; i <= n; ++i)
        list << i;
    return list;
}

} // namespace

class tst_transferDrive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        g_previous = qInstallMessageHandler(recordLine);
    }
    void init()
    {
        CGlobal::instance()->setNetMode(false);
        g_log.clear();
    }

    // A serial panel itself sends nothing; its children go in tree order and
    // the log child is shown, not sent.
    void serialPanelWalk()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, {"2-Vela"}));
        d.press("btnDownload", true);
        QVERIFY(d.driver.errors().isEmpty());
        QVERIFY(d.link());
        QCOMPARE(g_log.count("no need updownload!"), 3); // panel, loops, key panels
        const QList<int> runs = d.link()->typeRuns();
        QCOMPARE(runs.first(), int(CfgEvent::LoopInfoDefine));
        QCOMPARE(runs.indexOf(CfgEvent::LoopInfoDefine), 0);
        QVERIFY(runs.indexOf(CfgEvent::ZCPKeyInfoDefine) > 0);
        QVERIFY(runs.indexOf(CfgEvent::FormulaInfoDefine) > runs.indexOf(CfgEvent::ZCPKeyInfoDefine));
        QVERIFY(runs.indexOf(CfgEvent::RepeaterInfoDefine) > runs.indexOf(CfgEvent::FormulaInfoDefine));
        QCOMPARE(runs.last(), int(CfgEvent::RepeaterInfoDefine));
        QVERIFY(!d.link()->sentTypes().contains(CfgEvent::RequestLogInfo));
        QCOMPARE(QSet<int>(d.link()->loops.begin(), d.link()->loops.end()), QSet<int>{1});
        QCOMPARE(d.link()->addresses, oneTo(d.link()->addresses.size()));
        QVERIFY(!d.link()->repeaters.isEmpty());
        QCOMPARE(d.link()->repeaters, oneTo(d.link()->repeaters.size()));
        // The chosen node is shown again once the walk is over.
        QCOMPARE(d.window.findChild<viewProcessFactory*>()->getCurTreeNode(), d.window.getCurNode());
        QCOMPARE(d.window.getCurNode()->type, bran_panel);
        QVERIFY(d.driver.boxes().isEmpty());
        QVERIFY(progressDialog()->isHidden());
        QVERIFY(!InputBlocker::isBlocked(&d.window));
    }

    // Selected rows go once each, ascending; row keys in numeric order.
    void rowsAndKeyOrder()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop", "Loop1"}));
        QAbstractItemModel* model = d.view->model();
        for (const auto& cell : {qMakePair(5, 0), qMakePair(2, 1), qMakePair(5, 2)})
            {
            const QModelIndex index = model->index(cell.first, cell.second);
            d.view->selectionModel()->select(QItemSelection(index, index), QItemSelectionModel::Select);
        }
        QCOMPARE(d.window.walk()->getRange(d.window.getCurNode()), QList<int>({2, 5}));
        d.press("btnDownload", false);
        QCOMPARE(d.link()->addresses, QList<int>({3, 6}));
        QCOMPARE(d.link()->sentTypes().first(), int(CfgEvent::Heart));

        // Repeaters keyed "1" to "64": 1, 2, ... 10, not 1, 10, 11.
        QVERIFY(clickItem(d.tree, {"1-Main", "Repeater"}));
        const int repeaters = d.window.getCurNode()->pManager->m_mapData.size();
        QVERIFY(repeaters > 10);
        d.view->clearSelection();
        d.press("btnDownload", false);
        QCOMPARE(d.link()->repeaters, oneTo(repeaters));
    }

    // A VelaN key panel goes out as the 64 keys the panel holds, whatever
    // is selected; a definition the project holds beyond them (a key row
    // 65) is kept, named at the end and never sent. A group sends 250.
    void keyPanelAndGroup()
    {
        Drive d;
        {
            QSqlQuery insert(QSqlDatabase::database(dbManager::projectConnection()));
            QVERIFY(insert.prepare("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type) values (?, 1, 65, ?)"));
            insert.addBindValue(int(FixtureProject::VelaId));
            insert.addBindValue(int(KEY));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            handKeyManager keys;
            keys.setPanelType(CONTROLLER_VelaN);
            keys.initData(FixtureProject::VelaId, 1);
            QCOMPARE(keys.m_mapData.size(), 65);
            HKPtr key = keys.m_mapData.value("65").value<HKPtr>();
            QVERIFY(key);
            key->keyDefineType = HK_ZONE;
            key->zone = "000001";
            QVERIFY(keys.saveValue(QVariant::fromValue(key)));
        }
        QVERIFY(clickItem(d.tree, {"2-Vela", "ZCP", "ZCP1"}));
        d.press("btnDownload", true);
        QCOMPARE(d.link()->keys, oneTo(64));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).title, QString("Note"));
        QCOMPARE(d.driver.boxes().at(0).text, QString("ZCP1: key 65 not sent, the panel takes keys 1 to 64"));
        QVERIFY(g_log.contains(d.driver.boxes().at(0).text));

        QVERIFY(clickItem(d.tree, {"1-Main", "Net Group"}));
        d.press("btnDownload", false);
        QCOMPARE(d.link()->groups, oneTo(250));
        QCOMPARE(d.driver.boxes().size(), 1); // no note for a complete run
    }

    // A formula node of the network panel reached as a child: four runs,
    // alarm, fault, action, mix, empty ones included.
    void formulaRunsAsChild()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main"}));
        TreeNode* panel = d.window.getCurNode();
        TreeNode* formulas = nullptr;
        for (const auto& child : panel->children)
            if (child->type == bran_formula)
                formulas = child.data();
        QVERIFY(formulas);
        const auto payload = d.window.walk()->getTransData(formulas);
        QCOMPARE(payload.keys(), QList<int>({bran_formula_alarm, bran_formula_fault, bran_formula_action, bran_formula_mix}));
        QCOMPARE(payload.value(bran_formula_alarm).size(), 1);
        QCOMPARE(payload.value(bran_formula_fault).size(), 0);
        QCOMPARE(payload.value(bran_formula_action).size(), 1);
        QCOMPARE(payload.value(bran_formula_mix).size(), 0);

        QSharedPointer<AnsweringLink> link(new AnsweringLink);
        link->engine = d.window.getTransfer().data();
        d.window.getTransfer()->setIO(link);
        d.window.walk()->transNodeData(formulas, true);
        QCOMPARE(link->sentTypes().count(CfgEvent::Heart), 4);
        QCOMPARE(link->formulaTypes, QList<int>({FormulaType_Alarm, FormulaType_Action}));
    }

    // The formula node itself selected: To Panel sends only the type its
    // graphic page shows.
    void formulaOfTheShownPage()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main", "C&E"}));
        QCoreApplication::processEvents();
        auto* page = d.window.findChild<QWidgetFormula*>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QRadioButton*>("radioButton_Action"), Qt::LeftButton);
        QCOMPARE(page->getCurFormulaType(), FormulaType_Action);
        const auto payload = d.window.walk()->getTransData(nullptr);
        QCOMPARE(payload.keys(), QList<int>({bran_formula_action}));
        QCOMPARE(payload.value(bran_formula_action).size(), 1);

        QSharedPointer<AnsweringLink> link(new AnsweringLink);
        link->engine = d.window.getTransfer().data();
        d.window.getTransfer()->setIO(link);
        d.window.walk()->transNodeData(d.window.getCurNode(), true);
        QCOMPARE(link->sentTypes().count(CfgEvent::Heart), 1);
        QCOMPARE(link->formulaTypes, QList<int>({FormulaType_Action}));
    }

    // Cancel during the first loop ends the walk: nothing of the next loop.
    void cancelDuringFirstLoop()
    {
        Drive d;
        d.quickTimeOuts();
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop"}));
        d.setUp = [&d](AnsweringLink* link) {
            link->held << CfgEvent::LoopInfoDefine;
            link->onSend = [&d](CfgEvent* event) {
                if (event->type() != CfgEvent::LoopInfoDefine)
                    return;
                QTimer::singleShot(0, [&d] {
                    QPushButton* cancel = progressDialog()->findChild<QPushButton*>("btnCanccel");
                    if (cancel && progressDialog()->isVisible())
                        QTest::mouseClick(cancel, Qt::LeftButton);
                });
            };
        };
        QSignalSpy canceled(progressDialog(), &progressDlg::wasCanceled);
        d.press("btnDownload", false);
        QCOMPARE(canceled.size(), 1);
        QVERIFY(!d.link()->loops.isEmpty());
        QCOMPARE(QSet<int>(d.link()->loops.begin(), d.link()->loops.end()), QSet<int>{1});
        QVERIFY(d.window.getTransfer()->getCancelState());
        QVERIFY(!InputBlocker::isBlocked(&d.window));
    }

    // Cancel during the first formula type of a network controller's C&E
    // ends the walk there: the later types are not sent after it.
    void cancelDuringAFormulaType()
    {
        Drive d;
        d.quickTimeOuts();
        QVERIFY(clickItem(d.tree, {"1-Main"}));
        d.setUp = [&d](AnsweringLink* link) {
            link->held << CfgEvent::FormulaInfoDefine;
            link->onSend = [&d](CfgEvent* event) {
                if (event->type() != CfgEvent::FormulaInfoDefine)
                    return;
                QTimer::singleShot(0, [&d] {
                    QPushButton* cancel = progressDialog()->findChild<QPushButton*>("btnCanccel");
                    if (cancel && progressDialog()->isVisible())
                        QTest::mouseClick(cancel, Qt::LeftButton);
                });
            };
        };
        d.press("btnDownload", false);
        QCOMPARE(d.link()->formulaTypes, QList<int>{FormulaType_Alarm});
        QVERIFY2(d.window.statusBar()->currentMessage().startsWith("To Panel cancelled: "),
                 qPrintable(d.window.statusBar()->currentMessage()));
        QVERIFY(!InputBlocker::isBlocked(&d.window));
    }

    // A zone node asks for its target panel first.
    void zoneTargetPanel()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"Zone"}));
        TreeNode* zone = d.window.getCurNode();
        const int panelId = zone->nPanelId;
        const int panelType = zone->nPanelType;
        d.driver.rejectDialog();
        QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
        QCOMPARE(d.driver.seen().size(), 1);
        QVERIFY(d.driver.seen().at(0).contains("Zone Select"));
        QVERIFY(d.links.isEmpty());
        QCOMPARE(zone->nPanelId, panelId);
        QCOMPARE(zone->nPanelType, panelType);

        // Chosen: the panel's link dialog follows, the node takes the panel.
        d.driver.fillDialog({{"comboBox_PanelType", "2-Vela"}}, "OK");
        d.driver.rejectDialog();
        QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
        QCOMPARE(d.driver.seen().size(), 3);
        QVERIFY(d.driver.seen().at(2).contains("COM Set"));
        QCOMPARE(zone->nPanelId, 2);
        QCOMPARE(zone->nPanelType, int(CONTROLLER_VelaN));
        QVERIFY(d.links.isEmpty());
    }

    void progressCaptions()
    {
        Drive d;
        const QList<std::tuple<int, int, bool, bool, QString>> cases = {
            {bran_loop, 3, true, false, "Downloading Loop3"},
            {bran_zcb, 2, false, false, "Uploading Zcp2"},
            {bran_zone, 0, true, true, "Saving Zone"},
            {bran_panel, 0, true, false, "Downloading Panel"},
            {bran_zcbs, 0, false, false, "Uploading Zcps"},
            {bran_log, 0, false, false, "Uploading Log"},
            {bran_devtype, 0, true, false, "Downloading "},
        };
        for (const auto& c : cases) {
            TreeNode node;
            node.type = eumTreeBranchType(std::get<0>(c));
            node.id = std::get<1>(c);
            QCOMPARE(NodeWalk::getTransProgressText(&node, std::get<2>(c), std::get<3>(c)), std::get<4>(c));
        }
        TreeNode node;
        d.window.sltExternTrans(&node, {}, true);
        QTest::qWait(50);
        QVERIFY(d.driver.seen().isEmpty());
        QVERIFY(d.links.isEmpty());
        QVERIFY(progressDialog()->isHidden());
    }

    // A serial panel that never answers: the run times out and the button's
    // slot returns.
    void silentSerialPanelTimesOut()
    {
        Drive d;
        d.quickTimeOuts();
        d.setUp = [](AnsweringLink* link) { link->silent = true; };
        QVERIFY(clickItem(d.tree, {"2-Vela", "Repeater"}));
        d.press("btnDownload", true);
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text, QString("Communication time out!"));
        QCOMPARE(d.link()->sentCount(), 3); // sent, then twice again
        QVERIFY(!InputBlocker::isBlocked(&d.window));
        QCOMPARE(d.window.statusBar()->currentMessage(),
                 QString("To Panel failed: Communication time out! Nothing was sent."));
    }

    // After an error hid the progress dialog the walk still blocks the
    // window: a tree click meanwhile changes nothing.
    void refusalEndsWalkAndBlocksTree()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop"}));
        TreeNode* loops = d.tree->getCurTreeNode();
        d.setUp = [](AnsweringLink* link) { link->refused << CfgEvent::LoopInfoDefine; };
        QString text;
        bool progressShown = true;
        d.driver.fillDialog({}, "OK");
        d.driver.handleModal([&](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text();
            progressShown = progressDialog()->isVisible();
            clickItem(d.tree, {"2-Vela"});
            QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
        QCOMPARE(text, QString("The Target Panel is not Exist"));
        QVERIFY(!progressShown);
        QCOMPARE(d.tree->getCurTreeNode(), loops);
        QCOMPARE(d.window.getCurNode(), loops);
        QCOMPARE(d.links.size(), 1); // no second walk started
        QCOMPARE(d.link()->loops.size(), 1);
        QVERIFY(!InputBlocker::isBlocked(&d.window));
    }

    // The answers of an upload reach its manager for that run only.
    void uploadConnectionsLastOneRun()
    {
        Drive d;
        TreeNode node;
        node.type = bran_repeater;
        node.nPanelId = FixtureProject::MainId;
        node.nPanelType = Lumox_LPCB;
        auto* repeaters = new repeaterManager;
        repeaters->initData(FixtureProject::MainId, 0);
        node.pManager.reset(repeaters);
        QSignalSpy imported(repeaters, &dbManager::sigRefreshUI);
        const QList<QVariant> rows = {repeaters->m_mapData.value("1"), repeaters->m_mapData.value("2")};
        d.driver.fillDialog({}, "OK");
        d.window.sltExternTrans(&node, rows, false);
        QVERIFY(progressDialog()->isVisible());
        QVERIFY(ModalDriver::waitFor([&] { return imported.size() == 1; }));

        QVERIFY(clickItem(d.tree, {"1-Main", "Loop", "Loop1"}));
        d.selectFirstRows(3);
        d.press("btnDownload", false);
        QCOMPARE(d.link()->addresses, QList<int>({1, 2, 3}));
        QTest::qWait(20);
        QCOMPARE(imported.size(), 1);
    }

    // Deleting or editing a controller moves the current node with it:
    // nothing of the old controller is shown, sent or exported.
    void controllerDeletedOrEdited()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop", "Loop1"}));
        // Asked first, naming the controller; No keeps it.
        d.driver.chooseMenu("Delete Panel");
        QVERIFY(rightClickItem(d.tree, {"1-Main"}));
        QVERIFY(ModalDriver::waitFor([&] { return d.driver.boxes().size() == 1; }));
        QVERIFY(d.driver.boxes().at(0).text.contains("\"1-Main\""));
        QVERIFY(itemAt(d.tree, {"1-Main"}));

        d.driver.chooseMenu("Delete Panel");
        d.driver.answerBox(QMessageBox::Yes);
        QVERIFY(rightClickItem(d.tree, {"1-Main"}));
        QVERIFY(ModalDriver::waitFor([&] { return d.driver.pending() == 0 && !itemAt(d.tree, {"1-Main"}); }));
        TreeNode* node = d.window.getCurNode();
        QVERIFY(node && node->type == bran_root);
        QCOMPARE(d.tree->getCurTreeNode(), node);
        QCOMPARE(d.tree->currentItem(), d.tree->topLevelItem(0));
        QCOMPARE(d.window.findChild<viewProcessFactory*>()->getCurTreeNode(), node);
        QCOMPARE(d.view->model()->rowCount(), 3); // 2, 4, 10
        for (const char* name : {"btnDownload", "btnUpload", "btnExportExcel", "btnDeviceType", "btnModuleType"})
            QVERIFY2(!d.button(name)->isEnabled(), name);
        d.driver.clear();
        QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
        QTest::mouseClick(d.button("btnExportExcel"), Qt::LeftButton);
        QTest::qWait(30);
        QVERIFY(d.links.isEmpty());
        QVERIFY(d.driver.seen().isEmpty());

        // Edit: the controller under its new id is current; To Panel sends
        // for that id.
        d.driver.chooseMenu("Edit Panel");
        d.driver.fillDialog({{"cmbPanelId", "20"}, {"textEditPanelName", "Vela North"}}, "btnOk");
        QVERIFY(rightClickItem(d.tree, {"2-Vela"}));
        QVERIFY(ModalDriver::waitFor([&] { return d.driver.pending() == 0 && itemAt(d.tree, {"20-Vela North"}); }));
        node = d.window.getCurNode();
        QVERIFY(node && node->type == bran_panel);
        QCOMPARE(node->nPanelId, 20);
        QCOMPARE(d.tree->currentItem(), itemAt(d.tree, {"20-Vela North"}));
        QList<int> panels;
        d.setUp = [&panels](AnsweringLink* link) {
            link->onSend = [&panels](CfgEvent* event) { panels << event->m_nPanelId; };
        };
        d.press("btnDownload", true);
        QVERIFY(!panels.isEmpty());
        QCOMPARE(QSet<int>(panels.begin(), panels.end()), QSet<int>{20});
    }

    // A rebuild of the tree during and after To PC leaves the highlight,
    // the shown table and the current node on the node the user chose.
    void uploadKeepsTheChosenNode()
    {
        Drive d;
        QVERIFY(clickItem(d.tree, {"2-Vela"}));
        QVERIFY(clickItem(d.tree, {"1-Main"}));
        QStringList highlighted;
        d.setUp = [&](AnsweringLink* link) {
            link->onSend = [&](CfgEvent*) {
                d.tree->sltResetTree();
                highlighted << (d.tree->currentItem() ? d.tree->currentItem()->text(0) : QString());
            };
        };
        d.press("btnUpload", false);
        QVERIFY(!highlighted.isEmpty());
        QCOMPARE(QSet<QString>(highlighted.begin(), highlighted.end()), QSet<QString>{"1-Main"});
        TreeNode* node = d.window.getCurNode();
        QVERIFY(node && node->type == bran_panel && node->nPanelId == FixtureProject::MainId);
        QCOMPARE(d.tree->getCurTreeNode(), node);
        QCOMPARE(d.tree->currentItem(), itemAt(d.tree, {"1-Main"}));
        QCOMPARE(d.window.findChild<viewProcessFactory*>()->getCurTreeNode(), node);
        QCOMPARE(d.view->model()->index(0, 0).data().toString(), QString("Loop"));
        QVERIFY(d.window.statusBar()->currentMessage().startsWith("To PC done: 1-Main read and stored"));
    }

    // A node with nothing to send is no failure: the walk ends "done" and
    // its one box says what the panel keeps.
    void emptyNodeEndsDone()
    {
        Drive d;
        QSqlQuery del(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(del.exec("DELETE FROM DeviceInfo WHERE ControllerID = 1 AND type = 3"));
        QVERIFY(clickItem(d.tree, {"1-Main", "Repeater"}));
        d.press("btnDownload", false);
        QCOMPARE(d.window.statusBar()->currentMessage(),
                 QString("To Panel done: Repeater holds nothing to send; the panel keeps what it holds."));
        QCOMPARE(d.driver.boxTexts(),
                 QStringList{"Note: Repeater of 1-Main: no repeaters to send; the panel keeps the repeaters it holds."});
        QCOMPARE(d.driver.boxes().at(0).icon, int(QMessageBox::Information));
        QVERIFY(!d.link() || d.link()->repeaters.isEmpty());
    }

    // Every walk ends with one line saying how it ended.
    void endLines()
    {
        {
            // A link that cannot be opened says so.
            Drive d;
            IOFactory::setCreator([](int) { return IOPTR(); });
            QVERIFY(clickItem(d.tree, {"1-Main", "Repeater"}));
            d.press("btnUpload", false);
            QCOMPARE(d.driver.boxes().size(), 1);
            QCOMPARE(d.driver.boxes().at(0).text, QString("The link could not be opened."));
            QCOMPARE(d.window.statusBar()->currentMessage(),
                     QString("To PC failed: the link could not be opened. Nothing was stored."));
        }
        Drive d;
        QVERIFY(clickItem(d.tree, {"1-Main", "Repeater"}));
        d.press("btnDownload", false);
        const int repeaters = d.link()->repeaters.size();
        QVERIFY(repeaters > 0);
        QCOMPARE(d.window.statusBar()->currentMessage(),
                 QString("To Panel done: Repeater sent (%1 record(s)).").arg(repeaters));

        d.driver.rejectDialog();
        QTest::mouseClick(d.button("btnDownload"), Qt::LeftButton);
        QCOMPARE(d.window.statusBar()->currentMessage(), QString("To Panel cancelled: Nothing was sent."));

        d.press("btnUpload", false);
        QVERIFY(d.window.statusBar()->currentMessage().startsWith("To PC done: Repeater read and stored ("));
    }

    // Escape on the progress dialog cancels the walk as Cancel does.
    void escapeCancelsTheWalk()
    {
        Drive d;
        d.quickTimeOuts();
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop"}));
        d.setUp = [](AnsweringLink* link) {
            link->held << CfgEvent::LoopInfoDefine;
            link->onSend = [](CfgEvent* event) {
                if (event->type() == CfgEvent::LoopInfoDefine)
                    QTimer::singleShot(0, [] { QTest::keyClick(progressDialog(), Qt::Key_Escape); });
            };
        };
        QSignalSpy canceled(progressDialog(), &progressDlg::wasCanceled);
        d.press("btnDownload", false);
        QCOMPARE(canceled.size(), 1);
        QCOMPARE(QSet<int>(d.link()->loops.begin(), d.link()->loops.end()), QSet<int>{1});
        // The loop define went out and its answer never came: the panel may
        // hold it.
        QCOMPARE(d.window.statusBar()->currentMessage(),
                 QString("To Panel cancelled: 1 record(s) of Loop were confirmed before it stopped; one more may have "
                         "reached the panel. The panel may hold part of Loop."));
        QVERIFY(!InputBlocker::isBlocked(&d.window));
    }

    void cancelWhileARecordIsOnTheWire_data()
    {
        QTest::addColumn<bool>("closeWindow"); // else Cancel again
        QTest::newRow("Cancel again") << false;
        QTest::newRow("closing the window") << true;
    }

    // Cancel while a loop define is on the wire of a panel that takes its
    // minute to answer: the progress display stays up and says what the
    // walk waits for; Cancel again, or closing the window, ends the wait at
    // once, and the end line says the record may have reached the panel.
    void cancelWhileARecordIsOnTheWire()
    {
        QFETCH(bool, closeWindow);
        Drive d;
        QVERIFY(d.slowPanelOnLoops());
        QString waiting;
        bool shown = false;
        QElapsedTimer sinceSecond;
        d.setUp = [&](AnsweringLink* link) {
            link->held << CfgEvent::LoopInfoDefine;
            link->onSend = [&](CfgEvent* event) {
                if (event->type() != CfgEvent::LoopInfoDefine)
                    return;
                QTimer::singleShot(0, [&] {
                    QPushButton* cancel = progressDialog()->findChild<QPushButton*>("btnCanccel");
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    QTimer::singleShot(50, [&, cancel] {
                        shown = progressDialog()->isVisible();
                        waiting = progressDialog()->findChild<QLabel*>("label")->text();
                        sinceSecond.start();
                        if (!closeWindow) {
                            QTest::mouseClick(cancel, Qt::LeftButton);
                            return;
                        }
                        d.driver.answerBox(QMessageBox::Yes);
                        d.window.close();
                    });
                });
            };
        };
        // Only a walk that waits out its minute gets here: the test fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(30000);
        bool closed = false;
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &guard, [&] { closed = true; });
        QTimer::singleShot(0, &guard, [&] {
            d.press("btnDownload", false);
            if (!closeWindow)
                QCoreApplication::exit(0);
        });
        QVERIFY2(QCoreApplication::exec() == 0, closeWindow ? "the walk still ran 30 s after the window was closed"
                                                           : "the walk still ran 30 s after Cancel was pressed twice");
        const qint64 ended = sinceSecond.elapsed();
        QVERIFY(shown);
        QCOMPARE(waiting, QString("Cancelling: waiting up to 60 s for the panel to answer the record on the wire. "
                                  "Cancel again to stop at once."));
        QVERIFY2(ended < 5000, qPrintable(QString("the walk ended %1 ms after").arg(ended)));
        QCOMPARE(closed, closeWindow);
        QCOMPARE(d.window.isVisible(), !closeWindow);
        QVERIFY(!InputBlocker::isBlocked(&d.window));
        QCOMPARE(d.window.statusBar()->currentMessage(),
                 QString("To Panel cancelled: 1 record(s) of Loop were confirmed before it stopped; one more may have "
                         "reached the panel. The panel may hold part of Loop."));
    }

    // The control of the above: the same Cancel, on the same slow link, while
    // the walk rests between two answered records, ends the walk at once with
    // no wait shown and no record said to be on its way.
    void cancelBetweenRecordsEndsAtOnce()
    {
        Drive d;
        QVERIFY(d.slowPanelOnLoops());
        bool pressed = false;
        QElapsedTimer sinceCancel;
        d.setUp = [&](AnsweringLink* link) {
            link->onSend = [&](CfgEvent* event) {
                if (event->type() != CfgEvent::LoopInfoDefine || pressed)
                    return;
                pressed = true;
                // Queued behind the record's answer: Cancel comes once it is in.
                QTimer::singleShot(0, [&] {
                    QTimer::singleShot(0, [&] {
                        sinceCancel.start();
                        QTest::mouseClick(progressDialog()->findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
                    });
                });
            };
        };
        d.press("btnDownload", false);
        QVERIFY(pressed);
        QVERIFY2(sinceCancel.elapsed() < 2000, qPrintable(QString("the walk ended %1 ms after Cancel")
                                                              .arg(sinceCancel.elapsed())));
        QVERIFY(!InputBlocker::isBlocked(&d.window));
        const QString end = d.window.statusBar()->currentMessage();
        QVERIFY2(end.startsWith("To Panel cancelled: ") && end.contains(" of Loop were sent before it stopped."),
                 qPrintable(end));
        QVERIFY2(!end.contains("may have reached"), qPrintable(end));
    }

    // Closing the window during a walk against a panel that never answers:
    // asked first; No leaves the walk running, Yes cancels it, the window
    // closes once it stopped and the event loop ends.
    void closeDuringWalk()
    {
        Drive d;
        d.quickTimeOuts();
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop", "Loop1"}));
        bool stillWalking = false;
        int sends = 0;
        d.setUp = [&](AnsweringLink* link) {
            link->silent = true;
            link->onSend = [&](CfgEvent*) {
                if (++sends != 1)
                    return;
                QTimer::singleShot(0, [&] {
                    d.driver.answerBox(QMessageBox::No);
                    d.window.close();
                    stillWalking = InputBlocker::isBlocked(&d.window) && d.window.isVisible();
                    d.driver.answerBox(QMessageBox::Yes);
                    d.window.close();
                });
            };
        };
        bool ended = false;
        QTimer::singleShot(0, [&] { d.press("btnDownload", false); });
        // Only a stuck walk gets here: the loop is ended so the test fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ended = true; });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(ended);
        QVERIFY(stillWalking);
        QVERIFY(!d.window.isVisible());
        QVERIFY(!InputBlocker::isBlocked(&d.window));
        QCOMPARE(d.driver.boxes().size(), 2);
        QCOMPARE(d.driver.boxes().at(0).title, QString("Close"));
        QCOMPARE(d.window.statusBar()->currentMessage(), QString("To Panel cancelled: Nothing was sent."));
    }

    // The application quitting during a wait ends the walk; it does not
    // spin in loops that return at once.
    void quitDuringWalk()
    {
        Drive d;
        d.quickTimeOuts();
        QVERIFY(clickItem(d.tree, {"1-Main", "Loop", "Loop1"}));
        d.setUp = [](AnsweringLink* link) {
            link->silent = true;
            link->onSend = [](CfgEvent*) { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
        };
        d.press("btnDownload", false);
        // The quit holds until the main loop ran once more.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QVERIFY(!InputBlocker::isBlocked(&d.window));
        QVERIFY(d.window.getTransfer()->getCancelState());
        QVERIFY(d.window.statusBar()->currentMessage().startsWith("To Panel cancelled"));
    }
};

QTEST_MAIN(tst_transferDrive)
#include "tst_transferDrive.moc"
