/*
 * Shows a manual key panel's 40 LEDs and 20 keys, each as a numbered button with a text label
 * beside it, and lets a pop-up edit one at a time. A click gets the number back from the button's
 * object name, fetches that record from the manager and opens the pop-up on a clone while both
 * areas are disabled. The pop-up's answer returns to handleDefineOk, which stores a changed
 * record, files the earlier copy for undo and restyles that one pair. m_iHandKeyId and
 * m_curHandKey carry the choice from the click to the answer. The manager's refresh signal redraws
 * every pair.
 */
#include "QWidgetHandKeySet.h"

#include "Manager/handKeyManager.h"
#include "UI/EditAction.h"
#include "UI/formula/QWidgetPopup.h"
#include "UI/zcb/KeyColourButton.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Both counts must be multiples of kPerColumn: setupUi divides them as integers, so a remainder
// would get no buttons.
const int kLeds = 40;
const int kKeys = 20;
const int kPerColumn = 10;
// Shifts LED undo names past those of the keys: id 1 files as "1" for a key and "21" for an LED.
// It must not be less than kKeys.
const int kLedKeyOffset = 20;
const char* const kAreaStyle = "background-color: rgb(200, 200, 200); border: 1px solid black;";
const char* const kLabelStyle = "background-color: rgb(255, 255, 255); border-radius: 2px;";
// setupUi's search for the lamps spells this prefix out again, so the two must change together.
const char* const kLedPrefix = "pushButtonLED_";
const char* const kLedLabelPrefix = "pbLabelLED_";
const char* const kKeyPrefix = "pushButtonKey_";
const char* const kKeyLabelPrefix = "pbLabelKey_";

// The object name is the button's identity: the constructor finds the button by it and
// senderNumber reads the number back from it.
QPushButton* button(QWidget* parent, const char* prefix, int n, const QString& text)
{
    // The keys' numbers show the key's state in their colour.
    auto* b = qstrcmp(prefix, kKeyPrefix) == 0 ? new KeyColourButton(text, parent) : new QPushButton(text, parent);
    b->setObjectName(QLatin1String(prefix) + QString::number(n));
    return b;
}

// A number, or "*" when the text is no non-zero number.
QString numberOrAll(const QString& text)
{
    bool ok = false;
    // The value only decides; the text itself is returned, so "007" keeps its zeros, while "000",
    // "abc" and an empty text give "*".
    const int value = text.toInt(&ok, 10);
    return ok && value != 0 ? text : QStringLiteral("*");
}

// Pads to at least two decimal digits: 5 gives "05", 12 stays "12" and 123 is not cut.
QString typeText(int devType)
{
    return QStringLiteral("%1").arg(devType, 2, 10, QLatin1Char('0'));
}
} // namespace

// The form, built in code with the object names the buttons are found by.
struct Ui_QWidgetHandKeySet
{
    QLabel* labSetTitle_led;
    QWidget* widget_led;
    QLabel* labSetTitle_key;
    QWidget* widget_key;

    // A titled frame beside the others in `row`, its grids side by side.
    static QWidget* area(QWidget* form, QBoxLayout* row, QLabel** title, const char* titleName, const char* name,
                         const QString& caption, int stretch)
    {
        // Created without a parent; adding it to the row below hands over its ownership.
        auto* box = new QVBoxLayout;
        *title = new QLabel(caption, form);
        (*title)->setObjectName(QLatin1String(titleName));
        QWidgetPopup::setTitleStrip(*title);
        auto* widget = new QWidget(form);
        widget->setObjectName(QLatin1String(name));
        widget->setAttribute(Qt::WA_StyledBackground);
        // The #name selector keeps the grey and the border on the frame itself; without it the
        // buttons inside would inherit both.
        widget->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QLatin1String(name), QLatin1String(kAreaStyle)));
        box->addWidget(*title);
        box->addWidget(widget, 1);
        row->addLayout(box, stretch);
        // Installs itself as the widget's layout, which column() later fetches to add its grids.
        new QHBoxLayout(widget);
        return widget;
    }

    // Column `column` (from 1) of number/label pairs `first` to `first` + 9.
    static void column(QWidget* area, int column, int first, const char* numberPrefix, const char* labelPrefix,
                       int minWidth)
    {
        auto* grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("gridLayout_%1").arg(column));
        // Rows count from 0 within the column: with first = 11, button 11 sits in row 0 and button
        // 20 in row 9.
        for (int n = first; n < first + kPerColumn; ++n) {
            QPushButton* number = button(area, numberPrefix, n, QString::number(n));
            number->setMinimumWidth(minWidth);
            number->setMaximumWidth(40);
            QPushButton* label = button(area, labelPrefix, n, QString());
            label->setStyleSheet(QLatin1String(kLabelStyle));
            label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            grid->addWidget(number, n - first, 0);
            grid->addWidget(label, n - first, 1);
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 3);
        // The cast holds because area() gave the widget a QHBoxLayout, so area() has to run before
        // any column().
        static_cast<QHBoxLayout*>(area->layout())->addLayout(grid);
    }

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("QWidgetHandKeySet"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(783, 621);
        auto* row = new QHBoxLayout(form);
        // The stretches 4 and 2 match the four LED columns and two key columns, so columns come
        // out about equally wide.
        widget_led = area(form, row, &labSetTitle_led, "labSetTitle_led", "widget_led", QWidgetHandKeySet::tr("LED"), 4);
        widget_key = area(form, row, &labSetTitle_key, "labSetTitle_key", "widget_key", QWidgetHandKeySet::tr("Button"), 2);
        // c runs from 0 to 3, so the columns start at 1, 11, 21 and 31.
        for (int c = 0; c < kLeds / kPerColumn; ++c)
            column(widget_led, c + 1, c * kPerColumn + 1, kLedPrefix, kLedLabelPrefix, 20);
        // Grid names continue after the LEDs' four, as 5 and 6, while the button numbers start
        // again at 1.
        for (int c = 0; c < kKeys / kPerColumn; ++c)
            column(widget_key, c + 5, c * kPerColumn + 1, kKeyPrefix, kKeyLabelPrefix, 0);
        // The form's lamps are green until a record restyles them.
        for (QPushButton* lamp : widget_led->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pushButtonLED_"))))
            lamp->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0); border-radius:10px;"));
    }
};

QWidgetHandKeySet::QWidgetHandKeySet(dbManager* pManager, QWidget* parent)
    : QWidget(parent), ui(new Ui_QWidgetHandKeySet)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Null for any other kind of manager; the page then stays unconnected with empty hashes, and
    // the later methods check m_pZCB before using it.
    m_pZCB = qobject_cast<handKeyManager*>(pManager);
    if (!m_pZCB)
        return;

    m_widgetDefine = new QWidgetHandKeyDefineLumox(this);
    // These string-based connections are matched at run time, so a changed signature fails there
    // and not when compiling.
    connect(m_widgetDefine, SIGNAL(sendOk(bool, HKPtr, HKPtr)), this, SLOT(handleDefineOk(bool, HKPtr, HKPtr)));
    connect(m_pZCB, SIGNAL(sigRefreshUI()), this, SLOT(slotUpdate()));
    // An explicit hide keeps the child from appearing together with the page when that is shown.
    m_widgetDefine->hide();

    // The hashes must be filled before redraw(), because the style methods silently skip a number
    // they cannot find.
    for (int n = 1; n <= kLeds; ++n) {
        m_hashPbLed.insert(n, ui->widget_led->findChild<QPushButton*>(QLatin1String(kLedPrefix) + QString::number(n)));
        m_hashPbLabelLed.insert(
            n, ui->widget_led->findChild<QPushButton*>(QLatin1String(kLedLabelPrefix) + QString::number(n)));
        connect(m_hashPbLed.value(n), SIGNAL(clicked()), this, SLOT(led_clicked()));
        connect(m_hashPbLabelLed.value(n), SIGNAL(clicked()), this, SLOT(led_clicked()));
    }
    for (int n = 1; n <= kKeys; ++n) {
        // The search also matches on class, so it depends on button() creating a KeyColourButton
        // for this prefix.
        m_hashPbKey.insert(n, ui->widget_key->findChild<KeyColourButton*>(QLatin1String(kKeyPrefix) + QString::number(n)));
        m_hashPbLabelKey.insert(
            n, ui->widget_key->findChild<QPushButton*>(QLatin1String(kKeyLabelPrefix) + QString::number(n)));
        connect(m_hashPbKey.value(n), SIGNAL(clicked()), this, SLOT(key_clicked()));
        connect(m_hashPbLabelKey.value(n), SIGNAL(clicked()), this, SLOT(key_clicked()));
    }
    redraw();
}

QWidgetHandKeySet::~QWidgetHandKeySet()
{
    // Frees only the struct of pointers; the widgets belong to the form and go with it.
    delete ui;
}

// Each result ends in a semicolon because setLedStyle appends a further property to it.
QString QWidgetHandKeySet::getColorStyle(uchar color)
{
    switch (color) {
    case COLOR_RED:
        return QStringLiteral("background-color: red;");
    case COLOR_YELLOW:
        return QStringLiteral("background-color: yellow;");
    case COLOR_GREEN:
        return QStringLiteral("background-color: rgb(0, 255, 0);");
    case COLOR_WHITE:
        return QStringLiteral("background-color: white;");
    default:
        return QStringLiteral("background-color: rgb(220, 220, 220);");
    }
}

// Builds two lines for a device, zone or action: what is done, then what it refers to. An action
// type not listed for the function leaves the first line empty.
QString QWidgetHandKeySet::ledText(const HKPtr& hk)
{
    if (!hk)
        return tr("Undefined");
    const int action = hk->keyActionType;
    QString first;
    switch (hk->keyDefineType) {
    case HK_DEVICE: {
        const QHash<int, QString> names = {{HKACTION_START_ON, tr("Start")},
                                           {HKACTION_START_OFF, tr("Stop")},
                                           {HKACTION_ACTIVE_ON, tr("Action")},
                                           {HKACTION_ACTIVE_OFF, tr("Active Off")},
                                           {HKACTION_FAULT_ON, tr("Fault")},
                                           {HKACTION_FAULT_OFF, tr("Trouble Off")},
                                           {HKACTION_SUPERVISORY_ON, tr("Supervisory")},
                                           {HKACTION_SUPERVISORY_OFF, tr("Supervisory Off")}};
        // Zone and device number are joined without a separator: zone "3", device "012" and type 5
        // read "3012 05", and device "0" reads "3* 05".
        return names.value(action) + QLatin1Char('\n')
               + QStringLiteral("%1%2 %3").arg(hk->zone, numberOrAll(hk->devNum), typeText(hk->devType));
    }
    case HK_ZONE:
        if (action == HKACTION_ACTIVE)
            first = tr("ALARM");
        else if (action == HKACTION_SUPERVISORY)
            first = tr("FAULT/DISABLE");
        else if (action == HKACTION_ZONETEST)
            first = tr("Test");
        return first + QLatin1Char('\n') + QStringLiteral("%1").arg(hk->zone);
    case HK_ACTION:
        if (action == HKACTION_START)
            first = tr("Start") + QLatin1Char('/') + tr("Stop");
        else if (action == HKACTION_STOP)
            first = tr("Silenced");
        else if (action == HKACTION_ISOLATE)
            first = tr("Disable") + QLatin1Char('/') + tr("Enable");
        // Here the zone may stand for all as well: an empty zone with device "12" and type 3 reads
        // "*-12 03".
        return first + QLatin1Char('\n')
               + QStringLiteral("%1-%2 %3").arg(numberOrAll(hk->zone), numberOrAll(hk->devNum), typeText(hk->devType));
    case HK_LINKAGE:
        return tr("Used in Cause&Effect Matrix");
    default:
        return tr("Undefined");
    }
}

QString QWidgetHandKeySet::keyText(const HKPtr& hk)
{
    if (!hk)
        return tr("Undefined");
    const int action = hk->keyActionType;
    switch (hk->keyDefineType) {
    case HK_ACTION: {
        QString first;
        if (action == HKACTION_START)
            first = tr("Start") + QLatin1Char('/') + tr("Stop");
        else if (action == HKACTION_ISOLATE)
            first = tr("Disable") + QLatin1Char('/') + tr("Enable");
        // Only an empty zone becomes "*" here; a zone "0" is shown as it is, whereas ledText shows
        // "*" for it.
        const QString zone = hk->zone.isEmpty() ? QStringLiteral("*") : hk->zone;
        return first + QLatin1Char('\n')
               + QStringLiteral("%1-%2 %3").arg(zone, numberOrAll(hk->devNum), typeText(hk->devType));
    }
    case HK_LINKAGE:
        return tr("Used in Cause&Effect Matrix");
    case HK_ZONE:
        return QStringLiteral("Sounder\n Z:%1").arg(hk->zone);
    default:
        return tr("Undefined");
    }
}

void QWidgetHandKeySet::setLedStyle(int hkNum, HKPtr hk)
{
    QPushButton* lamp = m_hashPbLed.value(hkNum);
    QPushButton* label = m_hashPbLabelLed.value(hkNum);
    if (!lamp || !label)
        return;
    // An undefined record is drawn without colour whatever its colour field still holds.
    const uchar colour = !hk || hk->keyDefineType == HK_UNDEFINE ? static_cast<uchar>(COLOR_NONE) : static_cast<uchar>(hk->color);
    // A new style sheet replaces the old one entirely, so the rounding has to be given again each
    // time.
    lamp->setStyleSheet(getColorStyle(colour) + QStringLiteral("border-radius:10px;"));
    label->setText(ledText(hk));
    const bool enabled = !hk || hk->keyDefineType != HK_LINKAGE;
    lamp->setEnabled(enabled);
    label->setEnabled(enabled);
}

void QWidgetHandKeySet::setKeyStyle(int hkNum, HKPtr hk)
{
    KeyColourButton* key = m_hashPbKey.value(hkNum);
    QPushButton* label = m_hashPbLabelKey.value(hkNum);
    if (!key || !label)
        return;
    label->setText(keyText(hk));
    // White: free; gray: the formula's; the style's own: defined here.
    if (!hk || hk->keyDefineType == HK_UNDEFINE)
        key->setBackground(Qt::white);
    else if (hk->keyDefineType == HK_LINKAGE)
        key->setBackground(QColor(220, 220, 220));
    else
        key->setBackground(QColor());
    // Only the label is disabled for a linkage key; its number button still takes clicks, and
    // openDefine turns them away.
    label->setEnabled(!hk || hk->keyDefineType != HK_LINKAGE);
}

// Works only inside a slot run by a signal, where sender() is set. "pbLabelLED_12" loses its
// matching prefix and gives 12; no sender or no number gives 0, which no button has.
int QWidgetHandKeySet::senderNumber(const QStringList& prefixes) const
{
    QString name = sender() ? sender()->objectName() : QString();
    for (const QString& prefix : prefixes)
        name.remove(prefix);
    return name.toInt();
}

void QWidgetHandKeySet::led_clicked()
{
    // Kept because the pop-up answers later, when the sender is no longer the clicked button.
    m_iHandKeyId = senderNumber({QLatin1String(kLedPrefix), QLatin1String(kLedLabelPrefix)});
    setSelectionLed(m_iHandKeyId);
}

void QWidgetHandKeySet::key_clicked()
{
    m_iHandKeyId = senderNumber({QLatin1String(kKeyPrefix), QLatin1String(kKeyLabelPrefix)});
    setSelectionKey(m_iHandKeyId);
}

void QWidgetHandKeySet::setSelectionLed(int n)
{
    if (m_pZCB)
        openDefine(m_pZCB->getLedVal(n), true);
}

void QWidgetHandKeySet::setSelectionKey(int n)
{
    if (m_pZCB)
        openDefine(m_pZCB->getKeyVal(n), false);
}

void QWidgetHandKeySet::openDefine(const HKPtr& hk, bool isLed)
{
    // The pop-up can only edit a record: a manager without exactly 20 keys
    // and 40 LEDs gives none, and a linkage key belongs to its formula.
    if (!hk || hk->keyDefineType == HK_LINKAGE || !m_widgetDefine)
        return;
    // Prevents a second record being picked while the pop-up is open; handleDefineOk lifts this on
    // every answer.
    setAreasEnabled(false);
    // This is the manager's record, not the clone: it tells LED from key later and is what gets
    // shown again if storing fails.
    m_curHandKey = hk;
    // The pop-up edits a copy: the manager's record changes only once stored.
    if (isLed)
        m_widgetDefine->setLed(hk->clone());
    else
        m_widgetDefine->setKey(hk->clone());
    // Relative to the page, as the pop-up is its child: a page 783 wide and a pop-up 383 wide give
    // x = 200.
    m_widgetDefine->move((width() - m_widgetDefine->width()) / 2, (height() - m_widgetDefine->height()) / 2);
    m_widgetDefine->showNormal();
    m_widgetDefine->raise();
}

// The pop-up is a child of the page and not of either area, so it stays usable while they are
// disabled.
void QWidgetHandKeySet::setAreasEnabled(bool enabled)
{
    ui->widget_led->setEnabled(enabled);
    ui->widget_key->setEnabled(enabled);
}

// Takes the edited record and its copy from before the edit. Cancel sends null for both, so it
// skips to enabling the areas.
void QWidgetHandKeySet::handleDefineOk(bool isOk, HKPtr hk, HKPtr other)
{
    // An OK that changes nothing stored is no edit: no store, no Back entry.
    if (isOk && m_pZCB && m_curHandKey && hk && other
        && !m_pZCB->storesSame(QVariant::fromValue(hk), QVariant::fromValue(other))) {
        const bool isLed = m_curHandKey->type == LED;
        const bool stored = EditAction::store(m_pZCB, isLed ? tr("The LED") : tr("The key"),
                                              [&] { return m_pZCB->saveValue(QVariant::fromValue(hk)); });
        if (stored) {
            // The manager holds the stored copy from now on.
            m_curHandKey = hk;
            // The number is taken from the copy's own id and type: id 5 gives 5 for a key and 25
            // for an LED.
            const int key = other->id + (other->type != KEY ? kLedKeyOffset : 0);
            m_pZCB->insertUndoList(QString::number(key), QVariant::fromValue(other));
        }
        // Runs after a failed store too; m_curHandKey is then still the earlier record, so the
        // pair keeps showing that.
        if (isLed)
            setLedStyle(m_iHandKeyId, m_curHandKey);
        else
            setKeyStyle(m_iHandKeyId, m_curHandKey);
    }
    // Must stay outside the condition, or a Cancel or an unchanged OK would leave the page
    // disabled.
    setAreasEnabled(true);
}

// isHidden() is also true for a page not shown yet; the attribute is set only by an explicit show
// or hide, so such a page is still redrawn.
void QWidgetHandKeySet::slotUpdate()
{
    // A page hidden by the editor area waits for its deletion.
    if (testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden())
        return;
    redraw();
}

// Fetches every record from the manager again, so records replaced there since the last drawing
// show up.
void QWidgetHandKeySet::redraw()
{
    if (!m_pZCB)
        return;
    for (int n = 1; n <= kKeys; ++n)
        setKeyStyle(n, m_pZCB->getKeyVal(n));
    for (int n = 1; n <= kLeds; ++n)
        setLedStyle(n, m_pZCB->getLedVal(n));
}
