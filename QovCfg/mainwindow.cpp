#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "COM/CGlobal.h"
#include "Comm/transfer.h"
#include "Manager/dbManager.h"
#include "Manager/project.h"
#include "UI/ViewProcess/viewProcessFactory.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>

// The resources live in the static core library; they must be registered
// before the form loads its icons.
static void initResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    Q_UNUSED(registered)
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui((initResources(), new Ui::MainWindow))
{
    ui->setupUi(this);
    m_project = nullptr;
    m_pCurNode = nullptr;
    m_hSplitter = nullptr;
    m_vSplitter = nullptr;
    m_mainSplitter = nullptr;
    m_process = nullptr;
    initUI();
    init();
}

MainWindow::~MainWindow()
{
    if (m_process) {
        m_process->terminate();
        m_process->waitForFinished(30000);
        m_process->deleteLater();
        m_process = nullptr;
    }
    delete m_viewProcessFactory;
    m_viewProcessFactory = nullptr;
    delete ui;
    if (CGlobal::instance()->getProject() == m_project)
        CGlobal::instance()->setProject(nullptr);
    delete m_project;
}

void MainWindow::initUI()
{
    m_hSplitter = new QSplitter(Qt::Horizontal, this);
    m_vSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter = new QSplitter(Qt::Vertical, this);

    // The form's widgets move into the splitters before the splitter layout
    // becomes the central widget: replacing the central widget deletes the
    // form's one with whatever is still under it.
    m_vSplitter->addWidget(ui->tableView);
    m_vSplitter->addWidget(ui->widget);
    m_vSplitter->addWidget(ui->widgetCodeChk);
    m_vSplitter->setStretchFactor(0, 4);
    m_vSplitter->setStretchFactor(1, 0);
    m_vSplitter->setStretchFactor(2, 1);

    m_hSplitter->addWidget(ui->tree);
    m_hSplitter->addWidget(m_vSplitter);
    m_hSplitter->setStretchFactor(0, 1);
    m_hSplitter->setStretchFactor(1, 6);

    m_mainSplitter->addWidget(ui->widgetTitle);
    m_mainSplitter->addWidget(m_hSplitter);
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 5);

    setCentralWidget(m_mainSplitter);
    ui->widgetCodeChk->hide();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setBaseSize(screen->size());
}

void MainWindow::init()
{
    ui->btnBack->setEnabled(false);
    ui->btnDownload->setEnabled(false);
    ui->btnUpload->setEnabled(false);
    ui->btnExportExcel->setEnabled(false);
    ui->btnDeviceType->setEnabled(false);
    ui->btnModuleType->setEnabled(false);
    setWindowTitle(tr("QOVDEF V4.1"));

    m_viewProcessFactory = new viewProcessFactory(this);
    m_viewProcessFactory->setViewHandle(ui->tableView);
    m_viewProcessFactory->setWidgetHandle(ui->widget);
    m_viewProcessFactory->setCodeChkWidgetHandle(ui->widgetCodeChk);
    // The factory shows a node before the buttons follow it.
    connect(ui->tree, &treeWidget::sendCurTreeNode, m_viewProcessFactory, &viewProcessFactory::sltRecvNode);
    connect(ui->tree, &treeWidget::sendCurTreeNode, this, &MainWindow::sltCurNodeChanged);

    if (!loadLastPrj())
        qDebug("Open last project database failed!");
    ui->widget->hide();

    m_pTransfer.reset(new transfer());
    connect(m_pTransfer.data(), &transfer::sigSendProcessValues, &m_progressDlg, &progressDlg::setValue);
    connect(m_pTransfer.data(), &transfer::sigSendUploadCount, this, &MainWindow::sltUploadCount);
    connect(m_pTransfer.data(), &transfer::sigSendErrorMsg, this, &MainWindow::sltTransError);
    connect(&m_progressDlg, &progressDlg::sigFinished, this, &MainWindow::sltTransFinished);
}

bool MainWindow::loadLastPrj()
{
    m_project = new project();
    if (!m_project->loadLastPrj())
        return false;
    m_project->initData(0, 0);
    ui->tree->setProject(m_project);
    CGlobal::instance()->setProject(m_project);
    ui->tree->loadTree();
    return true;
}

void MainWindow::sltCurNodeChanged(TreeNode* node)
{
    if (!node) {
        // Nothing selected: nothing to transfer, export or type.
        for (QToolButton* button : {ui->btnDownload, ui->btnUpload, ui->btnExportExcel, ui->btnDeviceType,
                                    ui->btnModuleType})
            button->setEnabled(false);
        setCurNode(nullptr);
        return;
    }
    const int type = node->type;
    const bool serialPanel = node->nPanelType == CONTROLLER_VelaN || node->nPanelType == CONTROLLER_Lumo8;
    ui->btnDownload->setEnabled(type != bran_root && type != bran_log);
    ui->btnUpload->setEnabled(type != bran_root);
    if (serialPanel && (CGlobal::instance()->getNetMode() || type == bran_loops)) {
        ui->btnDownload->setEnabled(false);
        ui->btnUpload->setEnabled(false);
    }
    ui->btnExportExcel->setEnabled(type != bran_root && type != bran_group);
    ui->btnDeviceType->setEnabled(type == bran_panel);
    ui->btnModuleType->setEnabled(type == bran_panel && node->nPanelType == Lumox_LPCB);
    setCurNode(node);
}

void MainWindow::setCurNode(TreeNode* node)
{
    m_pCurNode = node;
    ui->btnBack->setEnabled(false);
    // Back follows the current node's manager only: a manager left behind
    // (still alive until the tree frees it) must not enable it.
    dbManager* manager = node ? node->pManager.data() : nullptr;
    if (m_undoSource && m_undoSource != manager)
        disconnect(m_undoSource, &dbManager::sigUndoEnabled, this, &MainWindow::sltUndoEnabled);
    m_undoSource = manager;
    // Unique: a node made current again for every transfer must not pile up
    // connections.
    if (manager)
        connect(manager, &dbManager::sigUndoEnabled, this, &MainWindow::sltUndoEnabled, Qt::UniqueConnection);
}

void MainWindow::sltUndoEnabled(bool enabled)
{
    ui->btnBack->setEnabled(enabled);
}

void MainWindow::on_btnBack_clicked()
{
    if (m_pCurNode && m_pCurNode->pManager)
        m_pCurNode->pManager->undo();
}

void MainWindow::on_btnCodeChk_clicked()
{
    const QList<project::repeatedInfo> list = m_project->checkRepeatDev();
    if (list.isEmpty()) {
        ui->widgetCodeChk->hide();
        QMessageBox::information(this, tr("Tips"), tr("No repeated device"));
        return;
    }
    ui->widgetCodeChk->invoke(list);
    ui->widgetCodeChk->show();
}

void MainWindow::sltUploadCount(int count)
{
    if (count == 0) {
        m_progressDlg.hide();
        return;
    }
    const bool network = m_pCurNode && m_pCurNode->nPanelType == Lumox_LPCB;
    m_progressDlg.setMaximum(network ? 2 * count - 1 : count);
    m_progressDlg.show();
    m_progressDlg.activateWindow();
}

void MainWindow::sltTransFinished()
{
    m_bTransFinished = true;
}

void MainWindow::sltTransError(const QString& text)
{
    if (m_progressDlg.isVisible())
        m_progressDlg.hide();
    QMessageBox::information(this, tr("Note"), text);
}
