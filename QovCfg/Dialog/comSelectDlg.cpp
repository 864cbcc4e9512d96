/*
 * Fills the port combo from the serial ports found, preselects the port kept in the settings file
 * and turns the user's choice into link settings. The constructor runs createComList, initComboBox
 * and offerLastPort in that order, since each builds on what the one before left. OK copies the
 * widgets into m_strCom and m_nBaudRate; getCurAddr reads those two and the panel type, so call it
 * after the dialog has closed.
 */
#include "Dialog/comSelectDlg.h"
#include "ui_comSelectDlg.h"

#include "COM/AppDir.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>

namespace {
// The port of the last walk, kept with the program's settings.
const char* const kLastPortKey = "settings/lastComPort";
const int kMaxPortLength = 256;

// A device path as the combo can offer it: one line of printable text.
bool isPortText(const QString& port)
{
    if (port.isEmpty() || port.size() > kMaxPortLength)
        return false;
    // The test runs per UTF-16 unit, so a character stored as a surrogate pair is refused too:
    // neither half counts as printable.
    for (const QChar c : port) {
        if (!c.isPrint() || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}
} // namespace

comSelectDlg::comSelectDlg(QWidget* parent, int nPanelType)
    : QDialog(parent), ui(new Ui::comSelectDlg), m_nPanelType(nPanelType)
{
    ui->setupUi(this);
    m_strCom.clear();
    createComList();
    initComboBox();
    offerLastPort();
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
    // The speed travels as item data, which OK reads back as a number; the visible text is never
    // parsed.
    ui->comboBox_baudrate->addItem(QStringLiteral("2400"), 2400);
    ui->comboBox_baudrate->addItem(QStringLiteral("4800"), 4800);
}

QString comSelectDlg::lastPort()
{
    const QSettings configIni(AppDir::configIni(), QSettings::IniFormat);
    const QString port = configIni.value(QLatin1String(kLastPortKey)).toString();
    // The file can hold anything, so the text is checked on reading as well as on writing.
    return isPortText(port) ? port : QString();
}

void comSelectDlg::offerLastPort()
{
    const QString port = lastPort();
    if (port.isEmpty())
        return;
    // A kept port that is not among those found, such as an unplugged adapter, is put in the edit
    // field instead of being dropped.
    const int index = ui->comboBox->findText(port);
    if (index >= 0)
        ui->comboBox->setCurrentIndex(index);
    else
        ui->comboBox->setEditText(port);
}

void comSelectDlg::keepPort(const QString& port)
{
    if (!isPortText(port) || port == lastPort())
        return;
    QSettings configIni(AppDir::configIni(), QSettings::IniFormat);
    configIni.setValue(QLatin1String(kLastPortKey), port);
    // Writes to the file now; without it status() could not yet report a failed write.
    configIni.sync();
    // Only the next offer misses it: the walk goes on with the port chosen.
    if (configIni.status() != QSettings::NoError)
        qWarning().noquote() << "The port chosen could not be kept in" << AppDir::configIni();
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
        // For other panel types the hidden combo still yields its first entry, 2400, and
        // getCurAddr ignores it.
        m_nBaudRate = QSerialPort::BaudRate(ui->comboBox_baudrate->currentData().toInt());
        keepPort(m_strCom);
        accept();
        return;
    }
    // After Cancel getCurAddr returns an empty port name.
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
    // VelaN is fixed at 2400 baud; Lumo8 takes the speed stored by OK.
    info.baudRate = m_nPanelType == CONTROLLER_VelaN ? QSerialPort::Baud2400 : m_nBaudRate;
    info.dataBits = QSerialPort::Data8;
    info.parity = QSerialPort::MarkParity;
    info.stopBits = QSerialPort::OneStop;
    return info;
}
