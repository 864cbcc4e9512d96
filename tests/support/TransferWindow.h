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
    // The shared view shows a row for every record of the current node: its
    // own table, or a stand-in with as many rows.
    void showNodeRows();
    // The first n rows of the current node's table are selected.
    void selectFirstRows(int n);
};

#endif // TRANSFERWINDOW_H
