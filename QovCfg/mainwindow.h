#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Dialog/progressDlg.h"

#include <QMainWindow>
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

    void sltCurNodeChanged(TreeNode* node);
    void sltUndoEnabled(bool enabled);
    void sltUploadCount(int count);
    void sltTransFinished();
    void sltTransError(const QString& text);

private:
    void initUI();
    void init();
    bool loadLastPrj();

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
