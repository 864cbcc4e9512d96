/*
 * Takes a project name of at most 40 characters and a free note, and stores both on OK.
 */
#include "newPrjDlg.h"
#include "ui_newPrjDlg.h"

#include "UI/ForbiddenCharCheck.h"

newPrjDlg::newPrjDlg(QWidget* parent) : QDialog(parent), ui(new Ui::newPrjDlg)
{
    ui->setupUi(this);
    setWindowTitle(tr("New Project"));
    ui->lineEdit->setMaxLength(40);
}

newPrjDlg::~newPrjDlg()
{
    delete ui;
}

void newPrjDlg::on_OK_clicked()
{
    m_strPrjName = ui->lineEdit->text();
    // A refusal returns before the note is stored and the dialog accepted.
    if (refuseForbiddenChars(m_strPrjName))
        return;
    m_strPrjNote = ui->textEdit->toPlainText();
    accept();
}

void newPrjDlg::on_Cancel_clicked()
{
    reject();
}
