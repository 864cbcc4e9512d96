#ifndef SETZONEQTYDLG_H
#define SETZONEQTYDLG_H

#include <QDialog>
#include <QMap>
#include <QString>

namespace Ui {
class setZoneQtyDlg;
}

// Sets the project's zone quantity (MaxZone of SysSet.xml), 0 to 3000. The
// dialog keeps no value of its own: it reads the settings when it opens and
// again when Ok stores them. A raised quantity makes its zones at once, each
// with a number no zone has.
class setZoneQtyDlg : public QDialog
{
    Q_OBJECT
public:
    explicit setZoneQtyDlg(QWidget* parent = nullptr);
    ~setZoneQtyDlg() override;

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    void initUI();
    // What the user is told of new zones that took other numbers (by id).
    static QString otherNumbersText(const QMap<int, QString>& otherNumbers);

    Ui::setZoneQtyDlg* ui;
};

#endif // SETZONEQTYDLG_H
