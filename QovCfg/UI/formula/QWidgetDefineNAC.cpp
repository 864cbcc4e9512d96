/*
 * Loads an element's state and delay into a combo box and a text field and writes them back when
 * the user presses OK. setElement has to come first: it keeps the element that OK changes in
 * place, and with none held OK does nothing. Cancel leaves the element as it was and answers
 * false. Choosing Stop hides the delay and resets it to 0.
 */
#include "QWidgetDefineNAC.h"
#include "ui_QWidgetDefineNAC.h"

#include <QIntValidator>
#include <QListView>

namespace {
const int kStart = 7;
const int kStop = 6;
}

QWidgetDefineNAC::QWidgetDefineNAC(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetDefineNAC)
{
    ui->setupUi(this);
    setDraggable(true);
    setTitleStrip(ui->labSetTitle);
    ui->lineEdit_delay->setValidator(new QIntValidator(0, 600, this));
    ui->comboBox_state->setView(new QListView(ui->comboBox_state));
    ui->comboBox_state->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }"));
    ui->comboBox_state->addItem(tr("Start"), kStart);
    ui->comboBox_state->addItem(tr("Stop"), kStop);
}

QWidgetDefineNAC::~QWidgetDefineNAC()
{
    delete ui;
}

void QWidgetDefineNAC::showDelay(bool on)
{
    ui->lineEdit_delay->setVisible(on);
    ui->label_delay->setVisible(on);
}

void QWidgetDefineNAC::on_comboBox_state_currentIndexChanged(int index)
{
    const bool start = index >= 0 && ui->comboBox_state->itemData(index).toInt() == kStart;
    showDelay(start);
    if (!start)
        ui->lineEdit_delay->setText(QStringLiteral("0"));
}

void QWidgetDefineNAC::setElement(FEPtr element)
{
    m_currentElement = element;
    if (!element)
        return;
    // findData gives -1 for a state other than the two offered, which clears the choice; OK then
    // stores state 0. Visibility is set again below because setCurrentIndex sends no signal when
    // the index stays the same.
    ui->comboBox_state->setCurrentIndex(ui->comboBox_state->findData(element->nState));
    if (element->nState == kStart) {
        showDelay(true);
        ui->lineEdit_delay->setText(element->strDelayTime);
    } else {
        showDelay(false);
    }
}

void QWidgetDefineNAC::on_pButton_ok_clicked()
{
    if (!m_currentElement)
        return;
    const int index = ui->comboBox_state->currentIndex();
    m_currentElement->nState = index < 0 ? 0 : ui->comboBox_state->itemData(index).toInt();
    const QString delay = ui->lineEdit_delay->text();
    m_currentElement->strDelayTime = delay.isEmpty() ? QStringLiteral("0") : delay;
    answer(true);
}

void QWidgetDefineNAC::on_pButton_cancel_clicked()
{
    answer(false);
}
