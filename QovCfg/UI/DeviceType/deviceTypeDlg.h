#ifndef DEVICETYPEDLG_H
#define DEVICETYPEDLG_H

#include "UI/nodeTransDlg.h"

namespace Ui {
class deviceTypeDlg;
}

// "Device Type": the project's device types in a table of their own, with
// Download and Upload for the panel the dialog was opened for.
class deviceTypeDlg : public nodeTransDlg
{
    Q_OBJECT
public:
    deviceTypeDlg(QWidget* parent, int panelId, int panelType);
    ~deviceTypeDlg() override;

private:
    void init();

    Ui::deviceTypeDlg* ui;
    int m_nPanelType;
    int m_nPanelId;
};

#endif // DEVICETYPEDLG_H
