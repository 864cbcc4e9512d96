/*
 * Edits the number of one formula element: setElement loads strZone0 into the text field, and OK
 * writes the field back through the same pointer before it answers. Cancel leaves the element
 * untouched.
 */
#include "QWidgetFormulaVariable.h"
#include "ui_QWidgetFormulaVariable.h"

#include <QRegExpValidator>

QWidgetFormulaVariable::QWidgetFormulaVariable(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetFormulaVariable)
{
    ui->setupUi(this);
    setTitleStrip(ui->labSetTitle);
    ui->lineEdit_name->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,5}$")), this));
}

QWidgetFormulaVariable::~QWidgetFormulaVariable()
{
    delete ui;
}

void QWidgetFormulaVariable::setElement(FEPtr element)
{
    ui->label_err->clear();
    m_pElement = element;
    if (element)
        ui->lineEdit_name->setText(element->strZone0);
}

void QWidgetFormulaVariable::on_pButton_ok_clicked()
{
    const QString name = ui->lineEdit_name->text();
    // The validator still lets the field be emptied while typing, so that case is caught here; the
    // pop-up stays open and no answer goes out.
    if (name.isEmpty()) {
        ui->label_err->setText(QStringLiteral("Name Is Empty"));
        return;
    }
    if (m_pElement)
        m_pElement->strZone0 = name;
    answer(true);
}

void QWidgetFormulaVariable::on_pButton_cancel_clicked()
{
    answer(false);
}
