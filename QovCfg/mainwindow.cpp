#include "mainwindow.h"

#include "COM/CGlobal.h"
#include "Manager/project.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("QovCfg"));
    resize(1024, 700);
    reopenLastProject();
}

MainWindow::~MainWindow()
{
    if (CGlobal::instance()->getProject() == m_pPrj)
        CGlobal::instance()->setProject(nullptr);
    delete m_pPrj;
}

void MainWindow::reopenLastProject()
{
    // The project object has no Qt parent: the window frees it itself.
    m_pPrj = new project();
    if (!m_pPrj->loadLastPrj()) {
        qDebug("No last project to reopen");
        delete m_pPrj;
        m_pPrj = nullptr;
        return;
    }
    m_pPrj->initData(0, 0);
    CGlobal::instance()->setProject(m_pPrj);
}
