/*
 * Shows the records handed to invoke() as rows of a four-column table; Close hides the pane and
 * empties the table.
 */
#include "FormCodeChkWidget.h"
#include "ui_FormCodeChkWidget.h"

#include <QHeaderView>
#include <QTableWidgetItem>

FormCodeChkWidget::FormCodeChkWidget(QWidget* parent) : QWidget(parent), ui(new Ui::FormCodeChkWidget)
{
    ui->setupUi(this);
    initUI();
}

FormCodeChkWidget::~FormCodeChkWidget()
{
    delete ui;
}

void FormCodeChkWidget::initUI()
{
    // The count comes first, as labels beyond the last column are dropped.
    ui->tableWidget->setColumnCount(4);
    ui->tableWidget->setHorizontalHeaderLabels({tr("Device Number"), tr("Panel ID"), tr("Loop ID"), tr("Address")});
    ui->tableWidget->verticalHeader()->hide();
}

void FormCodeChkWidget::invoke(QList<project::repeatedInfo> list)
{
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(list.size());
    for (int row = 0; row < list.size(); ++row) {
        const project::repeatedInfo& info = list.at(row);
        const QStringList cells = {QString("%1%2").arg(info.devicenumber, info.devicetype), info.panelId,
                                   info.loopId, info.oneCode};
        // The table owns each item it is given.
        for (int col = 0; col < cells.size(); ++col)
            ui->tableWidget->setItem(row, col, new QTableWidgetItem(cells.at(col)));
    }
    // Close cleared the header labels too.
    initUI();
}

void FormCodeChkWidget::on_btnClose_clicked()
{
    hide();
    // Header labels go too, but the column count stays, so invoke() can set cells before initUI()
    // restores the labels.
    ui->tableWidget->clear();
}
