#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Dialog/progressDlg.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>

class QProcess;
class QSplitter;
class dbManager;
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

private slots:
    void on_btnBack_clicked();
    void on_btnCodeChk_clicked();
    void on_btnExportExcel_clicked();
    void sltRecvCanceled();

    void sltCurNodeChanged(TreeNode* node);
    void sltUndoEnabled(bool enabled);
    void sltUploadCount(int count);
    void sltTransFinished();
    void sltTransError(const QString& text);

private:
    void initUI();
    void init();
    bool loadLastPrj();

    // What a walk visits of a node: entries by branch, in ascending branch
    // order, each with its rows of the node's table.
    QList<int> getRange(TreeNode* node);
    QMap<int, QList<QVariant>> getTransData(TreeNode* node);
    // The formula type the graphic page shows for the selected formula
    // node; 0 when no page of that node is shown.
    int shownFormulaType(TreeNode* node) const;
    QString getTransProgressText(TreeNode* node, bool bDownload, bool bSave);
    void initProgressDlg(int min, int max, const QString& text, bool bAutoClose);
    void setNodeCancelState(TreeNode* node, bool bCancel);
    // Writes the node and its descendants into the workbook; false when the
    // node's own part stopped with a message.
    bool exportToExcel(TreeNode* node, QString fileName);
    // One node's own sheets; false after its message was shown.
    bool exportNode(TreeNode* node, const QString& fileName);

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
    bool m_bTransFinished = false;
    IOFactory m_factory;
    // The manager whose undo signal drives Back.
    QPointer<dbManager> m_undoSource;
};

#endif // MAINWINDOW_H
