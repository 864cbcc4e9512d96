#ifndef FORMITEM_H
#define FORMITEM_H

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class FormItem;
}
class QButtonGroup;
class QComboBox;

// The device picker of the extended formula editor: a device of the panel's
// device list, or a pattern (zone and device type on panel type 22, six
// pattern characters and a device type on panel type 160), as a device code.
class FormItem : public QDialog
{
    Q_OBJECT
public:
    // What the picker shows when OK is pressed.
    struct Choice
    {
        int panelType = 0;
        bool fuzzy = false;         // the pattern pages are chosen
        bool devicePicked = false;  // a row of the device list is selected
        QString deviceNumber;       // its "Device Number" cell
        QString deviceType;         // its "Device Type" cell
        QString zone;               // pattern zone data: zone number or "***"
        QStringList patterns;       // the six pattern characters
        int patternDevType = 0;     // device type of the pattern page shown
        bool patternPage = false;   // the six-character page is shown
    };

    explicit FormItem(int panelId, QWidget* parent = nullptr);
    ~FormItem() override;

    QString text() const { return m_strText; }
    void setText(const QString& text) { m_strText = text; }

    // The device code of a choice; empty where nothing composes one.
    static QString composeCode(const Choice& choice);

signals:
    void sigSendOk(bool ok, const QString& code);

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void sltGroupBtnClicked(int id);
    void on_cmbBoxLoop_currentIndexChanged(int index);
    void on_cmbBoxZone_currentIndexChanged(int index);

private:
    void initUI();
    void initFuzzyWidget(int panelType);
    void fillDevTypes(QComboBox* combo);
    void fillTableWidget();
    Choice currentChoice() const;

    Ui::FormItem* ui;
    QButtonGroup* m_group = nullptr;
    int m_nPanelId = 0;
    QString m_strText;
    bool m_bFilled = false;
};

#endif // FORMITEM_H
