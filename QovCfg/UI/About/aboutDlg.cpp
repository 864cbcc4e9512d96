/*
 * Shows the designer form and closes as accepted on its button.
 */
#include "aboutDlg.h"
#include "ui_aboutDlg.h"

aboutDlg::aboutDlg(QWidget* parent) : QDialog(parent), ui(new Ui::aboutDlg)
{
    ui->setupUi(this);
}

aboutDlg::~aboutDlg()
{
    delete ui;
}

void aboutDlg::on_pushButton_clicked()
{
    accept();
}
