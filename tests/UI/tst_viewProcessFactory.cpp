#include "TempProject.h"

#include "Manager/project.h"
#include "Manager/zcbsManager.h"
#include "UI/ViewProcess/viewProcess.h"
#include "UI/ViewProcess/viewProcessFactory.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A table branch of the test: counts the double clicks it hears and asks
// for every edit trigger.
class CountingProcess : public viewProcess
{
public:
    int doubleClicks = 0;

    void initView(dbManager*) override
    {
        m_pView->setModel(new QStandardItemModel(2, 2, m_pView));
        connect(m_pView, &QAbstractItemView::doubleClicked, this, [this] { ++doubleClicks; });
        m_pView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    }
    void initDelegate() override {}
    void initCellSize() override {}
};

QSharedPointer<TreeNode> node(eumTreeBranchType type, dbManager* manager = nullptr, int panelType = Lumox_LPCB)
{
    QSharedPointer<TreeNode> n(new TreeNode);
    n->type = type;
    n->nPanelType = panelType;
    n->pManager.reset(manager);
    return n;
}

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_viewProcessFactory : public QObject
{
    Q_OBJECT
private:
    // The window's three places, as the main window hands them over.
    struct Places
    {
        QWidget window;
        QTableView* view = new QTableView(&window);
        QWidget* area = new QWidget(&window);
        QWidget* codeChk = new QWidget(&window);
        viewProcessFactory factory;
        Places()
        {
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(view);
            layout->addWidget(area);
            layout->addWidget(codeChk);
            new QGridLayout(area);
            factory.setViewHandle(view);
            factory.setWidgetHandle(area);
            factory.setCodeChkWidgetHandle(codeChk);
            window.resize(400, 400);
            window.show();
        }
    };

private slots:
    // An editor lives, hidden, until the area is next filled.
    void editorLifetime()
    {
        Places p;
        int made = 0;
        p.factory.setEditorBranch(bran_group, false, [&](TreeNode*, QWidget* area) {
            ++made;
            return new QLabel(QString("editor %1").arg(made), area);
        });
        p.factory.setEditorBranch(bran_log, true, [&](TreeNode*, QWidget* area) { return new QLabel("log", area); });
        p.factory.setBranch(bran_loop, [&](TreeNode* n) { p.factory.showTable(QSharedPointer<viewProcess>(new CountingProcess), n); });

        auto group = node(bran_group);
        p.factory.sltRecvNode(group.data());
        QCOMPARE(p.factory.getCurTreeNode(), group.data());
        QVERIFY(p.view->isHidden());
        QVERIFY(p.area->isVisible());
        QVERIFY(p.codeChk->isVisible()); // the group editor leaves the pane alone
        QPointer<QLabel> first = p.area->findChild<QLabel*>();
        QVERIFY(first);
        QCOMPARE(p.area->layout()->indexOf(first), 0);

        // A table node frees the page with the node it edited: out of sight
        // and of reach at once, gone once the event loop ran.
        auto loop = node(bran_loop);
        p.factory.sltRecvNode(loop.data());
        QVERIFY(p.view->isVisible());
        QVERIFY(p.area->isHidden());
        QVERIFY(first && !first->isVisible() && !first->isEnabled());
        QCOMPARE(p.area->layout()->count(), 0);
        processDeferredDeletes();
        QVERIFY(!first);

        auto log = node(bran_log);
        p.factory.sltRecvNode(log.data());
        QVERIFY(p.codeChk->isHidden());
        QCOMPARE(p.area->layout()->count(), 1);
        QCOMPARE(p.area->findChildren<QLabel*>().size(), 1);
        QCOMPARE(p.area->findChild<QLabel*>()->text(), QString("log"));
    }

    // A key panel of a panel type without an editor empties the area.
    void editorBranchWithoutEditor()
    {
        Places p;
        p.factory.setEditorBranch(bran_group, false, [](TreeNode*, QWidget* area) { return new QLabel("g", area); });
        p.factory.setEditorBranch(bran_zcb, true, [](TreeNode*, QWidget*) -> QWidget* { return nullptr; });
        auto group = node(bran_group);
        p.factory.sltRecvNode(group.data());
        auto zcb = node(bran_zcb, nullptr, 160);
        p.factory.sltRecvNode(zcb.data());
        processDeferredDeletes();
        QVERIFY(p.area->isVisible());
        QCOMPARE(p.area->layout()->count(), 0);
        QVERIFY(p.area->findChildren<QLabel*>().isEmpty());
    }

    // Switching table branches leaves the view to the process shown last,
    // editable by double click only.
    void viewConnectionsAndTriggers()
    {
        Places p;
        QSharedPointer<CountingProcess> a(new CountingProcess), b(new CountingProcess);
        p.factory.setTableBranch(bran_loop, a);
        p.factory.setTableBranch(bran_repeater, b);
        auto loop = node(bran_loop);
        auto repeater = node(bran_repeater);

        p.factory.sltRecvNode(loop.data());
        p.factory.sltRecvNode(repeater.data());
        p.factory.sltRecvNode(loop.data());
        QCOMPARE(p.view->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));

        const QRect cell = p.view->visualRect(p.view->model()->index(0, 0));
        // A user's double click: a click, then the double click.
        QTest::mouseClick(p.view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(a->doubleClicks, 1);
        QCOMPARE(b->doubleClicks, 0);
    }

    // The key panel count's column delegates must not stay on the view
    // for the next table.
    void columnDelegatesDoNotLinger()
    {
        TempProject prj;
        QVERIFY(prj.isValid());
        Places p;
        project root;
        root.initData(0, 0);
        auto* zcbs = new zcbsManager();
        zcbs->initData(1, 0);
        zcbs->setPanelType(Lumox_LPCB);
        auto zcbsNode = node(bran_zcbs, zcbs);
        auto rootNode = node(bran_root, new project(&root));

        p.factory.sltRecvNode(zcbsNode.data());
        QVERIFY(p.view->itemDelegateForColumn(1));
        p.factory.sltRecvNode(rootNode.data());
        QVERIFY(!p.view->itemDelegateForColumn(0));
        QVERIFY(!p.view->itemDelegateForColumn(1));
    }

    // Formula kinds and unknown branches show nothing: the table of the
    // node before goes with that node.
    void branchesWithoutView()
    {
        Places p;
        QSharedPointer<CountingProcess> a(new CountingProcess);
        p.factory.setTableBranch(bran_loop, a);
        auto loop = node(bran_loop);
        p.factory.sltRecvNode(loop.data());
        QVERIFY(p.view->model());
        for (int type : {int(bran_formula_alarm), int(bran_formula_mix), 17, 99}) {
            auto other = node(static_cast<eumTreeBranchType>(type));
            p.factory.sltRecvNode(other.data());
            QCOMPARE(p.factory.getCurTreeNode(), other.data());
            QVERIFY(!p.view->model());
            QVERIFY(!p.factory.showsTableOf(loop.data()));
        }
    }
};

QTEST_MAIN(tst_viewProcessFactory)
#include "tst_viewProcessFactory.moc"
