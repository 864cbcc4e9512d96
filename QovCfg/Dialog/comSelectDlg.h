#ifndef COMSELECTDLG_H
#define COMSELECTDLG_H

#include "COM/global.h"

#include <QDialog>
#include <QSerialPort>
#include <QStringList>

class QAbstractButton;

namespace Ui {
class comSelectDlg;
}

// Asks for the serial port (and, for the Lumo8 panel, the baud rate) of a
// download or upload. The port combo lists the machine's serial ports and
// takes any typed device path, a USB adapter or a pseudo-terminal alike.
// The port chosen last (kept in <appDir>/Config.ini) is offered first.
class comSelectDlg : public QDialog
{
    Q_OBJECT
public:
    comSelectDlg(QWidget* parent, int nPanelType);
    ~comSelectDlg() override;

    void createComList();
    void initComboBox();
    // The link settings of the chosen port; only the port for a panel type
    // without a serial link.
    comInfo getCurAddr();

    // The port chosen at the last OK, as Config.ini keeps it; empty when
    // none is kept or the kept text is no port name.
    static QString lastPort();

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    void offerLastPort();
    static void keepPort(const QString& port);

    Ui::comSelectDlg* ui;
    QStringList m_comlist;
    QString m_strCom;
    int m_nPanelType;
    QSerialPort::BaudRate m_nBaudRate = QSerialPort::Baud2400;
};

#endif // COMSELECTDLG_H
