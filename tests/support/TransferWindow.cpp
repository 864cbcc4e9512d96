#include "TransferWindow.h"

#include "Manager/dbManager.h"
#include "UI/ViewProcess/viewProcess.h"
#include "UI/ViewProcess/viewProcessFactory.h"
#include "treeWidget.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// A table of a row per record of the node's manager.
class RowPerRecordTable : public viewProcess
{
public:
    void initView(dbManager* manager) override
    {
        setViewModel(new QStandardItemModel(manager ? manager->m_mapData.size() : 0, 3, m_pView));
    }
    void initDelegate() override {}
    void initCellSize() override {}
};

} // namespace

TransferWindow::TransferWindow()
    : tree(window.findChild<treeWidget*>("tree")), view(window.findChild<QTableView*>("tableView"))
{
    auto* factory = window.findChild<viewProcessFactory*>();
    for (int branch : {bran_loop, bran_repeater})
        factory->setTableBranch(branch, QSharedPointer<viewProcess>(new RowPerRecordTable));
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
    for (int row = 0; row < n; ++row)
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
}
