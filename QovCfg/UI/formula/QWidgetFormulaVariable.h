/*
 * Declares a pop-up that keeps the element handed to setElement and changes it only when OK is
 * pressed; the outcome goes out through the sendOk signal of QWidgetPopup.
 */
#ifndef QWIDGETFORMULAVARIABLE_H
#define QWIDGETFORMULAVARIABLE_H

#include "COM/global.h"
#include "UI/formula/QWidgetPopup.h"

namespace Ui {
class QWidgetFormulaVariable;
}

// The pop-up that numbers a variable element (kind 953): 1 to 5 digits.
class QWidgetFormulaVariable : public QWidgetPopup
{
    Q_OBJECT
public:
    explicit QWidgetFormulaVariable(QWidget* parent = nullptr);
    ~QWidgetFormulaVariable() override;

    void setElement(FEPtr element);

private slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

private:
    Ui::QWidgetFormulaVariable* ui;
    FEPtr m_pElement;
};

#endif // QWIDGETFORMULAVARIABLE_H
