/*
 * Declares a pop-up that holds the element given to setElement until OK writes the chosen number
 * into it or Cancel leaves it as it was.
 */
#ifndef QWIDGETSETBUTTONNO_H
#define QWIDGETSETBUTTONNO_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

namespace Ui {
class QWidgetSetButtonNo;
}

// The pop-up that picks the indicator button (kind 902) "01" to "03".
class QWidgetSetButtonNo : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetSetButtonNo(QWidget* parent = nullptr);
    ~QWidgetSetButtonNo() override;

    void setElement(FEPtr element);

private slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

private:
    Ui::QWidgetSetButtonNo* ui;
    FEPtr m_currentElement;
};

#endif // QWIDGETSETBUTTONNO_H
