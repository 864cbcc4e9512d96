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
// its dialogs: what the transfer tests drive as a user. Loops and repeaters
// show a plain table of a row per record, in which the tests select rows.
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
    // The first n rows of the shown table are selected.
    void selectFirstRows(int n);
};

#endif // TRANSFERWINDOW_H
