#ifndef NODETRANSDLG_H
#define NODETRANSDLG_H

#include "COM/global.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QVariant>

class QTableView;
class viewProcessFactory;

// Base of the dialogs that show one node of their own (device types, device
// models) in their table and hand all its records to the main window's
// transfer drive. The node outlives the dialog: a transfer makes it the
// window's current node, so whoever runs the dialog keeps treeNode().
class nodeTransDlg : public QDialog
{
    Q_OBJECT
public:
    explicit nodeTransDlg(QWidget* parent = nullptr);
    ~nodeTransDlg() override;

    QSharedPointer<TreeNode> treeNode() const { return m_node; }
    // Every record of the node's manager, by the number of its key.
    QList<QVariant> getTransData() const;

signals:
    void sigMakeData(TreeNode* node, QList<QVariant> list, bool bDownload);

private slots:
    void on_btnDownload_clicked();
    void on_btnUpload_clicked();

protected:
    // Shows the node, which holds a loaded manager, on the dialog's table
    // through a view-process factory of the dialog's own.
    void showNode(QTableView* view, const QSharedPointer<TreeNode>& node);

    viewProcessFactory* m_viewProcessFactory = nullptr;
    TreeNode* m_pTreeNode = nullptr;

private:
    QSharedPointer<TreeNode> m_node;
};

#endif // NODETRANSDLG_H
