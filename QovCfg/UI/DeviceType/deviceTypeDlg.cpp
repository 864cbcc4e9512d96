/*
 * Shows one panel's device types by building a tree node in code, giving it a freshly loaded
 * manager and passing it to the inherited showNode.
 */
#include "deviceTypeDlg.h"
#include "ui_deviceTypeDlg.h"

#include "Manager/deviceTypeManager.h"

#include <QHeaderView>

deviceTypeDlg::deviceTypeDlg(QWidget* parent, int panelId, int panelType)
    : nodeTransDlg(parent), ui(new Ui::deviceTypeDlg), m_nPanelType(panelType), m_nPanelId(panelId)
{
    ui->setupUi(this);
    init();
}

deviceTypeDlg::~deviceTypeDlg()
{
    delete ui;
}

void deviceTypeDlg::init()
{
    setWindowTitle(tr("Device Type"));
    ui->tableView->verticalHeader()->hide();

    QSharedPointer<TreeNode> node(new TreeNode);
    node->nPanelType = m_nPanelType;
    node->nPanelId = m_nPanelId;
    // The serial panels show fewer types: the panel type goes first.
    auto* manager = new deviceTypeManager;
    manager->setPanelType(m_nPanelType);
    manager->initData(0, 0);
    // The node owns the manager from here on, so nothing in this dialog deletes it.
    node->pManager.reset(manager);
    node->type = bran_devtype;
    showNode(ui->tableView, node);
}
