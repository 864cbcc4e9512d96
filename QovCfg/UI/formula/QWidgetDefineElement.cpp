/*
 * Edits one cause or effect of a formula in a form of zone, device, state, delay and neighbour
 * fields. setElement takes the shared element and fills the form; choosing or typing a zone
 * refills the matching device list through the slots. At OK the form is read into a Choice,
 * isDlgCompliance judges it, and getDlgZoneDevNum turns its texts into the stored zone and device
 * texts. The element is written only after the checks pass; a refusal shows a message and returns
 * without an answer.
 */
#include "QWidgetDefineElement.h"
#include "ui_QWidgetDefineElement.h"

#include "Manager/dbManager.h"

#include <QIntValidator>
#include <QLineEdit>

namespace {

int num(const QString& text)
{
    return FormulaText::toInt(text.trimmed());
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// A device number as the device lists show it.
QString deviceText(const QString& stored)
{
    return padded(num(stored), 3);
}

QString atLeast3(const QString& text)
{
    // Empty stays empty, since it stands for no device; 05 becomes 005.
    return text.isEmpty() ? text : text.rightJustified(3, QLatin1Char('0'));
}

const int kRowHeight = 65;
const int kBaseHeight = 176;
const int kTitleHeight = 30;

} // namespace

QWidgetDefineElement::QWidgetDefineElement(QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetDefineElement)
{
    ui->setupUi(this);
    setDraggable(true);
    setTitleStrip(ui->labSetTitle);

    m_hashEventName.insert(ALARM, tr("Alarm"));
    m_hashEventName.insert(SUPERVISE, tr("Supervise"));
    m_hashEventName.insert(FAULT, tr("Trouble"));
    m_hashEventName.insert(SWITCH, tr("Active"));
    m_hashEventName.insert(START, tr("Start"));
    // The editor keeps the device types it was made with.
    m_mapDevType = config::instance()->getSysSetXmlInfo().deviceType;

    ui->lineEdit_delay->setValidator(new QIntValidator(0, 600, this));
    ui->comboBox_zone0->setValidator(new QIntValidator(0, 899999, this));
    ui->comboBox_zone1->setValidator(new QIntValidator(0, 899999, this));
    // A combo box without a line edit ignores setValidator, so the edit is put in first.
    ui->comboBox_dev0->setLineEdit(new QLineEdit(ui->comboBox_dev0));
    ui->comboBox_dev0->setValidator(new QIntValidator(0, 255, this));
    ui->comboBox_dev1->setValidator(new QIntValidator(0, 255, this));
    ui->lineEdit_step->setValidator(new QIntValidator(0, 9999, this));
    for (QComboBoxEx* combo : {ui->comboBox_zone0, ui->comboBox_dev0, ui->comboBox_zone1, ui->comboBox_dev1})
        combo->setShowToolTip(true);
    ui->label_tone->hide();
    ui->comboBox_tone->hide();
    // A zone typed without Enter changes no index: its devices follow the text.
    connect(ui->comboBox_zone0, &QComboBox::editTextChanged, this, &QWidgetDefineElement::sltZoneTyped);
    connect(ui->comboBox_zone1, &QComboBox::editTextChanged, this, &QWidgetDefineElement::sltZoneTyped);
}

QWidgetDefineElement::~QWidgetDefineElement()
{
    delete ui;
}

void QWidgetDefineElement::setElement(FEPtr element, unsigned char formulaType)
{
    if (!element)
        return;
    // Stored first: setRange, fillStates, fillZones and the slots they set off read these two
    // fields.
    m_nFormulaType = formulaType;
    m_currentElement = element;
    const DevTypePtr devType = m_mapDevType.value(element->nDevType);
    const unsigned char eventType = devType ? devType->uchEventType : static_cast<unsigned char>(SWITCH);
    ui->label_err->clear();

    const bool out = element->bOut;
    // Effects show the state row for every formula type, causes for Mix alone. In an Alarm formula
    // a cause whose type reports alarms gets the alarm check box instead.
    ui->widget_state->setVisible(formulaType == FormulaType_Mix || out);
    ui->widget_neighbor->setVisible(out && (formulaType == FormulaType_Alarm || formulaType == FormulaType_Mix));
    ui->widget_alarmState->setVisible(!out && formulaType == FormulaType_Alarm && eventType == ALARM);
    const bool devices = element->nDevType != 30;
    for (QWidget* w : {static_cast<QWidget*>(ui->label_dev0), static_cast<QWidget*>(ui->comboBox_dev0),
                       static_cast<QWidget*>(ui->label_dev1), static_cast<QWidget*>(ui->comboBox_dev1)})
        w->setVisible(devices);
    // A device range inside one zone is stored with an empty strZone1, so strDevNum1 alone also
    // counts as a range.
    const bool range = num(element->strZone1) >= 1 || num(element->strDevNum1) > 0;
    setRange(range);

    if (out)
        ui->lineEdit_nerghborCount->setText(QString::number(element->nNeighborCount));
    fillStates(eventType);
    ui->lineEdit_step->setText(QString::number(element->nStep));
    fillZones();

    const QString zone0 = element->strZone0.trimmed();
    // Zone before device: the zone change refills the device list, and only then can the stored
    // device be found. An empty zone picks the first entry, which is "All" for an effect without a
    // range.
    ui->comboBox_zone0->setCurrentIndex(zone0.isEmpty() ? 0 : ui->comboBox_zone0->findText(zone0));
    ui->comboBox_dev0->setCurrentIndex(element->strDevNum0.isEmpty()
                                           ? 0
                                           : ui->comboBox_dev0->findText(deviceText(element->strDevNum0)));
    if (range) {
        // For a device range in one zone the second row repeats the first zone: 000001 with
        // devices 003 to 009 shows 000001 twice.
        const QString zone1 = element->strZone1.trimmed().isEmpty() ? zone0 : element->strZone1.trimmed();
        ui->comboBox_zone1->setCurrentIndex(ui->comboBox_zone1->findText(zone1));
        ui->comboBox_dev1->setCurrentIndex(element->strDevNum1.isEmpty()
                                               ? 0
                                               : ui->comboBox_dev1->findText(deviceText(element->strDevNum1)));
    }
}

void QWidgetDefineElement::fillStates(unsigned char eventType)
{
    const FEPtr& e = m_currentElement;
    const DevTypePtr devType = m_mapDevType.value(e->nDevType);
    QComboBox* states = ui->comboBox_state;
    states->clear();
    if (e->bOut) {
        ui->labSetTitle->setText(tr("Effect"));
        // Types 94 and 95 get Start and Stop whatever the settings say, and Disable and Enable in
        // Mix formulas only; other types get that second pair in Action formulas too.
        const bool sounders = e->nDevType == 94 || e->nDevType == 95;
        if (sounders || (devType && devType->bCanStart)) {
            states->addItem(tr("Start"), 7);
            states->addItem(tr("Stop"), 6);
        }
        if (sounders ? m_nFormulaType == FormulaType_Mix
                     : (m_nFormulaType == FormulaType_Action || m_nFormulaType == FormulaType_Mix)) {
            states->addItem(tr("Disable"), 9);
            states->addItem(tr("Enable"), 8);
        }
        // Set after the states are added: filling the list moves its index, and the state slot
        // writes 0 into the delay for anything but Start.
        ui->lineEdit_delay->setText(e->strDelayTime);
        ui->checkBox_neighbor->setChecked(e->nNeighborCount != 0);
    } else {
        ui->labSetTitle->setText(tr("Cause"));
        ui->checkBox_alarmStatus->setChecked(e->nState == 55);
        if (e->nDevType == 91 || e->nDevType == 92) {
            states->addItem(tr("Alarm"), 1);
            states->addItem(tr("Pre-Alarm"), 18);
        }
        if (m_nFormulaType == FormulaType_Mix && devType) {
            // Trouble is added further down, so a FAULT event adds nothing here. A SUPERVISE event
            // is stored as state 1, other events as their own code.
            if (eventType != 0 && eventType != FAULT)
                states->addItem(m_hashEventName.value(eventType), eventType == SUPERVISE ? 1 : eventType);
            if (eventType == ALARM) {
                if (e->nDevType != 39)
                    states->addItem(tr("Pre-Alarm"), 18);
                states->addItem(tr("DisableAlarm"), 55);
            }
            states->addItem(tr("Trouble"), 3);
            if (devType->bCanStart && !devType->bIsSounder)
                states->addItem(tr("Start"), 8);
            if (devType->id == 44)
                states->addItem(QStringLiteral("DevReset"), 63);
        }
        ui->checkBox_neighbor->setChecked(false);
    }
    // A stored state the list lacks gives index -1: nothing is selected, and currentChoice reads
    // that as state 0.
    states->setCurrentIndex(states->findData(e->nState));
}

void QWidgetDefineElement::fillZones()
{
    const FEPtr& e = m_currentElement;
    ui->comboBox_zone0->clear();
    ui->comboBox_zone1->clear();
    QMap<QString, QString> zones = dbManager::getZoneMapByDevType(e->nDevType);
    // Zones stored in the element but absent from the database map are added, so that setElement
    // can still select them. The map sorts them in among the others.
    for (const QString& own : {e->strZone0.trimmed(), e->strZone1.trimmed()}) {
        if (!own.isEmpty() && !zones.contains(own))
            zones.insert(own, own);
    }
    // The reverse of the range test in setElement: "All" is offered to an effect that covers no
    // range.
    if (e->bOut && num(e->strZone1) < 1 && num(e->strDevNum1) < 1)
        ui->comboBox_zone0->addItem(tr("All"));
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        for (QComboBoxEx* combo : {ui->comboBox_zone0, ui->comboBox_zone1}) {
            combo->addItem(it.key());
            combo->setItemData(combo->count() - 1, it.value(), Qt::ToolTipRole);
        }
    }
}

bool QWidgetDefineElement::wholeZoneType() const
{
    const int type = m_currentElement ? m_currentElement->nDevType : 0;
    return type == 91 || type == 92 || type == 94 || type == 95;
}

void QWidgetDefineElement::fillDevices(QComboBoxEx* combo, const QString& zone, const QString& ownDevice,
                                       bool stopAtAll)
{
    combo->clear();
    if (!m_currentElement)
        return;
    // The first item added to an empty list becomes current, so each refill puts the device choice
    // back to this entry.
    combo->addItem(m_currentElement->bOut ? tr("All") : tr("Any 1"));
    if (stopAtAll && zone == tr("All"))
        return;
    const QMap<QString, QString> devices = dbManager::getDevNumMap(m_currentElement->nDevType, zone);
    // A stored device that no longer exists in the zone stays selectable.
    const QString own = deviceText(ownDevice);
    // Empty and 000 mean no stored device. A stored 7 is added as 007 whichever zone is asked for,
    // if that zone lacks it.
    if (!devices.contains(own) && !ownDevice.isEmpty() && ownDevice != QLatin1String("000"))
        combo->addItem(own);
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        combo->addItem(it.key());
        combo->setItemData(combo->count() - 1, it.value(), Qt::ToolTipRole);
    }
    combo->setEnabled(!wholeZoneType());
}

void QWidgetDefineElement::on_comboBox_zone0_currentIndexChanged(const QString& zone)
{
    m_strDevZone0 = zone;
    fillDevices(ui->comboBox_dev0, zone, m_currentElement ? m_currentElement->strDevNum0 : QString(), true);
}

void QWidgetDefineElement::on_comboBox_zone1_currentIndexChanged(const QString& zone)
{
    m_strDevZone1 = zone;
    fillDevices(ui->comboBox_dev1, zone, m_currentElement ? m_currentElement->strDevNum1 : QString(), false);
}

void QWidgetDefineElement::sltZoneTyped()
{
    // Picking from the list also changes the edit text; the remembered zone keeps that second
    // signal from refilling the devices and losing the choice.
    if (ui->comboBox_zone0->currentText() != m_strDevZone0)
        on_comboBox_zone0_currentIndexChanged(ui->comboBox_zone0->currentText());
    if (ui->comboBox_zone1->currentText() != m_strDevZone1)
        on_comboBox_zone1_currentIndexChanged(ui->comboBox_zone1->currentText());
}

void QWidgetDefineElement::on_comboBox_state_currentIndexChanged(int index)
{
    const int state = index < 0 ? 0 : ui->comboBox_state->itemData(index).toInt();
    if (state == 7) {
        ui->lineEdit_delay->show();
        ui->label_delay->show();
        // Gas release waits for its own panel-side delay.
        const DevTypePtr devType = m_currentElement ? m_mapDevType.value(m_currentElement->nDevType) : DevTypePtr();
        ui->lineEdit_delay->setEnabled(!(devType && devType->isGasType()));
    } else {
        ui->lineEdit_delay->hide();
        ui->label_delay->hide();
        ui->lineEdit_delay->setText(QStringLiteral("0"));
    }
    const bool neighbor = state == 6 || state == 7;
    ui->checkBox_neighbor->setVisible(neighbor);
    ui->label_delay_nerghborCount->setVisible(neighbor);
    ui->lineEdit_nerghborCount->setVisible(neighbor);
}

void QWidgetDefineElement::on_lineEdit_delay_textChanged(const QString& text)
{
    // setText emits textChanged again, so digits fall off until the value fits: 6010 becomes 601,
    // then 60.
    if (num(text) > 600)
        ui->lineEdit_delay->setText(text.left(text.size() - 1));
}

void QWidgetDefineElement::setRange(bool on)
{
    ui->widget_zone1->setVisible(on);
    ui->pButton_delRange->setVisible(on);
    ui->label_from->setVisible(on);
    ui->label_to->setVisible(on);
    ui->pButton_addRange->setVisible(!on);
    ui->widget_step->setVisible(on && m_nFormulaType == FormulaType_Mix);
    // Comes last, because the height is counted from the rows shown or hidden above.
    changeWindowsSize();
}

void QWidgetDefineElement::on_pButton_addRange_clicked()
{
    // A range is edited without the "All" entry. If that entry was current, the next zone takes
    // over and refills the devices. Where there is no such entry, the device choice returns to its
    // first item.
    const int all = ui->comboBox_zone0->findText(tr("All"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (all >= 0)
        ui->comboBox_zone0->removeItem(all);
    else
        ui->comboBox_dev0->setCurrentIndex(0);
    setRange(true);
}

void QWidgetDefineElement::on_pButton_delRange_clicked()
{
    if (ui->comboBox_zone0->findText(tr("All"), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        ui->comboBox_zone0->insertItem(0, tr("All"));
    setRange(false);
}

QWidgetDefineElement::Choice QWidgetDefineElement::currentChoice() const
{
    Choice c;
    c.zone0 = ui->comboBox_zone0->currentText();
    c.dev0 = ui->comboBox_dev0->currentText();
    c.zone1 = ui->comboBox_zone1->currentText();
    c.dev1 = ui->comboBox_dev1->currentText();
    c.step = ui->lineEdit_step->text();
    // isHidden, not isVisible: the answer must not depend on the editor being on screen.
    c.bRange = !ui->widget_zone1->isHidden();
    c.bNeighbor = ui->checkBox_neighbor->isChecked();
    c.bOut = m_currentElement && m_currentElement->bOut;
    c.formulaType = m_nFormulaType;
    c.state = ui->comboBox_state->currentIndex() < 0 ? 0 : ui->comboBox_state->currentData().toInt();
    return c;
}

unsigned char QWidgetDefineElement::isDlgCompliance(const Choice& c)
{
    const int z0 = num(c.zone0), d0 = num(c.dev0), z1 = num(c.zone1), d1 = num(c.dev1);
    const int step = num(c.step);
    // There is no zone 0: a typed 0 would be stored as no zone at all.
    const auto noZone = [](const QString& zone) { return zone.trimmed() != tr("All") && num(zone) == 0; };
    if (noZone(c.zone0) || (c.bRange && noZone(c.zone1)))
        return STATUS_ZONEZERO;
    if (!c.bRange) {
        // Neighbour output needs one whole zone: zone 12 without a device may use it, zone 12 with
        // device 5 may not.
        if (z0 != 0 && d0 == 0)
            return STATUS_OK;
        return c.bNeighbor ? STATUS_ERRNEIGHBOR : STATUS_OK;
    }
    // Devices from at most 1 up to 99 or more mean whole zones. Zones 3 to 5 with devices 001 to
    // 255 pass here, although a zone range with devices is otherwise refused below.
    if (z0 <= z1 && d0 <= 1 && d1 >= 99)
        return STATUS_OK;
    // Within one zone a device range needs both ends; with neither, the choice is the whole zone
    // and goes on.
    if (z0 == z1 && ((d0 == 0) != (d1 == 0)))
        return STATUS_DEVINCOMPLETE;
    if (z0 == z1 && step > 0)
        return STATUS_ZONESTEPERR;
    if (z0 != z1 && (d0 != 0 || d1 != 0))
        return STATUS_ZONEINCOMPLETE;
    // Both end zones count: 1 to 10 are ten zones, so step 5 fits and step 3 leaves a remainder of
    // 1 and is refused.
    if (step > 0 && (z1 - z0 + 1) % step != 0)
        return STATUS_SETP_NOT_MATCH;
    // In fillStates, 8 is Start for a cause but Enable for an effect, hence the test of bOut.
    if (!c.bOut && c.formulaType == FormulaType_Mix && c.state == 8)
        return STATUS_STARTSTEPERR;
    return STATUS_OK;
}

unsigned char QWidgetDefineElement::isDlgCompliance() const
{
    return isDlgCompliance(currentChoice());
}

QHash<QString, QString> QWidgetDefineElement::getDlgZoneDevNum(const Choice& c, int devtypeWidth)
{
    const int z0 = num(c.zone0), d0 = num(c.dev0), z1 = num(c.zone1), d1 = num(c.dev1);
    // Numbers below 1 become empty texts; zone 12 becomes 000012.
    const auto zoneText = [](int z) { return z < 1 ? QString() : padded(z, 6); };
    const auto devText = [devtypeWidth](int d) { return d < 1 ? QString() : padded(d, devtypeWidth); };
    QString zone0 = zoneText(z0), dev0 = devText(d0), zone1, dev1;
    if (c.bRange) {
        zone1 = zoneText(z1);
        dev1 = devText(d1);
        // The same test as in isDlgCompliance. The device texts are dropped, so zones 3 to 5 with
        // 001 to 255 are stored as 000003 and 000005 alone.
        if (z0 <= z1 && d0 <= 1 && d1 >= 99) {
            dev0.clear();
            dev1.clear();
        } else if (z0 > z1) {
            // Zones 9 to 4 become 4 to 9, and each device moves with its zone.
            std::swap(zone0, zone1);
            std::swap(dev0, dev1);
        } else if (z0 == z1) {
            // Within one zone the second zone is left empty and the device numbers carry the
            // range: 009 to 003 becomes 003 to 009. With no devices either, the result is one
            // whole zone.
            zone1.clear();
            if (d0 > d1)
                std::swap(dev0, dev1);
        }
    }
    return {{QStringLiteral("Zone0"), zone0}, {QStringLiteral("Dev0"), dev0},
            {QStringLiteral("Zone1"), zone1}, {QStringLiteral("Dev1"), dev1}};
}

QHash<QString, QString> QWidgetDefineElement::getDlgZoneDevNum() const
{
    return getDlgZoneDevNum(currentChoice(), config::instance()->getSysSetXmlInfo().devtypeWidth);
}

void QWidgetDefineElement::on_pButton_ok_clicked()
{
    switch (isDlgCompliance()) {
    case STATUS_OK:
        break;
    case STATUS_ZONESTEPERR:
        // The refused step goes back to 0, so the next OK is judged without it.
        ui->lineEdit_step->setText(QStringLiteral("0"));
        ui->label_err->setText(tr("Not acceptable"));
        return;
    case STATUS_ERRNEIGHBOR:
        ui->checkBox_neighbor->setChecked(false);
        ui->label_err->setText(tr("Not acceptable"));
        return;
    case STATUS_STARTSTEPERR:
        ui->lineEdit_step->setText(QStringLiteral("0"));
        ui->label_err->setText(tr("Start can not exist step"));
        return;
    case STATUS_SETP_NOT_MATCH:
        ui->lineEdit_step->setText(QStringLiteral("0"));
        ui->label_err->setText(tr("Setp Is Not Match"));
        return;
    case STATUS_ZONEZERO:
        ui->label_err->setText(tr("Enter a zone from 1 to 899999"));
        return;
    default:
        ui->label_err->setText(tr("Not acceptable"));
        return;
    }
    ui->label_err->clear();
    if (ui->comboBox_zone0->currentText().isEmpty() || !m_currentElement)
        return;

    const QHash<QString, QString> texts = getDlgZoneDevNum();
    FormulaElement& e = *m_currentElement;
    e.strZone0 = texts.value(QStringLiteral("Zone0"));
    e.strZone1 = texts.value(QStringLiteral("Zone1"));
    e.strDevNum0 = atLeast3(texts.value(QStringLiteral("Dev0")));
    e.strDevNum1 = atLeast3(texts.value(QStringLiteral("Dev1")));
    // A hidden step field may still hold an older number, so hidden counts as 0.
    e.nStep = ui->widget_step->isHidden() ? 0 : num(ui->lineEdit_step->text());
    const int state = ui->comboBox_state->currentIndex() < 0 ? 0 : ui->comboBox_state->currentData().toInt();
    if (e.bOut) {
        e.nState = state;
        const QString delay = ui->lineEdit_delay->text();
        // Start is the one state that keeps a delay; an empty field is stored as 0.
        e.strDelayTime = state == 7 && !delay.isEmpty() ? delay : QStringLiteral("0");
        e.nNeighborCount = ui->checkBox_neighbor->isChecked() ? num(ui->lineEdit_nerghborCount->text()) : 0;
    } else if (m_nFormulaType == FormulaType_Alarm) {
        // fillStates ticks this box again when it finds 55.
        e.nState = ui->checkBox_alarmStatus->isChecked() ? 55 : 1;
    } else if (m_nFormulaType == FormulaType_Mix) {
        // In formulas other than Alarm and Mix a cause keeps the state it had.
        e.nState = state;
    }
    answer(true);
}

void QWidgetDefineElement::on_pButton_cancel_clicked()
{
    answer(false);
}

void QWidgetDefineElement::showEvent(QShowEvent* event)
{
    QWidgetPopup::showEvent(event);
    changeWindowsSize();
}

void QWidgetDefineElement::changeWindowsSize()
{
    // isHidden reads a row's own flag, so the count is also right before the window is on screen.
    // A Mix cause with a range shows the zone, step and state rows: 176 + 3 * 65 = 371, of which
    // the layout gets 341.
    int rows = 0;
    for (QWidget* w : {ui->widget_zone1, ui->widget_alarmState, ui->widget_step, ui->widget_neighbor,
                       ui->widget_state})
        rows += w->isHidden() ? 0 : 1;
    const int height = kBaseHeight + kRowHeight * rows;
    setFixedHeight(height);
    ui->frame_set->setFixedHeight(height);
    ui->verticalLayoutWidget_2->setFixedHeight(height - kTitleHeight);
}
