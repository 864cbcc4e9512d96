#ifndef QWIDGETDEFINENAC_H
#define QWIDGETDEFINENAC_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

namespace Ui {
class QWidgetDefineNAC;
}

// The pop-up that sets an output element of the panel itself (alarm output,
// sounder output, fire relay: kinds 904 to 906) to Start with a delay or Stop.
class QWidgetDefineNAC : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetDefineNAC(QWidget* parent = nullptr);
    ~QWidgetDefineNAC() override;

    void setElement(FEPtr element);

private slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    void on_comboBox_state_currentIndexChanged(int index);

private:
    void showDelay(bool on);

    Ui::QWidgetDefineNAC* ui;
    FEPtr m_currentElement;
};

#endif // QWIDGETDEFINENAC_H
