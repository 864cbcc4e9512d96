#include "TransferWindow.h"

#include "Manager/dbManager.h"
#include "treeWidget.h"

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

void TransferWindow::showNodeRows()
{
    TreeNode* node = window.getCurNode();
    const int rows = node && node->pManager ? node->pManager->m_mapData.size() : 0;
    if (view->model() && view->model()->rowCount() == rows)
        return;
    view->setModel(new QStandardItemModel(rows, 3, view));
}

void TransferWindow::selectFirstRows(int n)
{
    showNodeRows();
    view->clearSelection();
    for (int row = 0; row < n; ++row)
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
}
