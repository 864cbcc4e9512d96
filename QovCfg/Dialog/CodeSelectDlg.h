#ifndef CODESELECTDLG_H
#define CODESELECTDLG_H

#include <QDialog>

namespace Ui {
class CodeSelectDlg;
}

// Chooses the language of the texts sent to panels: the key settings/lang of
// <appDir>/Config.ini, which names the section of the panel character table.
// The file is written on OK only.
class CodeSelectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CodeSelectDlg(QWidget* parent = nullptr);
    ~CodeSelectDlg() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    Ui::CodeSelectDlg* ui;
};

#endif // CODESELECTDLG_H
