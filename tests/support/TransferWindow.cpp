/*
 * Shows the main window at a fixed size and drives its buttons and table. press() queues the
 * dialog's answer before it clicks, so the fields are ready when the dialog opens.
 */
#include "TransferWindow.h"

#include "treeWidget.h"

#include <QTableView>
#include <QToolButton>
#include <QtTest>

TransferWindow::TransferWindow()
    : tree(window.findChild<treeWidget*>("tree")), view(window.findChild<QTableView*>("tableView"))
{
    window.resize(1400, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("main window not exposed");
}

QToolButton* TransferWindow::button(const char* name)
{
    return window.findChild<QToolButton*>(name);
}

void TransferWindow::press(const char* name, const QVariantMap& linkFields)
{
    driver.fillDialog(linkFields, "OK");
    QTest::mouseClick(button(name), Qt::LeftButton);
}

void TransferWindow::selectFirstRows(int n)
{
    view->clearSelection();
    // Select adds to what is selected: n = 3 gives three separate one-cell ranges in column 0,
    // rows 0 to 2.
    for (int row = 0; row < n; ++row)
        view->selectionModel()->select(QItemSelection(view->model()->index(row, 0), view->model()->index(row, 0)),
                                       QItemSelectionModel::Select);
}
