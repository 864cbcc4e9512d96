#ifndef ADDPANELDLG_H
#define ADDPANELDLG_H

#include "COM/global.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

class QComboBox;
class QTextEdit;

namespace Ui {
class addPanelDlg;
}

// The mode of addPanelDlg.
enum eumDlgType {
    DT_UNKOWN = 0,
    DT_NEW = 1,         // add a panel
    DT_MODIFY = 2       // rename a panel
};

// Adds a panel to the project or renames one: a free id of 1 to 240, the
// family (it follows the sub type), the sub type, a name and a description.
// Call invokeExistedPanelIds, then initUI, exec() and, when accepted,
// getPanelInfo.
class addPanelDlg : public QDialog
{
    Q_OBJECT
public:
    explicit addPanelDlg(QWidget* parent = nullptr);
    ~addPanelDlg() override;

    // The ids (decimal texts) of the panels already in the project.
    void invokeExistedPanelIds(QStringList ids);
    // Fills the dialog for the mode; info is read only for DT_MODIFY.
    void initUI(eumDlgType type, PanelInfo* info);
    PanelInfo getPanelInfo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void on_cmbPanelId_currentTextChanged(const QString& text);
    void on_cmbsubPanelType_currentTextChanged(const QString& text);
    void on_textEditPanelName_textChanged();
    void on_textEditPanelDes_textChanged();

private:
    void initNew();
    void initModify(const PanelInfo& info);
    void fillIds(int keep);
    void showNoFreeId();
    void setDefaultTexts(const QString& id, const QString& subType);
    static void limitLength(QTextEdit* edit);
    static void useListView(QComboBox* combo);

    Ui::addPanelDlg* ui;
    QStringList m_listExistedIds;
    // A panel being changed keeps the name and description the user has.
    bool m_bModify = false;
    QMap<int, QString> m_mapPanelType;  // panel type to family text
    QMap<int, QString> m_mapPanelName;  // sub type (machine type) to default name
};

#endif // ADDPANELDLG_H
