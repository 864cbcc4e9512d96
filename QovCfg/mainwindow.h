#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Walk/NodeWalk.h"
#include "Walk/WalkHost.h"
#include "Dialog/progressDlg.h"
#include "Manager/ProjectSession.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <memory>

class FormCodeChkWidget;
class InputBlocker;
class PanelCompare;
class PanelCompareWindow;
class QCloseEvent;
class QProgressDialog;
class QSplitter;
class dbManager;
class nodeTransDlg;
class project;
class transfer;
class viewProcessFactory;

namespace Ui {
class MainWindow;
}

// The program's one window: the tool buttons across the top, the project
// tree at the left and, at the right, the shared table view, the editor area
// and the duplicate-device pane. It turns every tree selection into the
// state of its buttons and owns the project, the view-process factory, the
// link factory, the transfer engine and the progress dialog, and shows what
// the project's life and a walk over a node (To Panel, To PC, Export) ask
// and answer.
class MainWindow : public QMainWindow, private ProjectSession::User, private WalkHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    project* getPrj() { return m_project; }
    TreeNode* getCurNode() const { return m_pCurNode; }
    QSharedPointer<transfer> getTransfer() const { return m_pTransfer; }

    void setCurNode(TreeNode* node);
    // The walks of To Panel, To PC and Export over the selected node.
    NodeWalk* walk() const { return m_walk.get(); }

public slots:
    // A one-shot transfer asked for by a dialog; returns without waiting.
    void sltExternTrans(TreeNode* node, QList<QVariant> list, bool bDownload);

private slots:
    void on_btnDownload_clicked();
    void on_btnUpload_clicked();
    void on_btnBack_clicked();
    void on_btnCodeChk_clicked();
    void on_btnExportExcel_clicked();

    void sltCurNodeChanged(TreeNode* node);
    void sltUndoEnabled(bool enabled);

    // The setting dialogs.
    void on_btnLang_clicked();
    void on_btnNetMode_clicked();

    // The project menu.
    void sltPrjNew();
    void sltPrjOpen();
    void sltPrjSaveAs();
    void sltPrjClose();

    // The device type and device model dialogs.
    void on_btnDeviceType_clicked();
    void on_btnModuleType_clicked();

    // The panel simulator and the about box.
    void on_btnSimulator_clicked();
    void sltSimulatorFinished();
    void sltSimulatorError(QProcess::ProcessError error);
    void on_btnAbout_clicked();

    // A tree rebuild after the open could not write what the layout needs:
    // one box says what and why (a walk says it at its end instead).
    void sltSeedsRefused();

protected:
    // Closing during a walk cancels the walk first (after asking); the
    // window closes once the walk has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void fitToolButtons();
    void init();
    // Opens `folder`, the last project as init() read its record once.
    bool loadLastPrj(const QString& folder);

    // To Panel (bDownload) or To PC of the selected node.
    void startWalk(bool bDownload);
    // Compare with Panel of the selected node: read as To PC reads, stored
    // nowhere, its differences shown in a window of their own.
    void startCompare();
    // After a walk the chosen node is current, highlighted and shown again;
    // `reload`: a fresh node from the database (an upload rebuilt nodes of
    // its subtree).
    void restoreChosen(const TreeNode& place, bool reload);
    // A close asked for during a walk happens now.
    void closeIfAsked();

    void initBtns();
    // The duplicate-device pane below the table, made when a check first
    // has something to show.
    FormCodeChkWidget* codeChkPane();
    // What the project's life (ProjectSession) asks and tells.
    bool askOpenReadOnly(const QString& title, const QString& text) override;
    bool askWriteHere(const QString& text) override;
    bool askReplaceProject(const QString& text) override;
    bool askRemove(const QString& title, const QString& text) override;
    void tell(const QString& title, const QString& text, bool warning) override;
    bool showWait(const QString& text) override;
    void endWait() override;
    bool isBusy() override;
    void leaveProject() override;
    void showProject() override;
    void showAccess() override;
    void runNodeDialog(nodeTransDlg* dialog);
    void releaseOwnNodes();
    // Damaged or refused project files, in one box; nothing is written to them.
    void showProjectProblems(const QString& loadError = QString());
    // The project's refused read, for the open's box; the view kept read-only.
    QString projectUnread();
    // The layout writes of the tree's rebuilds (loadTree's seeds) the store
    // refused, for one box; empty when all were stored.
    QString refusedSeedsText();
    // The node as the user knows it: its tree caption, or what it holds.
    QString nodeCaption(TreeNode* node) override;
    // The first node of the subtree whose rows the store refused to read.
    TreeNode* unreadNode(TreeNode* node);
    // "<node> could not be read: <reason>", or empty when all of it was read.
    QString unreadText(TreeNode* node);
    // A node whose read was refused: one Error box, shown read-only.
    void guardUnreadNode(TreeNode* node, bool tell = true);
    // The user's `action` stops before asking or writing: the read of its
    // node was refused (`unread`, as unreadText says it). Its one box; no
    // action: the box of a node shown read-only.
    void refuseUnreadAction(const QString& unread, const QString& action);
    // The current node, read again first when its read was refused before;
    // `refusal` gets why, when it is refused again.
    TreeNode* readCurNodeAgain(QString* refusal);
    // The current node, read again where its read was refused, made current
    // for an action; null when there is none.
    TreeNode* takeCurNode(QString* unread);

    // In a read-only project To PC is refused with one message: true then.
    bool refuseReadOnlyUpload();
    // In a read-only project To Panel and export act on what is stored: when
    // the other program changed the project since the chosen node was read,
    // the node is read again and shown, the user is told, and true is
    // returned (nothing is sent or written).
    bool refuseStaleReadOnlyNode();

    // What a walk asks of the window.
    TreeNode* currentNode() const override { return m_pCurNode; }
    void makeCurrent(TreeNode* node) override { setCurNode(node); }
    void showNode(TreeNode* node) override;
    QList<int> selectedRows(TreeNode* node, int rows) override;
    int shownFormulaType(TreeNode* node) override;
    QString treeCaption(TreeNode* node) override;
    QString controllerCaption(TreeNode* node) override;
    TreeNode* rebuiltNode(TreeNode* node) override;
    void reloadNode(TreeNode* node) override;
    bool chooseZonePanel(int* panelId, int* panelType) override;
    bool chooseLinkAddress(int panelType, QVariant* address) override;
    bool askSendTexts(const QString& question) override;
    bool askExportMode(const QString& fileName, bool* replace) override;
    void showBox(BoxKind kind, const QString& title, const QString& text) override;
    void showEndLine(const QString& line) override;
    void holdInput(bool hold) override;
    void progressStart(int min, int max, const QString& text, bool autoClose) override;
    void progressShow(bool raise) override;
    void progressHide() override;
    void progressMaximum(int max) override;
    void progressValue(int value) override;
    void progressWaiting(const QString& text) override;
    void progressSilence(int seconds) override;

    Ui::MainWindow* ui;
    project* m_project;
    viewProcessFactory* m_viewProcessFactory = nullptr;
    QSharedPointer<transfer> m_pTransfer;
    progressDlg m_progressDlg;
    TreeNode* m_pCurNode;
    QSplitter* m_hSplitter;
    QSplitter* m_vSplitter;
    QSplitter* m_mainSplitter;
    FormCodeChkWidget* m_codeChk = nullptr;
    QProcess* m_process;
    // The project's life: its lock, read-only, open, close, Save As.
    ProjectSession* m_session = nullptr;
    // A Save As waiting for another program's database, with its Cancel.
    std::unique_ptr<QProgressDialog> m_saveAsWait;
    IOFactory m_factory;
    // The manager whose undo signal drives Back.
    QPointer<dbManager> m_undoSource;
    bool m_bCloseAfterWalk = false;
    // The walks over the selected node; gone before the engine, the links
    // and the progress dialog it uses.
    std::unique_ptr<NodeWalk> m_walk;
    // Compare with Panel and its window, made at its first use.
    std::unique_ptr<PanelCompare> m_compare;
    QPointer<PanelCompareWindow> m_compareWindow;
    // The window's input while a walk holds it.
    std::unique_ptr<InputBlocker> m_walkHold;

    // Nodes the window made or took over (the root node of a project just
    // created or opened, a type dialog's node after its transfer), held
    // while one of them is the current node or the one shown.
    QList<QSharedPointer<TreeNode>> m_ownNodes;
};

#endif // MAINWINDOW_H
