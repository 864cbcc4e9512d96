/*
 * Runs the pop-up that edits one key record of a VelaN key panel. The caller fills the boxes with
 * initDevice and initZone, then hands over a record with setKey, which shows it on the page of its
 * function. OK reads the function and that page's boxes, checks them against the loops, address
 * count and zones kept from the fill, writes the record in place and emits sendOk; a refused entry
 * leaves the record alone. Cancel just hides the form.
 */
#include "QWidgetHandKeyDefine_VelaN.h"

#include "COM/KeyPanel.h"
#include "COM/ZoneNumber.h"
#include "COM/config.h"
#include "UI/zcb/KeyPopupFrame.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A device number packs loop and address as loop * 1000 + address: loop 2, address 15 is 2015, and
// / and % take it apart again. This holds while addresses stay below 1000.
const int kLoopFactor = 1000;
const char* const kComboStyle = "color: rgb(0, 0, 0);";
}

// The form, built in code with the object names the slots connect by.
struct Ui_QWidgetHandKeyDefine_VelaN
{
    QFrame* frame_set;
    QLabel* labSetTitle;
    QLabel* label;
    QComboBox* comboBox_function;
    QStackedWidget* stackedWidget;
    QComboBox* comboBox_dev_loopId;
    QComboBox* comboBox_dev_addr;
    QComboBox* comboBox_zone_zoneNum;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

    static QComboBox* combo(QWidget* parent, const char* name, bool editable)
    {
        QComboBox* box = KeyPopupFrame::combo(parent, name, editable);
        box->setStyleSheet(QLatin1String(kComboStyle));
        return box;
    }

    // A stacked page of captions and editable boxes.
    void page(const char* name, const QList<QPair<QString, QComboBox**>>& rows, const QStringList& names)
    {
        auto* p = new QWidget(stackedWidget);
        p->setObjectName(QLatin1String(name));
        auto* grid = new QGridLayout(p);
        // names holds two object names per row, the caption's at 2 * r and the box's at 2 * r + 1,
        // so it must be twice as long as rows. Each new box is stored through the pointer in rows,
        // which sets the form's member.
        for (int r = 0; r < rows.size(); ++r) {
            auto* caption = new QLabel(rows.at(r).first, p);
            caption->setObjectName(names.at(2 * r));
            *rows.at(r).second = combo(p, qPrintable(names.at(2 * r + 1)), true);
            grid->addWidget(caption, r, 0);
            grid->addWidget(*rows.at(r).second, r, 1);
        }
        grid->setRowStretch(rows.size(), 1);
        stackedWidget->addWidget(p);
    }

    void setupUi(QWidget* form)
    {
        const auto tr = [](const char* text) { return QWidgetHandKeyDefine_VelaN::tr(text); };
        form->setObjectName(QStringLiteral("QWidgetHandKeyDefine_VelaN"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(499, 494);
        const KeyPopupFrame::Parts parts = KeyPopupFrame::build(form, tr("Button Set"));
        frame_set = parts.frame;
        labSetTitle = parts.title;
        labSetTitle->setMinimumHeight(30);

        KeyPopupFrame::addFunction(parts, tr("Function:"), &label, &comboBox_function, &stackedWidget);
        comboBox_function->setFixedHeight(30);
        comboBox_function->setFont(QFont(QStringLiteral("SimSan"), 10));
        // Pages are added in the order of the function list: setKey uses the function value itself
        // as the row of the box and as the page index, so functionChoices, the enum values and
        // these three calls must stay in step.
        page("page", {}, {});
        page("page_1", {{tr("Loop:"), &comboBox_dev_loopId}, {tr("Address:"), &comboBox_dev_addr}},
             {QStringLiteral("label_10"), QStringLiteral("comboBox_dev_loopId"), QStringLiteral("label_11"),
              QStringLiteral("comboBox_dev_addr")});
        page("page_2", {{tr("Zone:"), &comboBox_zone_zoneNum}},
             {QStringLiteral("label_4"), QStringLiteral("comboBox_zone_zoneNum")});

        KeyPopupFrame::addButtons(parts, tr("Ok"), tr("Cancel"), &btn_ok, &btn_cancel);
    }
};

QWidgetHandKeyDefine_VelaN::QWidgetHandKeyDefine_VelaN(QWidget* parent)
    : QWidget(parent), ui(new Ui_QWidgetHandKeyDefine_VelaN)
{
    ui->setupUi(this);
    // Finds the slots by object name, so the children must exist and be named by now. It runs
    // before initUI, so filling the function box already drives the page slot.
    QMetaObject::connectSlotsByName(this);
    initUI();
}

QWidgetHandKeyDefine_VelaN::~QWidgetHandKeyDefine_VelaN()
{
    delete ui;
}

void QWidgetHandKeyDefine_VelaN::initUI()
{
    ui->comboBox_function->clear();
    for (const auto& choice : functionChoices())
        ui->comboBox_function->addItem(choice.first, choice.second);
}

QList<QPair<QString, int>> QWidgetHandKeyDefine_VelaN::functionChoices()
{
    return KeyPanel::velaNFunctions();
}

QString QWidgetHandKeyDefine_VelaN::functionText(const HKPtr& key)
{
    return KeyPanel::velaNFunctionText(key ? key->keyDefineType : HK_UNDEFINE);
}

void QWidgetHandKeyDefine_VelaN::initDevice(QList<int> loopIds)
{
    // Clearing and refilling resets what the editable boxes show, so this has to run before
    // setKey. The loops and the address count are kept as well, because a typed value need not be
    // in the list and checkChoice tests it against them.
    ui->comboBox_dev_loopId->clear();
    ui->comboBox_dev_addr->clear();
    m_loopIds = loopIds;
    for (int loop : loopIds)
        ui->comboBox_dev_loopId->addItem(QString::number(loop));
    const int addresses = config::instance()->getSysSetXmlInfo().nMaxDevInLoop;
    m_nAddresses = addresses;
    for (int address = 1; address <= addresses; ++address)
        ui->comboBox_dev_addr->addItem(QString::number(address));
}

void QWidgetHandKeyDefine_VelaN::initZone(QStringList zones, int panelId)
{
    ui->comboBox_zone_zoneNum->clear();
    for (const QString& zone : zones) {
        if (ZoneNumber::fits(CONTROLLER_VelaN, zone))
            ui->comboBox_zone_zoneNum->addItem(zone);
    }
    // All the project's zones are kept, not just those offered: a zone that exists but does not
    // fit the panel then gets its reason from ZoneNumber::refusal instead of being called unknown.
    m_zones = zones;
    m_nPanelId = panelId;
}

namespace {
// A whole number of at most `digits` digits, -1 for anything else.
int plainNumber(const QString& text, int digits)
{
    // The length limit keeps toInt from overflowing, and the 127 test drops the non-ASCII digits
    // that isDigit accepts. " 12 " gives 12; "+5", "" and, with digits = 3, "1000" give -1.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > digits)
        return -1;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return -1;
    return t.toInt();
}
} // namespace

QString QWidgetHandKeyDefine_VelaN::deviceRefusal(const QString& loop, const QString& address,
                                                  const QList<int>& loops, int addresses)
{
    const int l = plainNumber(loop, 3);
    if (l < 0 || !loops.contains(l)) {
        QStringList have;
        for (int id : loops)
            have << QString::number(id);
        return tr("Loop \"%1\" is not a loop of this panel (%2).")
            .arg(loop.trimmed(), have.isEmpty() ? tr("it has none") : have.join(QStringLiteral(", ")));
    }
    const int a = plainNumber(address, 3);
    if (a < 1 || a > addresses)
        return tr("Address \"%1\" is not an address of loop %2 (1 to %3).").arg(address.trimmed()).arg(l).arg(addresses);
    return QString();
}

QString QWidgetHandKeyDefine_VelaN::zoneText(const QString& zone)
{
    // "12" becomes "000012"; "1234567" and "A1" are not numbers of up to six digits and come back
    // trimmed.
    const int z = plainNumber(zone, 6);
    return z < 0 ? zone.trimmed() : QStringLiteral("%1").arg(z, 6, 10, QLatin1Char('0'));
}

QString QWidgetHandKeyDefine_VelaN::zoneRefusal(const QString& zone, const QStringList& zones)
{
    const QString z = zoneText(zone);
    if (z == QLatin1String("000000") || !zones.contains(z))
        return tr("Zone \"%1\" is not a zone of this project.").arg(zone.trimmed());
    return QString();
}

QString QWidgetHandKeyDefine_VelaN::zoneChoiceRefusal(const QString& zone) const
{
    const QString refused = zoneRefusal(zone, m_zones);
    if (!refused.isEmpty() || m_nPanelId < 0)
        return refused;
    return ZoneNumber::refusal(m_nPanelId, CONTROLLER_VelaN, zoneText(zone));
}

bool QWidgetHandKeyDefine_VelaN::checkChoice(int function)
{
    QString refused;
    if (function == HK_DEVICE)
        refused = deviceRefusal(ui->comboBox_dev_loopId->currentText(), ui->comboBox_dev_addr->currentText(),
                                m_loopIds, m_nAddresses);
    else if (function == HK_ZONE)
        refused = zoneChoiceRefusal(ui->comboBox_zone_zoneNum->currentText());
    if (refused.isEmpty())
        return true;
    QMessageBox::warning(this, tr("Note"), refused);
    return false;
}

void QWidgetHandKeyDefine_VelaN::setKey(HKPtr key)
{
    // The record is kept, not copied, and OK writes into it, so a caller that must be able to drop
    // the edit passes a copy. A null key, or a function other than device or zone, shows as
    // HK_UNDEFINE.
    m_HK = key;
    const int fn = key && (key->keyDefineType == HK_DEVICE || key->keyDefineType == HK_ZONE) ? key->keyDefineType
                                                                                             : HK_UNDEFINE;
    ui->comboBox_function->setCurrentIndex(fn);
    // The box signals only a change of row, so the page is set here too.
    ui->stackedWidget->setCurrentIndex(fn);
    if (fn == HK_DEVICE) {
        const int devNum = key->devNum.toInt();
        ui->comboBox_dev_loopId->setCurrentText(QString::number(devNum / kLoopFactor));
        ui->comboBox_dev_addr->setCurrentText(QString::number(devNum % kLoopFactor));
    } else if (fn == HK_ZONE) {
        ui->comboBox_zone_zoneNum->setCurrentText(key->zone);
    }
}

void QWidgetHandKeyDefine_VelaN::on_comboBox_function_currentIndexChanged(int index)
{
    ui->stackedWidget->setCurrentIndex(qMax(0, index));
}

void QWidgetHandKeyDefine_VelaN::on_btn_ok_clicked()
{
    if (m_HK) {
        // The function is decided by the text the box shows.
        const QString text = ui->comboBox_function->currentText();
        // A text that matches no choice leaves HK_UNDEFINE, which checkChoice accepts without
        // looking at any box.
        int function = HK_UNDEFINE;
        for (const auto& choice : functionChoices()) {
            if (choice.first == text)
                function = choice.second;
        }
        // Refused: the pop-up stays open and the record as it was.
        if (!checkChoice(function))
            return;
        // Only the boxes of the chosen function are the key's: what the
        // hidden pages hold is neither stored nor sent.
        m_HK->keyDefineType = static_cast<eumHandKeyType>(function);
        // checkChoice has passed both numbers, so toInt cannot fail here: loop 3 and address 7 are
        // stored as "3007".
        if (function == HK_DEVICE)
            m_HK->devNum = QString::number(ui->comboBox_dev_loopId->currentText().trimmed().toInt() * kLoopFactor
                                           + ui->comboBox_dev_addr->currentText().trimmed().toInt());
        else if (function == HK_ZONE)
            m_HK->zone = zoneText(ui->comboBox_zone_zoneNum->currentText());
        *m_HK = KeyPanel::velaNShown(*m_HK);
    }
    // Emitted before hiding, and also when there is no record, so a receiver has to test getKey()
    // for null.
    emit sendOk();
    hide();
}

void QWidgetHandKeyDefine_VelaN::on_btn_cancel_clicked()
{
    hide();
}
