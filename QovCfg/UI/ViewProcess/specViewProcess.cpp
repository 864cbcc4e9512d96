/*
 * Shows the device models and lets the user choose each one's default type and extend its allowed
 * types. A press comes before the double click that opens an editor, so sltViewPressed can fill
 * the drop-down list for the pressed row in time. A press on an allowed types cell leads to
 * editAllowedTypes instead, which stores through the model. The rows are fitted again whenever the
 * model or the manager reports a change.
 */
#include "specViewProcess.h"

#include "Manager/specManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/specModel.h"
#include "UI/ModuleType/moduleTypeInsertDlg.h"

namespace {
enum { ColErp, ColName, ColDefault, ColAllowed };
}

void specViewProcess::initView(dbManager* pManager)
{
    specModel* model = installModel<specModel>(pManager);
    connect(model, &QAbstractItemModel::dataChanged, this, &specViewProcess::resizeRows);
    // This is the class's own pointer and hides the base member of the same name. It is null for
    // any other kind of manager, and then presses do nothing.
    m_pManager = dynamic_cast<specManager*>(pManager);
    connect(m_pView, &QAbstractItemView::pressed, this, &specViewProcess::sltViewPressed);
    if (!pManager)
        return;
    // An upload may bring models the table has no row for yet.
    connect(pManager, &dbManager::sigRefreshUI, model, &baseModel::refresh);
    // Slots run in the order they were connected, so the model has refreshed before the rows are
    // measured.
    connect(pManager, &dbManager::sigRefreshUI, this, &specViewProcess::resizeRows);
}

void specViewProcess::initDelegate()
{
    auto* readOnly = new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD);
    m_pView->setItemDelegateForColumn(ColErp, readOnly);
    m_pView->setItemDelegateForColumn(ColName, readOnly);
    // Filled with a model's allowed types when its default type cell is pressed.
    auto* types = new QDelegateCombox(m_pView, QStringList(), QDelegateCombox::CBTYPE_NORMAL);
    m_pView->setItemDelegateForColumn(ColDefault, types);
    m_pView->setItemDelegateForColumn(ColAllowed, types);
    bracketFileEdits(types);
}

void specViewProcess::initCellSize()
{
    m_pView->resizeRowsToContents();
    // The key column is hidden, not left out: sltViewPressed reads the pressed row's key from it.
    m_pView->hideColumn(ColErp);
    m_pView->setColumnWidth(ColName, 200);
    m_pView->setColumnWidth(ColDefault, 250);
    m_pView->setColumnWidth(ColAllowed, 370);
}

void specViewProcess::releaseView()
{
    // The process is reused for later nodes, so connections left here would pile up. The base
    // class cannot do this, as it sees only its own pointer.
    if (m_pManager)
        disconnect(m_pManager, nullptr, this, nullptr);
    m_pManager = nullptr;
    viewProcess::releaseView();
}

void specViewProcess::resizeRows()
{
    if (m_pView)
        m_pView->resizeRowsToContents();
}

void specViewProcess::sltViewPressed(const QModelIndex& index)
{
    if (!m_pManager || (index.column() != ColDefault && index.column() != ColAllowed))
        return;
    const QString erp = index.sibling(index.row(), ColErp).data().toString();
    // An unknown key gives an empty variant and so a null pointer, caught below.
    const SpecPtr spec = m_pManager->m_mapData.value(erp).value<SpecPtr>();
    if (!spec)
        return;
    if (index.column() == ColDefault) {
        if (QDelegateCombox* delegate = getDelegate(index.row(), index.column()))
            delegate->changeParam(spec->listDevType, spec->listDevType, QDelegateCombox::CBTYPE_NOCHANGE);
        return;
    }
    editAllowedTypes(spec);
}

void specViewProcess::editAllowedTypes(const SpecPtr& spec)
{
    if (spec->listDevTypeCanInsert.isEmpty())
        return;
    moduleTypeInsertDlg dialog;
    dialog.setModule(spec);
    // The dialog edits a copy: closed without Ok it changes nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.getModule())
        return;
    // With allowed types A and B and a default of C, the default becomes A; with an empty list it
    // stays C.
    Spec changed = *dialog.getModule();
    // The default stays one of the allowed types; an emptied list keeps it.
    if (!changed.listDevType.isEmpty() && !changed.listDevType.contains(changed.defaultDevType))
        changed.defaultDevType = changed.listDevType.first();
    if (auto* model = qobject_cast<specModel*>(m_pView->model()))
        model->store(spec, changed);
    m_pView->viewport()->update();
    resizeRows();
}
