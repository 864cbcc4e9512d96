#ifndef QWIDGETSETTIMER_H
#define QWIDGETSETTIMER_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

#include <QList>

namespace Ui {
class QWidgetSetTimer;
}
class QCheckBox;

// The pop-up of a timer element (kind 960): a time of day in strZone0
// (hour), strDevNum0 (minute) and strDevNum1 (second), and the weekdays in
// strZone1 ("0" followed by the day numbers, Monday 1 to Sunday 7).
class QWidgetSetTimer : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetSetTimer(QWidget* parent = nullptr);
    ~QWidgetSetTimer() override;

    void setElement(FEPtr element);
    // Checks or unchecks the seven day boxes.
    void setCheckBoxListCheckState(bool checked);

private slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    void on_checkBoxAll_clicked();

private:
    Ui::QWidgetSetTimer* ui;
    FEPtr m_currentElement;
    QList<QCheckBox*> checkBoxList;     // Monday first, Sunday last: day number = position + 1
};

#endif // QWIDGETSETTIMER_H
