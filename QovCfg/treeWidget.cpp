#include "treeWidget.h"
#include "UI/ControllerEdit.h"
#include "UI/EditAction.h"
#include "COM/CGlobal.h"
#include "COM/RowOrder.h"

#include "Manager/ControllerLayouts.h"
#include "Manager/DbTransaction.h"
#include "Manager/devManager.h"
#include "Manager/deviceTypeManager.h"
#include "Manager/fileManager.h"
#include "Manager/formulaExManager.h"
#include "Manager/formulaManager.h"
#include "Manager/groupManager.h"
#include "Manager/handKeyManager.h"
#include "Manager/logManager.h"
#include "Manager/loopsManager.h"
#include "Manager/panelManager.h"
#include "Manager/project.h"
#include "Manager/repeaterManager.h"
#include "Manager/specManager.h"
#include "Manager/zcbsManager.h"
#include "Manager/zoneManager.h"
#include "Dialog/addPanelDlg.h"
#include "Dialog/setZoneQtyDlg.h"
#include "UI/ConfirmRemoval.h"
#include "UI/InputBlocker.h"
#include "UI/LoopPaste.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <utility>


namespace {
const char* const kLoops = "Loop";
const char* const kZcbs = "ZCP";

// Holds a replaced node until control is back in the event loop.
class RetiredNode : public QObject
{
public:
    explicit RetiredNode(const QSharedPointer<TreeNode>& node) : m_node(node) {}

private:
    QSharedPointer<TreeNode> m_node;
};

// The branches of a controller item, in order, by machine and panel type.
QList<QPair<const char*, eumTreeBranchType>> branchesOf(const PanelInfo& info)
{
    if (info.machineType == Lumox_Repeater) {
        if (info.type == Lumox_LPCB)
            return {{"Net Group", bran_group}, {"Log", bran_log}};
        return {{"Log", bran_log}};
    }
    if (info.type == Lumox_LPCB)
        return {{kLoops, bran_loops}, {kZcbs, bran_zcbs}, {"C&E", bran_formula},
                {"Repeater", bran_repeater}, {"Net Group", bran_group}, {"Log", bran_log}};
    if (info.type == CONTROLLER_Lumo8)
        return {{kLoops, bran_loops}, {"C&E", bran_formula}, {"Log", bran_log}};
    return {{kLoops, bran_loops}, {kZcbs, bran_zcbs}, {"C&E", bran_formula},
            {"Repeater", bran_repeater}, {"Log", bran_log}};
}
} // namespace

bool ProjectExpandStatus::isNewNode(int nPanelId) const
{
    return !getStatusByPanelId(nPanelId);
}

QSharedPointer<PanelExpandStatus> ProjectExpandStatus::getStatusByPanelId(int nPanelId) const
{
    for (const QSharedPointer<PanelExpandStatus>& child : children) {
        if (child && child->nPanelId == nPanelId)
            return child;
    }
    return QSharedPointer<PanelExpandStatus>();
}

treeWidget::treeWidget(QWidget* parent)
    : QTreeWidget(nullptr) // the main form's layout adopts the tree
{
    Q_UNUSED(parent)
    qRegisterMetaType<TreeItemInfo>("TreeItemInfo");
    qRegisterMetaType<TreeNode*>("TreeNode*");
    setHeaderHidden(true);
    connect(this, &QTreeWidget::itemClicked, this, &treeWidget::click, Qt::UniqueConnection);
    connect(this, &QTreeWidget::itemPressed, this, &treeWidget::press, Qt::UniqueConnection);
}

treeWidget::~treeWidget() = default;

void treeWidget::setProject(project* prj)
{
    m_project = prj;
    m_strPrjName = prj ? QFileInfo(fileManager::getPrjPath()).fileName() : QString();
}

TreeItemInfo treeWidget::itemInfo(const QTreeWidgetItem* item)
{
    if (!item)
        return TreeItemInfo();
    const QVariant data = item->data(0, Qt::UserRole);
    if (data.userType() != qMetaTypeId<TreeItemInfo>())
        return TreeItemInfo();
    return data.value<TreeItemInfo>();
}

QTreeWidgetItem* treeWidget::addItem(QTreeWidgetItem* parent, const QString& caption, const TreeItemInfo& info)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(caption));
    item->setData(0, Qt::UserRole, QVariant::fromValue(info));
    return item;
}

void treeWidget::loadTree()
{
    QList<int> ids;
    if (m_project) {
        for (const QString& key : keysByNumber(m_project->m_mapData))
            ids << key.toInt();
    }
    QStringList refused;
    QString unread;
    const QList<ControllerLayouts::Layout> layouts = ControllerLayouts::read(ids, &refused, &unread);
    if (!unread.isEmpty()) {
        keepUnreadLayout(unread);
        return;
    }
    const QSharedPointer<ProjectExpandStatus> status = getNodeExpandStatus();
    clear();

    const QString name = m_strPrjName.isEmpty() ? QStringLiteral("root") : m_strPrjName;
    // Built whole before it joins the tree: an item added to a shown tree
    // costs the view an update each.
    auto* root = new QTreeWidgetItem(QStringList(name));
    root->setData(0, Qt::UserRole, 0);
    for (const ControllerLayouts::Layout& layout : layouts)
        addController(root, layout);
    m_builtFrom = projectFile();
    noteSeedRefusals(refused);

    TreeItemInfo zone;
    zone.Type = bran_zone;
    addItem(root, QStringLiteral("Zone"), zone);
    addTopLevelItem(root);

    setNodeExpandStatus(status);
    followRebuild();
}

QStringList treeWidget::takeSeedRefusals()
{
    return std::exchange(m_seedRefusals, QStringList());
}

QString treeWidget::takeUnreadLayout()
{
    return std::exchange(m_unreadLayout, QString());
}

QString treeWidget::projectFile()
{
    return QSqlDatabase::database(dbManager::projectConnection(), false).databaseName();
}

void treeWidget::keepUnreadLayout(const QString& reason)
{
    // Controllers the store would not let us read are not a project without
    // controllers: the items of this project stay as they were read before;
    // another project's go, and no tree is shown for this one.
    const bool kept = topLevelItemCount() > 0 && m_builtFrom == projectFile();
    if (!kept) {
        clear();
        m_builtFrom.clear();
    }
    m_unreadLayout = kept ? tr("The project's controllers could not be read again (%1); the tree shows them as "
                               "they were read before.")
                                .arg(reason)
                          : tr("The project's controllers could not be read (%1).").arg(reason);
    emit sigSeedsRefused();
}

void treeWidget::noteSeedRefusals(const QStringList& refused)
{
    // Kept until the window takes them: a second rebuild before that adds to
    // them, and names each refused write once.
    bool added = false;
    for (const QString& line : refused) {
        if (m_seedRefusals.contains(line))
            continue;
        m_seedRefusals << line;
        added = true;
    }
    if (added)
        emit sigSeedsRefused();
}

void treeWidget::addController(QTreeWidgetItem* root, const ControllerLayouts::Layout& layout, int index)
{
    const PanelInfo& info = layout.info;
    TreeItemInfo panel;
    panel.nPanelId = layout.id;
    panel.Type = bran_panel;
    panel.nPanelType = info.type;
    auto* item = new QTreeWidgetItem(QStringList(QStringLiteral("%1-%2").arg(QString::number(layout.id), info.name)));
    item->setData(0, Qt::UserRole, QVariant::fromValue(panel));

    for (const auto& branch : branchesOf(info)) {
        TreeItemInfo child;
        child.nPanelId = panel.nPanelId;
        child.Type = branch.second;
        QTreeWidgetItem* branchItem = addItem(item, QLatin1String(branch.first), child);
        const bool loops = branch.second == bran_loops;
        if (!loops && branch.second != bran_zcbs)
            continue;
        for (int id : loops ? layout.loopIds : layout.zcbIds) {
            TreeItemInfo leaf = child;
            leaf.nId = id;
            leaf.Type = loops ? bran_loop : bran_zcb;
            addItem(branchItem, QLatin1String(loops ? kLoops : kZcbs) + QString::number(id), leaf);
        }
    }
    // Joins the tree with its branches: one update of the view, not one a branch.
    root->insertChild(index < 0 ? root->childCount() : index, item);
}

QSharedPointer<ProjectExpandStatus> treeWidget::getNodeExpandStatus()
{
    QSharedPointer<ProjectExpandStatus> status(new ProjectExpandStatus);
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root)
        return status;
    status->bExpand = true;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        QSharedPointer<PanelExpandStatus> panel(new PanelExpandStatus);
        panel->nPanelId = getPanelIdbyItem(child);
        panel->bPanelExpand = child->isExpanded();
        if (QTreeWidgetItem* loops = getChildByText(QLatin1String(kLoops), child))
            panel->bLoopsExpand = loops->isExpanded();
        if (QTreeWidgetItem* zcbs = getChildByText(QLatin1String(kZcbs), child))
            panel->bZcbsExpand = zcbs->isExpanded();
        status->children.append(panel);
    }
    return status;
}

void treeWidget::setExpanded(QTreeWidgetItem* item, bool expanded)
{
    if (item)
        item->setExpanded(expanded);
}

void treeWidget::setNodeExpandStatus(QSharedPointer<ProjectExpandStatus> status)
{
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root)
        return;
    root->setExpanded(true);
    if (!status)
        status.reset(new ProjectExpandStatus);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        const int id = getPanelIdbyItem(child);
        QTreeWidgetItem* loops = getChildByText(QLatin1String(kLoops), child);
        QTreeWidgetItem* zcbs = getChildByText(QLatin1String(kZcbs), child);
        if (status->isNewNode(id)) {
            setExpanded(child, true);
            setExpanded(loops, true);
            setExpanded(zcbs, true);
            continue;
        }
        const QSharedPointer<PanelExpandStatus> old = status->getStatusByPanelId(id);
        setExpanded(child, old->bPanelExpand);
        setExpanded(loops, old->bLoopsExpand);
        setExpanded(zcbs, old->bZcbsExpand);
    }
}

QTreeWidgetItem* treeWidget::getChildByText(const QString& text, QTreeWidgetItem* parent)
{
    if (text.isEmpty())
        return nullptr;
    if (!parent)
        parent = topLevelItem(0);
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* treeWidget::controllerItem(QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    switch (itemInfo(item).Type) {
    case bran_panel:
        return item;
    case bran_loops:
    case bran_zcbs:
    case bran_formula:
    case bran_repeater:
    case bran_group:
    case bran_log:
        return item->parent();
    case bran_loop:
    case bran_zcb:
        return item->parent() ? item->parent()->parent() : nullptr;
    default:
        return nullptr;
    }
}

int treeWidget::getPanelIdbyItem(QTreeWidgetItem* item)
{
    QTreeWidgetItem* panel = controllerItem(item);
    // The id is the caption up to its first "-": a name may hold "-" itself.
    return panel ? panel->text(0).section(QLatin1Char('-'), 0, 0).toInt() : 0;
}

int treeWidget::getPanelTypebyItem(QTreeWidgetItem* item)
{
    QTreeWidgetItem* panel = controllerItem(item);
    return panel ? itemInfo(panel).nPanelType : 0;
}

namespace {
// A new manager of that kind that has loaded its rows.
template <class Manager>
dbManager* loaded(int panelId, int id)
{
    auto* manager = new Manager;
    manager->initData(panelId, id);
    return manager;
}

// The same, for the managers whose layout or reading of a panel's answer
// depends on the controller's family, given after loading: every node of a
// subtree reads as it does when chosen alone.
template <class Manager>
dbManager* loadedThenTyped(int panelId, int panelType, int id = 0)
{
    dbManager* manager = loaded<Manager>(panelId, id);
    manager->setPanelType(panelType);
    return manager;
}
} // namespace

dbManager* treeWidget::makeManager(TreeNode* node, const QString& caption, const devManager::LoopRows* loopRows)
{
    const int panelId = node->nPanelId;
    switch (node->type) {
    case bran_root:
        return new project(m_project, this);
    case bran_panel:
        return loaded<panelManager>(panelId, 0);
    case bran_loops:
        return loadedThenTyped<loopsManager>(panelId, node->nPanelType);
    case bran_zcbs:
        return loadedThenTyped<zcbsManager>(panelId, node->nPanelType);
    case bran_loop: {
        node->id = caption.mid(4).toInt(); // after "Loop"
        auto* devices = new devManager;
        devices->setPanelType(node->nPanelType); // the rows depend on it
        if (loopRows)
            devices->setLoaded(panelId, node->id, loopRows->value(node->id));
        else
            devices->initData(panelId, node->id);
        return devices;
    }
    case bran_zcb:
        node->id = caption.mid(3).toInt(); // after "ZCP"
        return loadedThenTyped<handKeyManager>(panelId, node->nPanelType, node->id);
    case bran_formula:
        return node->nPanelType == Lumox_LPCB ? loaded<formulaManager>(panelId, 0)
                                               : loadedThenTyped<formulaExManager>(panelId, node->nPanelType);
    case bran_repeater:
        return loadedThenTyped<repeaterManager>(panelId, node->nPanelType);
    case bran_devtype:
        return loaded<deviceTypeManager>(0, 0);
    case bran_spec:
        return loaded<specManager>(0, 0);
    case bran_zone:
        return loaded<zoneManager>(0, 0);
    case bran_group:
        return loaded<groupManager>(panelId, 0);
    case bran_log:
        return loaded<logManager>(panelId, 0);
    default:
        return nullptr;
    }
}

TreeNode* treeWidget::getCurManager(QTreeWidgetItem* item, int column, bool* bOk)
{
    // The subtree loads in one transaction: the loads that seed missing rows
    // (a controller's first group load) commit once, not once per controller.
    DbTransaction::Scope tx(QSqlDatabase::database(dbManager::projectConnection(), false));
    TreeNode* node = buildNode(item, column, bOk, nullptr);
    tx.commit();
    return node;
}

TreeNode* treeWidget::buildNode(QTreeWidgetItem* item, int column, bool* bOk, const devManager::LoopRows* loopRows)
{
    bool ok = true;
    auto* node = new TreeNode;
    node->type = itemInfo(item).Type;
    const QString caption = item ? item->text(column) : QString();

    const bool managed = node->type <= bran_repeater || (node->type >= bran_devtype && node->type <= bran_log);
    if (!managed) {
        ok = false;
    } else if (node->type != bran_root) {
        node->nPanelId = getPanelIdbyItem(item);
        node->nPanelType = getPanelTypebyItem(item);
    }
    if (managed) {
        dbManager* manager = makeManager(node, caption, loopRows);
        node->pManager.reset(manager);
        connect(manager, &dbManager::sigResetTree, this, &treeWidget::sltResetTree, Qt::UniqueConnection);
    }

    // The loops of a controller are read together.
    devManager::LoopRows controllerLoops;
    if (node->type == bran_loops && item && item->childCount() > 0) {
        devManager reader;
        reader.setPanelType(node->nPanelType);
        controllerLoops = reader.loadLoops(node->nPanelId);
        // Refused: each loop reads its own rows, and says so if refused too.
        loopRows = reader.isRead() ? &controllerLoops : nullptr;
    }
    for (int i = 0; item && i < item->childCount(); ++i) {
        bool childOk = true;
        node->children.append(QSharedPointer<TreeNode>(buildNode(item->child(i), 0, &childOk, loopRows)));
        ok = ok && childOk;
    }
    if (bOk)
        *bOk = ok;
    return node;
}

void treeWidget::retire(const QSharedPointer<TreeNode>& node)
{
    if (!node || node == m_curNode || node == m_shownNode)
        return;
    (new RetiredNode(node))->deleteLater();
}

void treeWidget::makeCurrent(const QSharedPointer<TreeNode>& node)
{
    const QSharedPointer<TreeNode> old = m_curNode;
    m_curNode = node;
    m_pCurNode = node.data();
    retire(old);
}

void treeWidget::setCurNode(TreeNode* node)
{
    if (node != m_pCurNode)
        makeCurrent(QSharedPointer<TreeNode>(node));
}

void treeWidget::announceCurNode()
{
    const QSharedPointer<TreeNode> old = m_shownNode;
    m_shownNode = m_curNode;
    retire(old);
    emit sendCurTreeNode(m_pCurNode);
}

void treeWidget::click(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    m_chosen = itemInfo(item);
    bool bOk = false;
    makeCurrent(QSharedPointer<TreeNode>(getCurManager(item, column, &bOk)));
    if (m_pCurNode->pManager)
        m_pCurNode->pManager->setPanelType(m_pCurNode->nPanelType);
    if (bOk)
        announceCurNode();
}

namespace {
// The zone node takes the target panel of a transfer: its item is the one
// zone item whatever the node's controller.
bool standsFor(const TreeItemInfo& info, eumTreeBranchType type, int panelId, int id)
{
    return info.Type == type && info.nId == id && (type == bran_zone || info.nPanelId == panelId);
}

// The node's branches are the item's branches, level by level.
bool sameBranches(const TreeNode* node, const QTreeWidgetItem* item)
{
    if (node->children.size() != item->childCount())
        return false;
    for (int i = 0; i < item->childCount(); ++i) {
        const TreeNode* child = node->children.at(i).data();
        if (!child || !standsFor(treeWidget::itemInfo(item->child(i)), child->type, child->nPanelId, child->id)
            || !sameBranches(child, item->child(i)))
            return false;
    }
    return true;
}
} // namespace

QTreeWidgetItem* treeWidget::itemOf(const TreeNode* node)
{
    for (QTreeWidgetItemIterator it(this); node && *it; ++it) {
        if (standsFor(itemInfo(*it), node->type, node->nPanelId, node->id))
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* treeWidget::placeItem(const TreeItemInfo& place)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (standsFor(itemInfo(*it), place.Type, place.nPanelId, place.nId))
            return *it;
    }
    return nullptr;
}

void treeWidget::selectItem(QTreeWidgetItem* item)
{
    if (!item)
        item = topLevelItem(0);
    if (!item)
        return;
    setCurrentItem(item);
    click(item, 0);
}

void treeWidget::followRebuild()
{
    // Rebuilt items are new items: the highlight goes back to the chosen one.
    if (QTreeWidgetItem* item = placeItem(m_chosen))
        setCurrentItem(item);
    if (m_bFollowQueued || !m_pCurNode)
        return;
    // Queued: the rebuild may come from within an edit of the current node's
    // table, whose model must outlive that edit.
    m_bFollowQueued = true;
    QMetaObject::invokeMethod(this, [this] { followCurrent(); }, Qt::QueuedConnection);
}

void treeWidget::followCurrent()
{
    m_bFollowQueued = false;
    // A walk rebuilds its nodes itself and restores its node when it ends.
    if (!m_pCurNode || InputBlocker::isBlocked(window()))
        return;
    QTreeWidgetItem* item = itemOf(m_pCurNode);
    if (item && sameBranches(m_pCurNode, item))
        return;
    // A node that lost its item goes to its controller, else to the root.
    if (!item && m_pCurNode->nPanelId > 0) {
        TreeItemInfo controller;
        controller.Type = bran_panel;
        controller.nPanelId = m_pCurNode->nPanelId;
        item = placeItem(controller);
    }
    selectItem(item);
}

TreeNode* treeWidget::updateCurNode(TreeNode* old)
{
    QTreeWidgetItem* item = itemOf(old);
    if (!item)
        return nullptr;
    if (old->type != bran_loops && old->type != bran_zcbs)
        return old;
    bool bOk = false;
    setCurNode(getCurManager(item, 0, &bOk));
    return m_pCurNode;
}

void treeWidget::reloadNode(const TreeNode* node)
{
    if (!node)
        return;
    TreeNode place;
    place.type = node->type;
    place.nPanelId = node->nPanelId;
    place.id = node->id;
    loadTree();
    QTreeWidgetItem* item = itemOf(&place);
    click(item ? item : topLevelItem(0), 0);
}

void treeWidget::releaseTreeNode(TreeNode* node)
{
    m_chosen = TreeItemInfo();
    if (!node)
        return;
    QSharedPointer<TreeNode> held;
    if (node == m_curNode.data()) {
        held = m_curNode;
        m_curNode.reset();
        m_pCurNode = nullptr;
    }
    if (node == m_shownNode.data()) {
        held = m_shownNode;
        m_shownNode.reset();
    }
    retire(held);
}

void treeWidget::sltResetTree()
{
    // A manager's reset concerns its own controller: only that item is
    // rebuilt, so a layout change costs the same on a site of any size.
    const auto* manager = qobject_cast<const dbManager*>(sender());
    if (manager && manager->m_nPanelId > 0 && reloadController(manager->m_nPanelId))
        return;
    loadTree();
}

bool treeWidget::reloadController(int panelId)
{
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root || !m_project || !m_project->m_mapData.contains(QString::number(panelId)))
        return false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* old = root->child(i);
        const TreeItemInfo info = itemInfo(old);
        if (info.Type != bran_panel || info.nPanelId != panelId)
            continue;
        const bool expanded = old->isExpanded();
        const QTreeWidgetItem* oldLoops = getChildByText(QLatin1String(kLoops), old);
        const QTreeWidgetItem* oldZcbs = getChildByText(QLatin1String(kZcbs), old);
        const bool loopsExpanded = oldLoops && oldLoops->isExpanded();
        const bool zcbsExpanded = oldZcbs && oldZcbs->isExpanded();
        QStringList refused;
        QString unread;
        const QList<ControllerLayouts::Layout> layouts = ControllerLayouts::read({panelId}, &refused, &unread);
        if (!unread.isEmpty()) {
            keepUnreadLayout(unread);
            return true;
        }
        delete root->takeChild(i);
        if (!layouts.isEmpty())
            addController(root, layouts.first(), i);
        noteSeedRefusals(refused);
        if (i < root->childCount() && itemInfo(root->child(i)).nPanelId == panelId) {
            QTreeWidgetItem* fresh = root->child(i);
            fresh->setExpanded(expanded);
            setExpanded(getChildByText(QLatin1String(kLoops), fresh), loopsExpanded);
            setExpanded(getChildByText(QLatin1String(kZcbs), fresh), zcbsExpanded);
        }
        followRebuild();
        return true;
    }
    return false;
}

void treeWidget::press(QTreeWidgetItem* item, int column)
{
    showMenu(item, column);
}

void treeWidget::showMenu(QTreeWidgetItem* item, int column)
{
    // Only a right press alone: with another button held nothing happens.
    if (!item || QApplication::mouseButtons() != Qt::RightButton)
        return;
    // The press reads the node for the entry the user chooses: a refused
    // read is that entry's one message, not a message before the menu.
    ++m_quietReads;
    click(item, 0);
    --m_quietReads;
    TreeNode* pressed = m_pCurNode;
    m_bMenuTold = false;
    if (!m_pMenu)
        m_pMenu = new QMenu(this);
    // Old actions and their handlers go.
    m_pMenu->clear();
    if (addMenuEntries(item, column)) {
        m_pMenu->exec(QCursor::pos());
    } else {
        delete m_pMenu;
        m_pMenu = nullptr;
    }
    // No entry said it: the refusal of the press is said once now.
    if (!m_bMenuTold && pressed && pressed == m_pCurNode && unreadNode(pressed))
        emit sigReadRefused(pressed, QString());
    m_bMenuTold = false;
}

bool treeWidget::menuNodeRead(const QString& action)
{
    // The press has just read the node: its refusal stands for this entry.
    if (!unreadNode(m_pCurNode))
        return true;
    m_bMenuTold = true;
    emit sigReadRefused(m_pCurNode, action);
    return false;
}

namespace {
// The log of a node in a Log.db SQLite finds damaged (told once at the open)
// is that log node's own refusal: its controller and the project are read
// and written without it.
bool inDamagedLog(const TreeNode* node)
{
    if (node->type != bran_log || !node->pManager || node->pManager->isRead())
        return false;
    const project* site = CGlobal::instance()->getProject();
    return site && !site->logDamage().isEmpty();
}
} // namespace

TreeNode* treeWidget::unreadNode(TreeNode* node)
{
    if (!node)
        return nullptr;
    if (node->pManager && !node->pManager->isRead())
        return node;
    for (const QSharedPointer<TreeNode>& child : qAsConst(node->children)) {
        if (inDamagedLog(child.data()))
            continue;
        if (TreeNode* unread = unreadNode(child.data()))
            return unread;
    }
    return nullptr;
}

QString treeWidget::nodeName(const TreeNode* node)
{
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return QString();
    const QTreeWidgetItem* controller = controllerItem(item);
    // A site has a Loop1, a C&E... under every controller.
    if (!controller || controller == item)
        return item->text(0);
    return tr("%1 of %2").arg(item->text(0), controller->text(0));
}

QString treeWidget::unreadText(TreeNode* node)
{
    TreeNode* unread = unreadNode(node);
    const QString name = unread ? nodeName(unread) : QString();
    if (name.isEmpty())
        return QString();
    return tr("%1 could not be read: %2").arg(name, unread->pManager->readRefusal());
}

TreeNode* treeWidget::readAgain(TreeNode* node, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (!node || !unreadNode(node))
        return node;
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return node;
    bool bOk = false;
    QSharedPointer<TreeNode> fresh(getCurManager(item, 0, &bOk));
    // Refused again: the node shown stays, read-only; what was read now goes.
    if (unreadNode(fresh.data())) {
        if (refusal)
            *refusal = unreadText(fresh.data());
        return node;
    }
    // Read: the node of the item from now on, as a click makes it.
    m_chosen = itemInfo(item);
    setCurrentItem(item);
    makeCurrent(fresh);
    if (m_pCurNode->pManager)
        m_pCurNode->pManager->setPanelType(m_pCurNode->nPanelType);
    if (bOk)
        announceCurNode();
    return m_pCurNode;
}

bool treeWidget::addMenuEntries(QTreeWidgetItem* item, int column)
{
    // Each entry acts on what the press read: a refused read ends it.
    const auto add = [this](const QString& text, const std::function<void()>& act) {
        connect(m_pMenu->addAction(text), &QAction::triggered, this, [this, text, act] {
            if (menuNodeRead(text))
                act();
        });
    };
    switch (itemInfo(item).Type) {
    case bran_root:
        add(tr("Add Panel"), [this] { addPanel(); });
        return true;
    case bran_panel:
        add(tr("Delete Panel"), [this, item] { delPanel(item); });
        add(tr("Edit Panel"), [this, item] { editPanel(item); });
        return true;
    case bran_loop:
        add(tr("Loop copy"), [this, item] { loopCopy(item); });
        add(tr("Loop paste"), [this, item, column] { loopPaste(item, column); });
        return true;
    case bran_zone:
        add(tr("Set Zone Qty"), [this, item] { setZoneQty(item); });
        return true;
    case bran_loops:
    case bran_zcbs:
    case bran_zcb:
    case bran_devtype:
    case bran_group:
    case bran_log:
        return true; // an empty menu
    default:
        return false;
    }
}

void treeWidget::addPanel()
{
    if (!m_project)
        return;
    addPanelDlg dlg(nullptr);
    dlg.invokeExistedPanelIds(m_project->m_mapData.keys());
    dlg.initUI(DT_NEW, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dialog offers free ids only. A refused controller leaves the tree
    // as it is: it shows what is stored.
    QString kept;
    if (!ControllerEdit::add(m_project, dlg.getPanelInfo(), &kept))
        return;
    loadTree();
    // The root stays chosen; its table lists the new controller.
    selectItem(topLevelItem(0));
    if (!kept.isEmpty())
        QMessageBox::information(this, tr("Add Panel"), kept);
}

void treeWidget::delPanel(QTreeWidgetItem* item)
{
    if (!m_project)
        return;
    // The log is tried again first: the question says what stands in its way now.
    m_project->attachLog();
    const QString damage = m_project->logDamage();
    if (damage.isEmpty() ? !ConfirmRemoval::controller(this, item->text(0))
                         : !ConfirmRemoval::controllerWithoutLog(this, item->text(0), damage))
        return;
    if (!ControllerEdit::remove(m_project, item->text(0).section(QLatin1Char('-'), 0, 0).toInt(), !damage.isEmpty()))
        return;
    loadTree();
    // Nothing of the deleted controller may stay current or shown.
    selectItem(topLevelItem(0));
}

void treeWidget::editPanel(QTreeWidgetItem* item)
{
    if (!m_project)
        return;
    const int id = item->text(0).section(QLatin1Char('-'), 0, 0).toInt();
    PanelInfo record = m_project->m_mapData.value(QString::number(id)).value<PanelInfo>();
    addPanelDlg dlg(nullptr);
    dlg.invokeExistedPanelIds(m_project->m_mapData.keys());
    dlg.initUI(DT_MODIFY, &record);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString kept;
    if (!ControllerEdit::change(m_project, id, dlg.getPanelInfo(), &kept))
        return;
    m_project->initData(0, 0);
    loadTree();
    // The current node is the controller under its new id, with fresh rows.
    TreeItemInfo edited;
    edited.Type = bran_panel;
    edited.nPanelId = dlg.getPanelInfo().id;
    selectItem(placeItem(edited));
    if (!kept.isEmpty())
        QMessageBox::information(this, tr("Edit Panel"), kept);
}

// The copy is a snapshot of the loop's stored rows: a paste writes those,
// whatever the loop (or its controller's id) is by then.
void treeWidget::loopCopy(QTreeWidgetItem* item)
{
    const TreeItemInfo info = itemInfo(item);
    devManager::LoopSnapshot snapshot;
    QString refusal;
    if (!devManager::takeSnapshot(info.nPanelId, info.nId, getPanelTypebyItem(item), &snapshot, &refusal)) {
        EditAction::refused(tr("The copied loop"), refusal);
        return;
    }
    m_clip = snapshot;
}

void treeWidget::loopPaste(QTreeWidgetItem* item, int column)
{
    if (!m_clip.isTaken()) {
        QMessageBox::warning(nullptr, tr("Loop paste"), tr("No loop has been copied: nothing was pasted."),
                                 QMessageBox::Ok);
        return;
    }
    // The target as stored decides; a loop the store would not even let us
    // read is a refused paste, and the node stays as it is.
    const TreeItemInfo target = itemInfo(item);
    const int panelType = getPanelTypebyItem(item);
    devManager stored;
    stored.setPanelType(panelType);
    stored.initData(target.nPanelId, target.nId);
    if (!stored.isRead()) {
        EditAction::refused(tr("The pasted loop"), stored.readRefusal());
        return;
    }
    const QString refusal = LoopPaste::refusal(m_clip, target.nPanelId, panelType, stored.m_mapData);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(nullptr, tr("Loop paste"), refusal + QLatin1Char('\n') + tr("Nothing was pasted."),
                             QMessageBox::Ok);
        return;
    }
    bool bOk = false;
    setCurNode(getCurManager(item, column, &bOk));
    TreeNode* node = m_pCurNode;
    auto* devices = qobject_cast<devManager*>(node->pManager.data());
    if (!devices) {
        announceCurNode();
        return;
    }
    // A refused paste leaves the loop as it is shown: it is not read again.
    const devManager::LoopSnapshot clip = m_clip;
    const bool pasted = LoopPaste::paste(devices, clip);
    announceCurNode();
    if (pasted)
        QMessageBox::information(nullptr, tr("Loop paste"), LoopPaste::doneText(clip, stored.m_mapData.size()),
                                 QMessageBox::Ok);
}

void treeWidget::setZoneQty(QTreeWidgetItem* item)
{
    setZoneQtyDlg dlg(nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    click(selected.isEmpty() ? item : selected.first(), 0);
}
