#ifndef TESTWINDOW_H
#define TESTWINDOW_H

#include "mainwindow.h"

#include <QStringList>

#include <functional>

class ModalDriver;
class QDialog;
class QToolButton;
class QWidget;
class QTreeWidgetItem;
class treeWidget;

// The program's main window, shown and exposed, for tests that work it as a
// user does: tool buttons by object name, tree items by their captions.
struct TestWindow
{
    TestWindow();

    QToolButton* button(const char* name);
    // The item under the root reached through the captions (each expanded on
    // the way); the root item for an empty path; null when one is missing.
    QTreeWidgetItem* itemAt(const QStringList& path);
    // A mouse click on that item; false when there is no such item.
    bool clickItem(const QStringList& path);
    // The captions of the root item's children.
    QStringList rootChildren();
    // Presses the button and runs `body` on the modal dialog it opens, then
    // closes the dialog unless `body` did; true when `body` ran.
    bool inDialog(ModalDriver& driver, const char* button, const std::function<void(QDialog*)>& body);

    MainWindow window;
    treeWidget* tree;
};

// Queues an answer for the next modal window of that class: a dialog below
// it that is polled first (again, once an earlier dialog on top of it has
// closed) is passed over and the answer waits.
void answerModalOf(ModalDriver& driver, const char* className, const std::function<void(QWidget*)>& act);

#endif // TESTWINDOW_H
