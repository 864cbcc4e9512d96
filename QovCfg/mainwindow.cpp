#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "COM/ProjectLock.h"
#include "FormCodeChkWidget.h"
#include "Comm/transfer.h"
#include "Dialog/CodeSelectDlg.h"
#include "Dialog/comSelectDlg.h"
#include "Dialog/hostSelectDlg.h"
#include "UI/AddOrReplaceBox.h"
#include "Dialog/NetModeDlg.h"
#include "Dialog/newPrjDlg.h"
#include "Dialog/zoneSelectDlg.h"
#include "Manager/dbManager.h"
#include "Manager/formulaExManager.h"
#include "Manager/logManager.h"
#include "Manager/project.h"
#include "Manager/specManager.h"
#include "UI/About/aboutDlg.h"
#include "UI/CompareAction.h"
#include "UI/PanelCompareWindow.h"
#include "Walk/PanelCompare.h"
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
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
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
    // The lock and the read-only state go with the session, which goes
    // with the window.
    delete m_session;
    m_session = nullptr;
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
    // A page larger than a laptop screen scrolls in the window.
    m_vSplitter->addWidget(new EditorScrollArea(ui->widget, m_vSplitter));
    m_vSplitter->setStretchFactor(0, 4);
    m_vSplitter->setStretchFactor(1, 0);

    m_hSplitter->addWidget(ui->tree);
    m_hSplitter->addWidget(m_vSplitter);
    m_hSplitter->setStretchFactor(0, 1);
    m_hSplitter->setStretchFactor(1, 6);

    m_mainSplitter->addWidget(ui->widgetTitle);
    m_mainSplitter->addWidget(m_hSplitter);
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 5);

    setCentralWidget(m_mainSplitter);
    const QPair<QToolButton*, const char*> icons[] = {
        {ui->btnPrj, "project"},          {ui->btnDownload, "toPanel"},   {ui->btnUpload, "toPC"},
        {ui->btnBack, "undo"},            {ui->btnCodeChk, "check"},      {ui->btnModuleType, "module"},
        {ui->btnDeviceType, "deviceType"}, {ui->btnExportExcel, "Excel"}, {ui->btnSimulator, "Simulator"},
        {ui->btnLang, "LangSet"},         {ui->btnNetMode, "NetMode"},    {ui->btnAbout, "About"}};
    for (const auto& icon : icons)
        icon.first->setIcon(PixelIcon::make(QLatin1String(icon.second), {48, 96}));
    connect(new CompareAction(ui->btnUpload), &QAction::triggered, this, &MainWindow::startCompare);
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
        m_session->reportMissingLast(lastFolder);
    }
    // Connected after the open: what the open's own rebuild could not write
    // or read is told in the open's one box, a later rebuild's in a box of
    // its own.
    connect(ui->tree, &treeWidget::sigSeedsRefused, this, &MainWindow::sltSeedsRefused, Qt::QueuedConnection);
    // What the open of the last project could not read is told once the
    // window is up.
    QTimer::singleShot(0, this, [this] {
        const QString loadError = m_project->loadError();
        showProjectProblems(!loadError.isEmpty() ? loadError : projectUnread());
    });
    ui->widget->hide();

    m_pTransfer.reset(new transfer());
    m_walk.reset(new NodeWalk(this, m_pTransfer, m_factory));
    connect(&m_progressDlg, &progressDlg::sigFinished, m_walk.get(), &NodeWalk::sltTransFinished);
    connect(&m_progressDlg, &progressDlg::wasCanceled, m_walk.get(), &NodeWalk::sltRecvCanceled);
}

bool MainWindow::loadLastPrj(const QString& folder)
{
    m_project = new project();
    m_session = new ProjectSession(m_project, this, this);
    if (!m_session->openLast(folder))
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

TreeNode* MainWindow::takeCurNode(QString* unread)
{
    // A node whose read was refused is read again first.
    TreeNode* node = readCurNodeAgain(unread);
    if (node)
        setCurNode(node);
    return node;
}

void MainWindow::setCurNode(TreeNode* node)
{
    if (node != m_pCurNode && m_session)
        m_session->noteNodeRead();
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
        if (m_codeChk)
            m_codeChk->hide();
        QMessageBox::warning(this, tr("warning"),
                             tr("The devices could not be read: %1. Nothing was checked.").arg(refusal));
        return;
    }
    if (list.isEmpty()) {
        if (m_codeChk)
            m_codeChk->hide();
        QMessageBox::information(this, tr("Tips"), tr("No repeated device"));
        return;
    }
    FormCodeChkWidget* pane = codeChkPane();
    pane->invoke(list);
    pane->show();
}

FormCodeChkWidget* MainWindow::codeChkPane()
{
    if (m_codeChk)
        return m_codeChk;
    m_codeChk = new FormCodeChkWidget(m_vSplitter);
    m_codeChk->setObjectName(QStringLiteral("widgetCodeChk"));
    // Shown by the caller once it holds rows: the splitter shows what it
    // adopts unless told otherwise.
    m_codeChk->hide();
    m_vSplitter->addWidget(m_codeChk);
    m_vSplitter->setStretchFactor(2, 1);
    // An editor page that fills the area hides it again.
    m_viewProcessFactory->setCodeChkWidgetHandle(m_codeChk);
    return m_codeChk;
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
    if (fileName.isEmpty() || !m_walk->runExport(node, fileName))
        return;
    restoreChosen(TreeNode(), false);
    closeIfAsked();
}

bool MainWindow::askExportMode(const QString& fileName, bool* replace)
{
    return AddOrReplaceBox::ask(this, tr("Export Excel"), tr("the exported sheets"), fileName, replace);
}

// ---------------------------------------------------------------------------
// Transfer drive

void MainWindow::on_btnDownload_clicked()
{
    startWalk(true);
}

void MainWindow::on_btnUpload_clicked()
{
    startWalk(false);
}

void MainWindow::startWalk(bool bDownload)
{
    if (InputBlocker::isBlocked(this))
        return;
    if (bDownload ? refuseStaleReadOnlyNode() : refuseReadOnlyUpload())
        return;
    QString unread;
    TreeNode* node = takeCurNode(&unread);
    if (!node)
        return;
    // Taken before the link dialogs: a zone node takes the target panel.
    TreeNode place;
    place.type = node->type;
    place.nPanelId = node->nPanelId;
    place.id = node->id;
    // An upload through children rebuilds nodes below the chosen one.
    const bool rebuilds = !bDownload && !node->children.isEmpty();
    if (!m_walk->runWalk(node, bDownload, unread))
        return;
    restoreChosen(place, rebuilds);
    // What the walk's rebuilds could not store joins its end notes.
    m_walk->finishWalk(refusedSeedsText());
    closeIfAsked();
}

void MainWindow::startCompare()
{
    if (InputBlocker::isBlocked(this))
        return;
    // Nothing is stored: a read-only project is compared as well.
    QString unread;
    TreeNode* node = takeCurNode(&unread);
    if (!node)
        return;
    if (!m_compare)
        m_compare.reset(new PanelCompare(this, m_walk.get()));
    if (!m_compare->run(node, unread))
        return;
    restoreChosen(TreeNode(), false);
    const PanelDifferences differences(m_compare->nodes(), m_compare->cutShortBy());
    showEndLine(differences.endLine());
    if (!m_compareWindow)
        m_compareWindow = new PanelCompareWindow(this);
    m_compareWindow->showResult(differences, ui->tree, ui->widgetTitle);
    closeIfAsked();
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
    // As the Cancel button: the walk and an export's writer stop; the
    // answer of a record on the wire is not awaited, so that the window
    // closes now.
    m_progressDlg.setCancelStatus();
    m_walk->sltCancelAtOnce();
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
    m_walk->runDialogTransfer(node, list, bDownload);
}

// ---------------------------------------------------------------------------
// What a walk asks of the window.

void MainWindow::showNode(TreeNode* node)
{
    m_viewProcessFactory->sltRecvNode(node);
}

QList<int> MainWindow::selectedRows(TreeNode* node, int rows)
{
    QAbstractItemModel* model = ui->tableView->model();
    QSet<int> selected;
    if (m_viewProcessFactory->showsTableOf(node) && model && model->rowCount() == rows) {
        for (const QModelIndex& index : ui->tableView->selectionModel()->selectedIndexes())
            selected.insert(index.row());
    }
    return selected.values();
}

int MainWindow::shownFormulaType(TreeNode* node)
{
    // The graphic formula page stands first in the editor area and tells
    // which formula type it shows; any other editor shows none, nor does a
    // page left from an earlier node (it edits another manager).
    QLayout* layout = ui->widget->layout();
    QWidget* editor = layout && layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    const auto* page = qobject_cast<QWidgetFormula*>(editor);
    if (!page || !node || page->getManager() != node->pManager.data())
        return FormulaType_Unkown;
    return page->getCurFormulaType();
}

QString MainWindow::treeCaption(TreeNode* node)
{
    const QTreeWidgetItem* item = ui->tree->itemOf(node);
    return item ? item->text(0) : QString();
}

QString MainWindow::controllerCaption(TreeNode* node)
{
    const QTreeWidgetItem* item = ui->tree->itemOf(node);
    const QTreeWidgetItem* controller = item;
    while (controller && controller->parent() && controller->parent()->parent())
        controller = controller->parent();
    return controller && controller != item ? controller->text(0) : QString();
}

TreeNode* MainWindow::rebuiltNode(TreeNode* node)
{
    return ui->tree->updateCurNode(node);
}

void MainWindow::reloadNode(TreeNode* node)
{
    ui->tree->reloadNode(node);
}

bool MainWindow::chooseZonePanel(int* panelId, int* panelType)
{
    zoneSelectDlg dlg(this, m_project);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *panelId = dlg.getPanelId();
    *panelType = dlg.getPanelType();
    return true;
}

bool MainWindow::chooseLinkAddress(int panelType, QVariant* address)
{
    if (panelType == Lumox_LPCB) {
        hostSelectDlg dlg;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        *address = QVariant::fromValue(dlg.getCurAddr());
        return true;
    }
    comSelectDlg dlg(this, panelType);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *address = QVariant::fromValue(dlg.getCurAddr());
    return true;
}

bool MainWindow::askSendTexts(const QString& question)
{
    QMessageBox box(QMessageBox::Question, tr("To Panel"), question, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Ok)->setText(tr("Send"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::showBox(BoxKind kind, const QString& title, const QString& text)
{
    if (kind == CriticalBox)
        QMessageBox::critical(this, title, text);
    else if (kind == WarningBox)
        QMessageBox::warning(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

void MainWindow::showEndLine(const QString& line)
{
    statusBar()->showMessage(line);
}

void MainWindow::holdInput(bool hold)
{
    m_walkHold.reset(hold ? new InputBlocker(this) : nullptr);
}

void MainWindow::progressStart(int min, int max, const QString& text, bool autoClose)
{
    m_progressDlg.setModal(true);
    m_progressDlg.setMinimum(min);
    m_progressDlg.setMaximum(max);
    m_progressDlg.setLableText(text);
    m_progressDlg.setAutoClose(autoClose);
    m_progressDlg.setValue(min);
}

void MainWindow::progressShow(bool raise)
{
    m_progressDlg.show();
    if (raise)
        m_progressDlg.activateWindow();
}

void MainWindow::progressHide()
{
    m_progressDlg.hide();
}

void MainWindow::progressMaximum(int max)
{
    m_progressDlg.setMaximum(max);
}

void MainWindow::progressWaiting(const QString& text)
{
    m_progressDlg.setLableText(text);
    progressShow(true);
}

void MainWindow::progressSilence(int seconds)
{
    m_progressDlg.setSilence(seconds);
}

void MainWindow::progressValue(int value)
{
    m_progressDlg.setValue(value);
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
    if (m_walk->isWalking() || InputBlocker::isBlocked(this))
        return;
    const QString text = refusedSeedsText();
    if (!text.isEmpty())
        QMessageBox::warning(this, tr("warning"), text, QMessageBox::Ok);
}

void MainWindow::showProjectProblems(const QString& loadError)
{
    QStringList problems;
    if (!loadError.isEmpty())
        problems << loadError;
    problems << refusedSeedsText();
    if (!fileManager::getPrjPath().isEmpty() && loadError.isEmpty()) {
        if (m_project->isRead())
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
    default: return NodeWalk::getTransProgressText(node, false, false).section(QLatin1Char(' '), 1);
    }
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
    if (m_codeChk) {
        m_codeChk->invoke({});
        m_codeChk->hide();
    }
}

// The project database is open on "QovCfg": load it, show its tree and its
// controller table through a root node of the window's own.
void MainWindow::showProject()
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
    if (dialog.exec() == QDialog::Accepted)
        m_session->newProject(dialog.m_strPrjName, dialog.m_strPrjNote);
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
    m_session->openProject(files.first());
}

void MainWindow::sltPrjSaveAs()
{
    QFileDialog dialog(this, tr("Path selection"), AppDir::filePath(QStringLiteral("Projects")));
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_session->saveAs(dialog.selectedFiles().first());
}

void MainWindow::sltPrjClose()
{
    m_factory.release();
    leaveProject();
    m_session->close();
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
// What the project's life asks and tells goes through the window.

bool MainWindow::askOpenReadOnly(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Open | QMessageBox::Cancel, this);
    box.button(QMessageBox::Open)->setText(tr("Open Read-Only"));
    box.button(QMessageBox::Cancel)->setText(tr("Do Not Open"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Open;
}

bool MainWindow::askWriteHere(const QString& text)
{
    QMessageBox box(QMessageBox::Question, tr("Project released"), text, QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Write Here"));
    box.button(QMessageBox::No)->setText(tr("Stay Read-Only"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// A Save As question whose default is No: `yes` does it.
static bool askSaveAs(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                      const QString& no)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(yes);
    if (!no.isEmpty())
        box.button(QMessageBox::No)->setText(no);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MainWindow::askReplaceProject(const QString& text)
{
    return askSaveAs(this, tr("Save as project"), text, tr("Replace"), QString());
}

bool MainWindow::askRemove(const QString& title, const QString& text)
{
    return askSaveAs(this, title, text, tr("Remove"), tr("Keep"));
}

bool MainWindow::showWait(const QString& text)
{
    if (!m_saveAsWait) {
        m_saveAsWait.reset(new QProgressDialog(this));
        m_saveAsWait->setObjectName(QStringLiteral("saveAsWait"));
        m_saveAsWait->setWindowTitle(tr("Save as project"));
        m_saveAsWait->setWindowModality(Qt::WindowModal);
        m_saveAsWait->setRange(0, 0);
        m_saveAsWait->setMinimumDuration(0);
        m_saveAsWait->setCancelButtonText(tr("Cancel"));
        // Closed or escaped, it cancels as its button does.
        connect(m_saveAsWait.get(), &QDialog::rejected, m_saveAsWait.get(), &QProgressDialog::cancel);
    }
    if (m_saveAsWait->labelText() != text)
        m_saveAsWait->setLabelText(text);
    if (!m_saveAsWait->wasCanceled() && !m_saveAsWait->isVisible())
        m_saveAsWait->show();
    return !m_saveAsWait->wasCanceled();
}

void MainWindow::endWait()
{
    m_saveAsWait.reset();
}

void MainWindow::tell(const QString& title, const QString& text, bool warning)
{
    if (text.isEmpty())
        return;
    if (warning)
        QMessageBox::warning(this, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(this, title, text, QMessageBox::Ok);
}

bool MainWindow::isBusy()
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() || (m_walk && m_walk->isBusy());
}

void MainWindow::showAccess()
{
    const QString refusal = m_session->refusal();
    if (!refusal.isEmpty())
        statusBar()->showMessage(refusal);
    else if (windowTitle().endsWith(tr(" - read-only")))
        statusBar()->clearMessage(); // it said the project left was read-only
    setWindowTitle(m_session->title());
}

bool MainWindow::refuseReadOnlyUpload()
{
    const QString text = m_session->uploadRefusal();
    if (text.isEmpty())
        return false;
    statusBar()->showMessage(text);
    QMessageBox::warning(this, tr("Note"), text);
    return true;
}

bool MainWindow::refuseStaleReadOnlyNode()
{
    TreeNode* node = ui->tree->getCurTreeNode();
    if (!node || !m_session->changedSinceRead())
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
