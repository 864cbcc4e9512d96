#include "TableWindow.h"

#include "TableDriver.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include <QTableView>
#include <QTest>
#include <QToolButton>

TableWindow::TableWindow(const QSize& size)
    : tree(window.findChild<treeWidget*>("tree")), view(window.findChild<QTableView*>("tableView")),
      area(window.findChild<QWidget*>("widget"))
{
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("main window not exposed");
}

bool TableWindow::open(const QStringList& path)
{
    const bool ok = clickItem(tree, path);
    settleEvents();
    return ok;
}

QAbstractItemModel* TableWindow::model() const
{
    return view->model();
}

QString TableWindow::cell(int row, int column) const
{
    return model()->index(row, column).data().toString();
}

QToolButton* TableWindow::button(const char* name) const
{
    return window.findChild<QToolButton*>(name);
}
