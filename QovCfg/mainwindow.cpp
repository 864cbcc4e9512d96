#include "mainwindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("QovCfg"));
    resize(1024, 700);
}

MainWindow::~MainWindow() = default;
