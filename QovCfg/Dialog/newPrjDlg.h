#ifndef NEWPRJDLG_H
#define NEWPRJDLG_H

#include <QDialog>
#include <QString>

namespace Ui {
class newPrjDlg;
}

// Asks for the name and the description of a new project. The name becomes
// a folder name, so OK refuses one with a forbidden character and the dialog
// stays open; the description may hold anything.
class newPrjDlg : public QDialog
{
    Q_OBJECT
public:
    explicit newPrjDlg(QWidget* parent = nullptr);
    ~newPrjDlg() override;

    // Read after exec() returned Accepted.
    QString m_strPrjName;
    QString m_strPrjNote;

private slots:
    void on_OK_clicked();
    void on_Cancel_clicked();

private:
    Ui::newPrjDlg* ui;
};

#endif // NEWPRJDLG_H
