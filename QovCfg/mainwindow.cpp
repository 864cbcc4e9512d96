#include "mainwindow.h"
#include "UI/RowOrder.h"
#include "ui_mainwindow.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "COM/ProjectLock.h"
#include "Comm/SendTexts.h"
#include "COM/ZoneNumber.h"
#include "Comm/transfer.h"
#include "Dialog/CodeSelectDlg.h"
#include "Dialog/comSelectDlg.h"
#include "Dialog/hostSelectDlg.h"
#include "Dialog/NetModeDlg.h"
#include "Dialog/newPrjDlg.h"
#include "Dialog/zoneSelectDlg.h"
#include "Excel/ExportRun.h"
#include "Excel/excelManager.h"
#include "Manager/DbTransaction.h"
#include "Manager/dbManager.h"
#include "Manager/formulaExManager.h"
#include "Manager/formulaManager.h"
#include "Manager/logManager.h"
#include "Manager/ProjectDbCheck.h"
#include "Manager/project.h"
#include "Manager/specManager.h"
#include "UI/About/aboutDlg.h"
#include "UI/DeviceType/deviceTypeDlg.h"
#include "UI/EditAction.h"
#include "UI/EditorScrollArea.h"
#include "UI/InputBlocker.h"
#include "UI/ModuleType/moduleTypeDlg.h"
#include "UI/PixelIcon.h"
#include "UI/ReadOnClick.h"
#include "UI/ViewProcess/viewProcessFactory.h"
#include "UI/formula/QWidgetFormula.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyle>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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
        // Its finished handler would touch the window being destroyed.
        QProcess* process = m_process;
        process->disconnect(this);
        process->terminate();
        process->waitForFinished(30000);
        process->deleteLater();
        m_process = nullptr;
    }
    delete m_viewProcessFactory;
    m_viewProcessFactory = nullptr;
    delete ui;
    if (CGlobal::instance()->getProject() == m_project)
        CGlobal::instance()->setProject(nullptr);
    delete m_project;
    // The lock goes with the window; a read-only state must not outlive it.
    m_projectLock.release();
    if (!ProjectLock::writeRefusal().isEmpty()) {
        ProjectLock::setReadOnly(QString(), QString());
        dbManager::applyWriteRefusal(dbManager::projectConnection());
        dbManager::applyWriteRefusal(logManager::logConnection());
    }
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
    // A page larger than a laptop screen scrolls in the window.
    m_vSplitter->addWidget(new EditorScrollArea(ui->widget, m_vSplitter));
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
    const QPair<QToolButton*, const char*> icons[] = {
        {ui->btnPrj, "project"},          {ui->btnDownload, "toPanel"},   {ui->btnUpload, "toPC"},
        {ui->btnBack, "undo"},            {ui->btnCodeChk, "check"},      {ui->btnModuleType, "module"},
        {ui->btnDeviceType, "deviceType"}, {ui->btnExportExcel, "Excel"}, {ui->btnSimulator, "Simulator"},
        {ui->btnLang, "LangSet"},         {ui->btnNetMode, "NetMode"},    {ui->btnAbout, "About"}};
    for (const auto& icon : icons)
        icon.first->setIcon(PixelIcon::make(QLatin1String(icon.second), {48, 96}));
    fitToolButtons();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setBaseSize(screen->size());
}

// Every button is as wide as its text needs, and no wider than that or 80
// px: with the form's 100 px for the short texts the strip is wider than a
// 1400 px window, which then squeezes the long texts.
void MainWindow::fitToolButtons()
{
    for (QToolButton* button : ui->widgetTitle->findChildren<QToolButton*>()) {
        int width = button->fontMetrics().horizontalAdvance(button->text()) + 16;
        // The project menu's arrow is drawn beside the text.
        if (button == ui->btnPrj)
            width += 2 * button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        button->setMinimumWidth(qMax(80, width));
        // Tall enough for the text's descenders under the icon.
        const int height = button->iconSize().height() + button->fontMetrics().height() + 12;
        button->setMinimumHeight(qBound(button->minimumHeight(), height, button->maximumHeight()));
    }
    // The splitter holds the strip to its set minimum, not to what its
    // layout needs: without this the buttons' text is cut off below.
    ui->widgetTitle->layout()->activate(); // the nested row's hints are cached
    ui->widgetTitle->setMinimumHeight(ui->widgetTitle->minimumSizeHint().height());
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
    connect(ui->tree, &treeWidget::sigReadRefused, this,
            [this](TreeNode* node, const QString& action) { refuseUnreadAction(unreadText(node), action); });
    // A press on the read-only table or editor of a node whose read was
    // refused reads it again; refused again, it is said once.
    auto* reader = new ReadOnClick(
        [this] {
            if (!unreadNode(ui->tree->getCurTreeNode()) || InputBlocker::isBlocked(this))
                return false;
            QString refusal;
            readCurNodeAgain(&refusal);
            refuseUnreadAction(refusal, QString());
            return true;
        },
        this);
    reader->watch(ui->tableView->viewport(), QEvent::MouseButtonDblClick);
    reader->watch(ui->widget, QEvent::MouseButtonPress);

    initBtns();
    // Read once: another program started from this folder may record its
    // own project at any time.
    const QString lastFolder = fileManager::getLastPrjFolder();
    if (!loadLastPrj(lastFolder)) {
        qDebug("Open last project database failed!");
        reportMissingLastPrj(lastFolder);
    }
    // Connected after the open: what the open's own rebuild could not write
    // or read is told in the open's one box, a later rebuild's in a box of
    // its own.
    connect(ui->tree, &treeWidget::sigSeedsRefused, this, &MainWindow::sltSeedsRefused, Qt::QueuedConnection);
    // A refused read of the last project is told when its check ends: a
    // damaged file has its own box there, a sound one the refused read.
    const bool checking = m_openCheck != nullptr;
    QTimer::singleShot(0, this, [this, checking] {
        const QString loadError = m_project->loadError();
        showProjectProblems(!loadError.isEmpty() || checking ? loadError : projectUnread());
    });
    ui->widget->hide();

    m_pTransfer.reset(new transfer());
    connect(m_pTransfer.data(), &transfer::sigSendProcessValues, &m_progressDlg, &progressDlg::setValue);
    connect(m_pTransfer.data(), &transfer::sigSendUploadCount, this, &MainWindow::sltUploadCount);
    connect(m_pTransfer.data(), &transfer::sigSendErrorMsg, this, &MainWindow::sltTransError);
    connect(&m_progressDlg, &progressDlg::sigFinished, this, &MainWindow::sltTransFinished);
    m_releaseWatch.setInterval(1000);
    connect(&m_releaseWatch, &QTimer::timeout, this, &MainWindow::sltCheckRelease);
}

bool MainWindow::loadLastPrj(const QString& folder)
{
    m_project = new project();
    ProjectLock lock;
    QString readOnly;
    if (!folder.isEmpty() && QFileInfo(folder + QStringLiteral("/QovFireSystem.db")).isFile()
        && !claimProject(folder, lock, &readOnly))
        return false;
    // The whole file is checked beside the open, so that the window is on
    // screen first; a damaged file is held against writes and then left.
    m_openCheck = new ProjectDbGuard(this);
    connect(m_openCheck, &ProjectDbGuard::sigChecked, this, &MainWindow::sltOpenChecked);
    if (!m_project->loadPrj(folder, m_openCheck)) {
        delete m_openCheck;
        m_openCheck = nullptr;
        return false;
    }
    // A file the connection already had open is not checked again: no check
    // will end to tell a refused read, the open's own box does.
    if (m_openCheck->file().isEmpty()) {
        delete m_openCheck;
        m_openCheck = nullptr;
    }
    adoptProject(lock, folder, readOnly);
    m_project->initData(0, 0);
    ui->tree->setProject(m_project);
    CGlobal::instance()->setProject(m_project);
    ui->tree->loadTree();
    return true;
}

void MainWindow::sltOpenChecked(bool sound, const QString& why)
{
    ProjectDbGuard* guard = m_openCheck;
    m_openCheck = nullptr;
    const QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection(), false);
    // Another project opened since is not this check's business.
    if (sound || !guard || !db.isOpen() || db.databaseName() != guard->file()) {
        delete guard;
        QString unread = sound && db.isOpen() ? projectUnread() : QString();
        if (sound && db.isOpen() && unread.isEmpty())
            unread = m_project->reconcileLogs();
        if (!unread.isEmpty())
            QMessageBox::warning(this, tr("warning"), unread, QMessageBox::Ok);
        return;
    }
    // The project goes before the file is let go.
    leaveProject();
    ui->tree->clear();
    m_project->m_mapData.clear();
    if (CGlobal::instance()->getProject() == m_project)
        CGlobal::instance()->setProject(nullptr);
    dbManager::releaseDB(dbManager::projectConnection());
    m_projectLock.release();
    showNoProject();
    const QString file = guard->file();
    delete guard;
    QMessageBox::warning(this, tr("warning"), project::lastProjectRefused(file, why), QMessageBox::Ok);
}

void MainWindow::reportMissingLastPrj(const QString& folder)
{
    if (folder.isEmpty() || QFileInfo::exists(folder + QStringLiteral("/QovFireSystem.db")))
        return;
    // Said once the window is up; nothing is opened in its place.
    QTimer::singleShot(0, this, [this, folder] {
        QMessageBox::warning(this, tr("warning"),
                             tr("The last project \"%1\" no longer exists. No project was opened.")
                                 .arg(QDir::toNativeSeparators(folder)));
    });
}

void MainWindow::sltCurNodeChanged(TreeNode* node)
{
    if (!node) {
        // Nothing selected: nothing to transfer, export or type.
        for (QToolButton* button : {ui->btnDownload, ui->btnUpload, ui->btnExportExcel, ui->btnDeviceType,
                                    ui->btnModuleType})
            button->setEnabled(false);
        setCurNode(nullptr);
        guardUnreadNode(nullptr);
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
    guardUnreadNode(node);
}

TreeNode* MainWindow::unreadNode(TreeNode* node)
{
    return treeWidget::unreadNode(node);
}

QString MainWindow::unreadText(TreeNode* node)
{
    TreeNode* unread = unreadNode(node);
    if (!unread)
        return QString();
    // Named with its controller: a site has a Loop1 under every controller.
    const QString named = ui->tree->unreadText(unread);
    if (!named.isEmpty())
        return named;
    return tr("%1 could not be read: %2").arg(nodeCaption(unread), unread->pManager->readRefusal());
}

void MainWindow::guardUnreadNode(TreeNode* node, bool tell)
{
    // The node is read again when it is selected again, or at the next
    // action on it: a new node, a new read.
    const QString unread = unreadText(node);
    // Rows that could not be read are not the stored ones: nothing may be
    // edited, pasted, saved or deleted from them.
    ui->tableView->setEnabled(unread.isEmpty());
    ui->widget->setEnabled(unread.isEmpty());
    // A read for an action is said by the action.
    if (tell && !ui->tree->readsQuietly())
        refuseUnreadAction(unread, QString());
}

void MainWindow::refuseUnreadAction(const QString& unread, const QString& action)
{
    if (unread.isEmpty())
        return;
    qWarning().noquote() << action << unread;
    if (action.isEmpty())
        QMessageBox::critical(this, tr("Error"),
                              tr("%1.\nIt is shown read-only; it is read again when you select it or act on it.")
                                  .arg(unread));
    else
        QMessageBox::critical(this, tr("Error"),
                              tr("%1: %2.\nNothing was changed; it is read again when you select it or act on it.")
                                  .arg(action, unread));
}

TreeNode* MainWindow::readCurNodeAgain(QString* refusal)
{
    TreeNode* node = ui->tree->readAgain(ui->tree->getCurTreeNode(), refusal);
    if (refusal->isEmpty())
        *refusal = unreadText(node);
    return node;
}

void MainWindow::setCurNode(TreeNode* node)
{
    if (node != m_pCurNode && !ProjectLock::writeRefusal().isEmpty())
        m_nodeDataVersion = projectDataVersion();
    m_pCurNode = node;
    // Back follows the current node's manager only: a manager left behind
    // (still alive until the tree frees it) must not enable it, and the
    // node made current again after a transfer keeps what it can undo.
    dbManager* manager = node ? node->pManager.data() : nullptr;
    ui->btnBack->setEnabled(manager && manager->canUndo());
    if (m_undoSource && m_undoSource != manager)
        disconnect(m_undoSource, &dbManager::sigUndoEnabled, this, &MainWindow::sltUndoEnabled);
    m_undoSource = manager;
    // Unique: a node made current again for every transfer must not pile up
    // connections.
    if (manager)
        connect(manager, &dbManager::sigUndoEnabled, this, &MainWindow::sltUndoEnabled, Qt::UniqueConnection);
    releaseOwnNodes();
}

void MainWindow::sltUndoEnabled(bool enabled)
{
    ui->btnBack->setEnabled(enabled);
}

void MainWindow::on_btnBack_clicked()
{
    if (!m_pCurNode || !m_pCurNode->pManager || !m_pCurNode->pManager->canUndo())
        return;
    // A refused undo keeps its entry and its row; the user is told it was
    // not saved.
    dbManager* manager = m_pCurNode->pManager.data();
    const QString what = tr("Undoing the last change");
    EditAction action(manager);
    const int entries = manager->undoCount();
    const dbManager::WriteResult undone = EditAction::mayStore() ? manager->undo() : dbManager::WriteResult();
    if (manager->undoCount() < entries)
        EditAction::accepted(what, [manager] { manager->revertUndo(); });
    else
        EditAction::refused(what, undone);
    action.finish();
}

void MainWindow::on_btnCodeChk_clicked()
{
    QString refusal;
    const QList<project::repeatedInfo> list = m_project->checkRepeatDev(&refusal);
    // Devices that could not be read are not devices without repeats.
    if (!refusal.isEmpty()) {
        ui->widgetCodeChk->hide();
        QMessageBox::warning(this, tr("warning"),
                             tr("The devices could not be read: %1. Nothing was checked.").arg(refusal));
        return;
    }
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
    quitWait();
    // A dialog's transfer has ended: its port is let go. An upload ends
    // once its answers are stored.
    if (!m_bWalking) {
        if (m_bDialogDownload)
            endDialogRun();
        m_factory.releaseLater();
    }
}

void MainWindow::sltTransError(const QString& text)
{
    if (tallying() && m_walkError.isEmpty())
        m_walkError = text;
    if (m_progressDlg.isVisible())
        m_progressDlg.hide();
    // An error ends the run (the engine has dropped it); during a wait it
    // ends the walk like a cancel, or the wait would never end.
    endRun();
    if (m_bWaiting) {
        m_pTransfer->setCancelState(true);
        setNodeCancelState(m_pCurNode, true);
        quitWait();
    } else if (!m_bWalking) {
        m_factory.releaseLater();
    }
    endDialogRun();
    QMessageBox::warning(this, tr("Note"), text);
}

// ---------------------------------------------------------------------------
// What a walk visits, the progress dialog of a run and its cancel.

QList<int> MainWindow::getRange(TreeNode* node)
{
    QList<int> rows;
    switch (node ? node->type : bran_root) {
    case bran_loops:
    case bran_zcbs:
    case bran_log:
        rows << 0;
        break;
    case bran_zcb:
        for (int r = 0; r < 60; ++r)
            rows << r;
        break;
    case bran_group:
        for (int r = 0; r < 250; ++r)
            rows << r;
        break;
    case bran_loop:
    case bran_repeater:
    case bran_zone: {
        // The selected rows when the view shows this node's table (a row
        // per record); otherwise, or with nothing selected, every row of it.
        const int count = node->pManager ? node->pManager->m_mapData.size() : 0;
        QAbstractItemModel* model = ui->tableView->model();
        QSet<int> selected;
        if (m_viewProcessFactory->showsTableOf(node) && model && model->rowCount() == count) {
            for (const QModelIndex& index : ui->tableView->selectionModel()->selectedIndexes())
                selected.insert(index.row());
        }
        rows = selected.values();
        std::sort(rows.begin(), rows.end());
        if (rows.isEmpty()) {
            for (int r = 0; r < count; ++r)
                rows << r;
        }
        break;
    }
    default:
        break;
    }
    return rows;
}

QMap<int, QList<QVariant>> MainWindow::getTransData(TreeNode* node)
{
    if (!node)
        node = m_pCurNode;
    QMap<int, QList<QVariant>> payload;
    if (!node || !node->pManager)
        return payload;
    dbManager* manager = node->pManager.data();
    if (node->type == bran_formula && node->nPanelType == Lumox_LPCB) {
        // The formula node itself selected: only the type its page shows;
        // without the page, or reached under a panel, every type.
        const int shown = node == m_pCurNode ? shownFormulaType() : FormulaType_Unkown;
        const QList<QPair<FormulaType, eumTreeBranchType>> types{{FormulaType_Alarm, bran_formula_alarm},
                                                                  {FormulaType_Fault, bran_formula_fault},
                                                                  {FormulaType_Action, bran_formula_action},
                                                                  {FormulaType_Mix, bran_formula_mix}};
        const auto* formulas = dynamic_cast<formulaManager*>(manager);
        for (const auto& type : types) {
            if (shown != FormulaType_Unkown && type.first != shown)
                continue;
            QList<QVariant>& list = payload[type.second];
            if (!formulas)
                continue;
            for (const FormulaPtr& formula : formulas->m_hashFormula.value(type.first))
                list << QVariant::fromValue(formula);
        }
        return payload;
    }
    const QStringList keys = keysByNumber(manager->m_mapData);
    if (node->type == bran_formula) {
        QList<QVariant>& list = payload[bran_formula];
        for (const QString& key : keys)
            list << manager->m_mapData.value(key);
        return payload;
    }
    if (node->type == bran_log) {
        payload[bran_log] << QVariant();
        return payload;
    }
    QList<QVariant>& list = payload[node->type];
    for (int row : getRange(node)) {
        if (row >= 0 && row < keys.size())
            list << manager->m_mapData.value(keys.at(row));
    }
    return payload;
}

QString MainWindow::getTransProgressText(TreeNode* node, bool bDownload, bool bSave)
{
    QString text = bSave ? tr("Saving ") : (bDownload ? tr("Downloading ") : tr("Uploading "));
    if (!node)
        return text;
    switch (node->type) {
    case bran_panel: return text + tr("Panel");
    case bran_loops: return text + tr("Loops");
    case bran_zcbs: return text + tr("Zcps");
    case bran_loop: return text + tr("Loop") + QString::number(node->id);
    case bran_zcb: return text + tr("Zcp") + QString::number(node->id);
    case bran_formula: return text + tr("Formula");
    case bran_repeater: return text + tr("Repeater");
    case bran_zone: return text + tr("Zone");
    case bran_group: return text + tr("Group");
    case bran_log: return text + tr("Log");
    default: return text;
    }
}

void MainWindow::initProgressDlg(int min, int max, const QString& text, bool bAutoClose)
{
    m_progressDlg.setModal(true);
    m_progressDlg.setMinimum(min);
    m_progressDlg.setMaximum(max);
    m_progressDlg.setLableText(text);
    m_progressDlg.setAutoClose(bAutoClose);
    m_progressDlg.setValue(min);
    connect(&m_progressDlg, &progressDlg::wasCanceled, this, &MainWindow::sltRecvCanceled, Qt::UniqueConnection);
}

void MainWindow::setNodeCancelState(TreeNode* node, bool bCancel)
{
    if (!node)
        return;
    if (node->pManager)
        node->pManager->setCancelState(bCancel);
    for (const QSharedPointer<TreeNode>& child : node->children)
        setNodeCancelState(child.data(), bCancel);
}

void MainWindow::sltRecvCanceled()
{
    if (tallying())
        m_bWalkCancelled = true;
    if (m_pTransfer)
        m_pTransfer->setCancelState(true);
    setNodeCancelState(m_pCurNode, true);
    endRun();
    quitWait();
    if (!m_bWalking)
        m_factory.releaseLater();
    endDialogRun();
}

// ---------------------------------------------------------------------------
// Export Excel: the selected node and its descendants into one workbook.

void MainWindow::on_btnExportExcel_clicked()
{
    if (InputBlocker::isBlocked(this))
        return;
    if (refuseStaleReadOnlyNode())
        return;
    // A node whose read was refused is read again first.
    QString unread;
    TreeNode* node = readCurNodeAgain(&unread);
    setCurNode(node);
    // An empty sheet for rows that were not read would pass for the stored ones.
    if (!unread.isEmpty()) {
        QMessageBox::warning(this, tr("Export Excel"), tr("%1; no sheet was written.").arg(unread));
        return;
    }
    // The file dialog would ask to "replace" a file the export may add to:
    // the question comes after it, in the export's own words.
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save File"), QStringLiteral("data.xlsx"),
                                                          tr("Excel file(*.xlsx)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    bool replace = false;
    if (!askExportMode(fileName, &replace))
        return;
    // The writer runs the event loop after every row: no tree click may free
    // the node being written meanwhile.
    {
        InputBlocker blocker(this);
        ExportRun run;
        run.book.setFileName(fileName);
        run.book.setNewWorkbook(replace);
        if (!run.book.open(false, false)) {
            QMessageBox::warning(this, tr("warning"),
                                 tr("Can't save excel file") + QLatin1Char('\n') + run.book.errorString());
        } else {
            exportToExcel(node, run);
            finishExport(run, fileName);
        }
    }
    restoreChosen(TreeNode(), false);
    closeIfAsked();
}

bool MainWindow::askExportMode(const QString& fileName, bool* replace)
{
    *replace = false;
    if (!QFileInfo::exists(fileName))
        return true;
    QMessageBox box(QMessageBox::Question, tr("Export Excel"),
                    tr("%1 already exists.\nAdd the exported sheets to this workbook, or replace it with a new "
                       "workbook?")
                        .arg(QFileInfo(fileName).fileName()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Add Sheets"));
    box.button(QMessageBox::No)->setText(tr("Replace"));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false;
    *replace = answer == QMessageBox::No;
    return true;
}

bool MainWindow::exportToExcel(TreeNode* node, ExportRun& run)
{
    if (!node)
        return true;
    const QMap<int, QList<QVariant>> payload = getTransData(node);
    for (auto entry = payload.cbegin(); entry != payload.cend(); ++entry) {
        if (entry->isEmpty() && entry.key() != bran_root && node->type != bran_panel && node->type != bran_formula)
            continue;
        if (node->type == bran_panel || node->type == bran_loops || node->type == bran_zcbs
            || node->type == bran_group) {
            qDebug("no need export!");
        } else if (!exportNode(node, run)) {
            return false;
        }
        for (const QSharedPointer<TreeNode>& child : node->children) {
            m_viewProcessFactory->sltRecvNode(child.data());
            if (!exportToExcel(child.data(), run))
                return false;
        }
    }
    return true;
}

bool MainWindow::exportNode(TreeNode* node, ExportRun& run)
{
    excelManager writer;
    connect(&writer, &excelManager::sigSendSaveProcess, &m_progressDlg, &progressDlg::setValue);
    connect(&m_progressDlg, &progressDlg::wasCanceled, &writer, &excelManager::sltCanceled);
    writer.setDbManager(node->pManager.data());
    writer.setPanelType(node->nPanelType);
    const int count =
        node->type == bran_zcb && node->nPanelType == CONTROLLER_VelaN ? 64 : writer.getSaveCount();
    // Nothing of its own: the walk goes on; the end says when nothing at all was written.
    if (count == 0)
        return true;
    initProgressDlg(0, count, getTransProgressText(node, false, true), false);
    m_progressDlg.show();
    m_progressDlg.setAutoClose(true);
    if (!writer.writeTo(&run.book)) {
        if (writer.isCanceled())
            run.canceled = true;
        else
            run.error = writer.errorString();
        return false;
    }
    for (const QString& sheet : writer.sheetsWritten()) {
        if (!run.sheets.contains(sheet))
            run.sheets << sheet;
    }
    return true;
}

void MainWindow::finishExport(ExportRun& run, const QString& fileName)
{
    m_progressDlg.hide();
    const QString file = QDir::toNativeSeparators(fileName);
    if (!run.error.isEmpty()) {
        QMessageBox::warning(this, tr("Export Excel"),
                             QFileInfo::exists(fileName)
                                 ? tr("The export failed: %1. %2 was left as it was.").arg(run.error, file)
                                 : tr("The export failed: %1. No file was written.").arg(run.error));
        return;
    }
    if (run.canceled) {
        // Nothing was written: the workbook is saved only at the end.
        QMessageBox::information(this, tr("Export Excel"),
                                 QFileInfo::exists(fileName)
                                     ? tr("The export was cancelled; %1 was left as it was.").arg(file)
                                     : tr("The export was cancelled; no file was written."));
        return;
    }
    if (run.sheets.isEmpty()) {
        QMessageBox::warning(this, tr("warning"), tr("The data is empty"));
        return;
    }
    if (run.book.isNewWorkbook())
        run.book.deleteWorkSheet(QStringLiteral("Sheet1"));
    if (!run.book.save()) {
        QMessageBox::warning(this, tr("warning"), tr("Can't save excel file") + QLatin1Char('\n') + run.book.errorString());
        return;
    }
    QMessageBox::information(this, tr("Export Excel"),
                             tr("Saved %n sheet(s) to %1.", nullptr, run.sheets.size()).arg(file));
}

// ---------------------------------------------------------------------------
// Transfer drive

namespace {

// Row r of a node's table is the r-th key of its manager in this order.
QStringList orderedKeys(const dbManager* manager)
{
    return manager ? keysByNumber(manager->m_mapData) : QStringList();
}

bool isSerialPanel(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

// Nodes whose own records the serial panels neither take nor give.
bool sendsNothingItself(const TreeNode* node)
{
    if (isSerialPanel(node->nPanelType) && (node->type == bran_panel || node->type == bran_loops))
        return true;
    return node->type == bran_zcbs && node->nPanelType == CONTROLLER_VelaN;
}

// A key panel goes out as its first 60 keys.
const int KeysSent = 60;

} // namespace

void MainWindow::on_btnDownload_clicked()
{
    runWalk(true);
}

void MainWindow::on_btnUpload_clicked()
{
    runWalk(false);
}

void MainWindow::runWalk(bool bDownload)
{
    if (InputBlocker::isBlocked(this))
        return;
    if (bDownload ? refuseStaleReadOnlyNode() : refuseReadOnlyUpload())
        return;
    // A node whose read was refused is read again first.
    QString unread;
    TreeNode* node = readCurNodeAgain(&unread);
    if (!node)
        return;
    setCurNode(node);
    // Taken before the link dialogs: a zone node takes the target panel.
    TreeNode place;
    place.type = node->type;
    place.nPanelId = node->nPanelId;
    place.id = node->id;
    // An upload through children rebuilds nodes below the chosen one.
    const bool rebuilds = !bDownload && !node->children.isEmpty();
    const QTreeWidgetItem* chosen = ui->tree->itemOf(node);
    const QString what = chosen ? chosen->text(0) : getTransProgressText(node, bDownload, false).trimmed();

    resetWalkTally(what);
    // Rows that were not read are never sent: the panel would take the
    // empty set for the whole one. Nor are they the rows an upload stores
    // over: no link opens for either.
    if (!unread.isEmpty()) {
        m_walkError = unread + QLatin1Char('.');
        statusBar()->showMessage(walkEndLine(bDownload, what));
        QMessageBox::critical(this, tr("Error"), (bDownload ? tr("To Panel: %1") : tr("To PC: %1")).arg(m_walkError));
        return;
    }
    const IOPTR io = getIO(node->nPanelType);
    if (!io) {
        if (m_bLinkFailed)
            m_walkError = tr("the link could not be opened.");
        else
            m_bWalkCancelled = true;
        statusBar()->showMessage(walkEndLine(bDownload, what));
        return;
    }
    if (bDownload && !confirmSentTexts(node)) {
        m_factory.release();
        m_bWalkCancelled = true;
        statusBar()->showMessage(walkEndLine(bDownload, what));
        return;
    }
    m_pTransfer->setIO(io);
    m_walkNotes.clear();
    // A refusal ends its own walk only: the next one starts afresh.
    m_bWalkFailed = false;
    {
        // Only the progress dialog and the message boxes take input until
        // the walk ends, also after an error hid the dialog: a tree click
        // would free the managers being walked, a press would start a
        // second walk inside this one.
        InputBlocker blocker(this);
        m_bWalking = true;
        m_progressDlg.show();
        if (bDownload || node->children.isEmpty())
            transNodeData(node, bDownload);
        else
            uploadBranch(node);
        m_progressDlg.hide();
        initProgressDlg(0, 0, QString(), false);
        m_bWalking = false;
    }
    // The port is the panel's line, not this program's: another program may
    // use it between walks.
    m_factory.release();
    restoreChosen(place, rebuilds);
    statusBar()->showMessage(walkEndLine(bDownload, what));
    const int notes = m_walkNotes.size();
    noteRefusedSeeds();
    // What was refused or failed is a warning; the rest only says what the
    // walk did.
    const bool refused = m_bWalkFailed || !m_walkError.isEmpty() || !m_walkRefusal.isEmpty()
        || m_walkNotes.size() > notes;
    const QString notesText = m_walkNotes.join(QLatin1Char('\n'));
    if (!m_walkNotes.isEmpty() && refused)
        QMessageBox::warning(this, tr("Note"), notesText);
    else if (!m_walkNotes.isEmpty())
        QMessageBox::information(this, tr("Note"), notesText);
    closeIfAsked();
}

void MainWindow::collectSentTexts(TreeNode* node, bool top, SendTexts* texts)
{
    if (top) {
        const QMap<int, QList<QVariant>> payload = getTransData(node);
        for (auto it = payload.cbegin(); it != payload.cend(); ++it)
            texts->check(node->nPanelType, it.key(), it.value());
    } else if (node->pManager) {
        // A child is sent whole, as walkChildren sends it.
        texts->check(node->nPanelType, node->type, node->pManager->m_mapData.values());
    }
    for (const QSharedPointer<TreeNode>& child : node->children)
        collectSentTexts(child.data(), false, texts);
}

bool MainWindow::confirmSentTexts(TreeNode* node)
{
    SendTexts texts;
    collectSentTexts(node, true, &texts);
    return askSendTexts(texts);
}

bool MainWindow::askSendTexts(const SendTexts& texts)
{
    if (texts.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, tr("To Panel"), texts.question(), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.button(QMessageBox::Ok)->setText(tr("Send"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// A reason as a sentence of the end line: the engine's own texts end in
// "!" or nothing.
static QString asSentence(const QString& reason)
{
    if (reason.isEmpty() || reason.endsWith(QLatin1Char('.')) || reason.endsWith(QLatin1Char('!'))
        || reason.endsWith(QLatin1Char('?')))
        return reason;
    return reason + QLatin1Char('.');
}

void MainWindow::resetWalkTally(const QString& what)
{
    m_bWalkCancelled = false;
    m_bWalkFailed = false;
    m_walkError.clear();
    m_walkRefusal.clear();
    m_walkWhat = what;
    m_walkRecords = 0;
    m_walkStored = 0;
    m_walkUnsent.clear();
    m_walkKept = 0;
    m_walkChanged = 0;
    m_bLinkFailed = false;
    m_bDialogRun = false;
}

void MainWindow::endDialogRun()
{
    if (!m_bDialogRun)
        return;
    m_bDialogRun = false;
    const bool failed = !m_walkError.isEmpty() || m_bWalkFailed;
    // Its answers do not say how far a download got: it may have reached
    // the panel in part.
    if (m_bDialogDownload && failed) {
        statusBar()->showMessage(
            tr("To Panel failed: %1 The panel may hold part of %2.").arg(asSentence(m_walkError), m_walkWhat));
        return;
    }
    if (m_bDialogDownload && m_bWalkCancelled) {
        statusBar()->showMessage(tr("To Panel cancelled: the panel may hold part of %1.").arg(m_walkWhat));
        return;
    }
    if (m_bDialogDownload)
        m_walkRecords = m_dialogRecords;
    statusBar()->showMessage(walkEndLine(m_bDialogDownload, m_walkWhat));
}

QString MainWindow::walkEndLine(bool bDownload, const QString& what) const
{
    const bool failed = !m_walkError.isEmpty() || m_bWalkFailed;
    if (bDownload) {
        const QString sent = m_walkRecords == 0
            ? tr("Nothing was sent.")
            : tr("%1 record(s) of %2 were sent before it stopped.").arg(m_walkRecords).arg(what);
        if (failed)
            return tr("To Panel failed: %1 %2")
                .arg(m_walkError.isEmpty() ? tr("a run was refused.") : asSentence(m_walkError), sent);
        if (m_bWalkCancelled)
            return tr("To Panel cancelled: %1").arg(sent);
        if (!m_walkUnsent.isEmpty() && m_walkRecords == 0)
            return tr("To Panel done: %1 holds nothing to send; the panel keeps what it holds.").arg(what);
        if (!m_walkUnsent.isEmpty())
            return tr("To Panel done: %1 sent (%2 record(s)); nothing to send for %3.")
                .arg(what)
                .arg(m_walkRecords)
                .arg(m_walkUnsent.join(QStringLiteral(", ")));
        return tr("To Panel done: %1 sent (%2 record(s)).").arg(what).arg(m_walkRecords);
    }
    const QString stored = m_walkStored == 0 ? tr("Nothing was stored.")
                                             : tr("%1 part(s) of %2 were stored before it stopped.").arg(m_walkStored).arg(what);
    if (failed && m_walkError.isEmpty() && !m_walkRefusal.isEmpty())
        return tr("To PC failed: nothing of %1 is stored: %2.").arg(what, m_walkRefusal);
    if (failed)
        return tr("To PC failed: %1 %2")
            .arg(m_walkError.isEmpty() ? tr("the project refused to store it.") : asSentence(m_walkError), stored);
    if (m_bWalkCancelled)
        return tr("To PC cancelled: %1").arg(stored);
    // Of the records compared with the project's: how many the panel gave
    // back as the project holds them, and how many it changed.
    if (m_walkKept + m_walkChanged > 0)
        return tr("To PC done: %1 read and stored (%2 record(s): %3 kept as stored, %4 changed by the panel).")
            .arg(what)
            .arg(m_walkRecords)
            .arg(m_walkKept)
            .arg(m_walkChanged);
    return tr("To PC done: %1 read and stored (%2 record(s)).").arg(what).arg(m_walkRecords);
}

void MainWindow::restoreChosen(const TreeNode& place, bool reload)
{
    if (reload) {
        // A fresh node: what the table shows is what the database now holds.
        if (QTreeWidgetItem* item = ui->tree->itemOf(&place))
            ui->tree->selectItem(item);
        return;
    }
    if (QTreeWidgetItem* item = ui->tree->itemOf(m_pCurNode))
        ui->tree->setCurrentItem(item);
    if (m_pCurNode && m_viewProcessFactory->getCurTreeNode() != m_pCurNode)
        m_viewProcessFactory->sltRecvNode(m_pCurNode);
}

void MainWindow::closeIfAsked()
{
    if (!m_bCloseAfterWalk)
        return;
    m_bCloseAfterWalk = false;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!InputBlocker::isBlocked(this)) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The walk runs inside a button's slot: the window may close only once
    // it has returned, or the walk would go on (and wait for answers) with
    // no window.
    event->ignore();
    if (m_bCloseAfterWalk)
        return;
    const auto answer = QMessageBox::question(this, tr("Close"),
                                              tr("A transfer is running. Cancel it and close the window?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (!InputBlocker::isBlocked(this)) {
        // It ended while the question was open.
        event->accept();
        QMainWindow::closeEvent(event);
        return;
    }
    m_bCloseAfterWalk = true;
    // As the Cancel button: the walk and an export's writer stop.
    m_progressDlg.setCancelStatus();
    sltRecvCanceled();
}

void MainWindow::uploadBranch(TreeNode* node)
{
    // The whole walk is one transaction: a walk that fails or is cancelled
    // stores nothing of it, not even the nodes it finished before.
    m_bWalkFailed = false;
    const QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection(), false);
    DbTransaction::Scope tx(db);
    transNodeData(node, false);
    const bool whole = !m_bWalkFailed && !m_pTransfer->getCancelState();
    if (whole && tx.commit())
        return;
    if (whole && m_walkError.isEmpty())
        m_walkError = tr("nothing of %1 is stored: %2.").arg(m_walkWhat, tx.refusal());
    tx.rollback();
    m_walkStored = 0;
    m_walkKept = 0;
    m_walkChanged = 0;
    // The managers and items still hold what was undone: both are loaded
    // again from the database, and the node is shown afresh.
    ui->tree->reloadNode(node);
}

IOPTR MainWindow::getIO(int nPanelType)
{
    if (m_pCurNode && m_pCurNode->type == bran_zone) {
        zoneSelectDlg dlg(this, m_project);
        if (dlg.exec() != QDialog::Accepted)
            return IOPTR();
        m_pCurNode->nPanelId = dlg.getPanelId();
        m_pCurNode->nPanelType = dlg.getPanelType();
        nPanelType = dlg.getPanelType();
        // The zones come back as the chosen panel's family answers them.
        if (m_pCurNode->pManager)
            m_pCurNode->pManager->setPanelType(nPanelType);
    }
    if (nPanelType == Lumox_LPCB) {
        hostSelectDlg dlg;
        if (dlg.exec() != QDialog::Accepted)
            return IOPTR();
        const IOPTR io = m_factory.initIO(QVariant::fromValue(dlg.getCurAddr()), Lumox_LPCB);
        if (!io) {
            m_bLinkFailed = true;
            QMessageBox::warning(this, tr("warning"), tr("The link could not be opened."));
        }
        return io;
    }
    comSelectDlg dlg(this, nPanelType);
    if (dlg.exec() != QDialog::Accepted)
        return IOPTR();
    const IOPTR io = m_factory.initIO(QVariant::fromValue(dlg.getCurAddr()), nPanelType);
    if (!io) {
        m_bLinkFailed = true;
        const QString why = m_factory.lastError();
        QMessageBox::warning(this, tr("warning"),
                             why.isEmpty() ? tr("COM open error!") : tr("COM open error!") + QLatin1Char('\n') + why);
    }
    return io;
}

int MainWindow::shownFormulaType() const
{
    // The graphic formula page stands first in the editor area and tells
    // which formula type it shows; any other editor shows none, nor does a
    // page left from an earlier node (it edits another manager).
    QLayout* layout = ui->widget->layout();
    QWidget* editor = layout && layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    const auto* page = qobject_cast<QWidgetFormula*>(editor);
    if (!page || !m_pCurNode || page->getManager() != m_pCurNode->pManager.data())
        return FormulaType_Unkown;
    return page->getCurFormulaType();
}

void MainWindow::transNodeData(TreeNode* node, bool bDownload)
{
    if (!node || m_pTransfer->getCancelState() || m_bWalkFailed)
        return;
    m_pTransfer->setPanelInfo(node->nPanelId, node->nPanelType);
    const QMap<int, QList<QVariant>> payload = getTransData(node);
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        if (it.value().isEmpty() && it.key() != bran_root && node->type != bran_formula
            && node->type != bran_panel) {
            if (bDownload)
                noteNothingSent(node);
            continue;
        }
        if (sendsNothingItself(node)) {
            qDebug("no need updownload!");
        } else if (bDownload && it.value().isEmpty() && node->type == bran_formula && isSerialPanel(node->nPanelType)) {
            // The serial families clear their formulas only ahead of new
            // ones: with none there is nothing to send, which is no fault.
            noteNothingSent(node);
        } else {
            if (!runEntry(node, it.key(), it.value(), bDownload))
                return;
            if (bDownload && node->type == bran_zcb && !m_pTransfer->getCancelState())
                noteUnsentKeys(node);
        }
        if (!bDownload) {
            TreeNode* next = ui->tree->updateCurNode(node);
            if (!next)
                return;
            // A rebuilt top node replaces the current one, so that Cancel
            // reaches the managers being walked.
            if (node == m_pCurNode && next != node)
                setCurNode(next);
            node = next;
        }
        walkChildren(node, bDownload);
    }
}

void MainWindow::walkChildren(TreeNode* node, bool bDownload)
{
    // A copy: the list holds the children alive while they are walked.
    const QList<QSharedPointer<TreeNode>> children = node->children;
    for (const QSharedPointer<TreeNode>& child : children) {
        // Shown first: a child's row range is taken from its own table.
        m_viewProcessFactory->sltRecvNode(child.data());
        if (child->type != bran_log)
            transNodeData(child.data(), bDownload);
    }
}

bool MainWindow::runEntry(TreeNode* node, int branch, const QList<QVariant>& list, bool bDownload)
{
    m_pTransfer->setSendData(list, eumTreeBranchType(branch), bDownload);
    const QStringList unsent = m_pTransfer->unsentZones(list, eumTreeBranchType(branch));
    const int sent = list.size() - unsent.size();
    if (!unsent.isEmpty())
        noteUnsentZones(unsent, bDownload);
    if (sent == 0 && !unsent.isEmpty()) {
        // No row is one the panel can hold: nothing to send or ask for, no fault.
        if (bDownload)
            noteNothingSent(node);
        return true;
    }
    if (!m_pTransfer->checkUpdownloadData())
        return false;
    initProgressDlg(0, m_pTransfer->getNeededRecvCount(), getTransProgressText(node, bDownload, false), false);
    endRun();
    if (!bDownload)
        connectUpload(node);
    m_bTransFinished = false;
    setNodeCancelState(node, false);
    m_pTransfer->setCancelState(false);
    // Shown again for every run: an error or Escape may have hidden it.
    m_progressDlg.show();
    m_bWaiting = true;
    m_pTransfer->send();
    waitForRun();
    m_bWaiting = false;
    endRun();
    if (m_bTransFinished && !m_pTransfer->getCancelState()) {
        if (bDownload)
            m_walkRecords += sent;
        else if (!m_bWalkFailed)
            ++m_walkStored;
    }
    return true;
}

void MainWindow::waitForRun()
{
    while (!m_bTransFinished && !m_pTransfer->getCancelState()) {
        QEventLoop loop;
        m_waitLoop = &loop;
        // A timer of the slice's own: a single shot timer would outlive the
        // loop by up to a second, one more for every run of a walk.
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(1000);
        const int result = loop.exec();
        m_waitLoop = nullptr;
        // The application is quitting: no loop runs any more, so no answer
        // can come and the wait would spin. The walk ends as cancelled.
        if (result < 0)
            sltRecvCanceled();
    }
}

void MainWindow::quitWait()
{
    // The end of a run is seen at once, not at the end of the slice.
    if (m_waitLoop)
        m_waitLoop->quit();
}

void MainWindow::connectUpload(TreeNode* node)
{
    dbManager* manager = node ? node->pManager.data() : nullptr;
    if (!manager)
        return;
    const QPointer<dbManager> target(manager);
    const QString caption = nodeCaption(node);
    // The answers reach this manager for this run only: a manager left
    // behind must not import a later run's answers.
    m_runConnections << connect(m_pTransfer.data(), &transfer::sigSendAllRecvData, this,
                                [this, target, caption](QList<EventPtr> list) {
                                    if (target)
                                        target->sltRecvAllData(list);
                                    // What the import did not take as the panel gave it.
                                    if (target)
                                        m_walkNotes << target->importResult().notes;
                                    // The records stored, not the answers:
                                    // heartbeats and card answers store none.
                                    if (tallying() && target) {
                                        m_walkRecords += target->importResult().stored;
                                        const UploadTally tally = target->importResult().tally;
                                        m_walkKept += tally.kept;
                                        m_walkChanged += tally.changed;
                                    }
                                    // A refused import ends the walk.
                                    if (target && target->importRefused()) {
                                        m_bWalkFailed = true;
                                        noteRefusedImport(caption, target->importError());
                                    }
                                    // An import that stores fewer records than
                                    // announced never fills the bar: the run
                                    // ends with it all the same.
                                    endRun();
                                    m_bTransFinished = true;
                                    quitWait();
                                    // A dialog's upload has ended: its port is let go.
                                    if (!m_bWalking)
                                        m_factory.releaseLater();
                                    endDialogRun();
                                });
    m_runConnections << connect(manager, &dbManager::sigSendSaveProcess, &m_progressDlg, &progressDlg::setValue);
}

void MainWindow::endRun()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_runConnections))
        disconnect(connection);
    m_runConnections.clear();
}

void MainWindow::noteUnsentZones(const QStringList& numbers, bool bDownload)
{
    const QString line = ZoneNumber::outsideNote(m_pTransfer->panelType(), numbers, bDownload);
    qWarning().noquote() << line;
    m_walkNotes << line;
}

void MainWindow::noteUnsentKeys(TreeNode* node)
{
    const dbManager* manager = node->pManager.data();
    const QStringList keys = orderedKeys(manager);
    QStringList unsent;
    for (int row = KeysSent; row < keys.size(); ++row) {
        const HKPtr key = manager->m_mapData.value(keys.at(row)).value<HKPtr>();
        if (key && key->keyDefineType != HK_UNDEFINE)
            unsent << QString::number(key->id);
    }
    if (unsent.isEmpty())
        return;
    const QString line = tr("ZCP%1: keys %2 not sent, the panel takes keys 1 to %3")
                             .arg(node->id)
                             .arg(unsent.join(QStringLiteral(", ")))
                             .arg(KeysSent);
    qWarning().noquote() << line;
    m_walkNotes << line;
}

void MainWindow::noteNothingSent(TreeNode* node)
{
    // Named with its controller: every controller has a C&E and a Repeater.
    const QTreeWidgetItem* item = ui->tree->itemOf(node);
    QString place = item ? item->text(0) : nodeCaption(node);
    const QTreeWidgetItem* controller = item;
    while (controller && controller->parent() && controller->parent()->parent())
        controller = controller->parent();
    if (controller && controller != item)
        place = tr("%1 of %2").arg(place, controller->text(0));
    m_walkUnsent << (item ? item->text(0) : place);
    QString line;
    switch (node->type) {
    case bran_formula:
        line = tr("%1: no formulas to send. This panel clears its formulas only when new ones are sent, so it keeps "
                  "the formulas it holds.");
        break;
    case bran_repeater: line = tr("%1: no repeaters to send; the panel keeps the repeaters it holds."); break;
    case bran_zcb: line = tr("%1: no keys to send; the panel keeps the keys it holds."); break;
    case bran_group: line = tr("%1: no group settings to send; the panel keeps the settings it holds."); break;
    case bran_loop: line = tr("%1: no devices to send; the panel keeps the devices it holds."); break;
    case bran_zone: line = tr("%1: no zones to send; the panel keeps the zones it holds."); break;
    default: line = tr("%1: nothing to send; the panel keeps what it holds."); break;
    }
    line = line.arg(place);
    qDebug().noquote() << line;
    m_walkNotes << line;
}

void MainWindow::sltExternTrans(TreeNode* node, QList<QVariant> list, bool bDownload)
{
    if (!node || InputBlocker::isBlocked(this))
        return;
    // What a dialog could not read is neither sent nor stored over.
    if (unreadNode(node)) {
        QMessageBox::critical(this, tr("Error"),
                              (bDownload ? tr("To Panel: %1.") : tr("To PC: %1.")).arg(unreadText(node)));
        return;
    }
    if (list.isEmpty())
        return;
    if (!bDownload && refuseReadOnlyUpload())
        return;
    setCurNode(node);
    if (node->pManager)
        node->pManager->setCancelState(false);
    const IOPTR io = getIO(node->nPanelType);
    if (!io)
        return;
    if (bDownload) {
        SendTexts texts;
        texts.check(node->nPanelType, node->type, list);
        if (!askSendTexts(texts)) {
            m_factory.release();
            return;
        }
    }
    endRun();
    if (!bDownload)
        connectUpload(node);
    m_pTransfer->setIO(io);
    m_pTransfer->setPanelInfo(node->nPanelId, node->nPanelType);
    m_pTransfer->setSendData(list, node->type, bDownload);
    if (!m_pTransfer->checkUpdownloadData()) {
        endRun();
        m_factory.release();
        return;
    }
    initProgressDlg(0, m_pTransfer->getNeededRecvCount(), bDownload ? tr("Downloading") : tr("Uploading"), true);
    m_progressDlg.show();
    // The run ends in a slot: its end line counts as a walk's does.
    resetWalkTally(nodeCaption(node));
    m_bDialogRun = true;
    m_bDialogDownload = bDownload;
    m_dialogRecords = list.size();
    m_pTransfer->send();
}

void MainWindow::on_btnLang_clicked()
{
    CodeSelectDlg dialog(this);
    dialog.exec();
}

void MainWindow::on_btnNetMode_clicked()
{
    NetModeDlg dialog(this);
    dialog.exec();
}

void MainWindow::initBtns()
{
    auto* menu = new QMenu(this);
    const struct
    {
        const char* icon;
        const char* text;
        void (MainWindow::*slot)();
    } entries[] = {{":/image/pNew.png", QT_TR_NOOP("New project"), &MainWindow::sltPrjNew},
                   {":/image/pOpen.png", QT_TR_NOOP("Open project"), &MainWindow::sltPrjOpen},
                   {":/image/pSave.png", QT_TR_NOOP("Save as project"), &MainWindow::sltPrjSaveAs},
                   {":/image/pClose.png", QT_TR_NOOP("Close project"), &MainWindow::sltPrjClose}};
    QList<QPair<QAction*, QString>> icons;
    for (const auto& entry : entries) {
        auto* action = new QAction(QStringLiteral("\t") + tr(entry.text), this);
        connect(action, &QAction::triggered, this, entry.slot);
        menu->addAction(action);
        icons.append({action, QLatin1String(entry.icon)});
    }
    // Nothing shows the icons before the menu opens: they are read then,
    // not at start.
    connect(menu, &QMenu::aboutToShow, this, [icons] {
        for (const auto& icon : icons) {
            if (icon.first->icon().isNull())
                icon.first->setIcon(QIcon(icon.second));
        }
    });
    ui->btnPrj->setMenu(menu);
    ui->btnPrj->setPopupMode(QToolButton::InstantPopup);
}

void MainWindow::makePrjMsgBox(fileManager::errorCode e)
{
    static const char* const texts[] = {nullptr,
                                        QT_TR_NOOP("Directory already exist"),
                                        QT_TR_NOOP("Directory not exist"),
                                        QT_TR_NOOP("Can't make directory"),
                                        QT_TR_NOOP("Can't copy file"),
                                        QT_TR_NOOP("Can't create file"),
                                        QT_TR_NOOP("Can't modify file"),
                                        QT_TR_NOOP("Can't open file")};
    const int code = static_cast<int>(e);
    if (code <= 0 || code >= int(sizeof(texts) / sizeof(texts[0])))
        return;
    QMessageBox::warning(this, tr("warning"), tr(texts[code]), QMessageBox::Ok);
}

QString MainWindow::projectUnread()
{
    // A project the store would not let us read is said so in the one box
    // of the open, and shown read-only: never as an empty project.
    const bool read = m_project->isRead();
    if (!read) {
        // A tree without the controllers that could not be read would be
        // the tree of an empty project: none is shown.
        leaveProject();
        ui->tree->clear();
    }
    ui->tableView->setEnabled(read);
    ui->widget->setEnabled(read);
    if (read)
        return QString();
    return tr("The project could not be read: %1").arg(m_project->readRefusal());
}

QString MainWindow::refusedSeedsText()
{
    // A rebuild writes what the layout needs and lacks; a refused write is
    // told, and the project stays open as it is stored. A refused read of
    // the layout is told too: the tree is not that of an empty project.
    QStringList lines;
    // A project that could not be read at all is told as such, once.
    const QString unread = ui->tree->takeUnreadLayout();
    if (m_project->isRead())
        lines << unread;
    const QStringList refused = ui->tree->takeSeedRefusals();
    if (!refused.isEmpty())
        lines << tr("The project could not store what its layout needs: %1. It is shown as stored.")
                     .arg(refused.join(QStringLiteral("; ")));
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

void MainWindow::sltSeedsRefused()
{
    // Queued: the rebuild may come from within an edit, which a box would
    // interrupt. A walk says it at its end, with its other notes.
    if (m_bWalking || InputBlocker::isBlocked(this))
        return;
    const QString text = refusedSeedsText();
    if (!text.isEmpty())
        QMessageBox::warning(this, tr("warning"), text, QMessageBox::Ok);
}

void MainWindow::noteRefusedSeeds()
{
    const QString text = refusedSeedsText();
    if (!text.isEmpty())
        m_walkNotes << text;
}

void MainWindow::showProjectProblems(const QString& loadError)
{
    QStringList problems;
    if (!loadError.isEmpty())
        problems << loadError;
    problems << refusedSeedsText();
    if (!fileManager::getPrjPath().isEmpty() && loadError.isEmpty()) {
        // Once the check beside the open passed: it holds writes until then.
        if (!m_openCheck && m_project->isRead())
            problems << m_project->reconcileLogs();
        problems << config::instance()->readError();
        specManager models;
        models.initData(0, 0);
        problems << models.readError();
    }
    problems.removeAll(QString());
    if (!problems.isEmpty())
        QMessageBox::warning(this, tr("warning"), problems.join(QLatin1Char('\n')), QMessageBox::Ok);
}

QString MainWindow::nodeCaption(TreeNode* node)
{
    if (const QTreeWidgetItem* item = ui->tree->itemOf(node))
        return item->text(0);
    switch (node->type) {
    case bran_root: return tr("The project");
    case bran_devtype: return tr("the device types");
    case bran_spec: return tr("the device models");
    default: return getTransProgressText(node, false, false).section(QLatin1Char(' '), 1);
    }
}

void MainWindow::noteRefusedImport(const QString& caption, const QString& why)
{
    // The project refused it: the panel's answers were whole.
    const QString reason = why.isEmpty() ? tr("the project refused to store it") : why;
    // Within a walk nothing of the whole walk is stored: the chosen node is named.
    const QString line = tr("Nothing of %1 is stored: %2").arg(m_bWaiting ? m_walkWhat : caption, reason);
    if (m_walkRefusal.isEmpty())
        m_walkRefusal = reason;
    qWarning().noquote() << line;
    // Within a walk the line joins the walk's end message; a dialog's own
    // transfer has none, so it is told at once.
    if (m_bWaiting)
        m_walkNotes << line;
    else
        QMessageBox::warning(this, tr("Note"), line);
}

// Nothing of the project left behind may stay reachable: its managers would
// work on whatever database the connection opens next.
void MainWindow::leaveProject()
{
    m_viewProcessFactory->sltRecvNode(nullptr);
    ui->tableView->setModel(nullptr);
    m_viewProcessFactory->deleteLayoutWidgets(ui->widget->layout());
    ui->widget->hide();
    ui->tree->releaseTreeNode(ui->tree->getCurTreeNode());
    sltCurNodeChanged(nullptr);
    // The duplicates found were the left project's.
    ui->widgetCodeChk->invoke({});
    ui->widgetCodeChk->hide();
}

// The project database is open on "QovCfg": load it, show its tree and its
// controller table through a root node of the window's own.
void MainWindow::showOpenedProject()
{
    m_project->initData(0, 0);
    CGlobal::instance()->setProject(m_project);
    ui->tree->setProject(m_project);
    ui->tree->loadTree();
    ui->tree->show();
    ui->tableView->show();

    QSharedPointer<TreeNode> root(new TreeNode);
    root->pManager.reset(new project(m_project, this));
    m_ownNodes << root;
    setCurNode(root.data());
    m_viewProcessFactory->sltRecvNode(root.data());
    showProjectProblems(projectUnread());
}

void MainWindow::sltPrjNew()
{
    newPrjDlg dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_project->closePrj();
    const QString name = dialog.m_strPrjName;
    const QString folder = AppDir::filePath(QStringLiteral("Projects/%1").arg(name));
    const fileManager::errorCode result = m_project->newPrj(name, dialog.m_strPrjNote);
    ProjectLock lock;
    ProjectLock::Owner owner;
    QString readOnly;
    // A project of that name that another program holds: said as for Open,
    // and it may be opened read-only.
    if (result == fileManager::DIR_EXIST && ProjectLock::hasLockFile(folder) && !lock.take(folder, &owner)
        && owner.error.isEmpty()) {
        if (askReadOnly(folder, owner, &readOnly))
            openClaimedProject(folder + QStringLiteral("/%1.prj").arg(name), lock, readOnly);
        return;
    }
    // A refused folder leaves the open project as it is, controllers included.
    if (result != fileManager::SUCCESS) {
        makePrjMsgBox(result);
        return;
    }
    if (!claimProject(folder, lock, &readOnly))
        return;
    m_project->m_mapData.clear();
    leaveProject();
    dbManager::releaseDB(dbManager::projectConnection());
    dbManager::releaseDB(logManager::logConnection());
    const QString dbFile = AppDir::filePath(QStringLiteral("Projects/%1/QovFireSystem.db").arg(name));
    if (!m_project->loadDb(dbFile, dbManager::projectConnection())) {
        QMessageBox::warning(this, tr("warning"), tr("Open database error"), QMessageBox::Ok);
        return;
    }
    adoptProject(lock, folder, readOnly);
    fileManager::setLastPrjName(folder);
    showOpenedProject();
}

void MainWindow::sltPrjOpen()
{
    QFileDialog dialog(this, tr("Project selection"), AppDir::filePath(QStringLiteral("Projects")),
                       QStringLiteral("Project(*.prj)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1) {
        QMessageBox::warning(this, tr("warning"), tr("Select one project!"), QMessageBox::Ok);
        return;
    }
    const QString file = files.first();
    // Asked before anything of the open project is left: "not at all" keeps
    // it open. A folder that is gone is refused by the open itself.
    const QString folder = file.left(file.lastIndexOf(QLatin1Char('/')));
    ProjectLock lock;
    QString readOnly;
    if (QFileInfo(folder).isDir() && !claimProject(folder, lock, &readOnly))
        return;
    openClaimedProject(file, lock, readOnly);
}

bool MainWindow::openClaimedProject(const QString& file, ProjectLock& lock, const QString& readOnly)
{
    m_project->closePrj();
    const fileManager::errorCode result = fileManager::openPrj(file);
    if (result != fileManager::SUCCESS) {
        makePrjMsgBox(result);
        return false;
    }
    leaveProject();
    // A project is known by its folder, whatever its .prj file is called.
    const QString folder = file.left(file.lastIndexOf(QLatin1Char('/')));
    if (!m_project->loadDb(folder + QStringLiteral("/QovFireSystem.db"), dbManager::projectConnection())) {
        QMessageBox::warning(this, tr("warning"), tr("Open database error"), QMessageBox::Ok);
        return false;
    }
    adoptProject(lock, folder, readOnly);
    // The whole path: a project outside the projects folder is the one
    // reopened, not one of the same name inside it.
    fileManager::setLastPrjName(QFileInfo(folder).absoluteFilePath());
    showOpenedProject();
    return true;
}

void MainWindow::sltPrjSaveAs()
{
    QFileDialog dialog(this, tr("Path selection"), AppDir::filePath(QStringLiteral("Projects")));
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    fileManager::errorCode result;
    {
        // A read-only project is copied inside a read of its database: the
        // program that writes it cannot commit half way through the copy.
        const bool readOnly = !ProjectLock::writeRefusal().isEmpty();
        QSqlQuery read(QSqlDatabase::database(dbManager::projectConnection(), false));
        const bool reading = readOnly && read.exec(QStringLiteral("BEGIN"))
            && read.exec(QStringLiteral("select count(*) from sqlite_master")) && read.next();
        result = m_project->saveAsPrj(target);
        if (reading) {
            read.finish();
            read.exec(QStringLiteral("COMMIT"));
        }
    }
    if (result == fileManager::PRJ_HELD) {
        QMessageBox::warning(this, tr("warning"),
                             ProjectLock::heldText(target, m_project->heldBy()) + QLatin1Char('\n')
                                 + tr("Save As does not replace it: nothing was copied."),
                             QMessageBox::Ok);
        return;
    }
    if (result != fileManager::SUCCESS)
        makePrjMsgBox(result);
}

void MainWindow::sltPrjClose()
{
    m_project->closePrj();
    m_factory.release();
    leaveProject();
    // Nothing of it can be changed here any more: another program may write it.
    m_projectLock.release();
    showNoProject();
    m_heldFolder.clear();
    m_releaseWatch.stop();
    ui->tree->clear();
    ui->tableView->hide();
}

void MainWindow::on_btnDeviceType_clicked()
{
    if (!m_pCurNode)
        return;
    deviceTypeDlg dialog(this, m_pCurNode->nPanelId, m_pCurNode->nPanelType);
    runNodeDialog(&dialog);
}

void MainWindow::on_btnModuleType_clicked()
{
    moduleTypeDlg dialog(nullptr);
    runNodeDialog(&dialog);
}

// A transfer started from the dialog made its node the current node: the
// window keeps the node once the dialog is gone.
void MainWindow::runNodeDialog(nodeTransDlg* dialog)
{
    connect(dialog, &nodeTransDlg::sigMakeData, this, &MainWindow::sltExternTrans);
    dialog->exec();
    if (dialog->treeNode() && dialog->treeNode().data() == m_pCurNode)
        m_ownNodes << dialog->treeNode();
}

void MainWindow::releaseOwnNodes()
{
    for (int i = m_ownNodes.size() - 1; i >= 0; --i) {
        // The node the table or editor area shows stays too: its model reads it.
        const TreeNode* node = m_ownNodes.at(i).data();
        if (node == m_pCurNode || node == m_viewProcessFactory->getCurTreeNode())
            continue;
        // Freed once control is back in the event loop: a caller may still
        // be walking it.
        const QSharedPointer<TreeNode> held = m_ownNodes.takeAt(i);
        QMetaObject::invokeMethod(this, [held] {}, Qt::QueuedConnection);
    }
}

void MainWindow::on_btnSimulator_clicked()
{
    if (m_process)
        return;
    m_process = new QProcess(this);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MainWindow::sltSimulatorFinished);
    // Queued: a program that cannot start says so from within start(), and
    // the process object must outlive that call.
    connect(m_process, &QProcess::errorOccurred, this, &MainWindow::sltSimulatorError, Qt::QueuedConnection);
    m_process->start(AppDir::filePath(QStringLiteral("Panel_Simulator/Tovrin")), QStringList(), QIODevice::ReadWrite);
    ui->btnSimulator->setEnabled(false);
    m_process->waitForStarted(30000);
}

void MainWindow::sltSimulatorFinished()
{
    ui->btnSimulator->setEnabled(true);
    if (m_process)
        m_process->deleteLater();
    m_process = nullptr;
}

// A program that never starts sends no finished signal: back to idle here,
// or the button would stay disabled for good.
void MainWindow::sltSimulatorError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_process || m_process->state() != QProcess::NotRunning)
        return;
    sltSimulatorFinished();
    QMessageBox::warning(this, tr("warning"), tr("The simulator program can't be started"), QMessageBox::Ok);
}

void MainWindow::on_btnAbout_clicked()
{
    aboutDlg dialog(nullptr);
    dialog.exec();
}

// ---------------------------------------------------------------------------
// One program writes a project: the owner lock of the open project, and a
// project another program holds opened read-only.

bool MainWindow::claimProject(const QString& folder, ProjectLock& lock, QString* readOnly)
{
    readOnly->clear();
    m_bWatchRelease = false;
    ProjectLock::Owner owner;
    // A folder this user cannot write opens read-only; its lock is left to
    // the users who can write it.
    owner.error = ProjectLock::folderRefusal(folder);
    const bool unwritable = !owner.error.isEmpty();
    if (!unwritable && lock.take(folder, &owner)) {
        // A Save As into this folder that was cut off ends first.
        const QString finished = fileManager::finishSaveAs(folder);
        if (!finished.isEmpty())
            QMessageBox::information(this, tr("Save As completed"), finished, QMessageBox::Ok);
        return true;
    }
    if (unwritable || owner.folderUnwritable) {
        qWarning().noquote() << owner.error;
        QMessageBox::information(this, tr("Project folder read-only"),
                                 tr("The project %1 opens read-only here: %2.\nNothing can be changed or uploaded "
                                    "into it here.")
                                     .arg(QDir::toNativeSeparators(folder), owner.error),
                                 QMessageBox::Ok);
        *readOnly = ProjectLock::readOnlyReason(owner);
        return true;
    }
    return askReadOnly(folder, owner, readOnly);
}

bool MainWindow::askReadOnly(const QString& folder, const ProjectLock::Owner& owner, QString* readOnly)
{
    const QString held = ProjectLock::heldText(folder, owner);
    qWarning().noquote() << held;
    QMessageBox box(QMessageBox::Warning, owner.error.isEmpty() ? tr("Project in use") : tr("Project not writable"),
                    held + QLatin1Char('\n') + tr("Open it read-only (nothing can be changed or uploaded into it here), "
                                                  "or do not open it?"),
                    QMessageBox::Open | QMessageBox::Cancel, this);
    box.button(QMessageBox::Open)->setText(tr("Open Read-Only"));
    box.button(QMessageBox::Cancel)->setText(tr("Do Not Open"));
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Open)
        return false;
    *readOnly = ProjectLock::readOnlyReason(owner);
    // Held by another program: watched for its release.
    m_bWatchRelease = owner.error.isEmpty();
    return true;
}

void MainWindow::adoptProject(ProjectLock& lock, const QString& folder, const QString& readOnly)
{
    m_projectLock.swap(lock);
    m_strPrjFolder = folder;
    ProjectLock::setReadOnly(readOnly.isEmpty() ? QString() : folder, readOnly);
    dbManager::applyWriteRefusal(dbManager::projectConnection());
    dbManager::applyWriteRefusal(logManager::logConnection());
    m_heldFolder = !readOnly.isEmpty() && m_bWatchRelease ? folder : QString();
    m_bWatchRelease = false;
    if (m_heldFolder.isEmpty())
        m_releaseWatch.stop();
    else
        m_releaseWatch.start();
    showAccess();
}

void MainWindow::sltCheckRelease()
{
    const QString folder = m_heldFolder;
    if (folder.isEmpty() || ProjectLock::writeRefusal().isEmpty()) {
        m_releaseWatch.stop();
        return;
    }
    // Asked between the user's actions only.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || m_bWalking || m_bWaiting)
        return;
    ProjectLock lock;
    ProjectLock::Owner owner;
    if (!lock.take(folder, &owner)) {
        // Still held, maybe by another program by now: that one is named.
        const QString reason = ProjectLock::readOnlyReason(owner);
        if (owner.error.isEmpty() && reason != ProjectLock::writeRefusal()) {
            ProjectLock::setReadOnly(folder, reason);
            dbManager::applyWriteRefusal(dbManager::projectConnection());
            dbManager::applyWriteRefusal(logManager::logConnection());
            showAccess();
        }
        return;
    }
    m_releaseWatch.stop();
    m_heldFolder.clear();
    // The program that held it has closed it: no refusal names it any more.
    ProjectLock::setReadOnly(folder, tr("The project is open read-only here; open it again to write it."));
    dbManager::applyWriteRefusal(dbManager::projectConnection());
    dbManager::applyWriteRefusal(logManager::logConnection());
    showAccess();
    QMessageBox box(QMessageBox::Question, tr("Project released"),
                    tr("The project %1 is no longer open in another program.\nWrite it here now? It is read again as "
                       "it is stored.")
                        .arg(QDir::toNativeSeparators(folder)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Write Here"));
    box.button(QMessageBox::No)->setText(tr("Stay Read-Only"));
    box.setDefaultButton(QMessageBox::Yes);
    // Declined: the lock goes with `lock`, for the next program to take.
    if (box.exec() != QMessageBox::Yes || fileManager::getPrjPath() != folder)
        return;
    // The other program may have changed it: everything is read again.
    leaveProject();
    adoptProject(lock, folder, QString());
    showOpenedProject();
}

void MainWindow::showAccess()
{
    const QString refusal = ProjectLock::writeRefusal();
    const QString readOnlyMark = tr(" - read-only");
    QString title = tr("QOVDEF V4.1");
    // This window's own project: the shared last-project record may name
    // another program's by now.
    if (!m_strPrjFolder.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(m_strPrjFolder).fileName();
    if (!refusal.isEmpty())
        statusBar()->showMessage(refusal);
    else if (windowTitle().endsWith(readOnlyMark))
        statusBar()->clearMessage(); // it said the project left was read-only
    setWindowTitle(refusal.isEmpty() ? title : title + readOnlyMark);
}

void MainWindow::showNoProject()
{
    m_strPrjFolder.clear();
    if (windowTitle().endsWith(tr(" - read-only")))
        statusBar()->clearMessage();
    setWindowTitle(tr("QOVDEF V4.1"));
}

bool MainWindow::refuseReadOnlyUpload()
{
    const QString refusal = ProjectLock::writeRefusal();
    if (refusal.isEmpty())
        return false;
    const QString text = tr("To PC stores into the project: nothing was uploaded.") + QLatin1Char('\n') + refusal;
    statusBar()->showMessage(text);
    QMessageBox::warning(this, tr("Note"), text);
    return true;
}

qint64 MainWindow::projectDataVersion()
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection(), false));
    return query.exec(QStringLiteral("PRAGMA data_version")) && query.next() ? query.value(0).toLongLong() : -1;
}

bool MainWindow::refuseStaleReadOnlyNode()
{
    TreeNode* node = ui->tree->getCurTreeNode();
    if (ProjectLock::writeRefusal().isEmpty() || !node || projectDataVersion() == m_nodeDataVersion)
        return false;
    // Sending or writing what this window read before would not be what is
    // stored; the rows chosen may not be the same rows any more either.
    ui->tree->reloadNode(node);
    const QString text = tr("The other program changed the project since this node was read. It is shown again "
                            "as it is stored now; check it, then start again.");
    statusBar()->showMessage(text);
    QMessageBox::warning(this, tr("Note"), text);
    return true;
}
