#ifndef NETMODEDLG_H
#define NETMODEDLG_H

#include <QDialog>

namespace Ui {
class NetModeDlg;
}

// Switches the network mode, a flag held in memory only (CGlobal) that the
// transfer engine and the main window's buttons read.
class NetModeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit NetModeDlg(QWidget* parent = nullptr);
    ~NetModeDlg() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    Ui::NetModeDlg* ui;
};

#endif // NETMODEDLG_H
