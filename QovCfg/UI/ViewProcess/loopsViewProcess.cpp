#include "loopsViewProcess.h"

#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/loopsModel.h"

namespace {
const int kSlots = 5;
}

void loopsViewProcess::initView(dbManager* pManager)
{
    m_pManager = pManager;
    installModel<loopsModel>(pManager);
    // Direct: the view emits it before it opens the editor of the same double click.
    connect(m_pView, &QAbstractItemView::doubleClicked, this, &loopsViewProcess::sltViewDoubleClicked,
            Qt::DirectConnection);
}

void loopsViewProcess::initDelegate()
{
    m_pView->setItemDelegateForColumn(0, new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD));
    m_pView->setItemDelegateForColumn(1, new QDelegateCombox(m_pView, loopsModel::boardsOfSlot(0),
                                                             QDelegateCombox::CBTYPE_NORMAL));
}

void loopsViewProcess::initCellSize()
{
    resizeCellsToContents();
    m_pView->setColumnWidth(1, 150);
}

void loopsViewProcess::sltViewDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= kSlots)
        return;
    QDelegateCombox* delegate = getDelegate(index.row(), index.column());
    if (delegate)
        delegate->changeParam(loopsModel::boardsOfSlot(index.row()), QDelegateCombox::CBTYPE_NOCHANGE);
}
