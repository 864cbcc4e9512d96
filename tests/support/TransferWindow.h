#ifndef TRANSFERWINDOW_H
#define TRANSFERWINDOW_H

#include "FixtureProject.h"
#include "ModalDriver.h"
#include "mainwindow.h"

#include <QVariantMap>

class QTableView;
class QToolButton;
class treeWidget;

// The main window on the fixture project, shown, with a modal driver for
// its dialogs: what the transfer tests drive as a user.
struct TransferWindow
{
    FixtureProject fixture;
    ModalDriver driver;
    MainWindow window;
    treeWidget* tree;
    QTableView* view;

    TransferWindow();

    QToolButton* button(const char* name);
    // Presses a button with the next link dialog filled with `linkFields`
    // and accepted with OK.
    void press(const char* name, const QVariantMap& linkFields = {});
    // The first n rows of the shown table are selected (as ranges, the way a
    // drag selects them).
    void selectFirstRows(int n);
};

#endif // TRANSFERWINDOW_H
