#include "TransferWindow.h"

#include "Dialog/progressDlg.h"
#include "treeWidget.h"

#include <QApplication>
#include <QStandardItemModel>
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

void TransferWindow::ensureRows(int rows)
{
    if (view->model() && view->model()->rowCount() == rows)
        return;
    view->setModel(new QStandardItemModel(rows, 3, view));
}

void TransferWindow::selectFirstRows(int n)
{
    if (!view->model() || view->model()->rowCount() < n)
        ensureRows(n);
    view->clearSelection();
    for (int row = 0; row < n; ++row)
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
}

progressDlg* TransferWindow::progress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<progressDlg*>(w))
            return dlg;
    return nullptr;
}
