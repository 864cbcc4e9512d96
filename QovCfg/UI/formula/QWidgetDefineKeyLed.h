#ifndef QWIDGETDEFINEKEYLED_H
#define QWIDGETDEFINEKEYLED_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

namespace Ui {
class QWidgetDefineKeyLed;
}

// The pop-up that picks the manual key (kind 900) or LED (kind 901) of a key
// panel that a formula element refers to; for an LED also its state and colour.
// Only keys and LEDs that are free or already linkage keys are offered.
class QWidgetDefineKeyLed : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetDefineKeyLed(QWidget* parent = nullptr);
    ~QWidgetDefineKeyLed() override;

    // Offers the key panels of controller `id` (read once, here).
    void setPanelId(int id);
    void setElement(FEPtr element);

private slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_comboBox_panelNo_activated(const QString& text);

private:
    void fillKeys(const QString& panelNo);

    Ui::QWidgetDefineKeyLed* ui;
    FEPtr m_currentElement;
    int m_nPanelId = 0;
};

#endif // QWIDGETDEFINEKEYLED_H
