/*
 * Shows the VelaN key tiles and takes a key through its edit. The constructor builds the tiles
 * from the manager's records, then the one pop-up they share. A click fills the pop-up with the
 * panel's loops and the project's zones and gives it a clone of the record; its sendOk brings
 * sltRecvOk, which stores the clone and redraws the tile. Tiles are always drawn from record(), so
 * they show what the manager holds, and its refresh signal redraws them all. Constructed without a
 * manager, the page has no tiles.
 */
#include "QWidgetHandKeySet_VelaN.h"

#include "COM/KeyPanel.h"
#include "Manager/handKeyManager.h"
#include "Manager/panelManager.h"
#include "Manager/zoneManager.h"
#include "UI/EditAction.h"
#include "UI/formula/QWidgetPopup.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"
#include "UI/zcb_VelaN/QWidgetHandKeyItem.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const int kColumns = 6;
const int kRows = 11;
const int kKeys = KeyPanel::keys(CONTROLLER_VelaN);
const int kLoopFactor = 1000;
}

// The form, built in code.
struct Ui_QWidgetHandKeySet_VelaN
{
    QGridLayout* gridLayout_2;
    QVBoxLayout* verticalLayout;
    QLabel* labSetTitle_key;
    QWidget* widget_key;
    QGridLayout* gridLayout;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("QWidgetHandKeySet_VelaN"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(1239, 1018);
        gridLayout_2 = new QGridLayout(form);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        gridLayout_2->setSpacing(0);
        gridLayout_2->setContentsMargins(0, 0, 0, 0);
        verticalLayout = new QVBoxLayout;
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        labSetTitle_key = new QLabel(QWidgetHandKeySet_VelaN::tr("Button"), form);
        labSetTitle_key->setObjectName(QStringLiteral("labSetTitle_key"));
        QWidgetPopup::setTitleStrip(labSetTitle_key);
        widget_key = new QWidget(form);
        widget_key->setObjectName(QStringLiteral("widget_key"));
        widget_key->setAttribute(Qt::WA_StyledBackground);
        widget_key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        widget_key->setStyleSheet(
            QStringLiteral("#widget_key { border: 1px solid black; background-color: rgb(200, 200, 200); }"));
        gridLayout = new QGridLayout(widget_key);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        verticalLayout->addWidget(labSetTitle_key);
        verticalLayout->addWidget(widget_key, 1);
        gridLayout_2->addLayout(verticalLayout, 0, 0);
    }
};

QWidgetHandKeySet_VelaN::QWidgetHandKeySet_VelaN(dbManager* manager, QWidget* parent)
    : QWidget(parent), ui(new Ui_QWidgetHandKeySet_VelaN)
{
    ui->setupUi(this);
    if (initManager(manager))
        initKeyUI();
    ui->labSetTitle_key->setFixedHeight(40);
    m_pDefine = new QWidgetHandKeyDefine_VelaN(this);
    m_pDefine->hide();
    connect(m_pDefine, &QWidgetHandKeyDefine_VelaN::sendOk, this, &QWidgetHandKeySet_VelaN::sltRecvOk);
}

QWidgetHandKeySet_VelaN::~QWidgetHandKeySet_VelaN()
{
    // The layout made the tiles children of widget_key; deleting a child takes it off its parent's
    // list, so Qt does not delete it again.
    qDeleteAll(m_mapItems);
    delete ui;
}

bool QWidgetHandKeySet_VelaN::initManager(dbManager* manager)
{
    m_pZCB = qobject_cast<handKeyManager*>(manager);
    if (!m_pZCB)
        return false;
    connect(m_pZCB, &dbManager::sigRefreshUI, this, &QWidgetHandKeySet_VelaN::slotUpdate);
    return true;
}

void QWidgetHandKeySet_VelaN::initKeyUI()
{
    m_layout = new QGridLayout;
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(4);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // Numbers run down a column first: column 0 holds 1 to 11, column 1 starts at 12, and
            // column 5, row 10 is 66.
            const int k = c * kRows + r + 1;
            auto* item = new QWidgetHandKeyItem;
            item->setObjectName(QStringLiteral("pbLabelKey_%1").arg(k));
            // Tiles past the 64 keys fill the grid and are never shown.
            if (k > kKeys)
                item->hide();
            // Entered before setKeyStyle, which looks the tile up in the map and does nothing when
            // it is not there.
            m_mapItems.insert(k, item);
            setKeyStyle(k, record(k));
            connect(item, &QWidgetHandKeyItem::sigClick, this, &QWidgetHandKeySet_VelaN::sltItemClicked,
                    Qt::UniqueConnection);
            m_layout->addWidget(item, r, c);
        }
    }
    // A widget that has a layout refuses another, so the one from setupUi goes first and its
    // pointer is cleared. setLayout then makes widget_key the parent of the tiles.
    delete ui->widget_key->layout();
    ui->gridLayout = nullptr;
    ui->widget_key->setLayout(m_layout);
}

HKPtr QWidgetHandKeySet_VelaN::record(int keyNo) const
{
    // A number not in the map gives an invalid QVariant, whose value is a null HKPtr; a manager
    // that has gone gives null as well.
    return m_pZCB ? m_pZCB->m_mapData.value(QString::number(keyNo)).value<HKPtr>() : HKPtr();
}

void QWidgetHandKeySet_VelaN::setKeyStyle(int keyNo, HKPtr key)
{
    QWidgetHandKeyItem* item = m_mapItems.value(keyNo);
    if (!item)
        return;
    item->setIndex(keyNo);
    if (!key) {
        item->setText(QString());
        return;
    }
    // The function as the key editor names it, then what it acts on.
    const QString function = QWidgetHandKeyDefine_VelaN::functionText(key);
    if (key->keyDefineType == HK_DEVICE) {
        // Loop and address are packed as loop * 1000 + address: "2015" shows as Loop:2-Address:15.
        const int devNum = key->devNum.toInt();
        item->setText(tr("%1\nLoop:%2-Address:%3").arg(function).arg(devNum / kLoopFactor).arg(devNum % kLoopFactor));
    } else if (key->keyDefineType == HK_ZONE) {
        item->setText(tr("%1\nZ:%2").arg(function, key->zone));
    } else {
        item->setText(function);
    }
}

void QWidgetHandKeySet_VelaN::sltItemClicked(int keyNo)
{
    const HKPtr key = record(keyNo);
    // A record can only come from a live manager, so past this test m_pZCB is used without a check
    // of its own.
    if (!m_pDefine || !key)
        return;
    const QPoint centre = ui->widget_key->geometry().center();
    m_pDefine->move(centre - QPoint(m_pDefine->width() / 2, m_pDefine->height() / 2));
    {
        panelManager panel;
        panel.initData(m_pZCB->m_nPanelId, 0);
        m_pDefine->initDevice(panel.getLoopIds());
    }
    // Both lists are refilled on every click, and before setKey: filling them afterwards would
    // overwrite the values shown for the key.
    m_pDefine->initZone(zoneManager::getZoneMap().keys(), m_pZCB->m_nPanelId);
    // The pop-up edits a copy: the manager's record changes only once stored.
    m_pDefine->setKey(key->clone());
    m_pDefine->show();
    m_pDefine->raise();
}

void QWidgetHandKeySet_VelaN::sltRecvOk()
{
    const HKPtr key = m_pDefine->getKey();
    if (!m_pZCB || !key)
        return;
    EditAction::store(m_pZCB, tr("The key"), [&] { return m_pZCB->saveValue(QVariant::fromValue(key)); });
    // Read back from the manager, not from the edited copy: if the store did not take, the tile
    // keeps showing the record held.
    setKeyStyle(key->id, record(key->id));
}

void QWidgetHandKeySet_VelaN::slotUpdate()
{
    for (int k = 1; k <= kColumns * kRows; ++k)
        setKeyStyle(k, record(k));
}
