#include "loopsViewProcess.h"

#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/loopsModel.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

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
    auto* boards = new QDelegateCombox(m_pView, loopsModel::boardsOfSlot(0), QDelegateCombox::CBTYPE_NORMAL);
    m_pView->setItemDelegateForColumn(1, boards);
    connect(boards, &QDelegateCombox::sigMutiEdit, this, &loopsViewProcess::sltChoiceWritten);
}

void loopsViewProcess::sltChoiceWritten(bool bStart)
{
    // The tree is rebuilt once, after the whole choice: a rebuild shows the
    // table again, which must not happen under the editor that is writing.
    if (m_pManager) {
        if (bStart)
            m_pManager->holdResetTree();
        else
            m_pManager->releaseResetTree();
    }
    auto* model = qobject_cast<loopsModel*>(m_pView ? m_pView->model() : nullptr);
    if (bStart || !model)
        return;
    QString board;
    const QStringList refused = model->takeRefusedSlots(&board);
    if (refused.isEmpty())
        return;
    // Told once the editor's commit has returned: the box's own event loop
    // must not run under it.
    const QString text = tr("\"%1\" can not be put into %2: left as it was.").arg(board, refused.join(tr(", ")));
    QTimer::singleShot(0, qApp, [text] {
        QMessageBox::warning(nullptr, tr("Warning"), text, QMessageBox::Ok);
    });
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
