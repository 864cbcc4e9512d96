/*
 * Lists the machine's IPv4 addresses in a combo and keeps the chosen one in m_addr for getCurAddr.
 * Each entry carries its QHostAddress as item data, so the choice is never parsed back from text.
 * m_addr starts null and changes only when a button of the box is clicked.
 */
#include "Dialog/hostSelectDlg.h"
#include "ui_hostSelectDlg.h"

#include "COM/global.h"

#include <QNetworkInterface>

hostSelectDlg::hostSelectDlg(QWidget* parent) : QDialog(parent), ui(new Ui::hostSelectDlg)
{
    ui->setupUi(this);
    m_addr = QHostAddress();
    initComboBox();
    ui->label_paneltype->hide();
    ui->comboBox_panelType->hide();
}

hostSelectDlg::~hostSelectDlg()
{
    delete ui;
}

void hostSelectDlg::initComboBox()
{
    // Loopback is offered like any other address: a panel simulator on this
    // machine is reached through it.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            ui->comboBox->addItem(address.toString(), QVariant::fromValue(address));
    }
}

void hostSelectDlg::on_buttonBox_clicked(QAbstractButton* button)
{
    if (ui->buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole) {
        const QVariant data = ui->comboBox->currentData();
        // With an empty combo currentData() is an invalid QVariant, which cannot convert, so OK
        // also gives the null address.
        m_addr = data.canConvert<QHostAddress>() ? data.value<QHostAddress>() : QHostAddress();
    } else {
        m_addr = QHostAddress();
    }
}

QHostAddress hostSelectDlg::getCurAddr()
{
    return m_addr;
}
