#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class project;

// The program's main window. For now a frame that reopens the last project;
// the project tree, the data views and the transfer controls come later.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The project reopened at start-up, or null when there was none.
    project* currentProject() const { return m_pPrj; }

private:
    void reopenLastProject();

    project* m_pPrj = nullptr;
};

#endif // MAINWINDOW_H
