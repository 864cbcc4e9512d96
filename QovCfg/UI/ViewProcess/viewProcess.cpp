#include "viewProcess.h"

#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/EditAction.h"

#include <QItemSelectionModel>
#include <QTableView>

viewProcess::viewProcess(QObject* parent) : QObject(parent) {}

viewProcess::~viewProcess() = default;

void viewProcess::beginCellsEdit(dbManager* manager)
{
    if (!m_pCellsEdit)
        m_pCellsEdit.reset(new EditAction(manager));
}

bool viewProcess::endCellsEdit()
{
    if (!m_pCellsEdit)
        return true;
    const bool stored = m_pCellsEdit->finish();
    m_pCellsEdit.reset();
    if (!stored && m_pView)
        m_pView->viewport()->update();
    return stored;
}

void viewProcess::bracketFileEdits(QDelegateCombox* delegate)
{
    connect(delegate, &QDelegateCombox::sigMutiEdit, this, [this](bool bStart) {
        if (bStart)
            beginCellsEdit(nullptr);
        else
            endCellsEdit();
    });
}

void viewProcess::invokeViewHandle(QTableView* pView)
{
    m_pView = pView;
    m_pView->reset();
}

void viewProcess::releaseView()
{
    if (m_pManager)
        disconnect(m_pManager, nullptr, this, nullptr);
    m_pManager = nullptr;
}

void viewProcess::setPanelType(int type)
{
    m_nPanelType = type;
}

QDelegateCombox* viewProcess::getDelegate(int row, int col)
{
    if (!m_pView || !m_pView->model())
        return nullptr;
    return qobject_cast<QDelegateCombox*>(m_pView->itemDelegate(m_pView->model()->index(row, col)));
}

void viewProcess::setViewModel(QAbstractItemModel* model)
{
    // The header keeps the row sizes of the table shown before (a short
    // table sized to its contents): without a model it drops them, and every
    // row of the new table starts at one height. A view without a model has
    // none to drop.
    if (m_pView->model())
        m_pView->setModel(nullptr);
    QItemSelectionModel* empty = m_pView->selectionModel();
    m_pView->setModel(model);
    if (empty && empty != m_pView->selectionModel())
        empty->deleteLater();
}

void viewProcess::installReadOnlyDelegate()
{
    m_pView->setItemDelegate(new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD));
}

void viewProcess::resizeCellsToContents()
{
    m_pView->resizeColumnsToContents();
    m_pView->resizeRowsToContents();
}

void viewProcess::repaintOnRefresh(dbManager* pManager)
{
    if (pManager)
        connect(pManager, &dbManager::sigRefreshUI, m_pView->viewport(), QOverload<>::of(&QWidget::update),
                Qt::UniqueConnection);
}
