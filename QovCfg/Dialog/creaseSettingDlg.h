#ifndef CREASESETTINGDLG_H
#define CREASESETTINGDLG_H

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;

namespace Ui {
class creaseSettingDlg;
}

// Chooses how a run of selected zone numbers is renumbered: up or down, the
// digit the step applies to, the step at that digit and the spacing. It only
// edits its Setting; the caller applies it.
class creaseSettingDlg : public QDialog
{
    Q_OBJECT
public:
    struct Setting
    {
        QString strStartNo;     // six digits, one per position button
        bool bIncrease = true;
        int nPos = 6;           // 1 (hundred-thousands) to 6 (units)
        int nUnit = 1;          // 0 to 9, added at nPos
        int nSpacing = 1;
    };

    explicit creaseSettingDlg(QWidget* parent = nullptr);
    ~creaseSettingDlg() override;

    // Loads the setting and fills the controls; call once, before exec().
    void invokeSetting(Setting setting);
    // The setting as Ok left it.
    Setting getSetting() const { return m_setting; }

    static void setNumOnly(QLineEdit* edit);

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void sltPosSelected();

private:
    void initUI();

    Ui::creaseSettingDlg* ui;
    QButtonGroup* m_creaseGroup = nullptr;
    QButtonGroup* m_posGroup = nullptr;
    Setting m_setting;
};

#endif // CREASESETTINGDLG_H
