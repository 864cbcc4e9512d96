#include "Screenshot.h"
#include "BuildPaths.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "treeWidget.h"

#include "Manager/devManager.h"
#include "Manager/loopsManager.h"
#include "Manager/panelinfoManager.h"
#include "Manager/project.h"
#include "Manager/zoneManager.h"
#include "Manager/dbManager.h"

#include <QPointer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Captions of an item's children, each followed by its own children's
// captions in brackets when it has any: "Loop[Loop1,Loop2]".
QStringList outline(QTreeWidgetItem* item)
{
    QStringList list;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        QString text = child->text(0);
        if (child->childCount())
            text += "[" + outline(child).join(",") + "]";
        list << text;
    }
    return list;
}

// Every field of a loop's row map, one line per device.
QStringList deviceLines(const QMap<QString, QVariant>& rows)
{
    QStringList lines;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const DevInfoPtr d = it.value().value<DevInfoPtr>();
        lines << QStringList{it.key(), QString::number(d->nPanelId), QString::number(d->nLoopId),
                             QString::number(d->nOneCode), d->strZoneNo, QString::number(d->nZoneLocalNo),
                             QString::number(d->nDeviceType), QString::number(d->nPas),
                             QString::number(d->nDayNight), d->strDescription, QString::number(d->nIsOnline),
                             QString::number(d->nSpec), d->strProperty1, d->strProperty2, d->strProperty3}
                     .join('|');
    }
    return lines;
}

// Compares every loop node below `node` with what a click on that loop
// alone loads; returns how many loops it compared.
int compareLoopsWithOwnLoad(const TreeNode* node)
{
    int compared = 0;
    for (const QSharedPointer<TreeNode>& child : node->children)
        compared += compareLoopsWithOwnLoad(child.data());
    if (node->type != bran_loop)
        return compared;
    devManager own;
    own.setPanelType(node->nPanelType);
    own.initData(node->nPanelId, node->id);
    const auto* shown = qobject_cast<const devManager*>(node->pManager.data());
    if (!shown || shown->m_nPanelId != node->nPanelId || shown->m_nId != node->id
        || deviceLines(shown->m_mapData) != deviceLines(own.m_mapData)) {
        qWarning("loop %d of controller %d differs from its own load", node->id, node->nPanelId);
        return -1000;
    }
    return compared + 1;
}

bool execSql(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    return query.exec(sql);
}

PanelInfo controller(int id, const QString& name, eumControllerType type, int machine)
{
    PanelInfo info;
    info.id = id;
    info.name = name;
    info.type = type;
    info.machineType = static_cast<uchar>(machine);
    return info;
}
} // namespace

class tst_treeWidget : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<FixtureProject> m_fixture;
    QScopedPointer<treeWidget> m_tree;

    QTreeWidgetItem* root() { return m_tree->topLevelItem(0); }
    QTreeWidgetItem* item(const QStringList& path)
    {
        QTreeWidgetItem* found = root();
        for (const QString& caption : path)
            found = found ? m_tree->getChildByText(caption, found) : nullptr;
        return found;
    }
    // Clicks an item as the user does.
    void clickItem(QTreeWidgetItem* it)
    {
        QVERIFY(it);
        m_tree->scrollToItem(it);
        const QRect rect = m_tree->visualItemRect(it);
        QVERIFY(rect.isValid());
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

private slots:
    void initTestCase()
    {
        dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs);
        registerRecordMetaTypes();
    }

    void init()
    {
        m_fixture.reset(new FixtureProject);
        QVERIFY(m_fixture->isValid());
        m_tree.reset(new treeWidget);
        m_tree->resize(300, 900);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.data()));
        m_tree->setProject(m_fixture->prj());
    }

    void cleanup()
    {
        m_tree.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
    }

    void emptyProject()
    {
        m_tree.reset();
        m_fixture.reset();
        TempProject temp;
        project prj;
        treeWidget tree;
        tree.setProject(&prj);
        tree.loadTree();
        QCOMPARE(tree.topLevelItemCount(), 1);
        // Named after the open project's folder, not after the last-project record.
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("site"));
        QCOMPARE(outline(tree.topLevelItem(0)), QStringList({"Zone"}));
        QVERIFY(tree.topLevelItem(0)->isExpanded());
        tree.setProject(nullptr);
        tree.loadTree();
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("root"));
        QCOMPARE(outline(tree.topLevelItem(0)), QStringList({"Zone"}));
    }

    // Controllers in numeric id order; each kind of controller gets its own
    // branches; the zone item comes last.
    void captionsByControllerKind()
    {
        QVERIFY(m_fixture->prj()->addPanel(controller(3, "Relay", CONTROLLER_VelaN, Lumox_Repeater)));
        QVERIFY(m_fixture->prj()->addPanel(controller(7, "A-B", Lumox_LPCB, Lumox_Panel)));
        m_tree->loadTree();
        QCOMPARE(m_tree->topLevelItemCount(), 1);
        QCOMPARE(root()->text(0), QString("Fixture"));
        QCOMPARE(outline(root()), QStringList({
            "1-Main[Loop[Loop1,Loop2,Loop5],ZCP[ZCP1,ZCP2],C&E,Repeater,Net Group,Log]",
            "2-Vela[Loop[Loop1],ZCP[ZCP1],C&E,Repeater,Log]",
            "3-Relay[Log]",
            "4-Remote[Net Group,Log]",
            "7-A-B[Loop,ZCP,C&E,Repeater,Net Group,Log]",
            "10-Lumo8[Loop[Loop1,Loop12],C&E,Log]",
            "Zone"}));

        // The item data: controller type on the controller item only.
        const TreeItemInfo lumo8 = treeWidget::itemInfo(item({"10-Lumo8"}));
        QCOMPARE(lumo8.nPanelId, 10);
        QCOMPARE(lumo8.Type, bran_panel);
        QCOMPARE(lumo8.nPanelType, 160);
        const TreeItemInfo loop12 = treeWidget::itemInfo(item({"10-Lumo8", "Loop", "Loop12"}));
        QCOMPARE(loop12.nPanelId, 10);
        QCOMPARE(loop12.nId, 12);
        QCOMPARE(loop12.Type, bran_loop);
        QCOMPARE(loop12.nPanelType, 241);
        QCOMPARE(treeWidget::itemInfo(item({"Zone"})).Type, bran_zone);
        QCOMPARE(treeWidget::itemInfo(root()).Type, bran_root);
        QCOMPARE(root()->data(0, Qt::UserRole), QVariant(0));

        // A controller name holding "-" still resolves to its id.
        for (const QStringList& path : {QStringList{"7-A-B"}, QStringList{"7-A-B", "Loop"}, QStringList{"7-A-B", "Log"}}) {
            QCOMPARE(m_tree->getPanelIdbyItem(item(path)), 7);
            QCOMPARE(m_tree->getPanelTypebyItem(item(path)), 241);
        }
        QCOMPARE(m_tree->getPanelIdbyItem(item({"10-Lumo8", "Loop", "Loop12"})), 10);
        QCOMPARE(m_tree->getPanelTypebyItem(item({"10-Lumo8", "Loop", "Loop12"})), 160);
        QCOMPARE(m_tree->getPanelIdbyItem(item({"Zone"})), 0);
        QCOMPARE(m_tree->getPanelIdbyItem(root()), 0);

        QVERIFY(!m_tree->getChildByText("", root()));
        QVERIFY(!m_tree->getChildByText("zone", nullptr));
        QCOMPARE(m_tree->getChildByText("Zone", nullptr), item({"Zone"}));

        saveScreenshot(m_tree.data(), "treeWidget");
    }

    // A click on Loop12 of the Lumo8 controller builds its device manager
    // with the controller's real type, although the item carries 241.
    void clickBuildsNodeWithRealType()
    {
        m_tree->loadTree();
        QSignalSpy spy(m_tree.data(), &treeWidget::sendCurTreeNode);
        clickItem(item({"10-Lumo8", "Loop", "Loop12"}));
        QCOMPARE(spy.size(), 1);
        TreeNode* node = m_tree->getCurTreeNode();
        QCOMPARE(spy.at(0).at(0).value<TreeNode*>(), node);
        QCOMPARE(node->type, bran_loop);
        QCOMPARE(node->nPanelId, 10);
        QCOMPARE(node->id, 12);
        QCOMPARE(node->nPanelType, 160);
        auto* devices = qobject_cast<devManager*>(node->pManager.data());
        QVERIFY(devices);
        QCOMPARE(devices->m_nId, 12);
        QCOMPARE(devices->getPanelType(), 160);
        QCOMPARE(devices->m_mapData.size(), 242);
        QCOMPARE(devices->m_mapData.value("3").value<DevInfoPtr>()->strDescription, QString("Store"));
        QCOMPARE(treeWidget::itemInfo(item({"10-Lumo8", "Loop", "Loop12"})).nPanelType, 241);
    }

    void zoneAndRootNodes()
    {
        m_tree->loadTree();
        clickItem(item({"Zone"}));
        TreeNode* zone = m_tree->getCurTreeNode();
        QCOMPARE(zone->type, bran_zone);
        QCOMPARE(zone->nPanelType, 0);
        QCOMPARE(zone->nPanelId, 0);
        QVERIFY(qobject_cast<zoneManager*>(zone->pManager.data()));
        QCOMPARE(zone->pManager->m_mapData.size(), 100);

        clickItem(root());
        TreeNode* top = m_tree->getCurTreeNode();
        QCOMPARE(top->type, bran_root);
        QCOMPARE(top->nPanelType, 241);
        auto* copy = dynamic_cast<project*>(top->pManager.data());
        QVERIFY(copy);
        QVERIFY(copy != m_fixture->prj());
        QCOMPARE(copy->m_mapData.keys(), m_fixture->prj()->m_mapData.keys());
        // The whole tree below: every controller's subtree, then the zones.
        QCOMPARE(top->children.size(), 5);
        QCOMPARE(top->children.last()->type, bran_zone);
        const QSharedPointer<TreeNode> main = top->children.first();
        QCOMPARE(main->type, bran_panel);
        QCOMPARE(main->children.size(), 6);
        QCOMPARE(main->children.at(0)->children.size(), 3); // Loop1, Loop2, Loop5
        QCOMPARE(main->children.at(0)->children.at(2)->id, 5);
        QCOMPARE(main->children.at(1)->children.at(1)->id, 2); // ZCP2
        for (const QSharedPointer<TreeNode>& child : main->children)
            QVERIFY(child->pManager);
    }

    // A click on the root or on a controller's Loop item reads each
    // controller's loops together; every loop still gets exactly the rows a
    // click on it alone loads: its own devices only, properties unpacked by
    // its controller's type, rows without a valid address left out.
    void loopsReadTogetherMatchTheirOwnLoad()
    {
        QVERIFY(execSql("UPDATE DeviceInfo SET DeviceType=1, config3=130 WHERE ControllerID=1 AND LoopId=1 "
                        "AND type=0 AND DevOneCode=3"));
        QVERIFY(execSql("UPDATE DeviceInfo SET DeviceType=2, config3=136 WHERE ControllerID=1 AND LoopId=5 "
                        "AND type=0 AND DevOneCode=9"));
        QVERIFY(execSql("UPDATE DeviceInfo SET DeviceType=1, config3=42 WHERE ControllerID=10 AND LoopId=12 "
                        "AND type=0 AND DevOneCode=4"));
        QVERIFY(execSql("INSERT INTO DeviceInfo (ControllerID, LoopId, DevOneCode, type, Description) VALUES "
                        "(1, 2, 0, 0, 'no address'), (1, 2, 5, 1, 'not a loop device'), "
                        "(1, 9, 1, 0, 'loop without a card'), (2, 2, 1, 0, 'other controller')"));
        m_tree->loadTree();

        clickItem(root());
        const TreeNode* top = m_tree->getCurTreeNode();
        QCOMPARE(top->type, bran_root);
        QCOMPARE(compareLoopsWithOwnLoad(top), 6); // Main 3, Vela 1, Lumo8 2
        const TreeNode* mainLoops = top->children.first()->children.first().data();
        const auto* loop2 = qobject_cast<const devManager*>(mainLoops->children.at(1)->pManager.data());
        QCOMPARE(loop2->m_mapData.size(), 242);
        QCOMPARE(loop2->m_mapData.value("5").value<DevInfoPtr>()->nLoopId, 2);
        QVERIFY(loop2->m_mapData.value("5").value<DevInfoPtr>()->strDescription != "not a loop device");
        const auto* heat = qobject_cast<const devManager*>(mainLoops->children.at(2)->pManager.data());
        QCOMPARE(heat->m_mapData.value("9").value<DevInfoPtr>()->strProperty3, QString("FT"));

        clickItem(item({"10-Lumo8", "Loop"}));
        const TreeNode* lumo8 = m_tree->getCurTreeNode();
        QCOMPARE(lumo8->type, bran_loops);
        QCOMPARE(compareLoopsWithOwnLoad(lumo8), 2);
        const auto* loop12 = qobject_cast<const devManager*>(lumo8->children.at(1)->pManager.data());
        QCOMPARE(loop12->m_mapData.value("4").value<DevInfoPtr>()->strProperty1, QString("042"));
    }

    // The whole tree, read for all controllers together, lists what each
    // controller's own reload lists: the first row of a slot wins, a key
    // panel row is no card, the key panel count is the highest number, and a
    // controller lacking its repeaters gets them seeded.
    void wholeLoadMatchesEachControllerOwn()
    {
        QVERIFY(execSql("INSERT INTO PanelInfo (controllerId, panelNo, panelType, panelName) VALUES "
                        "(1, 1, 6, '0'), (1, 4, 3, '0'), (2, 2, 6, '1'), (2, 40, 6, '1'), (7, 3, 3, '0')"));
        QVERIFY(execSql("DELETE FROM DeviceInfo WHERE ControllerID = 2 AND type = 3"));
        QVERIFY(m_fixture->prj()->addPanel(controller(7, "A-B", Lumox_LPCB, Lumox_Panel)));
        m_tree->loadTree();
        const QStringList whole = outline(root());
        QCOMPARE(whole.first(), QString("1-Main[Loop[Loop1,Loop2,Loop5],ZCP[ZCP1,ZCP2,ZCP3,ZCP4],C&E,Repeater,"
                                        "Net Group,Log]"));
        QCOMPARE(whole.at(1), QString("2-Vela[Loop[Loop1,Loop3,Loop4],ZCP[ZCP1],C&E,Repeater,Log]"));
        QCOMPARE(whole.at(3), QString("7-A-B[Loop,ZCP[ZCP1,ZCP2,ZCP3],C&E,Repeater,Net Group,Log]"));

        QSqlQuery repeaters(QSqlDatabase::database(dbManager::projectConnection()));
        QVERIFY(repeaters.exec("SELECT count(*) FROM DeviceInfo WHERE ControllerID = 2 AND type = 3"));
        QVERIFY(repeaters.next());
        QCOMPARE(repeaters.value(0).toInt(), panelinfoManager::repeaterCount(CONTROLLER_VelaN));

        // Each controller's own rebuild, as a manager of it asks for one.
        for (int id : {1, 2, 4, 7, 10}) {
            loopsManager manager;
            manager.initData(id, 0);
            connect(&manager, &dbManager::sigResetTree, m_tree.data(), &treeWidget::sltResetTree);
            emit manager.sigResetTree();
        }
        QCOMPARE(outline(root()), whole);
    }

    // A rebuild keeps each controller's expansion; a new controller opens fully.
    void expansionKeptAcrossReset()
    {
        m_tree->loadTree();
        for (const QStringList& path : {QStringList{"1-Main"}, QStringList{"1-Main", "Loop"}, QStringList{"1-Main", "ZCP"},
                                        QStringList{"2-Vela"}, QStringList{"10-Lumo8", "Loop"}})
            QVERIFY(item(path)->isExpanded());
        QVERIFY(!item({"1-Main", "C&E"})->isExpanded());

        item({"1-Main", "ZCP"})->setExpanded(false);
        item({"2-Vela"})->setExpanded(false);
        QVERIFY(m_fixture->prj()->addPanel(controller(20, "New", CONTROLLER_VelaN, CONTROLLER_VelaN)));
        m_tree->sltResetTree();

        QVERIFY(item({"1-Main"})->isExpanded());
        QVERIFY(item({"1-Main", "Loop"})->isExpanded());
        QVERIFY(!item({"1-Main", "ZCP"})->isExpanded());
        QVERIFY(!item({"2-Vela"})->isExpanded());
        QVERIFY(item({"2-Vela", "Loop"})->isExpanded());
        QVERIFY(item({"20-New"})->isExpanded());
        QVERIFY(item({"20-New", "Loop"})->isExpanded());
        QVERIFY(root()->isExpanded());
    }

    // Another program holds the project's lock when the tree is rebuilt, the
    // whole or one controller: controllers that could not be read are not a
    // project without them. The items stay as read, nothing is seeded, and
    // the reason waits for the window; the lock gone, a rebuild reads again.
    void refusedLayoutReadKeepsTheItems()
    {
        m_tree->loadTree();
        const QStringList before = outline(root());
        loopsManager loops;
        loops.initData(1, 0);
        connect(&loops, &dbManager::sigResetTree, m_tree.data(), &treeWidget::sltResetTree);
        QSignalSpy told(m_tree.data(), &treeWidget::sigSeedsRefused);
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              m_fixture->filePath("QovFireSystem.db"));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            m_tree->loadTree();
            QCOMPARE(outline(root()), before);
            emit loops.sigResetTree();
            QCOMPARE(outline(root()), before);
        }
        QCOMPARE(told.count(), 2);
        const QString unread = m_tree->takeUnreadLayout();
        QVERIFY2(unread.contains("could not be read again (database is locked)"), qPrintable(unread));
        QVERIFY(m_tree->takeSeedRefusals().isEmpty());

        // An empty tree is not kept as if read: it stays empty.
        m_tree->clear();
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              m_fixture->filePath("QovFireSystem.db"));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            m_tree->loadTree();
            QCOMPARE(m_tree->topLevelItemCount(), 0);
        }
        QVERIFY(m_tree->takeUnreadLayout().contains("could not be read (database is locked)"));

        m_tree->loadTree();
        QCOMPARE(outline(root()), before);
        QVERIFY(m_tree->takeUnreadLayout().isEmpty());
    }

    // A manager's reset rebuilds only its controller's item, in place and
    // with its expansion; the other controllers' items stay as they are.
    void managerResetRebuildsItsController()
    {
        m_tree->loadTree();
        item({"1-Main", "ZCP"})->setExpanded(false);
        QTreeWidgetItem* vela = item({"2-Vela"});
        const int mainRow = root()->indexOfChild(item({"1-Main"}));

        loopsManager loops;
        loops.initData(1, 0);
        loops.setPanelType(Lumox_LPCB);
        connect(&loops, &dbManager::sigResetTree, m_tree.data(), &treeWidget::sltResetTree);
        CardInfo card;
        card.nCardType = LoopCard;
        card.nCardSubType = Double_Loop;
        QVERIFY(loops.setCardInfo(3, card));
        QVERIFY(loops.setCardInfo(4, card));

        QCOMPARE(outline(item({"1-Main"})).first(), QString("Loop[Loop1,Loop2,Loop5,Loop7,Loop8,Loop9,Loop10]"));
        QCOMPARE(root()->indexOfChild(item({"1-Main"})), mainRow);
        QVERIFY(item({"1-Main"})->isExpanded());
        QVERIFY(item({"1-Main", "Loop"})->isExpanded());
        QVERIFY(!item({"1-Main", "ZCP"})->isExpanded());
        QCOMPARE(item({"2-Vela"}), vela);
    }

    // A card change resets the tree from inside the manager's own operation;
    // the node it belongs to stays usable, and updateCurNode then gives a
    // loops node whose children match the items.
    void updateCurNodeAfterCardChange()
    {
        m_tree->loadTree();
        clickItem(item({"1-Main", "Loop"}));
        TreeNode* old = m_tree->getCurTreeNode();
        QCOMPARE(old->type, bran_loops);
        QCOMPARE(old->children.size(), 3);
        auto* loops = qobject_cast<loopsManager*>(old->pManager.data());
        QVERIFY(loops);
        CardInfo card;
        card.nCardType = LoopCard;
        card.nCardSubType = Double_Loop;
        QVERIFY(loops->setCardInfo(3, card)); // emits sigResetTree
        QCOMPARE(outline(item({"1-Main"})).first(), QString("Loop[Loop1,Loop2,Loop5,Loop7,Loop8]"));
        QCOMPARE(old->children.size(), 3);

        TreeNode* fresh = m_tree->updateCurNode(old);
        QVERIFY(fresh && fresh != old);
        QCOMPARE(m_tree->getCurTreeNode(), fresh);
        QList<int> ids;
        for (const QSharedPointer<TreeNode>& child : fresh->children)
            ids << child->id;
        QCOMPARE(ids, QList<int>({1, 2, 5, 7, 8}));
        QCOMPARE(fresh->children.at(3)->pManager->m_mapData.size(), 242);

        // A loop node comes back as it is; a node without an item gives null.
        clickItem(item({"1-Main", "Loop", "Loop7"}));
        TreeNode* loop = m_tree->getCurTreeNode();
        QCOMPARE(m_tree->updateCurNode(loop), loop);
        TreeNode gone;
        gone.type = bran_loop;
        gone.nPanelId = 99;
        QVERIFY(!m_tree->updateCurNode(&gone));
    }

    // A replaced node lives on until control is back in the event loop; a
    // node without a manager becomes current but is not announced.
    void replacedNodesFreedLater()
    {
        m_tree->loadTree();
        clickItem(item({"1-Main", "Loop", "Loop1"}));
        TreeNode* first = m_tree->getCurTreeNode();
        QPointer<dbManager> firstManager = first->pManager.data();
        clickItem(item({"2-Vela", "Log"}));
        QVERIFY(firstManager);                       // still reachable in this call chain
        QCOMPARE(first->nPanelId, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!firstManager);

        QSignalSpy spy(m_tree.data(), &treeWidget::sendCurTreeNode);
        TreeItemInfo odd;
        odd.Type = bran_formula_alarm;
        auto* strange = new QTreeWidgetItem(root(), QStringList("Odd"));
        strange->setData(0, Qt::UserRole, QVariant::fromValue(odd));
        TreeNode* shown = m_tree->getCurTreeNode();
        QPointer<dbManager> shownManager = shown->pManager.data();
        m_tree->click(strange, 0);
        QCOMPARE(spy.size(), 0);
        QVERIFY(m_tree->getCurTreeNode() != shown);
        QVERIFY(!m_tree->getCurTreeNode()->pManager);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shownManager); // the views still show it

        m_tree->releaseTreeNode(m_tree->getCurTreeNode());
        QVERIFY(!m_tree->getCurTreeNode());
    }
};

QTEST_MAIN(tst_treeWidget)
#include "tst_treeWidget.moc"
