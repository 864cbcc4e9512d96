/*
 * Edits the time of day and the weekdays of one element. setElement spreads four of its text
 * fields over three lists and seven check boxes; OK gathers them again and writes them through the
 * same pointer, while Cancel writes nothing. Both directions take the day digit from a box's
 * position in checkBoxList, so reordering that list changes the meaning of stored texts.
 */
#include "QWidgetSetTimer.h"
#include "ui_QWidgetSetTimer.h"

#include <QStyledItemDelegate>

namespace {
QString twoDigits(const QString& text)
{
    return QString::asprintf("%02d", FormulaText::toInt(text));
}
}

QWidgetSetTimer::QWidgetSetTimer(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetSetTimer)
{
    ui->setupUi(this);
    setDraggable(true);
    setTitleStrip(ui->labTitle);

    // A plain delegate lets the style sheet's item height reach the lists.
    auto* delegate = new QStyledItemDelegate(this);
    const QString style = QStringLiteral(
        "QComboBox{border:1px solid gray;}QComboBox QAbstractItemView::item{height:50px;}"
        "QComboBox::down-arrow{image:url(:/qov/ico/down-arrow.png);}QComboBox::drop-down{border:0px;}");
    for (QComboBox* combo : {ui->comb_hour, ui->comb_min}) {
        combo->setItemDelegate(delegate);
        combo->setStyleSheet(style);
    }

    // checkBox0 goes last so that it gets digit 7, while checkBox1 gets digit 1.
    checkBoxList = {ui->checkBox1, ui->checkBox2, ui->checkBox3, ui->checkBox4,
                    ui->checkBox5, ui->checkBox6, ui->checkBox0};
    setCheckBoxListCheckState(true);
}

QWidgetSetTimer::~QWidgetSetTimer()
{
    delete ui;
}

void QWidgetSetTimer::setCheckBoxListCheckState(bool checked)
{
    for (QCheckBox* box : checkBoxList)
        box->setChecked(checked);
}

void QWidgetSetTimer::setElement(FEPtr element)
{
    m_currentElement = element;
    if (!element)
        return;
    // The lists are searched by padded text, so a stored 7 finds "07"; a value without an entry
    // leaves the list unselected.
    ui->comb_hour->setCurrentIndex(ui->comb_hour->findText(twoDigits(element->strZone0)));
    ui->comb_min->setCurrentIndex(ui->comb_min->findText(twoDigits(element->strDevNum0)));
    ui->comb_sec->setCurrentIndex(ui->comb_sec->findText(twoDigits(element->strDevNum1)));
    // No weekday text at all means every day.
    const QString days = element->strZone1;
    // "0135" ticks the first, third and fifth box; the leading 0 matches no box.
    for (int i = 0; i < checkBoxList.size(); ++i)
        checkBoxList[i]->setChecked(days.isEmpty() || days.contains(QString::number(i + 1)));
}

void QWidgetSetTimer::on_checkBoxAll_clicked()
{
    setCheckBoxListCheckState(ui->checkBoxAll->isChecked());
}

void QWidgetSetTimer::on_pButton_ok_clicked()
{
    if (m_currentElement) {
        // The leading 0 keeps the text from being empty when no day is ticked, as setElement would
        // read an empty text as every day. Monday and Wednesday give "013".
        QString days = QStringLiteral("0");
        for (int i = 0; i < checkBoxList.size(); ++i) {
            if (checkBoxList[i]->isChecked())
                days += QString::number(i + 1);
        }
        FormulaElement& e = *m_currentElement;
        e.strZone1 = days;
        e.strZone0 = ui->comb_hour->currentText();
        e.strDevNum0 = ui->comb_min->currentText();
        e.strDevNum1 = ui->comb_sec->currentText();
    }
    answer(true);
}

void QWidgetSetTimer::on_pButton_cancel_clicked()
{
    answer(false);
}
