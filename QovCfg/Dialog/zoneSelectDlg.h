#ifndef ZONESELECTDLG_H
#define ZONESELECTDLG_H

#include <QDialog>

class project;

namespace Ui {
class zoneSelectDlg;
}

// Asks which panel of the project a zone transfer goes to. The panels come
// from the project it is handed (the caller's open project); without one the
// list is empty.
class zoneSelectDlg : public QDialog
{
    Q_OBJECT
public:
    zoneSelectDlg(QWidget* parent, const project* prj);
    ~zoneSelectDlg() override;

    int getPanelType() const { return m_nPanelType; }
    int getPanelId() const { return m_nPanelId; }

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();

private:
    void initComboBox(const project* prj);

    Ui::zoneSelectDlg* ui;
    int m_nPanelType = 0;
    int m_nPanelId = 0;
};

#endif // ZONESELECTDLG_H
