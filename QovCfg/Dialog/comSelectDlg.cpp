#include "Dialog/comSelectDlg.h"
#include "ui_comSelectDlg.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSerialPortInfo>

comSelectDlg::comSelectDlg(QWidget* parent, int nPanelType)
    : QDialog(parent), ui(new Ui::comSelectDlg), m_nPanelType(nPanelType)
{
    ui->setupUi(this);
    m_strCom.clear();
    createComList();
    initComboBox();
    // Only the Lumo8 panel runs at a choice of speeds.
    const bool baudChoice = m_nPanelType == CONTROLLER_Lumo8;
    ui->label_baudrate->setVisible(baudChoice);
    ui->comboBox_baudrate->setVisible(baudChoice);
}

comSelectDlg::~comSelectDlg()
{
    delete ui;
}

void comSelectDlg::createComList()
{
    m_comlist.clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        m_comlist << info.systemLocation();
    // The platform's enumeration order is not stable between runs.
    m_comlist.sort();
}

void comSelectDlg::initComboBox()
{
    ui->comboBox->addItems(m_comlist);
    ui->comboBox_baudrate->clear();
    ui->comboBox_baudrate->addItem(QStringLiteral("2400"), 2400);
    ui->comboBox_baudrate->addItem(QStringLiteral("4800"), 4800);
}

void comSelectDlg::on_buttonBox_clicked(QAbstractButton* button)
{
    const QDialogButtonBox::ButtonRole role = ui->buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::AcceptRole) {
        m_strCom = ui->comboBox->currentText().trimmed();
        if (m_strCom.isEmpty()) {
            QMessageBox::warning(this, tr("Note"), tr("No COM selected!"));
            return;
        }
        m_nBaudRate = QSerialPort::BaudRate(ui->comboBox_baudrate->currentData().toInt());
        accept();
        return;
    }
    if (role == QDialogButtonBox::RejectRole)
        m_strCom.clear();
    reject();
}

comInfo comSelectDlg::getCurAddr()
{
    comInfo info{m_strCom, QSerialPort::UnknownBaud, QSerialPort::UnknownDataBits, QSerialPort::UnknownParity,
                 QSerialPort::UnknownStopBits};
    if (m_nPanelType != CONTROLLER_VelaN && m_nPanelType != CONTROLLER_Lumo8)
        return info;
    info.baudRate = m_nPanelType == CONTROLLER_VelaN ? QSerialPort::Baud2400 : m_nBaudRate;
    info.dataBits = QSerialPort::Data8;
    info.parity = QSerialPort::MarkParity;
    info.stopBits = QSerialPort::OneStop;
    return info;
}
