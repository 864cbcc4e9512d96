/*
 * Sets the panel and key number of a key or LED element, and for an LED also its state and colour.
 * setPanelId has to come before setElement, because it fills the panel list that setElement
 * searches and stores the id that fillKeys loads from. The key list depends on the chosen panel
 * and is refilled when the user picks another. OK writes the choice into the shared element;
 * cancel leaves it alone.
 */
#include "QWidgetDefineKeyLed.h"
#include "ui_QWidgetDefineKeyLed.h"

#include "Manager/handKeyManager.h"
#include "Manager/panelinfoManager.h"

#include <QListView>

namespace {
const int kKey = 900;
const int kLed = 901;
// LED colours as the panel codes them.
const char* const kRed = "1";
const char* const kYellow = "2";
const char* const kGreen = "3";
}

QWidgetDefineKeyLed::QWidgetDefineKeyLed(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetDefineKeyLed)
{
    ui->setupUi(this);
    setDraggable(true);
    setTitleStrip(ui->labSetTitle);
    // The default popup of a combo box may ignore the item sizes of a style sheet; with an
    // explicit QListView they apply.
    ui->comboBox_ledStatus->setView(new QListView(ui->comboBox_ledStatus));
    ui->comboBox_ledStatus->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }"));
    ui->comboBox_ledStatus->addItem(tr("Steady"), 2);
    ui->comboBox_ledStatus->addItem(tr("Blink"), 1);
}

QWidgetDefineKeyLed::~QWidgetDefineKeyLed()
{
    delete ui;
}

void QWidgetDefineKeyLed::setPanelId(int id)
{
    m_nPanelId = id;
    panelinfoManager panels;
    panels.initData(id, 0);
    const int count = panels.getZcbCount();
    ui->comboBox_panelNo->clear();
    // The activated signal reports user choices only, so filling this list loads no keys;
    // setElement does that itself.
    for (int i = 1; i <= count; ++i)
        ui->comboBox_panelNo->addItem(QString::number(i), i);
}

void QWidgetDefineKeyLed::setElement(FEPtr element)
{
    m_currentElement = element;
    if (!element)
        return;
    int height = 301;
    if (element->nDevType == kKey) {
        ui->labSetTitle->setText(tr("BUTTON"));
        ui->widget_ledStatus->hide();
        ui->widget_color->hide();
        // A button has neither the status nor the colour row, hence the lower window.
        height = 181;
    } else if (element->nDevType == kLed) {
        ui->labSetTitle->setText(tr("LED"));
        ui->widget_ledStatus->show();
        ui->widget_color->show();
        ui->comboBox_ledStatus->setCurrentIndex(ui->comboBox_ledStatus->findData(element->nState));
        // Going through the number drops padding, so 02 matches 2.
        const QString colour = QString::number(FormulaText::toInt(element->strDelayTime));
        if (colour == QLatin1String(kRed))
            ui->radioButton_red->setChecked(true);
        else if (colour == QLatin1String(kYellow))
            ui->radioButton_yellow->setChecked(true);
        else if (colour == QLatin1String(kGreen))
            ui->radioButton_green->setChecked(true);
    }
    setFixedHeight(height);
    ui->verticalLayoutWidget->setFixedHeight(height - 30);

    // "0" is what the palette gives an element nothing has been chosen for.
    ui->comboBox_panelNo->setCurrentIndex(element->strZone0.trimmed() == QLatin1String("0")
                                              ? 0
                                              : ui->comboBox_panelNo->findText(element->strZone0));
    // Filled before the key number is looked up, as the list must hold the keys of this panel.
    fillKeys(ui->comboBox_panelNo->currentText());
    ui->comboBox_keyNo->setCurrentIndex(element->strDevNum0 == QLatin1String("0")
                                            ? 0
                                            : ui->comboBox_keyNo->findText(element->strDevNum0));
}

void QWidgetDefineKeyLed::on_comboBox_panelNo_activated(const QString& text)
{
    fillKeys(text);
}

void QWidgetDefineKeyLed::fillKeys(const QString& panelNo)
{
    ui->comboBox_keyNo->clear();
    const int zcb = FormulaText::toInt(panelNo);
    // Without a panel number from 1 up the key list stays empty.
    if (zcb < 1)
        return;
    handKeyManager keys;
    keys.initData(m_nPanelId, zcb);
    // Type 900 lists keys, any other element LEDs.
    const bool key = m_currentElement && m_currentElement->nDevType == kKey;
    // Keys and LEDs given another function on the key panel are not free.
    for (const HKPtr& k : key ? keys.m_listKey : keys.m_listLed) {
        if (k && (k->keyDefineType == HK_UNDEFINE || k->keyDefineType == HK_LINKAGE))
            ui->comboBox_keyNo->addItem(QString::number(k->id), k->id);
    }
}

void QWidgetDefineKeyLed::on_btn_ok_clicked()
{
    const QString panel = ui->comboBox_panelNo->currentText();
    const QString number = ui->comboBox_keyNo->currentText();
    // Without both numbers nothing is written and no answer is given, so the element keeps its old
    // values.
    if (panel.isEmpty() || number.isEmpty() || !m_currentElement)
        return;
    FormulaElement& e = *m_currentElement;
    // Stored without padding, panel 2 and key 15 as "2" and "15", because setElement looks them up
    // by exact text.
    e.strZone0 = panel;
    e.strDevNum0 = number;
    if (e.nDevType == kLed) {
        e.nState = ui->comboBox_ledStatus->currentData().toInt();
        // With neither red nor green checked, yellow is stored.
        e.strDelayTime = QLatin1String(ui->radioButton_red->isChecked()     ? kRed
                                       : ui->radioButton_green->isChecked() ? kGreen
                                                                            : kYellow);
    }
    answer(true);
}

void QWidgetDefineKeyLed::on_btn_cancel_clicked()
{
    answer(false);
}
