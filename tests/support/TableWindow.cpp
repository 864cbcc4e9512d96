/*
 * Shows the main window and reaches its tree, table and editor area through child widgets looked
 * up once by object name. Opening a node clicks its tree item and lets queued events run, so the
 * table is ready to read through model() and cell() afterwards. The menu path queues its answer
 * with the driver first and only then makes the right click.
 */
#include "TableWindow.h"

#include "ModalDriver.h"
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

bool TableWindow::rightClickItem(const QStringList& path)
{
    QTreeWidgetItem* item = itemAt(tree, path);
    if (!item)
        return false;
    tree->scrollToItem(item);
    // The item's rectangle is in viewport coordinates, but the events go to the native window, so
    // the centre is mapped to the window.
    const QPoint pos = tree->viewport()->mapTo(&window, tree->visualItemRect(item).center());
    QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    return true;
}

bool TableWindow::menu(ModalDriver& driver, const QStringList& path, const QString& entry,
                       const std::function<void()>& first)
{
    driver.chooseMenu(entry, first);
    if (!rightClickItem(path))
        return false;
    // A missed deadline and a recorded driver error both give false.
    return ModalDriver::waitFor([&] { return driver.pending() == 0; }) && driver.errors().isEmpty();
}
