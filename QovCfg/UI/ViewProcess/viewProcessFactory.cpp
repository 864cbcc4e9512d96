#include "viewProcessFactory.h"

#include "CachedHeaderView.h"
#include "devTypeViewProcess.h"
#include "devViewProcess.h"
#include "loopsViewProcess.h"
#include "panelViewProcess.h"
#include "projectViewProcess.h"
#include "repeaterViewProcess.h"
#include "specViewProcess.h"
#include "viewProcess.h"
#include "zcbsViewProcess.h"
#include "zoneViewProcess.h"

#include "UI/formula/QWidgetFormula.h"
#include "UI/formulaEx/FormFormula.h"
#include "UI/group/FormGroup.h"
#include "UI/log/FormLog.h"
#include "UI/zcb/QWidgetHandKeySet.h"
#include "UI/zcb_VelaN/QWidgetHandKeySet_VelaN.h"
#include "UI/QWidgetLoopAdd.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QGridLayout>
#include <QLayout>
#include <QSet>
#include <QTableView>
#include <QWidget>

namespace {

// The graphic page for the network family, the extended editor otherwise.
QWidget* formulaEditor(TreeNode* node, QWidget* area)
{
    if (node->nPanelType == Lumox_LPCB)
        return new QWidgetFormula(node->pManager.data(), node->nPanelId, 0, area);
    return new FormFormula(node->pManager.data(), node->nPanelId, area);
}

} // namespace

viewProcessFactory::viewProcessFactory(QObject* parent) : QObject(parent)
{
    // One entry per branch kind: a table branch with addTable<its view
    // process>(branch), an editor branch with setEditorBranch(branch, whether
    // it hides the duplicate-device pane, a maker of the editor), a branch
    // that chooses by panel type with setBranch.
    m_pPrjProcess = addTable<projectViewProcess>(bran_root);
    m_pPanelProcess = addTable<panelViewProcess>(bran_panel);
    m_pZcbsProcess = addTable<zcbsViewProcess>(bran_zcbs);
    addTable<devTypeViewProcess>(bran_devtype);
    addTable<specViewProcess>(bran_spec);
    addTable<zoneViewProcess>(bran_zone);
    setEditorBranch(bran_zcb, true, &viewProcessFactory::makeKeyPanelEditor);
    setEditorBranch(bran_group, false, [](TreeNode* n, QWidget* area) -> QWidget* { return new FormGroup(n->pManager.data(), area); });
    setEditorBranch(bran_log, true, [](TreeNode* n, QWidget* area) -> QWidget* { return new FormLog(n->pManager.data(), n->nPanelId, area); });
    setEditorBranch(bran_formula, true, formulaEditor);
    m_pDevProcess = addTable<devViewProcess>(bran_loop);
    m_pRepeaterProcess = addTable<repeaterViewProcess>(bran_repeater);
    m_pLoopsProcess.reset(new loopsViewProcess());
    setBranch(bran_loops, [this](TreeNode* node) { showLoops(node); });
}

void viewProcessFactory::showLoops(TreeNode* node)
{
    if (node->nPanelType != CONTROLLER_Lumo8) {
        showTable(m_pLoopsProcess, node);
        return;
    }
    showEditor(node, false, [](TreeNode* n, QWidget* area) { return new QWidgetLoopAdd(n->pManager.data(), area); });
}

viewProcessFactory::~viewProcessFactory() = default;

void viewProcessFactory::setViewHandle(QTableView* pView)
{
    m_pView = pView;
    // The tables shown here are long: their row captions are measured once.
    CachedHeaderView::install(m_pView);
    m_viewDelegate = m_pView->itemDelegate();
}

void viewProcessFactory::setWidgetHandle(QWidget* pWidget)
{
    m_pWidget = pWidget;
}

void viewProcessFactory::setCodeChkWidgetHandle(QWidget* pWidget)
{
    m_pCodeChkWidget = pWidget;
}

void viewProcessFactory::setTableBranch(int branch, const QSharedPointer<viewProcess>& process)
{
    setBranch(branch, [this, process](TreeNode* node) { showTable(process, node); });
}

void viewProcessFactory::setEditorBranch(int branch, bool hidesCodeChk, const EditorMaker& maker)
{
    setBranch(branch, [this, hidesCodeChk, maker](TreeNode* node) { showEditor(node, hidesCodeChk, maker); });
}

void viewProcessFactory::setBranch(int branch, const std::function<void(TreeNode*)>& show)
{
    m_branches.insert(branch, show);
}

void viewProcessFactory::sltRecvNode(TreeNode* node)
{
    // What the view and the editor area made for the node left goes with it:
    // the node's managers are freed soon after.
    releaseTable();
    m_curTreeNode = node;
    if (!node) {
        clearEditorArea();
        return;
    }
    const auto show = m_branches.constFind(node->type);
    if (show != m_branches.constEnd())
        (*show)(node);
}

// The process is held by value for the whole show.
void viewProcessFactory::showTable(QSharedPointer<viewProcess> process, TreeNode* node)
{
    if (!process || !m_pView)
        return;
    releaseTable();
    clearEditorArea();
    process->setPanelType(node->nPanelType);
    process->invokeViewHandle(m_pView);
    process->initView(node->pManager.data());
    process->initDelegate();
    process->initCellSize();
    m_tableNode = node;
    m_tableProcess = process;
    dropUnusedSelectionModels();
    m_pView->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_pView->show();
    if (m_pWidget)
        m_pWidget->hide();
}

void viewProcessFactory::releaseTable()
{
    m_tableNode = nullptr;
    if (!m_pView)
        return;
    // The user's last entry is stored while its manager is still there.
    closeOpenEditors();
    QAbstractItemModel* model = m_pView->model();
    // The header knows the column count without asking the model, whose
    // manager may be gone.
    const int columns = m_pView->horizontalHeader()->count();
    QSet<QAbstractItemDelegate*> delegates;
    for (int column = 0; column < columns; ++column) {
        if (QAbstractItemDelegate* delegate = m_pView->itemDelegateForColumn(column))
            delegates.insert(delegate);
    }
    if (m_pView->itemDelegate() != m_viewDelegate)
        delegates.insert(m_pView->itemDelegate());
    // The process no longer hears the view nor holds the node's manager.
    QObject::disconnect(m_pView, nullptr, nullptr, nullptr);
    if (m_tableProcess)
        m_tableProcess->releaseView();
    m_tableProcess.reset();
    if (model)
        m_pView->setModel(nullptr);
    // A process that sets one delegate for the whole view would otherwise get
    // the previous table's column editors on its columns.
    for (int column = 0; column < columns; ++column)
        m_pView->setItemDelegateForColumn(column, nullptr);
    if (m_viewDelegate)
        m_pView->setItemDelegate(m_viewDelegate);
    dropUnusedSelectionModels();
    // Only what the processes made for the view; freed once the running
    // event is done, as one of them may be on the stack (a commit that
    // changed the node).
    for (QAbstractItemDelegate* delegate : qAsConst(delegates)) {
        if (delegate && delegate->parent() == m_pView)
            delegate->deleteLater();
    }
    if (model && model->parent() == m_pView)
        model->deleteLater();
}

void viewProcessFactory::closeOpenEditors()
{
    // The view's editors are the widgets right under its viewport; one the
    // view no longer knows is passed over by both calls.
    const QList<QWidget*> editors = m_pView->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* editor : editors) {
        const QPointer<QWidget> open(editor);
        QMetaObject::invokeMethod(m_pView, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        if (open)
            QMetaObject::invokeMethod(m_pView, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void viewProcessFactory::dropUnusedSelectionModels()
{
    if (!m_pView)
        return;
    QHeaderView* headers[] = {m_pView->horizontalHeader(), m_pView->verticalHeader()};
    const QSet<QItemSelectionModel*> used{m_pView->selectionModel(), headers[0]->selectionModel(),
                                          headers[1]->selectionModel()};
    for (QObject* owner : {static_cast<QObject*>(m_pView), static_cast<QObject*>(headers[0]),
                           static_cast<QObject*>(headers[1])}) {
        for (QItemSelectionModel* selection :
             owner->findChildren<QItemSelectionModel*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!used.contains(selection))
                selection->deleteLater();
        }
    }
}

void viewProcessFactory::clearEditorArea()
{
    if (m_pWidget && m_pWidget->layout())
        deleteLayoutWidgets(m_pWidget->layout());
}

void viewProcessFactory::showEditor(TreeNode* node, bool hidesCodeChk, const EditorMaker& maker)
{
    releaseTable();
    if (m_pView)
        m_pView->hide();
    if (hidesCodeChk && m_pCodeChkWidget)
        m_pCodeChkWidget->hide();
    if (!m_pWidget)
        return;
    if (m_pWidget->layout())
        deleteLayoutWidgets(m_pWidget->layout());
    m_pWidget->show();
    QWidget* editor = maker ? maker(node, m_pWidget) : nullptr;
    if (!editor || !m_pWidget->layout())
        return;
    // Always the grid's first cell: a grid places an added widget after the
    // last cell it ever used, one empty row more for every editor shown.
    if (auto* grid = qobject_cast<QGridLayout*>(m_pWidget->layout()))
        grid->addWidget(editor, 0, 0);
    else
        m_pWidget->layout()->addWidget(editor);
}

QWidget* viewProcessFactory::makeKeyPanelEditor(TreeNode* node, QWidget* area)
{
    if (node->nPanelType == Lumox_LPCB)
        return new QWidgetHandKeySet(node->pManager.data(), area);
    if (node->nPanelType == CONTROLLER_VelaN)
        return new QWidgetHandKeySet_VelaN(node->pManager.data(), area);
    return nullptr;
}

void viewProcessFactory::deleteLayoutWidgets(QLayout* layout)
{
    if (!layout)
        return;
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget)
            continue;
        delete layout->takeAt(i);
        // Out of sight and out of reach at once; freed when the event loop
        // next runs, so an editor may be replaced from within one of its own
        // slots.
        widget->hide();
        widget->setEnabled(false);
        widget->deleteLater();
    }
}
