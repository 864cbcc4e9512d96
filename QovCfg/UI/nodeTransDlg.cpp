/*
 * Shows one node in a table and, on either button, emits it with its manager's records and a flag,
 * true for download and false for upload. showNode has to run first: until then the node pointer
 * is null and the record list empty.
 */
#include "nodeTransDlg.h"

#include "Manager/dbManager.h"
#include "COM/RowOrder.h"
#include "UI/ViewProcess/viewProcessFactory.h"

nodeTransDlg::nodeTransDlg(QWidget* parent) : QDialog(parent) {}

nodeTransDlg::~nodeTransDlg() = default;

void nodeTransDlg::showNode(QTableView* view, const QSharedPointer<TreeNode>& node)
{
    // The shared pointer keeps the node alive for the raw pointer that the factory and the signal
    // receive.
    m_node = node;
    m_pTreeNode = node.data();
    m_viewProcessFactory = new viewProcessFactory(this);
    m_viewProcessFactory->setViewHandle(view);
    m_viewProcessFactory->sltRecvNode(m_pTreeNode);
}

QList<QVariant> nodeTransDlg::getTransData() const
{
    if (!m_pTreeNode || !m_pTreeNode->pManager)
        return QList<QVariant>();
    return valuesByNumber(m_pTreeNode->pManager->m_mapData);
}

void nodeTransDlg::on_btnDownload_clicked()
{
    emit sigMakeData(m_pTreeNode, getTransData(), true);
}

void nodeTransDlg::on_btnUpload_clicked()
{
    emit sigMakeData(m_pTreeNode, getTransData(), false);
}
