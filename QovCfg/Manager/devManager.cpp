#include "Manager/devManager.h"

#include "COM/config.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/specManager.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kNA = QStringLiteral("N/A");
const QString kLedOn = QStringLiteral("LED On");
const QString kLedOff = QStringLiteral("LED Off");
const QString kHeatFixed = QStringLiteral("FT");
const QString kHeatRateOfRise = QStringLiteral("FT&RoR");
const QString kNoZone = QStringLiteral("000000");
const int kLedOffBit = 128;
const int kDefaultDevType = 3; // what a reset device and a new loop start as

// The serial families keep the packed value as a plain number.
bool plainNumberPanel(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

bool isMultiSensor(int devType)
{
    return devType == MULTISENSOR || devType == MULTISENSOR_S || devType == MULTISENSOR_H;
}

int sensitivityOf(const QString& text)
{
    static const QStringList levels{QStringLiteral("SEN1"), QStringLiteral("SEN2"),
                                    QStringLiteral("SEN3")};
    return levels.indexOf(text) + 1; // 0 when none matches
}

// 0 for "LED On", the LED-off bit for "LED Off", -1 for anything else.
int ledBitsOf(const QString& text)
{
    if (text == kLedOn)
        return 0;
    if (text == kLedOff)
        return kLedOffBit;
    return -1;
}

int heatModeOf(const QString& text)
{
    if (text == kHeatFixed)
        return 8;
    if (text == kHeatRateOfRise)
        return 7;
    return 0;
}

} // namespace

devManager::devManager()
    : dbManager(nullptr)
    , m_pManager(new specManager)
{
    m_db = QSqlDatabase::database(QStringLiteral("QovCfg"));
    m_pManager->initData(0, 0);
}

devManager::~devManager()
{
    delete m_pManager;
}

QString devManager::normalizeZone(const QString& zone)
{
    if (zone.size() > 6)
        return zone.right(6);
    return zone.rightJustified(6, QLatin1Char('0'));
}

int devManager::packPropertys(DevInfoPtr info, int nPanelType)
{
    if (!info)
        return 0;
    if (plainNumberPanel(nPanelType))
        return info->strProperty1.toInt();

    const int devType = info->nDeviceType;
    if (isMultiSensor(devType)) {
        const int level = sensitivityOf(info->strProperty1);
        const int led = ledBitsOf(info->strProperty2);
        return level == 0 || led < 0 ? 0 : led + level;
    }
    if (devType == OPTICAL) {
        const int led = ledBitsOf(info->strProperty2);
        return led < 0 ? 0 : led + 1;
    }
    if (devType == HEAT) {
        const int led = ledBitsOf(info->strProperty2);
        const int mode = heatModeOf(info->strProperty3);
        return led < 0 || mode == 0 ? 0 : led + mode;
    }
    return 0;
}

QStringList devManager::unPackPropertys(int nPropertyNo, int nDevType, int nPanelType)
{
    if (plainNumberPanel(nPanelType))
        return {QStringLiteral("%1").arg(nPropertyNo, 3, 10, QLatin1Char('0')), kNA, kNA};

    // Unrecognised values read as the type's defaults.
    if (isMultiSensor(nDevType)) {
        if (nPropertyNo >= 1 && nPropertyNo <= 3)
            return {QStringLiteral("SEN%1").arg(nPropertyNo), kLedOn, kNA};
        if (nPropertyNo >= kLedOffBit + 1 && nPropertyNo <= kLedOffBit + 3)
            return {QStringLiteral("SEN%1").arg(nPropertyNo - kLedOffBit), kLedOff, kNA};
        return {QStringLiteral("SEN1"), kLedOn, kNA};
    }
    if (nDevType == OPTICAL)
        return {kNA, nPropertyNo == 129 ? kLedOff : kLedOn, kNA};
    if (nDevType == HEAT) {
        switch (nPropertyNo) {
        case 8: return {kNA, kLedOn, kHeatFixed};
        case 136: return {kNA, kLedOff, kHeatFixed};
        case 135: return {kNA, kLedOff, kHeatRateOfRise};
        default: return {kNA, kLedOn, kHeatRateOfRise}; // 7 and every unknown value
        }
    }
    return {kNA, kNA, kNA};
}

void devManager::initData(int panelId, int id)
{
    m_mapData = handleData(QStringLiteral("select * from DeviceInfo where ControllerID='%1' and "
                                          "LoopId='%2' and type=0 order by DevOneCode;")
                               .arg(panelId)
                               .arg(id));
    m_nPanelId = panelId;
    m_nId = id;
}

QString devManager::getKey(const QSqlQuery& qry)
{
    return qry.value(QStringLiteral("DevOneCode")).toString();
}

QVariant devManager::getVariant(const QSqlQuery& qry)
{
    DevInfoPtr info(new DeviceInfo);
    info->nPanelId = qry.value(QStringLiteral("ControllerID")).toInt();
    info->nLoopId = qry.value(QStringLiteral("LoopId")).toInt();
    info->nOneCode = qry.value(QStringLiteral("DevOneCode")).toInt();
    info->strZoneNo = normalizeZone(qry.value(QStringLiteral("ZoneNo")).toString());
    info->nZoneLocalNo = qry.value(QStringLiteral("ZoneLocalNo")).toInt();
    info->nDeviceType = qry.value(QStringLiteral("DeviceType")).toInt();
    info->nPas = qry.value(QStringLiteral("PASProperty")).toInt();
    info->nDayNight = qry.value(QStringLiteral("PanelNo")).toInt();
    info->strDescription = qry.value(QStringLiteral("Description")).toString();
    info->nIsOnline = qry.value(QStringLiteral("IsOnline")).toInt();
    info->nSpec = qry.value(QStringLiteral("Spec")).toInt();
    const QStringList props =
        unPackPropertys(qry.value(QStringLiteral("config3")).toInt(), info->nDeviceType, m_nPanelType);
    info->strProperty1 = props.at(0);
    info->strProperty2 = props.at(1);
    info->strProperty3 = props.at(2);
    return QVariant::fromValue(info);
}

bool devManager::saveValue(QVariant var)
{
    const DevInfoPtr info = var.value<DevInfoPtr>();
    if (!info || info->nLoopId != m_nId || info->nPanelId != m_nPanelId)
        return false;

    QSqlQuery qry(m_db);
    qry.prepare(QStringLiteral(
        "UPDATE DeviceInfo SET ZoneNo=?, DeviceType=?, Description=?, ZoneLocalNo=?, config3=?, "
        "IsOnline=?, Spec=?, PanelNo=? WHERE ControllerID=? AND LoopId=? AND type=0 AND DevOneCode=?;"));
    qry.addBindValue(normalizeZone(info->strZoneNo));
    qry.addBindValue(info->nDeviceType);
    // An empty description is stored as an empty text, never as NULL.
    qry.addBindValue(info->strDescription.isNull() ? QStringLiteral("") : info->strDescription);
    qry.addBindValue(info->nZoneLocalNo);
    qry.addBindValue(packPropertys(info, m_nPanelType));
    qry.addBindValue(info->nIsOnline);
    qry.addBindValue(info->nSpec);
    qry.addBindValue(info->nDayNight);
    qry.addBindValue(m_nPanelId);
    qry.addBindValue(m_nId);
    qry.addBindValue(info->nOneCode);
    const bool ok = execLogged(qry);
    qDebug().noquote() << "devManager::saveValue======sql:" << (ok ? "true" : "false")
                       << qry.lastQuery();
    // The row map follows the database: a refused write leaves it as it was.
    if (ok)
        m_mapData.insert(QString::number(info->nOneCode), var);
    return ok;
}

void devManager::setDefault(const QString& string)
{
    if (!m_mapData.contains(string))
        return;
    const QVariant var = m_mapData.value(string);
    const DevInfoPtr info = var.value<DevInfoPtr>();
    if (!info)
        return;
    const DevInfoPtr before = info->clone();
    info->strZoneNo = kNoZone;
    info->nZoneLocalNo = string.toInt();
    info->nDeviceType = kDefaultDevType;
    info->strProperty1 = kNA;
    info->strProperty2 = kNA;
    info->strProperty3 = kNA;
    info->nPas = 0;
    info->nDayNight = 0;
    info->strDescription.clear();
    info->nIsOnline = 0;
    info->nSpec = 0;
    // The record is shared with the views: a refused write puts it back.
    if (!saveValue(var))
        *info = *before;
}

void devManager::copy(int nFroPanelId, int nFroLoopId, int nToPanelId, int nToLoopId)
{
    if (nFroPanelId == nToPanelId && nFroLoopId == nToLoopId)
        return;
    // One transaction: a failure after the delete must not leave the target empty.
    DbTransaction::Scope tx(m_db);
    bool ok = tx.isOpen();
    if (ok) {
        QSqlQuery del(m_db);
        del.prepare(QStringLiteral(
            "DELETE FROM DeviceInfo WHERE ControllerID=? AND LoopId=? AND type=0;"));
        del.addBindValue(nToPanelId);
        del.addBindValue(nToLoopId);
        ok = del.exec();
    }
    if (ok) {
        // The copies get their controller and loop at once: no row passes
        // through a state without them.
        QSqlQuery ins(m_db);
        ins.prepare(QStringLiteral(
            "INSERT INTO DeviceInfo (ControllerID, LoopId, type, config3, DevOneCode, ZoneNo, "
            "ZoneLocalNo, DeviceType, PASProperty, PanelNo, Description, IsOnline, Spec) "
            "SELECT ?, ?, 0, config3, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, "
            "PanelNo, Description, IsOnline, Spec FROM DeviceInfo "
            "WHERE ControllerID=? AND LoopId=? AND type=0 ORDER BY DevOneCode;"));
        ins.addBindValue(nToPanelId);
        ins.addBindValue(nToLoopId);
        ins.addBindValue(nFroPanelId);
        ins.addBindValue(nFroLoopId);
        ok = ins.exec();
        if (!ok)
            qWarning().noquote() << "devManager::copy insert failed:" << ins.lastError().text();
    }
    if (ok)
        ok = tx.commit();
    if (!ok) {
        tx.rollback();
        qWarning().noquote() << QStringLiteral("devManager::copy from %1/%2 to %3/%4 undone")
                                    .arg(nFroPanelId).arg(nFroLoopId).arg(nToPanelId).arg(nToLoopId);
    }
    emit sigRefreshUI();
}

QVariant devManager::deepCopy(QVariant var)
{
    const DevInfoPtr info = var.value<DevInfoPtr>();
    if (!info)
        return QVariant();
    return QVariant::fromValue(info->clone());
}

DevInfoPtr devManager::event2DeviceInfo(EventPtr eventPtr, bool* bOk)
{
    if (bOk)
        *bOk = false;
    DevInfoPtr info(new DeviceInfo);
    const QSharedPointer<LoopInfoDefineEvent> event = eventPtr.dynamicCast<LoopInfoDefineEvent>();
    if (!event)
        return info;
    if (bOk)
        *bOk = true;
    info->nPanelId = event->m_nPanelId;
    info->nLoopId = event->m_nLoopId;
    info->nOneCode = event->m_nOneCode;
    info->strZoneNo = normalizeZone(event->m_strDevCode.left(6));
    info->nZoneLocalNo = event->m_strDevCode.mid(6, 3).toInt();
    info->nDeviceType = event->m_nDevType;
    info->strDescription = event->m_strNote;
    info->nIsOnline = event->m_nIsOnline;
    info->nDayNight = event->m_nProperty[1];
    info->nPas = event->m_nProperty[2];
    const QStringList props = unPackPropertys(event->m_nProperty[3], event->m_nDevType, m_nPanelType);
    info->strProperty1 = props.at(0);
    info->strProperty2 = props.at(1);
    info->strProperty3 = props.at(2);
    info->nSpec = m_pManager->name2Erp(event->m_strSpec).toInt();
    return info;
}

bool devManager::saveValue(QList<EventPtr> list)
{
    // Model names of the upload are looked up in the models as they are now.
    m_pManager->initData(0, 0);
    return importEvents(list, [this](const EventPtr& event) {
        bool converted = false;
        const DevInfoPtr info = event2DeviceInfo(event, &converted);
        if (!converted)
            return StoreSkipped;
        // Devices of another loop are counted but not stored.
        if (info->nLoopId != m_nId || info->nPanelId != m_nPanelId)
            return StoreDone;
        return saveValue(QVariant::fromValue(info)) ? StoreDone : StoreFailed;
    });
}

QList<DevInfoPtr> devManager::getDevList(int nPanelId, int nLoopId, QString strZone)
{
    QString sql = QStringLiteral("select * from DeviceInfo where ControllerID=? and type=0");
    if (nLoopId != 0)
        sql += QStringLiteral(" and LoopId=?");
    if (strZone != kNoZone)
        sql += QStringLiteral(" and ZoneNo=?");
    sql += QStringLiteral(" order by LoopId, DevOneCode;");

    QSqlQuery qry(QSqlDatabase::database(QStringLiteral("QovCfg")));
    qry.prepare(sql);
    qry.addBindValue(nPanelId);
    if (nLoopId != 0)
        qry.addBindValue(nLoopId);
    if (strZone != kNoZone)
        qry.addBindValue(strZone);

    QList<DevInfoPtr> list;
    if (!qry.exec())
        return list;
    while (qry.next()) {
        DevInfoPtr info(new DeviceInfo);
        info->nPanelId = qry.value(QStringLiteral("ControllerID")).toInt();
        info->nOneCode = qry.value(QStringLiteral("DevOneCode")).toInt();
        info->nLoopId = qry.value(QStringLiteral("LoopId")).toInt();
        info->strZoneNo = normalizeZone(qry.value(QStringLiteral("ZoneNo")).toString());
        info->nZoneLocalNo = qry.value(QStringLiteral("ZoneLocalNo")).toInt();
        info->nDeviceType = qry.value(QStringLiteral("DeviceType")).toInt();
        info->strDescription = qry.value(QStringLiteral("Description")).toString();
        info->nIsOnline = qry.value(QStringLiteral("IsOnline")).toInt();
        list << info;
    }
    return list;
}
