#ifndef VIEWPROCESSFACTORY_H
#define VIEWPROCESSFACTORY_H

#include "COM/global.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <functional>

class QAbstractItemDelegate;
class QLayout;
class QTableView;
class QWidget;
class viewProcess;

// Shows the node the tree made current: a table branch on the shared table
// view through its view process, any other branch as an editor in the editor
// area. What each branch shows is registered once, in the constructor; a
// branch without an entry shows nothing. What a node's show made (the model,
// selection models and delegates of the view, the editor) lives until the
// next node is shown: the node's managers are freed soon after.
class viewProcessFactory : public QObject
{
    Q_OBJECT
public:
    // Creates the editor of a node with the editor area as parent; null
    // leaves the emptied area shown without an editor.
    using EditorMaker = std::function<QWidget*(TreeNode* node, QWidget* area)>;

    explicit viewProcessFactory(QObject* parent = nullptr);
    ~viewProcessFactory() override;

    void setViewHandle(QTableView* pView);
    void setWidgetHandle(QWidget* pWidget);
    void setCodeChkWidgetHandle(QWidget* pWidget);
    TreeNode* getCurTreeNode() const { return m_curTreeNode; }
    // True when the shared view shows the table of this node, the node shown
    // last.
    bool showsTableOf(const TreeNode* node) const { return node && node == m_tableNode; }

    // Removes every widget item of the layout and schedules its widget for
    // deletion; other items stay.
    void deleteLayoutWidgets(QLayout* layout);

    // The registration of what a branch shows; a later entry replaces an earlier one.
    void setTableBranch(int branch, const QSharedPointer<viewProcess>& process);
    void setEditorBranch(int branch, bool hidesCodeChk, const EditorMaker& maker);
    void setBranch(int branch, const std::function<void(TreeNode*)>& show);

    void showTable(QSharedPointer<viewProcess> process, TreeNode* node);
    void showEditor(TreeNode* node, bool hidesCodeChk, const EditorMaker& maker);

public slots:
    void sltRecvNode(TreeNode* node);

private:
    // Leaving the table shown: an open cell editor commits (or closes), and
    // the model, the selection models and the delegates the show made for
    // the view are freed; the view shows nothing until the next show.
    void releaseTable();
    void closeOpenEditors();
    // Frees the selection models of the view and its headers that none of
    // them uses: every model set on a view makes one for each of them.
    void dropUnusedSelectionModels();
    // Empties the editor area: its editor is freed with the node it edits.
    void clearEditorArea();
    // The key panel editor of the node's panel type; none for other types.
    static QWidget* makeKeyPanelEditor(TreeNode* node, QWidget* area);
    // The Lumo8 panels add and remove loops in the loop widget; the others
    // choose the board of each slot in the card table.
    void showLoops(TreeNode* node);

    template <class Process> QSharedPointer<viewProcess> addTable(int branch)
    {
        QSharedPointer<viewProcess> process(new Process());
        setTableBranch(branch, process);
        return process;
    }

    QTableView* m_pView = nullptr;
    QWidget* m_pWidget = nullptr;
    QWidget* m_pCodeChkWidget = nullptr;
    TreeNode* m_curTreeNode = nullptr;
    TreeNode* m_tableNode = nullptr;
    // The process of the table shown, and the view's own item delegate.
    QSharedPointer<viewProcess> m_tableProcess;
    QPointer<QAbstractItemDelegate> m_viewDelegate;

    QSharedPointer<viewProcess> m_pPrjProcess;
    QSharedPointer<viewProcess> m_pPanelProcess;
    QSharedPointer<viewProcess> m_pZcbsProcess;
    QSharedPointer<viewProcess> m_pLoopsProcess;
    QSharedPointer<viewProcess> m_pDevProcess;
    QSharedPointer<viewProcess> m_pRepeaterProcess;

    QHash<int, std::function<void(TreeNode*)>> m_branches;
};

#endif // VIEWPROCESSFACTORY_H
