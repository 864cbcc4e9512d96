#ifndef ABOUTDLG_H
#define ABOUTDLG_H

#include <QDialog>

namespace Ui {
class aboutDlg;
}

// The about box: the program's version text and an Ok button.
class aboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit aboutDlg(QWidget* parent = nullptr);
    ~aboutDlg() override;

private slots:
    void on_pushButton_clicked();

private:
    Ui::aboutDlg* ui;
};

#endif // ABOUTDLG_H
