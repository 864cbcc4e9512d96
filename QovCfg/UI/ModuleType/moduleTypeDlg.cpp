/*
 * Builds a tree node by hand around a freshly loaded specManager and has nodeTransDlg show it in
 * the dialog's table.
 */
#include "moduleTypeDlg.h"
#include "ui_moduleTypeDlg.h"

#include "Manager/specManager.h"

moduleTypeDlg::moduleTypeDlg(QWidget* parent) : nodeTransDlg(parent), ui(new Ui::moduleTypeDlg)
{
    ui->setupUi(this);
    init();
}

moduleTypeDlg::~moduleTypeDlg()
{
    delete ui;
}

void moduleTypeDlg::init()
{
    setWindowTitle(tr("Device Model"));

    QSharedPointer<TreeNode> node(new TreeNode);
    node->type = bran_spec;
    node->nPanelType = Lumox_LPCB;
    auto* manager = new specManager;
    manager->initData(0, 0);
    // The node owns the manager from here on.
    node->pManager.reset(manager);
    showNode(ui->tableView, node);
}
