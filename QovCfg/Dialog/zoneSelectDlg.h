#ifndef ZONESELECTDLG_H
#define ZONESELECTDLG_H

#include <QDialog>

class MainWindow;

namespace Ui {
class zoneSelectDlg;
}

// Asks which panel of the project a zone transfer goes to. The panels come
// from the main window's open project; with any other parent the list is
// empty.
class zoneSelectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit zoneSelectDlg(QWidget* parent);
    ~zoneSelectDlg() override;

    int getPanelType() const { return m_nPanelType; }
    int getPanelId() const { return m_nPanelId; }

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();

private:
    void initComboBox();

    Ui::zoneSelectDlg* ui;
    MainWindow* m_pMainWindow;
    int m_nPanelType = 0;
    int m_nPanelId = 0;
};

#endif // ZONESELECTDLG_H
