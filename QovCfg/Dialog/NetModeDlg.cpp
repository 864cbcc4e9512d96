/*
 * Shows the current network mode as one of two radio buttons and writes the choice back on OK
 * only; cancelling leaves the flag as it was.
 */
#include "NetModeDlg.h"
#include "ui_NetModeDlg.h"

#include "COM/CGlobal.h"

NetModeDlg::NetModeDlg(QWidget* parent) : QDialog(parent), ui(new Ui::NetModeDlg)
{
    ui->setupUi(this);
    if (CGlobal::instance()->getNetMode())
        ui->radioButton_Net->setChecked(true);
    else
        ui->radioButton_NotNet->setChecked(true);
}

NetModeDlg::~NetModeDlg()
{
    delete ui;
}

void NetModeDlg::on_buttonBox_accepted()
{
    CGlobal::instance()->setNetMode(ui->radioButton_Net->isChecked());
}

void NetModeDlg::on_buttonBox_rejected()
{
    close();
}
