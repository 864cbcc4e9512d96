#ifndef TREEWIDGET_H
#define TREEWIDGET_H

#include "COM/global.h"
#include "Manager/ControllerLayouts.h"
#include "Manager/devManager.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QTreeWidget>

class QMenu;
class project;

// What every tree item below the root carries in column 0 under Qt::UserRole.
// A missing or foreign datum reads as this default (the root holds the
// integer 0 and so reads as bran_root).
struct TreeItemInfo
{
    int nPanelId = 0;
    int nId = 0;                        // loop or key panel number
    eumTreeBranchType Type = bran_root;
    int nPanelType = Lumox_LPCB;        // the real type only on a controller item
};
Q_DECLARE_METATYPE(TreeItemInfo)
// The node announced by sendCurTreeNode.
Q_DECLARE_METATYPE(TreeNode*)

// The expansion of one controller item and of its "Loop" and "ZCP" children.
struct PanelExpandStatus
{
    int nPanelId = 0;
    bool bPanelExpand = false;
    bool bLoopsExpand = false;
    bool bZcbsExpand = false;
};

// The expansion of the whole tree: one entry per child of the root, in order.
struct ProjectExpandStatus
{
    bool bExpand = false;
    QList<QSharedPointer<PanelExpandStatus>> children;

    bool isNewNode(int nPanelId) const;
    QSharedPointer<PanelExpandStatus> getStatusByPanelId(int nPanelId) const;
};

// The project tree: a root, one item per controller with its branches, and
// the zone item. A click builds a TreeNode for the item and its whole
// subtree, each node with a freshly loaded manager, makes it the current node
// and announces it with sendCurTreeNode.
//
// Node lifetime: the tree owns the current node and the node it announced
// last. A node that is neither any more is freed once control returns to the
// event loop, so a caller still walking it in the same call chain is safe.
// Captions are never translated: numbers are read back from them.
class treeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit treeWidget(QWidget* parent = nullptr);
    ~treeWidget() override;

    // The project the tree shows; the root item is named after the folder
    // of the project open at this call (this program's own, whatever the
    // shared last-project record says later).
    void setProject(project* prj);
    project* getProject() const { return m_project; }
    // Rebuilds the items, keeping each controller's expansion. Touches no node.
    void loadTree();
    // What the rebuilds since the last take could not write of the layout
    // they seed (the repeaters a controller lacks), each with the store's
    // reason; taking it forgets it. sigSeedsRefused says when it grew.
    QStringList takeSeedRefusals();
    // Why the last rebuild could not read the controllers (the items read
    // before are kept), as one line; empty when read. Taking it forgets it.
    QString takeUnreadLayout();

    TreeNode* getCurTreeNode() const { return m_pCurNode; }
    // A new node for the item and its subtree; the caller owns it. *bOk ends
    // false when a node of the subtree has a branch without a manager.
    TreeNode* getCurManager(QTreeWidgetItem* item, int column, bool* bOk);
    // After an upload: a loops or key panels node is rebuilt from the
    // database and becomes the current node; any other node comes back
    // unchanged; null when no item matches the node.
    TreeNode* updateCurNode(TreeNode* old);
    // After the database went back to an earlier state: the items are
    // rebuilt and the node's item (the root when it is gone) is clicked
    // again, so that a fresh node is current and announced.
    void reloadNode(const TreeNode* node);
    // The node (the current one, when a project closes) stops being held by
    // the tree and is freed once control returns to the event loop.
    void releaseTreeNode(TreeNode* node);
    // Takes ownership of `node` and makes it the current node (the loop paste
    // action); announce it with announceCurNode.
    void setCurNode(TreeNode* node);
    // Emits sendCurTreeNode with the current node.
    void announceCurNode();
    // The item becomes the highlighted item and is clicked: a fresh node for
    // it is current and announced. Null: the root item.
    void selectItem(QTreeWidgetItem* item);
    // The item standing for the node (same branch, controller and number).
    QTreeWidgetItem* itemOf(const TreeNode* node);

    int getPanelIdbyItem(QTreeWidgetItem* item);
    int getPanelTypebyItem(QTreeWidgetItem* item);
    // First direct child of `parent` (null: the root item) with that caption.
    QTreeWidgetItem* getChildByText(const QString& text, QTreeWidgetItem* parent);
    QSharedPointer<ProjectExpandStatus> getNodeExpandStatus();
    void setNodeExpandStatus(QSharedPointer<ProjectExpandStatus> status);

    static TreeItemInfo itemInfo(const QTreeWidgetItem* item);

    // The context menu of the item's branch, when only the right button is
    // down: the item becomes the current node first. Its read is the read of
    // the entry chosen: a refused read is said once, by the entry (which then
    // asks and writes nothing) or, with no entry chosen, once the menu closed.
    void showMenu(QTreeWidgetItem* item, int column);

    // The first node of the subtree whose rows the store refused to read;
    // null when all of it was read.
    static TreeNode* unreadNode(TreeNode* node);
    // The node as the user finds it in the tree: its caption, with its
    // controller's when it lies below one ("Loop1 of 2-Vela"); empty when
    // no item stands for it.
    QString nodeName(const TreeNode* node);
    // "<node name> could not be read: <the store's reason>" for the first
    // unread node of the subtree; empty when all was read or no item stands
    // for it.
    QString unreadText(TreeNode* node);
    // The node an action acts on: one whose read was refused before is read
    // again. Read, a fresh node for its item becomes current and is
    // announced; refused again, the node stays as shown and `refusal` gets
    // the new read's unreadText, for the action to say (no message here).
    TreeNode* readAgain(TreeNode* node, QString* refusal = nullptr);
    // True while the menu's press reads a node: its refusal is said by the
    // entry chosen, not by the read.
    bool readsQuietly() const { return m_quietReads > 0; }

signals:
    void sendCurTreeNode(TreeNode* node);
    // A rebuild's layout write or read was refused: takeSeedRefusals() and
    // takeUnreadLayout() hold it.
    void sigSeedsRefused();
    // The menu entry `action` stopped before asking or writing anything: the
    // read of `node` was refused. Its one message. No action: the menu closed
    // without a choice on a node whose read was refused.
    void sigReadRefused(TreeNode* node, const QString& action);

public slots:
    void click(QTreeWidgetItem* item, int column);
    void press(QTreeWidgetItem* item, int column);
    // Rebuilds the items: all of them, or only the controller of the
    // manager that sent the reset.
    void sltResetTree();

protected:
    TreeNode* m_pCurNode = nullptr;
    project* m_project = nullptr;
    QString m_strPrjName; // the root item's caption

private:
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& caption, const TreeItemInfo& info);
    // The controller's item with its branches, at `index` among the root's
    // children (-1: last).
    void addController(QTreeWidgetItem* root, const ControllerLayouts::Layout& layout, int index = -1);
    // Rebuilds the item of one controller in place, keeping its expansion;
    // false when the tree has no such item.
    bool reloadController(int panelId);
    // The item of that branch, controller and number; null when none.
    QTreeWidgetItem* placeItem(const TreeItemInfo& place);
    QTreeWidgetItem* controllerItem(QTreeWidgetItem* item);
    // The node's manager with its rows loaded; a loop takes its rows from
    // `loopRows` when given (its controller's loops, read together).
    dbManager* makeManager(TreeNode* node, const QString& caption, const devManager::LoopRows* loopRows);
    TreeNode* buildNode(QTreeWidgetItem* item, int column, bool* bOk, const devManager::LoopRows* loopRows);
    void makeCurrent(const QSharedPointer<TreeNode>& node);
    void retire(const QSharedPointer<TreeNode>& node);
    static void setExpanded(QTreeWidgetItem* item, bool expanded);
    // Adds a rebuild's refused layout writes to those not yet taken.
    void noteSeedRefusals(const QStringList& refused);
    // A rebuild whose read of the controllers was refused.
    void keepUnreadLayout(const QString& reason);
    static QString projectFile();
    // After the items were rebuilt: the current node's item is highlighted
    // again, and a node whose branches changed (or whose item is gone) is
    // replaced by a fresh one, once the edit that caused the rebuild is over.
    void followRebuild();
    void followCurrent();

    // The context menu's entries by branch; false for a branch without a menu.
    bool addMenuEntries(QTreeWidgetItem* item, int column);
    // The menu's entry `action` may go on: the node its press read was read.
    // Otherwise the refusal is said (sigReadRefused) and false returned.
    bool menuNodeRead(const QString& action);
    void addPanel();
    void delPanel(QTreeWidgetItem* item);
    void editPanel(QTreeWidgetItem* item);
    void loopCopy(QTreeWidgetItem* item);
    void loopPaste(QTreeWidgetItem* item, int column);
    void setZoneQty(QTreeWidgetItem* item);

    QSharedPointer<TreeNode> m_curNode;     // owns m_pCurNode
    QSharedPointer<TreeNode> m_shownNode;   // the node announced last

    bool m_bFollowQueued = false;
    int m_quietReads = 0;
    // The entry of the open menu that said its refused read.
    bool m_bMenuTold = false;
    // Where the user's last click went: the highlight follows it.
    TreeItemInfo m_chosen;

    QMenu* m_pMenu = nullptr;
    // The loop clipboard: the rows of the loop copied last.
    devManager::LoopSnapshot m_clip;
    QStringList m_seedRefusals;
    QString m_unreadLayout;
    // The project file the items were built from.
    QString m_builtFrom;
};

#endif // TREEWIDGET_H
