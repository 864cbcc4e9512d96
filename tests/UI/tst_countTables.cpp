/*
 * Checks the small tables shown for the project, controller and key panel nodes of the tree, and
 * the selection model that lets only ranges select. A test builds its project first, loads a
 * manager from it and hands that to Shown, which puts the node on a real table view through the
 * factory. From there the tests read texts and flags from the view's model and write through
 * setData(). Writes to the key panel count are confirmed in the database, through a second manager
 * or by SQL.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "ViewTexts.h"

#include "Manager/panelManager.h"
#include "Manager/project.h"
#include "Manager/zcbsManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/ItemSelectionModel.h"
#include "UI/ViewProcess/zcbsViewProcess.h"
#include "UI/ViewProcess/viewProcessFactory.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// One editable cell is enough for true. An empty model gives false, so the callers compare the
// table's texts first.
bool anyEditable(QAbstractItemModel* model)
{
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->flags(model->index(r, c)) & Qt::ItemIsEditable)
                return true;
    return false;
}

// A node as the tree builds it, shown on a table view through the factory.
struct Shown
{
    // Members are destroyed in reverse order, so the view outlives the factory that holds its
    // address.
    QTableView view;
    viewProcessFactory factory;
    TreeNode node;

    // Takes ownership of the manager through the node, so it must come from new and must not be
    // deleted by the test. A test may keep the raw pointer while the Shown object lives.
    Shown(eumTreeBranchType type, dbManager* manager, int panelType = Lumox_LPCB)
    {
        node.type = type;
        node.nPanelType = panelType;
        node.pManager.reset(manager);
        // The view has to be known before the node arrives, since receiving the node is what fills
        // the view.
        factory.setViewHandle(&view);
        factory.sltRecvNode(&node);
    }
    QAbstractItemModel* model() const { return view.model(); }
};

void mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    // The last button argument is the state after the event: the left button for a press or a
    // drag, none for the release. sendEvent() delivers at once, so the selection can be read right
    // after the call.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The key panel rows of the fixture's main controller, as its ZCP node reads them.
zcbsManager* mainKeyPanels()
{
    // The caller owns the result; both callers pass it straight on to Shown.
    auto* manager = new zcbsManager();
    manager->initData(FixtureProject::MainId, 0);
    manager->setPanelType(Lumox_LPCB);
    return manager;
}

// visualRect() answers in viewport coordinates, so the events must be sent to the viewport, not to
// the view.
QPoint cellCentre(QTableView* view, int row, int col)
{
    return view->visualRect(view->model()->index(row, col)).center();
}

} // namespace

class tst_countTables : public QObject
{
    Q_OBJECT
private slots:
    void projectTable()
    {
        TempProject prj;
        QVERIFY(prj.isValid());
        project controllers;
        QVERIFY(controllers.loadDb(prj.filePath("QovFireSystem.db"), dbManager::projectConnection()));
        controllers.initData(0, 0);
        // The ids go in unsorted. The table must list 2, 7, 10, which is the order by number;
        // sorted as text, 10 would come first.
        for (int id : {10, 2, 7}) {
            PanelInfo info;
            info.id = id;
            info.name = QString("Panel %1").arg(id);
            info.description = QString("Floor %1").arg(id);
            QVERIFY(controllers.addPanel(info));
        }
        // Shown deletes its manager, so it gets a project object of its own and not the one on the
        // stack.
        Shown shown(bran_root, new project(&controllers));
        QAbstractItemModel* model = shown.model();
        QCOMPARE(headerTexts(model), QStringList({"id", "description", "type"}));
        QCOMPARE(columnTexts(model, 0), QStringList({"2", "7", "10"}));
        QCOMPARE(columnTexts(model, 1), QStringList({"Floor 2", "Floor 7", "Floor 10"}));
        // The column headed "type" shows the panel's name.
        QCOMPARE(columnTexts(model, 2), QStringList({"Panel 2", "Panel 7", "Panel 10"}));
        // 0x84 is Qt::AlignCenter, that is AlignHCenter (0x04) with AlignVCenter (0x80).
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x84);
        QCOMPARE(model->headerData(1, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 0x84);
        QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model->index(0, 0).data(Qt::EditRole).isValid());

        QVERIFY(!anyEditable(model));
        // The model answers true to a write it ignores, so true here does not mean stored; the
        // next check shows the old text.
        QVERIFY(model->setData(model->index(0, 1), "Changed"));
        QCOMPARE(model->index(0, 1).data().toString(), QString("Floor 2"));
    }

    // The controller summary by controller kind.
    void panelSummary_data()
    {
        QTest::addColumn<int>("panelId");
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QStringList>("counts"); // loops, key panels, network cards, formulas

        // A double loop card gives two loops, a single one one.
        QTest::newRow("241, double and single card") << 1 << int(Lumox_LPCB) << QStringList({"3", "2", "1", "2"});
        QTest::newRow("22") << 2 << int(CONTROLLER_VelaN) << QStringList({"1", "1", "0", "0"});
        // Slots count from 0 and loops from 1, so these are loops 1 and 12. The table shows how
        // many there are, 2, not the highest number.
        QTest::newRow("160, slots 0 and 11") << 10 << int(CONTROLLER_Lumo8) << QStringList({"2", "0", "0", "0"});
    }
    void panelSummary()
    {
        QFETCH(int, panelId);
        QFETCH(int, panelType);
        QFETCH(QStringList, counts);

        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        auto* manager = new panelManager();
        manager->initData(panelId, 0);
        manager->setPanelType(panelType);
        Shown shown(bran_panel, manager, panelType);
        QAbstractItemModel* model = shown.model();
        QCOMPARE(headerTexts(model), QStringList({"Name", "Qty"}));
        QCOMPARE(columnTexts(model, 0), QStringList({"Loop", "ZCP", "NetWork Card", "Cause&Effect Matrix"}));
        QCOMPARE(columnTexts(model, 1), counts);
        QVERIFY(!anyEditable(model));
        // As in the project table, the write is answered with true and the counts stay.
        QVERIFY(model->setData(model->index(0, 1), 9));
        QCOMPARE(columnTexts(model, 1), counts);
    }

    void keyPanelCount()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        auto* manager = mainKeyPanels();
        Shown shown(bran_zcbs, manager);
        QAbstractItemModel* model = shown.model();
        QCOMPARE(headerTexts(model), QStringList({"Name", "Qty"}));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QString("ZCP"));
        QCOMPARE(model->index(0, 1).data().toInt(), 2);
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
        QCOMPARE(shown.view.columnWidth(0), 100);
        QCOMPARE(shown.view.columnWidth(1), 100);
        // A second process object is attached to the same view to get at the delegate of each
        // cell.
        zcbsViewProcess process;
        process.invokeViewHandle(&shown.view);
        QDelegateCombox* counts = process.getDelegate(0, 1);
        QVERIFY(counts);
        QCOMPARE(counts->m_nComBoxType, int(QDelegateCombox::CBTYPE_NORMAL));
        // 33 entries ending in "32" leave room for the count 0 as well.
        QCOMPARE(counts->m_strTextList.size(), 33);
        QCOMPARE(counts->m_strTextList.last(), QString("32"));
        QCOMPARE(process.getDelegate(0, 0)->m_nComBoxType, int(QDelegateCombox::CBTYPE_UNUSERD));

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resetTree(manager, &dbManager::sigResetTree);
        // Three writes that must change nothing: one to the name cell and one with a role other
        // than EditRole are answered with true, one to an invalid index with false. The spies are
        // set up before them, so the zero count covers all three.
        QVERIFY(model->setData(model->index(0, 0), 7));
        QVERIFY(model->setData(model->index(0, 1), 7, Qt::DisplayRole));
        QVERIFY(!model->setData(QModelIndex(), 7));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(manager->getZcbCount(), 2);

        // The count arrives as text, as the entries of the combo box are. An accepted change
        // signals the table once and asks for one rebuild of the tree.
        QVERIFY(model->setData(model->index(0, 1), "4"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resetTree.count(), 1);
        // A fresh manager loads from the database, so its 4 proves that the count was stored and
        // not just kept in memory.
        zcbsManager reader;
        reader.initData(FixtureProject::MainId, 0);
        QCOMPARE(reader.getZcbCount(), 4);
        QCOMPARE(model->index(0, 1).data().toInt(), 4);
    }

    // Lowering the count below key panels that hold defined keys asks
    // first; the keys go with their panel, so a panel added again is fresh.
    void loweringKeyPanelCount()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        auto* manager = mainKeyPanels();
        Shown shown(bran_zcbs, manager);
        QAbstractItemModel* model = shown.model();
        // The extra condition is pasted into the statement while the panel number is bound, so
        // pass fixed SQL text in it.
        const auto keyRows = [](int panel, const char* more) {
            return TempProject::scalar(
                QString("select count(*) from KeyInfo where ControllerID = 1 and PanelNo = ? %1").arg(more), {panel});
        };
        // A key panel has rows in KeyInfo even when no key is defined; a defined key is one whose
        // KeyType is not 0.
        QVERIFY(keyRows(2, "") > 0);
        // There is no ModalDriver yet, so an unexpected question would block the test at this
        // point.
        QVERIFY(model->setData(model->index(0, 1), "1")); // ZCP2 holds no definition: not asked
        QCOMPARE(manager->getZcbCount(), 1);
        QCOMPARE(keyRows(2, ""), 0);
        QVERIFY(model->setData(model->index(0, 1), "2"));
        QVERIFY(keyRows(2, "") > 0);

        ModalDriver driver;
        // Going from 2 to 0 removes both key panels, but only ZCP 1 holds a defined key and is
        // named. With no answer queued the box gets its escape button, which counts as a refusal:
        // setData() returns false and both panels stay.
        QVERIFY(!model->setData(model->index(0, 1), "0"));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text,
                 QString("ZCP 1 holds defined keys. Lowering the count deletes the key panel with its keys. Go on?"));
        QCOMPARE(manager->getZcbCount(), 2);
        QCOMPARE(keyRows(1, "and KeyType <> 0"), 1);

        driver.answerBox(QMessageBox::Yes);
        QVERIFY(model->setData(model->index(0, 1), "0"));
        QCOMPARE(manager->getZcbCount(), 0);
        QCOMPARE(TempProject::scalar("select count(*) from KeyInfo where ControllerID = 1"), 0);
        // The new panel 1 has its rows again but no defined key, so the key deleted above did not
        // come back.
        QVERIFY(model->setData(model->index(0, 1), "1"));
        QVERIFY(keyRows(1, "") > 0);
        QCOMPARE(keyRows(1, "and KeyType <> 0"), 0);
    }

    // Only ranges select: a press and drag selects, a click on a selected
    // cell and a double click there keep the whole selection. The stock
    // model drops the selection on that click, which the first round shows.
    void rangeOnlySelection()
    {
        for (bool rangeOnly : {false, true}) {
            QStandardItemModel model(5, 3);
            QTableView view;
            view.setModel(&model);
            // This has to follow setModel(), which gives the view a new standard selection model.
            if (rangeOnly)
                view.setSelectionModel(new ItemSelectionModel(&model, &view));
            view.show();
            // Cell positions are needed next, so the view must be laid out on screen first.
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QWidget* vp = view.viewport();

            // The drag runs down column 1 from row 0 to row 2, which selects three cells.
            mouse(vp, QEvent::MouseButtonPress, cellCentre(&view, 0, 1), Qt::LeftButton);
            mouse(vp, QEvent::MouseMove, cellCentre(&view, 1, 1), Qt::LeftButton);
            mouse(vp, QEvent::MouseMove, cellCentre(&view, 2, 1), Qt::LeftButton);
            mouse(vp, QEvent::MouseButtonRelease, cellCentre(&view, 2, 1), Qt::NoButton);
            QCOMPARE(view.selectionModel()->selectedIndexes().size(), 3);

            // Waiting out the double click interval keeps the next click from being joined with
            // the drag's press into a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, cellCentre(&view, 1, 1));
            QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, cellCentre(&view, 1, 1));
            // The clicked cell lies inside the dragged range. The stock model narrows the
            // selection to that cell, 1, while the range model keeps all 3.
            QCOMPARE(view.selectionModel()->selectedIndexes().size(), rangeOnly ? 3 : 1);
        }
    }
};

QTEST_MAIN(tst_countTables)
#include "tst_countTables.moc"
