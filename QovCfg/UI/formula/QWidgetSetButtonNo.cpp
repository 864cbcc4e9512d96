/*
 * Picks a button number for one element: setElement selects the list entry that matches
 * strDevNum0, and OK stores the text of the chosen entry back into it.
 */
#include "QWidgetSetButtonNo.h"
#include "ui_QWidgetSetButtonNo.h"

QWidgetSetButtonNo::QWidgetSetButtonNo(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetSetButtonNo)
{
    ui->setupUi(this);
    setTitleStrip(ui->labTitle);
}

QWidgetSetButtonNo::~QWidgetSetButtonNo()
{
    delete ui;
}

void QWidgetSetButtonNo::setElement(FEPtr element)
{
    m_currentElement = element;
    if (!element)
        return;
    // The list is searched by text, so a stored 2 is looked up as "02"; a number without an entry
    // leaves nothing selected.
    const QString number = QString::asprintf("%02d", FormulaText::toInt(element->strDevNum0));
    ui->comb_no->setCurrentIndex(ui->comb_no->findText(number));
}

void QWidgetSetButtonNo::on_pButton_ok_clicked()
{
    if (m_currentElement)
        m_currentElement->strDevNum0 = ui->comb_no->currentText();
    answer(true);
}

void QWidgetSetButtonNo::on_pButton_cancel_clicked()
{
    answer(false);
}
