/*
 * Edits one HandKey record, for either an LED or a button. setLed or setKey passes the record to
 * showRecord, which refills the lists, keeps the pointer in m_HK and selects the stored values.
 * Choosing a device type refills the zones and choosing a zone refills the device numbers, through
 * slots connected by object name. OK checks the input, clones the record for undo, writes into the
 * shared record itself and emits both; Cancel emits null pointers and changes nothing. The HK_
 * function values double as page indexes of the stacked widget.
 */
#include "QWidgetHandKeyDefineLumox.h"

#include "COM/config.h"
#include "Manager/dbManager.h"
#include "UI/zcb/KeyPopupFrame.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

// The form, built in code with the object names the slots connect by.
struct Ui_QWidgetHandKeyDefineLumox
{
    QFrame* frame_set;
    QLabel* labSetTitle;
    QLabel* label;
    QComboBox* comboBox_function;
    QStackedWidget* stackedWidget;
    QComboBox* comboBox_dev_devType;
    QComboBox* comboBox_dev_zoneNum;
    QComboBox* comboBox_dev_devNum;
    QComboBox* comboBox_dev_event;
    QComboBox* comboBox_zone_zoneNum;
    QLabel* label_zone_event;
    QComboBox* comboBox_zone_event;
    QComboBox* comboBox_action_devType;
    QComboBox* comboBox_action_zoneNum;
    QComboBox* comboBox_action_devNum;
    QComboBox* comboBox_action_event;
    QComboBox* comboBox_bc_type;
    QFrame* frame_color;
    QLabel* label_color;
    QRadioButton* radioButton_red;
    QRadioButton* radioButton_yellow;
    QRadioButton* radioButton_green;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

    static QComboBox* combo(QWidget* parent, const char* name, bool editable)
    {
        return KeyPopupFrame::combo(parent, name, editable);
    }

    static QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
    {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        return l;
    }

    // A stacked page of caption and combo box rows.
    QWidget* page(const char* name, const QList<QPair<QLabel*, QComboBox*>>& rows)
    {
        auto* p = new QWidget(stackedWidget);
        p->setObjectName(QLatin1String(name));
        auto* grid = new QGridLayout(p);
        for (int r = 0; r < rows.size(); ++r) {
            // The labels and boxes arrive without a parent; from here on the page owns and frees
            // them.
            rows.at(r).first->setParent(p);
            rows.at(r).second->setParent(p);
            grid->addWidget(rows.at(r).first, r, 0);
            grid->addWidget(rows.at(r).second, r, 1);
        }
        // The empty row below takes the spare height and keeps the fields at the top.
        grid->setRowStretch(rows.size(), 1);
        stackedWidget->addWidget(p);
        return p;
    }

    QRadioButton* colour(const char* name, const QString& text, const char* rgb)
    {
        // The three radio buttons exclude each other because they share frame_color as parent.
        auto* button = new QRadioButton(text, frame_color);
        button->setObjectName(QLatin1String(name));
        button->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; border-radius: 5px; "
                                             "padding-left: 10px;")
                                  .arg(QLatin1String(rgb)));
        return button;
    }

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("QWidgetHandKeyDefineLumox"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(589, 451);
        const KeyPopupFrame::Parts parts = KeyPopupFrame::build(form, QWidgetHandKeyDefineLumox::tr("LED Set"));
        frame_set = parts.frame;
        labSetTitle = parts.title;
        QVBoxLayout* box = parts.box;

        KeyPopupFrame::addFunction(parts, QWidgetHandKeyDefineLumox::tr("Function:"), &label, &comboBox_function, &stackedWidget);
        const auto tr = [](const char* text) { return QWidgetHandKeyDefineLumox::tr(text); };
        // The blank page for an undefined function. Pages must be added in the order of the HK_
        // values, because setCurrentIndex is given the function value itself.
        page("page", {});
        comboBox_dev_devType = combo(nullptr, "comboBox_dev_devType", false);
        comboBox_dev_zoneNum = combo(nullptr, "comboBox_dev_zoneNum", true);
        comboBox_dev_devNum = combo(nullptr, "comboBox_dev_devNum", true);
        comboBox_dev_event = combo(nullptr, "comboBox_dev_event", false);
        page("page_1", {{makeLabel(nullptr, "label_dev_devType", tr("Device Type:")), comboBox_dev_devType},
                        {makeLabel(nullptr, "label_dev_zoneNum", tr("Zone:")), comboBox_dev_zoneNum},
                        {makeLabel(nullptr, "label_dev_devNum", tr("Index:")), comboBox_dev_devNum},
                        {makeLabel(nullptr, "label_dev_event", tr("Status:")), comboBox_dev_event}});
        comboBox_zone_zoneNum = combo(nullptr, "comboBox_zone_zoneNum", true);
        label_zone_event = makeLabel(nullptr, "label_zone_event", tr("Status:"));
        comboBox_zone_event = combo(nullptr, "comboBox_zone_event", false);
        page("page_2", {{makeLabel(nullptr, "label_zone_zoneNum", tr("Zone:")), comboBox_zone_zoneNum},
                        {label_zone_event, comboBox_zone_event}});
        comboBox_action_devType = combo(nullptr, "comboBox_action_devType", false);
        comboBox_action_zoneNum = combo(nullptr, "comboBox_action_zoneNum", true);
        comboBox_action_devNum = combo(nullptr, "comboBox_action_devNum", true);
        comboBox_action_event = combo(nullptr, "comboBox_action_event", false);
        page("page_3", {{makeLabel(nullptr, "label_action_devType", tr("Device Type:")), comboBox_action_devType},
                        {makeLabel(nullptr, "label_action_zoneNum", tr("Zone:")), comboBox_action_zoneNum},
                        {makeLabel(nullptr, "label_action_devNum", tr("Index:")), comboBox_action_devNum},
                        {makeLabel(nullptr, "label_action_event", tr("Operation:")), comboBox_action_event}});
        comboBox_bc_type = combo(nullptr, "comboBox_bc_type", false);
        page("page_4", {{makeLabel(nullptr, "label_bc_type", tr("Type:")), comboBox_bc_type}});
        stackedWidget->setCurrentIndex(1);

        frame_color = new QFrame(frame_set);
        frame_color->setObjectName(QStringLiteral("frame_color"));
        auto* colours = new QHBoxLayout(frame_color);
        label_color = makeLabel(frame_color, "label_color", tr("LED Color:"));
        radioButton_red = colour("radioButton_red", tr("Red"), "rgb(255, 0, 0)");
        radioButton_yellow = colour("radioButton_yellow", tr("Yellow"), "rgb(255, 255, 0)");
        radioButton_green = colour("radioButton_green", tr("Green"), "rgb(0, 255, 0)");
        radioButton_yellow->setChecked(true);
        colours->addWidget(label_color);
        colours->addWidget(radioButton_red);
        colours->addWidget(radioButton_yellow);
        colours->addWidget(radioButton_green);
        box->addWidget(frame_color);

        KeyPopupFrame::addButtons(parts, tr("Ok"), tr("Cancel"), &btn_ok, &btn_cancel);
    }
};

namespace {
const char* const kUndefine = "UNDEFINE";
const char* const kUndefineCn = "未定义";
const int kAllSounder = 94;
const int kAllSounderStrobe = 95;

// Pads with zeros: "12" at width 6 gives "000012". Text that is not a number gives all zeros, and
// a longer number is not cut.
QString digits(const QString& text, int width)
{
    return QStringLiteral("%1").arg(text.trimmed().toInt(), width, 10, QLatin1Char('0'));
}

// The number a text reads as; 0 for anything that is not a number.
int numberOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Appends, so callers clear the box first. The first item added to an empty box becomes current
// and emits currentIndexChanged, which is how filling one list also fills the lists that depend on
// it.
void fillWithTips(QComboBox* combo, const QMap<QString, QString>& map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        combo->addItem(it.key());
        combo->setItemData(combo->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

// The number goes in as item data, where selectData and the OK path find it, so the visible text
// can be translated freely.
void fill(QComboBox* combo, const QWidgetHandKeyDefineLumox::Choices& choices)
{
    for (const auto& choice : choices)
        combo->addItem(choice.first, choice.second);
}

// The text of `value` among `choices`; its number when none offers it.
QString choiceText(const QWidgetHandKeyDefineLumox::Choices& choices, int value)
{
    for (const auto& choice : choices) {
        if (choice.second == value)
            return choice.first;
    }
    return QString::number(value);
}

void selectData(QComboBox* combo, int data)
{
    // A value the list lacks gives index -1: the box shows no selection and its current data reads
    // as 0.
    combo->setCurrentIndex(combo->findData(data));
}

// Any Detector, Any Alarm, Any Module, All Sounder, All Sounder/Strobe.
bool isGroupingType(int id)
{
    return id >= 91 && id <= 95;
}
} // namespace

QWidgetHandKeyDefineLumox::QWidgetHandKeyDefineLumox(QWidget* parent)
    : QWidget(parent), ui(new Ui_QWidgetHandKeyDefineLumox)
{
    ui->setupUi(this);
    ui->comboBox_function->setView(new QListView(ui->comboBox_function));
    ui->comboBox_function->setFixedHeight(27);
    for (QComboBox* combo : {ui->comboBox_action_event, ui->comboBox_bc_type, ui->comboBox_dev_event,
                             ui->comboBox_zone_event, ui->comboBox_zone_zoneNum, ui->comboBox_action_zoneNum,
                             ui->comboBox_action_devNum, ui->comboBox_dev_zoneNum, ui->comboBox_dev_devNum})
        combo->setView(new QListView(combo));
    // Comes before init, so that filling the device types there already triggers the slots that
    // fill zones and numbers.
    QMetaObject::connectSlotsByName(this);
    init();
}

QWidgetHandKeyDefineLumox::~QWidgetHandKeyDefineLumox()
{
    delete ui;
}

void QWidgetHandKeyDefineLumox::init()
{
    // Up to six digits for a zone and three for a device number, the same widths writeRecord pads
    // to.
    const QRegExp zone(QStringLiteral("[0-9]{1,6}$"));
    const QRegExp number(QStringLiteral("[0-9]{1,3}$"));
    for (QComboBox* combo : {ui->comboBox_dev_zoneNum, ui->comboBox_zone_zoneNum, ui->comboBox_action_zoneNum})
        combo->setValidator(new QRegExpValidator(zone, this));
    for (QComboBox* combo : {ui->comboBox_dev_devNum, ui->comboBox_action_devNum})
        combo->setValidator(new QRegExpValidator(number, this));

    // These three lists do not depend on the device type and are filled once. The operations of
    // the action page do, and are rebuilt in makeComobBoxItemByDevType.
    fill(ui->comboBox_zone_event, statusChoices(HK_ZONE, 0, false));
    fill(ui->comboBox_dev_event, statusChoices(HK_DEVICE, 0, false));
    fill(ui->comboBox_bc_type, statusChoices(HK_BROADCAST, 0, false));

    loadDevType();
    loadZoneInfo();
}

void QWidgetHandKeyDefineLumox::loadDevType()
{
    ui->comboBox_dev_devType->clear();
    ui->comboBox_action_devType->clear();
    const auto types = config::instance()->getSysSetXmlInfo().deviceType;
    QList<int> ids = types.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        // A null entry gets an empty name and is still listed by its number.
        const QString name = types.value(id) ? types.value(id)->strName : QString();
        if (name.contains(QLatin1String(kUndefine)) || name.contains(QString::fromUtf8(kUndefineCn)))
            continue;
        // Type 7 reads "07" followed by its name; the plain number is kept as item data.
        const QString text = QStringLiteral("%1 %2").arg(id, 2, 10, QLatin1Char('0')).arg(name);
        // The grouping types stand for many devices: no status of one device.
        if (!isGroupingType(id))
            ui->comboBox_dev_devType->addItem(text, id);
        ui->comboBox_action_devType->addItem(text, id);
    }
    // All Sounder is offered for actions even when the settings do not list it.
    if (ui->comboBox_action_devType->findData(kAllSounder) < 0)
        ui->comboBox_action_devType->addItem(QStringLiteral("94 ") + tr("All Sounder"), kAllSounder);
}

void QWidgetHandKeyDefineLumox::loadZoneInfo()
{
    ui->comboBox_zone_zoneNum->clear();
    // Kept for OK's check: a read there could meet a lock and refuse every zone.
    const QMap<QString, QString> zones = dbManager::getAllZoneMap();
    // checkZone compares against these keys in their six-digit form.
    m_zoneNumbers = zones.keys();
    fillWithTips(ui->comboBox_zone_zoneNum, zones);
}

void QWidgetHandKeyDefineLumox::on_comboBox_function_activated(int index)
{
    // Runs only on a choice by the user, since activated is not emitted when code sets the index;
    // setLed and setKey therefore turn the page themselves.
    ui->stackedWidget->setCurrentIndex(ui->comboBox_function->itemData(index).toInt());
}

void QWidgetHandKeyDefineLumox::on_comboBox_dev_devType_currentIndexChanged(int index)
{
    // Clearing the zones and adding the first new one both signal a change, so the device numbers
    // follow without a call here. While the type list is being cleared the index is -1 and the
    // type reads as 0.
    ui->comboBox_dev_zoneNum->clear();
    fillWithTips(ui->comboBox_dev_zoneNum,
                 dbManager::getZoneMapByDevType(ui->comboBox_dev_devType->itemData(index).toInt()));
}

void QWidgetHandKeyDefineLumox::on_comboBox_dev_zoneNum_currentIndexChanged(const QString& text)
{
    ui->comboBox_dev_devNum->clear();
    // No single zone is chosen, so there are no device numbers to list.
    if (text == tr("all"))
        return;
    fillWithTips(ui->comboBox_dev_devNum,
                 dbManager::getDevNumMap(ui->comboBox_dev_devType->currentData().toInt(), text));
}

void QWidgetHandKeyDefineLumox::on_comboBox_action_devType_currentIndexChanged(int index)
{
    ui->comboBox_action_zoneNum->clear();
    // Added first so that "all" is entry 0, which showActionPage relies on. Being the first item
    // it also becomes current, and the number list starts with just its own "all".
    ui->comboBox_action_zoneNum->addItem(tr("all"));
    fillWithTips(ui->comboBox_action_zoneNum,
                 dbManager::getZoneMapByDevType(ui->comboBox_action_devType->itemData(index).toInt()));
    // The operations offered differ for the sounder types, so a new type needs a new list.
    makeComobBoxItemByDevType();
}

void QWidgetHandKeyDefineLumox::on_comboBox_action_zoneNum_currentIndexChanged(const QString& text)
{
    ui->comboBox_action_devNum->clear();
    ui->comboBox_action_devNum->addItem(tr("all"));
    if (text == tr("all"))
        return;
    fillWithTips(ui->comboBox_action_devNum,
                 dbManager::getDevNumMap(ui->comboBox_action_devType->currentData().toInt(), text));
}

void QWidgetHandKeyDefineLumox::makeComobBoxItemByDevType()
{
    QComboBox* events = ui->comboBox_action_event;
    // Emptied first because fill appends; the previous type's operations would otherwise stay in
    // the list.
    events->clear();
    // Before any record is given the lists are those of an LED.
    fill(events, statusChoices(HK_ACTION, ui->comboBox_action_devType->currentData().toInt(), m_HK && m_HK->type == KEY));
    events->setCurrentIndex(0);
}

QWidgetHandKeyDefineLumox::Choices QWidgetHandKeyDefineLumox::functionChoices(bool isLed)
{
    Choices choices{{tr("UNDEFINE"), HK_UNDEFINE}};
    // Only an LED can show the status of a device; a button gets the zone and action functions.
    if (isLed)
        choices << qMakePair(tr("Status"), int(HK_DEVICE));
    choices << qMakePair(isLed ? tr("Zone Indication") : tr("Zone Sounder"), int(HK_ZONE));
    choices << qMakePair(tr("Key Action"), int(HK_ACTION));
    return choices;
}

// devType and isKey matter for HK_ACTION only. A function without a list gives no choices, and
// statusText then falls back to the bare number.
QWidgetHandKeyDefineLumox::Choices QWidgetHandKeyDefineLumox::statusChoices(int function, int devType, bool isKey)
{
    switch (function) {
    case HK_DEVICE:
        return {{tr("Start"), HKACTION_START_ON},
                {tr("Stop"), HKACTION_START_OFF},
                {tr("Action"), HKACTION_ACTIVE_ON},
                {tr("Active Off"), HKACTION_ACTIVE_OFF},
                {tr("Fault"), HKACTION_FAULT_ON},
                {tr("Fault Off"), HKACTION_FAULT_OFF},
                {tr("Supervisory"), HKACTION_SUPERVISORY_ON},
                {tr("Supervisory Off"), HKACTION_SUPERVISORY_OFF}};
    case HK_ZONE:
        return {{tr("ALARM"), HKACTION_ACTIVE},
                {tr("Fault") + QLatin1Char('/') + tr("DISABLE"), HKACTION_SUPERVISORY},
                {tr("Test"), HKACTION_ZONETEST}};
    case HK_ACTION:
        // For the two sounder types a button has one toggling entry, while an LED has to name the
        // state it shows and so gets two. Type 94 on an LED gives Resound and Silenced; any other
        // type gives Start/Stop and Disable/Enable.
        if (devType == kAllSounder || devType == kAllSounderStrobe) {
            if (isKey)
                return {{tr("Silence") + QLatin1Char('/') + tr("Resound"), HKACTION_SILENCE}};
            return {{tr("Resound"), HKACTION_START}, {tr("Silenced"), HKACTION_STOP}};
        }
        return {{tr("Start") + QLatin1Char('/') + tr("Stop"), HKACTION_START},
                {tr("Disable") + QLatin1Char('/') + tr("Enable"), HKACTION_ISOLATE}};
    case HK_BROADCAST:
        return {{tr("PAGE"), HKACTION_PAGE},
                {tr("FIRE PHONE"), HKACTION_FIREPHONE},
                {tr("PLAY MESSAGE"), HKACTION_PLAYMESSAGE},
                {tr("ZONE"), HKACTION_ZONE},
                {tr("EVAC"), HKACTION_EVAC},
                {tr("GROUP PAGE"), HKACTION_GROUPPAGE},
                {tr("GROUP EVAC"), HKACTION_GROUPEVAC},
                {tr("GENERAL EVAC"), HKACTION_GENERALEVAC},
                {tr("SIGNAL SILENCE"), HKACTION_SIGNALSILENCE},
                {tr("ALARM RESTORE"), HKACTION_ALARMRESTORE}};
    default:
        return {};
    }
}

QString QWidgetHandKeyDefineLumox::functionText(const HKPtr& hk)
{
    // Uses the same list as the editor, so both show the same wording; a value not in it is shown
    // as its number.
    return hk ? choiceText(functionChoices(hk->type == LED), hk->keyDefineType) : QString();
}

QString QWidgetHandKeyDefineLumox::statusText(const HKPtr& hk)
{
    // No status is none, as the editor shows a function without a status list.
    if (!hk || hk->keyActionType == HKACTION_NONE)
        return QString();
    return choiceText(statusChoices(hk->keyDefineType, hk->devType, hk->type == KEY), hk->keyActionType);
}

// "7" at length 3 becomes "007", while text that is no number, such as the translated "all", is
// returned as it is.
QString QWidgetHandKeyDefineLumox::convertDevNum(const QString& devNum, int nLength)
{
    bool ok = false;
    const int value = devNum.toInt(&ok, 10);
    return ok ? QStringLiteral("%1").arg(value, nLength, 10, QLatin1Char('0')) : devNum;
}

// Any other value, COLOR_NONE included, selects red, so an LED without a colour opens on red.
void QWidgetHandKeyDefineLumox::setColorChoice(uchar color)
{
    if (color == COLOR_YELLOW)
        ui->radioButton_yellow->setChecked(true);
    else if (color == COLOR_GREEN)
        ui->radioButton_green->setChecked(true);
    else
        ui->radioButton_red->setChecked(true);
}

uchar QWidgetHandKeyDefineLumox::getColorChoice()
{
    if (ui->radioButton_red->isChecked())
        return COLOR_RED;
    if (ui->radioButton_yellow->isChecked())
        return COLOR_YELLOW;
    if (ui->radioButton_green->isChecked())
        return COLOR_GREEN;
    return COLOR_NONE;
}

void QWidgetHandKeyDefineLumox::setLed(HKPtr hk)
{
    // A null record is ignored and the one shown before stays in the editor.
    if (!hk)
        return;
    const int fn = showRecord(hk, true);
    setColorChoice(static_cast<uchar>(hk->color));
    selectData(ui->comboBox_function, fn);
    ui->stackedWidget->setCurrentIndex(fn);
}

void QWidgetHandKeyDefineLumox::setKey(HKPtr hk)
{
    if (!hk)
        return;
    const int fn = showRecord(hk, false);
    selectData(ui->comboBox_function, fn);
    ui->stackedWidget->setCurrentIndex(fn);
}

int QWidgetHandKeyDefineLumox::showRecord(HKPtr hk, bool isLed)
{
    // Refilled for each record, so device types and zones changed since the last one are offered.
    loadDevType();
    loadZoneInfo();
    // "*", an empty text, zero and anything that is not a number mean all devices; "005" is kept
    // as it is.
    const QString devNum = hk->devNum == QLatin1String("*") || numberOf(hk->devNum) == 0 ? tr("all") : hk->devNum;
    // Must be set before a page is filled, because makeComobBoxItemByDevType reads the record's
    // type from it. It is the caller's record, not a copy.
    m_HK = hk;

    ui->frame_color->setVisible(isLed);
    ui->comboBox_function->clear();
    fill(ui->comboBox_function, functionChoices(isLed));
    // A button has no status for a zone, so the row is hidden and writeRecord leaves the stored
    // status alone.
    ui->label_zone_event->setVisible(isLed);
    ui->comboBox_zone_event->setVisible(isLed);
    ui->labSetTitle->setText((isLed ? tr("LED") : tr("Button")) + QLatin1Char(' ') + QString::number(hk->id));

    switch (hk->keyDefineType) {
    case HK_DEVICE:
        showDevicePage(hk, devNum);
        return HK_DEVICE;
    case HK_ZONE:
        selectText(ui->comboBox_zone_zoneNum, hk->zone, 0);
        if (isLed)
            selectData(ui->comboBox_zone_event, hk->keyActionType);
        return HK_ZONE;
    case HK_ACTION:
        showActionPage(hk, devNum);
        return HK_ACTION;
    case HK_BROADCAST:
        selectData(ui->comboBox_bc_type, hk->keyActionType);
        return HK_BROADCAST;
    default:
        // No type is selected on this path, so the operations are rebuilt by hand; loadDevType
        // filled them above while m_HK was still the previous record.
        makeComobBoxItemByDevType();
        return HK_UNDEFINE;
    }
}

void QWidgetHandKeyDefineLumox::showDevicePage(const HKPtr& hk, const QString& devNum)
{
    // The order type, zone, number is needed: each selection empties and refills the next list, so
    // a number chosen first would be lost.
    selectType(ui->comboBox_dev_devType, hk->devType,
               &QWidgetHandKeyDefineLumox::on_comboBox_dev_devType_currentIndexChanged);
    selectText(ui->comboBox_dev_zoneNum, hk->zone, 0);
    // Padded to three digits, the width writeRecord stores: 7 is looked for as "007".
    selectText(ui->comboBox_dev_devNum, convertDevNum(devNum, 3), 0);
    selectData(ui->comboBox_dev_event, hk->keyActionType);
}

void QWidgetHandKeyDefineLumox::showActionPage(const HKPtr& hk, const QString& devNum)
{
    selectType(ui->comboBox_action_devType, hk->devType,
               &QWidgetHandKeyDefineLumox::on_comboBox_action_devType_currentIndexChanged);
    // An empty zone stands for all zones, which is entry 0. Other texts missing from the list go
    // in at 1 so that "all" keeps its place.
    if (hk->zone.isEmpty())
        ui->comboBox_action_zoneNum->setCurrentIndex(0);
    else
        selectText(ui->comboBox_action_zoneNum, hk->zone, 1);
    selectText(ui->comboBox_action_devNum, devNum, 1);
    // Comes after the type, whose slot rebuilds the list of operations.
    selectData(ui->comboBox_action_event, hk->keyActionType);
}

// A text the list lacks is inserted at insertAt, so a zone or device removed from the project
// still shows as stored. Selecting it signals the change that refills the dependent list.
void QWidgetHandKeyDefineLumox::selectText(QComboBox* combo, const QString& text, int insertAt)
{
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        combo->insertItem(insertAt, text);
        index = insertAt;
    }
    combo->setCurrentIndex(index);
}

void QWidgetHandKeyDefineLumox::selectType(QComboBox* combo, int type,
                                           void (QWidgetHandKeyDefineLumox::*cascade)(int))
{
    // A stored type the settings lack (uploaded, or removed since) is shown
    // and kept: OK without a change stores it again.
    if (type != 0 && combo->findData(type) < 0)
        combo->addItem(QStringLiteral("%1 %2").arg(type, 2, 10, QLatin1Char('0')).arg(config::instance()->devType2name(static_cast<uchar>(type))),
                       type);
    const int index = combo->findData(type);
    // Setting an index that is already current emits nothing, so the slot is called directly.
    // Otherwise the operations could stay those built for the previous record: after an LED, a
    // button on All Sounder would still list Resound and Silenced instead of the single
    // Silence/Resound.
    if (index == combo->currentIndex())
        (this->*cascade)(index);
    else
        combo->setCurrentIndex(index);
}

void QWidgetHandKeyDefineLumox::on_btn_ok_clicked()
{
    if (!m_HK)
        return;
    // No selected function is written as undefined.
    const int fn = ui->comboBox_function->currentIndex() < 0 ? HK_UNDEFINE
                                                              : ui->comboBox_function->currentData().toInt();
    // A device needs both a zone and a number; with one empty the pop-up just stays open. The
    // action page is not tested, since empty fields there mean all.
    if (fn == HK_DEVICE
        && (ui->comboBox_dev_zoneNum->currentText().isEmpty() || ui->comboBox_dev_devNum->currentText().isEmpty()))
        return;
    if (fn == HK_ZONE && ui->comboBox_zone_zoneNum->currentText().isEmpty())
        return;
    if (!checkZone(fn))
        return;
    // Has to be taken before writeRecord, which changes the shared record in place; afterwards the
    // old values would be gone.
    const HKPtr undo = m_HK->clone();
    writeRecord(fn);
    hide();
    emit sendOk(true, m_HK, undo);
}

QString QWidgetHandKeyDefineLumox::zoneRefusal(const QString& zone, const QStringList& zones)
{
    // An empty result means accepted. "12" is looked up as "000012". Zone 0 is refused even if
    // listed, and the separate number test refuses text that digits would turn into zeros.
    const QString z = digits(zone, 6);
    bool number = false;
    zone.trimmed().toInt(&number, 10);
    if (number && z != QLatin1String("000000") && zones.contains(z))
        return QString();
    return tr("Zone \"%1\" is not a zone of this project.").arg(zone.trimmed());
}

// An action on "all" or on a blank zone applies to all zones and passes, as does the undefined
// function. Only a refused zone opens the warning, and the pop-up then stays open with the record
// untouched.
bool QWidgetHandKeyDefineLumox::checkZone(int fn)
{
    QString zone;
    if (fn == HK_DEVICE)
        zone = ui->comboBox_dev_zoneNum->currentText();
    else if (fn == HK_ZONE)
        zone = ui->comboBox_zone_zoneNum->currentText();
    else if (fn == HK_ACTION && ui->comboBox_action_zoneNum->currentText() != tr("all")
             && !ui->comboBox_action_zoneNum->currentText().trimmed().isEmpty())
        zone = ui->comboBox_action_zoneNum->currentText();
    else
        return true;
    const QString refused = zoneRefusal(zone, m_zoneNumbers);
    if (refused.isEmpty())
        return true;
    QMessageBox::warning(this, tr("Note"), refused);
    return false;
}

void QWidgetHandKeyDefineLumox::writeRecord(int fn)
{
    HandKey& hk = *m_HK;
    const bool isLed = hk.type != KEY;
    // Each case writes only the fields its function uses; the others keep their former values, as
    // the device type and number do when the function becomes a zone.
    switch (fn) {
    case HK_DEVICE:
        hk.keyDefineType = HK_DEVICE;
        hk.zone = digits(ui->comboBox_dev_zoneNum->currentText(), 6);
        // "all" is no number and becomes "000", which showRecord turns back into "all" when the
        // record is opened again.
        hk.devNum = digits(ui->comboBox_dev_devNum->currentText(), 3);
        hk.devType = ui->comboBox_dev_devType->currentData().toInt();
        hk.keyActionType = static_cast<eumHandKeyActionType>(ui->comboBox_dev_event->currentData().toInt());
        break;
    case HK_ZONE:
        hk.keyDefineType = HK_ZONE;
        hk.zone = digits(ui->comboBox_zone_zoneNum->currentText(), 6);
        if (isLed)
            hk.keyActionType = static_cast<eumHandKeyActionType>(ui->comboBox_zone_event->currentData().toInt());
        break;
    case HK_ACTION: {
        hk.keyDefineType = HK_ACTION;
        const QString zone = ui->comboBox_action_zoneNum->currentText();
        const QString number = ui->comboBox_action_devNum->currentText();
        // Zone "12" and number "7" are stored as "000012" and "007". "all" reads as 0, so it is
        // stored as an empty zone and "*" for the number, the forms showRecord and showActionPage
        // translate back.
        hk.zone = numberOf(zone) >= 1 ? digits(zone, 6) : QString();
        hk.devNum = numberOf(number) >= 1 ? digits(number, 3) : QStringLiteral("*");
        hk.devType = ui->comboBox_action_devType->currentData().toInt();
        hk.keyActionType = static_cast<eumHandKeyActionType>(ui->comboBox_action_event->currentData().toInt());
        break;
    }
    default:
        hk.keyDefineType = HK_UNDEFINE;
        break;
    }
    // An undefined LED loses its colour whatever radio button is checked. A button's colour field
    // is left alone.
    if (isLed)
        hk.color = static_cast<eumLightColor>(fn == HK_UNDEFINE ? uchar(COLOR_NONE) : getColorChoice());
}

void QWidgetHandKeyDefineLumox::on_btn_cancel_clicked()
{
    hide();
    // Nothing has to be undone, because the record is written only on OK; the null pointers tell
    // the receiver there is no change.
    emit sendOk(false, HKPtr(), HKPtr());
}

void QWidgetHandKeyDefineLumox::mousePressEvent(QMouseEvent* event)
{
    // The distance from the pop-up's position in its parent to the cursor on the screen; taken off
    // later cursor positions it gives the new position. Pressed at (300, 200) with the pop-up at
    // (50, 40) it is (250, 160), so a cursor at (310, 205) moves the pop-up to (60, 45).
    mousePoint = event->screenPos().toPoint() - pos();
    const QWidget* page = parentWidget();
    // On a page 800 pixels wide the left edge may reach 789, which leaves a strip to grab. Without
    // a parent the limit is (0, 0), and moves to other positions are ignored.
    limitPoint = page ? QPoint(page->width() - 11, page->height() - 11) : QPoint();
    isMousePressed = true;
    event->accept();
}

void QWidgetHandKeyDefineLumox::mouseMoveEvent(QMouseEvent* event)
{
    if (!isMousePressed) {
        event->accept();
        return;
    }
    // The top-left corner stays on the page; the rest may hang over its edges.
    const QPoint target = event->screenPos().toPoint() - mousePoint;
    // A target outside the limits is dropped, not clamped, so the pop-up stays at its last valid
    // position until the cursor comes back.
    if (target.x() < 0 || target.y() < 0 || target.x() > limitPoint.x() || target.y() > limitPoint.y()) {
        event->ignore();
        return;
    }
    move(target);
    event->accept();
}

void QWidgetHandKeyDefineLumox::mouseReleaseEvent(QMouseEvent* event)
{
    isMousePressed = false;
    event->accept();
}
