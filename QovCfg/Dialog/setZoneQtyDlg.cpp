#include "setZoneQtyDlg.h"
#include "ui_setZoneQtyDlg.h"

#include "COM/config.h"

#include <QIntValidator>
#include <QMessageBox>

namespace {
const int kMaxZoneQty = 3000;
}

setZoneQtyDlg::setZoneQtyDlg(QWidget* parent) : QDialog(parent), ui(new Ui::setZoneQtyDlg)
{
    ui->setupUi(this);
    initUI();
}

setZoneQtyDlg::~setZoneQtyDlg()
{
    delete ui;
}

void setZoneQtyDlg::initUI()
{
    setWindowTitle(tr("Set Zone Qty"));
    // Digits only; four-digit numbers above the limit are caught by Ok.
    ui->lineEditQty->setValidator(new QIntValidator(0, kMaxZoneQty, this));
    ui->lineEditQty->setText(QString::number(config::instance()->getSysSetXmlInfo().nMaxZone));
}

void setZoneQtyDlg::on_btnOk_clicked()
{
    const SysSetXmlInfo old = config::instance()->getSysSetXmlInfo();
    SysSetXmlInfo info = old;
    info.nMaxZone = ui->lineEditQty->text().toInt(); // empty: 0
    if (info.nMaxZone > kMaxZoneQty) {
        QMessageBox::warning(this, tr("warning"), tr("Out of range!"), QMessageBox::Ok);
        return;
    }
    // A quantity that only lives in memory would be lost: the settings go
    // back as they were and the user decides.
    if (!config::instance()->setSysSetXmlInfo(info)) {
        config::instance()->setSysSetXmlInfo(old);
        QMessageBox::warning(this, tr("warning"), tr("The zone quantity could not be stored!"), QMessageBox::Ok);
        return;
    }
    accept();
}

void setZoneQtyDlg::on_btnCancel_clicked()
{
    reject();
}
