#ifndef TRANSFERWINDOW_H
#define TRANSFERWINDOW_H

#include "FixtureProject.h"
#include "ModalDriver.h"
#include "mainwindow.h"

#include <QVariantMap>

class QTableView;
class QToolButton;
class progressDlg;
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
    // The shared view shows exactly `rows` rows: the node's own table, or a
    // stand-in with as many rows.
    void ensureRows(int rows);
    // The first n rows are selected: in the node's own table when it has
    // them, else in a stand-in of n rows.
    void selectFirstRows(int n);
    // The one progress dialog of the program.
    static progressDlg* progress();
};

#endif // TRANSFERWINDOW_H
