#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Dialog/progressDlg.h"
#include "Manager/fileManager.h"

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

class SendTexts;
class ProjectDbGuard;
class QCloseEvent;
struct ExportRun;
class QEventLoop;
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
// link factory, the transfer engine and the progress dialog.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    project* getPrj() { return m_project; }
    TreeNode* getCurNode() const { return m_pCurNode; }
    QSharedPointer<transfer> getTransfer() const { return m_pTransfer; }

    void setCurNode(TreeNode* node);

    // What a walk visits of a node: entries by branch, in ascending branch
    // order, each with its rows of the node's table. A null node is the
    // current node.
    QList<int> getRange(TreeNode* node);
    QMap<int, QList<QVariant>> getTransData(TreeNode* node);
    QString getTransProgressText(TreeNode* node, bool bDownload, bool bSave);
    void initProgressDlg(int min, int max, const QString& text, bool bAutoClose);
    void setNodeCancelState(TreeNode* node, bool bCancel);

    // The transfer drive: To Panel and To PC from the selected node. A walk
    // (the button's slot) holds the window's input until it ends.
    IOPTR getIO(int nPanelType);
    void transNodeData(TreeNode* node, bool bDownload);

public slots:
    void sltRecvCanceled();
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
    void sltUploadCount(int count);
    void sltTransFinished();
    void sltTransError(const QString& text);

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

    // The end of the check of the last project, made beside its open.
    void sltOpenChecked(bool sound, const QString& why);
    // A tree rebuild after the open could not write what the layout needs:
    // one box says what and why (a walk says it at its end instead).
    void sltSeedsRefused();
    // A project open read-only while another program held it: once that
    // program let it go, the user is offered to write it here.
    void sltCheckRelease();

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
    // A recorded last project that is gone is said at start.
    void reportMissingLastPrj(const QString& folder);

    // What a walk visits of a node: entries by branch, in ascending branch
    // order, each with its rows of the node's table.
    // Whether an existing file gets the sheets added or is replaced by a
    // new workbook; false when the user cancels.
    bool askExportMode(const QString& fileName, bool* replace);
    // Writes the node and its descendants into the walk's workbook; false
    // when the walk ends early (a cancel).
    bool exportToExcel(TreeNode* node, ExportRun& run);
    // One node's own sheets; a node with nothing to export is passed over.
    bool exportNode(TreeNode* node, ExportRun& run);
    // Saves the walk's workbook and says how the export ended.
    void finishExport(ExportRun& run, const QString& fileName);

    void runWalk(bool bDownload);
    // Before a download: the stored texts the receiving family would show
    // otherwise (cut, characters it cannot carry) are listed in one question,
    // Send or Cancel; true when there are none or the user chose Send.
    bool confirmSentTexts(TreeNode* node);
    void collectSentTexts(TreeNode* node, bool top, SendTexts* texts);
    bool askSendTexts(const SendTexts& texts);
    // The upload walk of a node with children, in one transaction.
    void uploadBranch(TreeNode* node);
    void walkChildren(TreeNode* node, bool bDownload);
    bool runEntry(TreeNode* node, int branch, const QList<QVariant>& list, bool bDownload);
    void waitForRun();
    void quitWait();
    void connectUpload(TreeNode* node);
    void endRun();
    int shownFormulaType() const;
    void noteUnsentZones(const QStringList& numbers, bool bDownload);
    void noteUnsentKeys(TreeNode* node);
    // A node of a download with nothing of its own to send: the panel keeps
    // what it holds of that kind, which the walk's end says.
    void noteNothingSent(TreeNode* node);
    // The one line a walk ends with: done, cancelled or failed, and what.
    QString walkEndLine(bool bDownload, const QString& what) const;
    // Starts the end line's counts of a walk or a dialog's run.
    void resetWalkTally(const QString& what);
    // A walk or a dialog's run is counting its records.
    bool tallying() const { return m_bWalking || m_bDialogRun; }
    // A dialog's run has ended: its end line is shown.
    void endDialogRun();
    // After a walk the chosen node is current, highlighted and shown again;
    // `reload`: a fresh node from the database (an upload rebuilt nodes of
    // its subtree).
    void restoreChosen(const TreeNode& place, bool reload);
    // A close asked for during a walk happens now.
    void closeIfAsked();

    void initBtns();
    void makePrjMsgBox(fileManager::errorCode e);
    void leaveProject();
    void showOpenedProject();
    void runNodeDialog(nodeTransDlg* dialog);
    void releaseOwnNodes();
    // Damaged or refused project files, in one box; nothing is written to them.
    void showProjectProblems(const QString& loadError = QString());
    // The project's refused read, for the open's box; the view kept read-only.
    QString projectUnread();
    // The layout writes of the tree's rebuilds (loadTree's seeds) the store
    // refused, for one box; empty when all were stored.
    QString refusedSeedsText();
    // The refused layout writes of a walk's rebuilds join its end notes.
    void noteRefusedSeeds();
    // A refused upload import: nothing of it is stored, the user is told why.
    void noteRefusedImport(const QString& caption, const QString& why);
    // The node as the user knows it: its tree caption, or what it holds.
    QString nodeCaption(TreeNode* node);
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

    // Takes the owner lock of `folder` into `lock`. When another program
    // holds it, one box names that program and offers to open the project
    // read-only (`readOnly` then holds the reason every write is refused
    // with) or not at all (false).
    bool claimProject(const QString& folder, ProjectLock& lock, QString* readOnly);
    // The box of claimProject for a project `owner` holds.
    bool askReadOnly(const QString& folder, const ProjectLock::Owner& owner, QString* readOnly);
    // The project of `folder` is open: its lock becomes the window's (the
    // lock of the project left goes with `lock`), and its connections write
    // or not as `readOnly` says.
    void adoptProject(ProjectLock& lock, const QString& folder, const QString& readOnly);
    // The window's title names the open project and says when it is
    // read-only; the status line says why.
    void showAccess();
    // No project is open any more (closed, or left after its check).
    void showNoProject();
    // In a read-only project To PC is refused with one message: true then.
    bool refuseReadOnlyUpload();
    // In a read-only project To Panel and export act on what is stored: when
    // the other program changed the project since the chosen node was read,
    // the node is read again and shown, the user is told, and true is
    // returned (nothing is sent or written).
    bool refuseStaleReadOnlyNode();
    // PRAGMA data_version of the project connection: it changes whenever
    // another connection commits to the file.
    static qint64 projectDataVersion();
    // Opens the existing project `prjFile` (its folder's .prj file) with the
    // lock claimed for it; false when it is refused (the user was told).
    bool openClaimedProject(const QString& prjFile, ProjectLock& lock, const QString& readOnly);

    Ui::MainWindow* ui;
    project* m_project;
    viewProcessFactory* m_viewProcessFactory = nullptr;
    QSharedPointer<transfer> m_pTransfer;
    progressDlg m_progressDlg;
    TreeNode* m_pCurNode;
    QSplitter* m_hSplitter;
    QSplitter* m_vSplitter;
    QSplitter* m_mainSplitter;
    QProcess* m_process;
    // Checks the last project beside its open until it passed.
    ProjectDbGuard* m_openCheck = nullptr;
    // The owner lock of the open project; not held when it is read-only.
    ProjectLock m_projectLock;
    // The folder of the project this window writes (or reads when it is
    // read-only); empty when none is open.
    QString m_strPrjFolder;
    // projectDataVersion() when the current node of a read-only project was read.
    qint64 m_nodeDataVersion = 0;
    bool m_bTransFinished = false;
    IOFactory m_factory;
    // The manager whose undo signal drives Back.
    QPointer<dbManager> m_undoSource;
    // The transfer drive's state.
    bool m_bWaiting = false;
    bool m_bWalkFailed = false; // an import of the walk was refused
    QEventLoop* m_waitLoop = nullptr;
    // The connections of one upload run, undone when the run ends.
    QList<QMetaObject::Connection> m_runConnections;
    // Lines for the message at the end of a walk.
    QStringList m_walkNotes;
    // What the running walk did, for its end line.
    bool m_bWalking = false;
    bool m_bWalkCancelled = false;
    QString m_walkError;
    QString m_walkRefusal; // the first refused import's reason
    QString m_walkWhat;    // the chosen node's caption
    int m_walkRecords = 0;
    int m_walkStored = 0;       // upload runs whose answers were stored
    QStringList m_walkUnsent;   // download: the nodes that had nothing to send
    int m_walkKept = 0;         // records uploaded as the project held them
    int m_walkChanged = 0;      // records uploaded with a value the panel changed
    bool m_bLinkFailed = false; // getIO: a link was chosen but did not open
    bool m_bCloseAfterWalk = false;
    // A type dialog's own run is under way (it ends in a slot, not in a walk).
    bool m_bDialogRun = false;
    bool m_bDialogDownload = false;
    int m_dialogRecords = 0; // the records the dialog's download sends

    // The read-only project another program held, watched for its release.
    QTimer m_releaseWatch;
    QString m_heldFolder;
    bool m_bWatchRelease = false; // set by askReadOnly for adoptProject

    // Nodes the window made or took over (the root node of a project just
    // created or opened, a type dialog's node after its transfer), held
    // while one of them is the current node or the one shown.
    QList<QSharedPointer<TreeNode>> m_ownNodes;
};

#endif // MAINWINDOW_H
