#ifndef HOSTSELECTDLG_H
#define HOSTSELECTDLG_H

#include <QDialog>
#include <QHostAddress>

class QAbstractButton;

namespace Ui {
class hostSelectDlg;
}

// Asks for the local IPv4 address a network panel is searched from.
class hostSelectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit hostSelectDlg(QWidget* parent = nullptr);
    ~hostSelectDlg() override;

    void initComboBox();
    // The chosen address; the null address after Cancel.
    QHostAddress getCurAddr();

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    Ui::hostSelectDlg* ui;
    QHostAddress m_addr;
};

#endif // HOSTSELECTDLG_H
