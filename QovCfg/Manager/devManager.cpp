#include "Manager/devManager.h"

#include "COM/DeviceFields.h"
#include "COM/Logger.h"
#include "COM/config.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Manager/DbTransaction.h"
#include "Manager/specManager.h"

#include <QDebug>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kNA = QStringLiteral("N/A");
const QString kLedOn = QStringLiteral("LED On");
const QString kLedOff = QStringLiteral("LED Off");
const QString kHeatFixed = QStringLiteral("FT");
const QString kHeatRateOfRise = QStringLiteral("FT&RoR");
const QString kNoZone = QStringLiteral("000000");
const int kLedOffBit = 128;
const int kDefaultDevType = 3; // what a reset device and a new loop start as

// The DeviceInfo columns read into a record, in the order of the names below.
enum DeviceColumn {
    ColController, ColLoop, ColOneCode, ColZone, ColZoneLocal, ColDevType, ColPas, ColDayNight,
    ColDescription, ColOnline, ColSpec, ColConfig3
};

ColumnIndex deviceColumns(const QSqlRecord& record)
{
    return ColumnIndex(record, {"ControllerID", "LoopId", "DevOneCode", "ZoneNo", "ZoneLocalNo", "DeviceType",
                                "PASProperty", "PanelNo", "Description", "IsOnline", "Spec", "config3"});
}

// Where a device is and what it is: the fields every device list reads.
DevInfoPtr readDevicePlace(const ColumnIndex& c, const QSqlQuery& qry)
{
    // One allocation for the record and its count: a loop table makes hundreds.
    const DevInfoPtr info = DevInfoPtr::create();
    info->nPanelId = c.toInt(qry, ColController);
    info->nLoopId = c.toInt(qry, ColLoop);
    info->nOneCode = c.toInt(qry, ColOneCode);
    info->strZoneNo = devManager::normalizeZone(c.value(qry, ColZone).toString());
    info->nZoneLocalNo = c.toInt(qry, ColZoneLocal);
    info->nDeviceType = c.toInt(qry, ColDevType);
    info->strDescription = c.value(qry, ColDescription).toString();
    info->nIsOnline = c.toInt(qry, ColOnline);
    return info;
}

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
{
    m_db = QSqlDatabase::database(QStringLiteral("QovCfg"));
    // The model table is read at the first model name looked up: loading a
    // loop table needs none of it.
}

devManager::~devManager() = default;

QString devManager::normalizeZone(const QString& zone)
{
    if (zone.size() == 6)
        return zone; // the stored form: shared, not copied
    if (zone.size() > 6)
        return zone.right(6);
    return zone.rightJustified(6, QLatin1Char('0'));
}

int devManager::packPropertys(DevInfoPtr info, int nPanelType)
{
    if (!info)
        return 0;
    if (plainNumberPanel(nPanelType))
        return DeviceFields::sensitivityToPanel(nPanelType, info->strProperty1);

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
    // Most devices have no properties: one shared list serves every row.
    static const QStringList none{kNA, kNA, kNA};
    return none;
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

devManager::LoopRows devManager::loadLoops(int panelId)
{
    LoopRows loops;
    QSqlQuery qry(m_db);
    qry.setForwardOnly(true);
    qry.prepare(QStringLiteral("select * from DeviceInfo where ControllerID=? and type=0 order by LoopId, DevOneCode;"));
    qry.addBindValue(panelId);
    const bool ok = m_db.isOpen() && qry.exec();
    noteRead(qry, ok); // a refused read is told by isRead(), never as empty loops
    if (!ok)
        return loops;
    takeColumns(qry.record());
    while (qry.next()) {
        const QString key = rowKey(qry);
        if (!key.isNull())
            loops[m_columns.toInt(qry, ColLoop)].insert(key, getVariant(qry));
    }
    return loops;
}

void devManager::setLoaded(int panelId, int id, const QMap<QString, QVariant>& rows)
{
    m_mapData = rows;
    m_nPanelId = panelId;
    m_nId = id;
}

void devManager::takeColumns(const QSqlRecord& record)
{
    m_columns = deviceColumns(record);
}

QString devManager::getKey(const QSqlQuery& qry)
{
    return keyText(m_columns.value(qry, ColOneCode));
}

QVariant devManager::getVariant(const QSqlQuery& qry)
{
    const ColumnIndex& c = m_columns;
    const DevInfoPtr info = readDevicePlace(c, qry);
    info->nPas = c.toInt(qry, ColPas);
    info->nDayNight = c.toInt(qry, ColDayNight);
    info->nSpec = c.toInt(qry, ColSpec);
    info->nPacked = c.toInt(qry, ColConfig3);
    const QStringList props = unPackPropertys(info->nPacked, info->nDeviceType, m_nPanelType);
    info->strProperty1 = props.at(0);
    info->strProperty2 = props.at(1);
    info->strProperty3 = props.at(2);
    return QVariant::fromValue(info);
}

void devManager::loadModels()
{
    m_models = specManager::currentNames();
    m_bModelsLoaded = true;
}

ChangedBinds devManager::prepareUpdate() const
{
    return ChangedBinds(m_db, QStringLiteral(
        "UPDATE DeviceInfo SET ZoneNo=?, DeviceType=?, Description=?, ZoneLocalNo=?, config3=?, "
        "IsOnline=?, Spec=?, PanelNo=? WHERE ControllerID=? AND LoopId=? AND type=0 AND DevOneCode=?;"));
}

dbManager::WriteResult devManager::saveValue(QVariant var)
{
    ChangedBinds update = prepareUpdate();
    const DevInfoPtr info = var.value<DevInfoPtr>();
    return storeDevice(update, var, true, info ? packedToStore(info) : 0);
}

int devManager::packedToStore(const DevInfoPtr& info) const
{
    // Several stored values read as the same texts: the one read is written
    // again as long as the texts are still its own.
    if (info->nPacked >= 0) {
        const QStringList props = unPackPropertys(info->nPacked, info->nDeviceType, m_nPanelType);
        if (props == QStringList{info->strProperty1, info->strProperty2, info->strProperty3})
            return info->nPacked;
    }
    return packPropertys(info, m_nPanelType);
}

template <class Bind>
void devManager::bindDevice(const DeviceInfo& info, int packed, Bind bind) const
{
    bind(0, normalizeZone(info.strZoneNo));
    bind(1, info.nDeviceType);
    // An empty description is stored as an empty text, never as NULL.
    bind(2, info.strDescription.isNull() ? QStringLiteral("") : info.strDescription);
    bind(3, info.nZoneLocalNo);
    bind(4, packed);
    bind(5, info.nIsOnline);
    bind(6, info.nSpec);
    bind(7, info.nDayNight);
    bind(8, m_nPanelId);
    bind(9, m_nId);
    bind(10, info.nOneCode);
}

QVariantList devManager::storedValues(const QVariant& record) const
{
    const DevInfoPtr info = record.value<DevInfoPtr>();
    QVariantList values;
    if (info)
        bindDevice(*info, packedToStore(info), [&values](int, const auto& value) { values << QVariant(value); });
    return values;
}

void devManager::logStore(bool ok, const QSqlQuery& update, const QString& what)
{
    const QString statement = update.lastQuery();
    qCDebug(defaultLog).noquote() << "devManager::saveValue======sql:" << (ok ? "true" : "false")
                                  << (what.isEmpty() ? statement : statement + QLatin1Char(' ') + what);
}

dbManager::WriteResult devManager::storeDevice(ChangedBinds& update, const QVariant& var, bool logLine, int packed)
{
    const DevInfoPtr info = var.value<DevInfoPtr>();
    if (!info || info->nLoopId != m_nId || info->nPanelId != m_nPanelId)
        return WriteResult::refused(tr("the device is not one of loop %1 of controller %2").arg(m_nId).arg(m_nPanelId));

    bindDevice(*info, packed, [&update](int pos, const auto& value) { update.bind(pos, value); });
    WriteResult stored = execWrite(update.query());
    // An update that found no row stored nothing: the device is not there.
    if (stored && update.query().numRowsAffected() < 1)
        stored = WriteResult::refused(tr("address %1 is not in loop %2 of controller %3")
                                          .arg(info->nOneCode).arg(m_nId).arg(m_nPanelId));
    if (logLine || !stored)
        logStore(stored.stored, update.query(), stored ? QString() : stored.reason);
    // The row map follows the database: a refused write leaves it as it was.
    if (stored)
        putRow(QString::number(info->nOneCode), var);
    return stored;
}

dbManager::WriteResult devManager::setDefault(const QString& string)
{
    const QVariant var = m_mapData.value(string);
    const DevInfoPtr info = var.value<DevInfoPtr>();
    if (!info)
        return WriteResult();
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
    // The row holds the texts the stored properties read as (a serial
    // family's sensitivity is a number): what is shown is what is stored,
    // and an edit to the same number is no change.
    info->nPacked = packPropertys(info, m_nPanelType);
    const QStringList props = unPackPropertys(info->nPacked, info->nDeviceType, m_nPanelType);
    info->strProperty1 = props.at(0);
    info->strProperty2 = props.at(1);
    info->strProperty3 = props.at(2);
    // The record is shared with the views: a refused write puts it back.
    const WriteResult stored = saveValue(var);
    if (!stored)
        *info = *before;
    return stored;
}

namespace {
// Every stored column of a loop device but its row id and its place; the
// address first.
const QStringList& snapshotColumns()
{
    static const QStringList columns{"DevOneCode", "ZoneNo", "ZoneLocalNo", "DeviceType", "PASProperty",
                                     "PanelNo", "Description", "IsOnline", "Spec", "config3"};
    return columns;
}

// "a=?, b=?" for the columns, quoted as the connection's driver quotes names.
QString assignments(const QSqlDatabase& db, const QStringList& columns)
{
    QStringList parts;
    for (const QString& column : columns)
        parts << db.driver()->escapeIdentifier(column, QSqlDriver::FieldName) + QStringLiteral("=?");
    return parts.join(QStringLiteral(", "));
}
} // namespace

QList<int> devManager::LoopSnapshot::addresses() const
{
    QList<int> list;
    for (const QVariantList& row : rows)
        list << row.value(0).toInt();
    return list;
}

QStringList devManager::LoopSnapshot::zones() const
{
    const int column = snapshotColumns().indexOf(QStringLiteral("ZoneNo"));
    QStringList list;
    for (const QVariantList& row : rows) {
        const QString zone = row.value(column).toString();
        // An empty zone and "000000" name no zone: the device is Undefined.
        if (zone.isEmpty() || normalizeZone(zone) == kNoZone)
            continue;
        if (!list.contains(normalizeZone(zone)))
            list << normalizeZone(zone);
    }
    list.sort();
    return list;
}

int devManager::LoopSnapshot::devicesNaming(const QString& zone) const
{
    const int column = snapshotColumns().indexOf(QStringLiteral("ZoneNo"));
    int count = 0;
    for (const QVariantList& row : rows) {
        if (normalizeZone(row.value(column).toString()) == zone)
            ++count;
    }
    return count;
}

QMap<int, QString> devManager::LoopSnapshot::descriptions() const
{
    const int column = snapshotColumns().indexOf(QStringLiteral("Description"));
    QMap<int, QString> texts;
    for (const QVariantList& row : rows)
        texts.insert(row.value(0).toInt(), row.value(column).toString());
    return texts;
}

bool devManager::takeSnapshot(int panelId, int loopId, int panelType, LoopSnapshot* out, QString* refusal)
{
    *out = LoopSnapshot();
    QSqlQuery qry(QSqlDatabase::database(projectConnection(), false));
    qry.setForwardOnly(true);
    qry.prepare(QStringLiteral("SELECT %1 FROM DeviceInfo WHERE ControllerID=? AND LoopId=? AND type=0 "
                               "ORDER BY DevOneCode;")
                    .arg(snapshotColumns().join(QStringLiteral(", "))));
    qry.addBindValue(panelId);
    qry.addBindValue(loopId);
    if (!execLogged(qry, refusal))
        return false;
    LoopSnapshot snapshot;
    snapshot.panelId = panelId;
    snapshot.loopId = loopId;
    snapshot.panelType = panelType;
    while (qry.next()) {
        QVariantList row;
        for (int i = 0; i < snapshotColumns().size(); ++i)
            row << qry.value(i);
        snapshot.rows << row;
    }
    *out = snapshot;
    return true;
}

bool devManager::unknownZones(const LoopSnapshot& snapshot, QStringList* out, QString* refusal)
{
    out->clear();
    const QStringList named = snapshot.zones();
    if (named.isEmpty())
        return true;
    // Hidden zones (beyond the zone quantity) are stored zones all the same.
    QSqlQuery qry(QSqlDatabase::database(projectConnection(), false));
    qry.setForwardOnly(true);
    qry.prepare(QStringLiteral("SELECT ZoneNo FROM ZoneInfo;"));
    if (!execLogged(qry, refusal))
        return false;
    QSet<QString> stored;
    while (qry.next())
        stored.insert(normalizeZone(qry.value(0).toString()));
    for (const QString& zone : named) {
        if (!stored.contains(zone))
            *out << zone;
    }
    return true;
}

dbManager::WriteResult devManager::pasteSnapshot(const LoopSnapshot& snapshot)
{
    // Each copied row goes over the row of its address: the loop keeps its
    // addresses and its rows their ids.
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE DeviceInfo SET %1 WHERE ControllerID=? AND LoopId=? AND type=0 "
                                           "AND DevOneCode=?;")
                                .arg(assignments(m_db, snapshotColumns().mid(1))));
    WriteResult result;
    for (int r = 0; result && r < snapshot.rows.size(); ++r) {
        const QVariantList& row = snapshot.rows.at(r);
        for (int i = 1; i < row.size(); ++i)
            update.addBindValue(row.at(i));
        update.addBindValue(m_nPanelId);
        update.addBindValue(m_nId);
        update.addBindValue(row.value(0));
        result = execWrite(update);
        if (result && update.numRowsAffected() < 1)
            result = WriteResult::refused(tr("address %1 is not in loop %2 of controller %3")
                                              .arg(row.value(0).toInt()).arg(m_nId).arg(m_nPanelId));
    }
    if (result && !tx.commit())
        result = refusalOf(tx);
    if (!result)
        tx.rollback();
    return result;
}

bool devManager::readStoredRows(StoredRows* out, QString* refusal) const
{
    *out = StoredRows();
    QSqlQuery qry(m_db);
    qry.setForwardOnly(true);
    qry.prepare(QStringLiteral("SELECT * FROM DeviceInfo WHERE ControllerID=? AND LoopId=? AND type=0 ORDER BY id;"));
    qry.addBindValue(m_nPanelId);
    qry.addBindValue(m_nId);
    if (!execLogged(qry, refusal))
        return false;
    const QSqlRecord record = qry.record();
    StoredRows stored;
    for (int i = 0; i < record.count(); ++i)
        stored.columns << record.fieldName(i);
    const int idColumn = stored.columns.indexOf(QStringLiteral("id"));
    if (idColumn < 0)
        return false;
    stored.columns.move(idColumn, 0);
    while (qry.next()) {
        QVariantList row{qry.value(idColumn)};
        for (int i = 0; i < record.count(); ++i) {
            if (i != idColumn)
                row << qry.value(i);
        }
        stored.rows << row;
    }
    *out = stored;
    return true;
}

dbManager::WriteResult devManager::restoreStoredRows(const StoredRows& stored)
{
    if (stored.rows.isEmpty())
        return WriteResult();
    // Every column by the row's id: hidden columns and stored types included.
    DbTransaction::Scope tx(m_db);
    if (!tx.isOpen())
        return refusalOf(tx);
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE DeviceInfo SET %1 WHERE id=?;")
                                .arg(assignments(m_db, stored.columns.mid(1))));
    WriteResult result;
    for (int r = 0; result && r < stored.rows.size(); ++r) {
        const QVariantList& row = stored.rows.at(r);
        for (int i = 1; i < row.size(); ++i)
            update.addBindValue(row.at(i));
        update.addBindValue(row.value(0));
        result = execWrite(update);
        if (result && update.numRowsAffected() != 1)
            result = WriteResult::refused(tr("device row %1 of loop %2 of controller %3 is no longer stored")
                                              .arg(row.value(0).toLongLong()).arg(m_nId).arg(m_nPanelId));
    }
    if (result && !tx.commit())
        result = refusalOf(tx);
    if (!result)
        tx.rollback();
    return result;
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
    DevInfoPtr info = DevInfoPtr::create(); // one allocation for the record and its count
    const QSharedPointer<LoopInfoDefineEvent> event = eventPtr.dynamicCast<LoopInfoDefineEvent>();
    if (!event)
        return info;
    if (bOk)
        *bOk = true;
    info->nPanelId = event->m_nPanelId;
    info->nLoopId = event->m_nLoopId;
    info->nOneCode = event->m_nOneCode;
    info->strZoneNo = normalizeZone(event->m_strDevCode.left(6));
    info->nZoneLocalNo = event->m_strDevCode.midRef(6, 3).toInt();
    info->nDeviceType = event->m_nDevType;
    info->strDescription = event->m_strNote;
    info->nIsOnline = event->m_nIsOnline;
    info->nDayNight = event->m_nProperty[1];
    info->nPas = event->m_nProperty[2];
    const QStringList props = unPackPropertys(event->m_nProperty[3], event->m_nDevType, m_nPanelType);
    info->strProperty1 = props.at(0);
    info->strProperty2 = props.at(1);
    info->strProperty3 = props.at(2);
    if (!m_bModelsLoaded)
        loadModels();
    info->nSpec = m_models.value(event->m_strSpec).toInt();
    return info;
}

namespace {
// What an upload compares a loop device's answer with: how the family
// carries each stored value, the code table for its texts and the models
// whose names To Panel sends and an answer reads back.
struct DeviceAnswer
{
    int family = 0;
    QovCodeTable table; // the texts as the family receives them
    QSet<int> models;   // ERP codes whose text is the number's own

    DeviceAnswer(int panelType, const QSet<int>& numberedModels) : family(panelType), models(numberedModels)
    {
        // The code table only for a family that carries texts through it.
        if (PanelText::usesCodeTable(family))
            table.getQovCode();
    }

    // Makes the answer the record to store against the stored device: every
    // value the answer gives as the family receives the stored value keeps
    // the stored value. The packed properties to store; *changed set when a
    // value the panel changed is taken.
    int keepStored(const DevInfoPtr& storedRecord, const DevInfoPtr& answer, bool* changed) const
    {
        using T = UploadTally;
        const DeviceInfo& stored = *storedRecord;
        answer->strZoneNo = T::fromAnswer(stored.strZoneNo, DeviceFields::zoneReceived(family, stored.strZoneNo),
                                          answer->strZoneNo, changed);
        if (DeviceFields::carriesDeviceField(family, DeviceFields::DevId)) {
            // The device code holds the number in three digits.
            const int number = stored.nZoneLocalNo;
            const int local = number >= 0 && number <= 999
                ? number
                : QString::number(number).rightJustified(3, QLatin1Char('0')).leftRef(3).toInt();
            answer->nZoneLocalNo = T::fromAnswer(stored.nZoneLocalNo, local, answer->nZoneLocalNo, changed);
        } else {
            answer->nZoneLocalNo = stored.nZoneLocalNo;
        }
        const int answeredType = answer->nDeviceType;
        answer->nDeviceType = T::fromAnswer(stored.nDeviceType, DeviceFields::typeReceived(family, stored.nDeviceType),
                                            answeredType, changed);

        // The properties travel packed in one number: their texts are
        // compared as the answer's number reads, for a device whose type
        // stays (another type reads the number otherwise).
        const int sent = plainNumberPanel(family) ? DeviceFields::sensitivityReceived(family, stored.strProperty1)
                                                  : devManager::packPropertys(storedRecord, family);
        const QStringList received = devManager::unPackPropertys(sent, answeredType, family);
        const auto sameTexts = [](const QStringList& texts, const DeviceInfo& device) {
            return texts.size() == 3 && texts.at(0) == device.strProperty1 && texts.at(1) == device.strProperty2
                && texts.at(2) == device.strProperty3;
        };
        int packed = 0;
        if (answer->nDeviceType == stored.nDeviceType && sameTexts(received, *answer)) {
            answer->strProperty1 = stored.strProperty1;
            answer->strProperty2 = stored.strProperty2;
            answer->strProperty3 = stored.strProperty3;
            // The stored value as it is while it still reads as the texts
            // (most often it is their packing).
            const int packing = devManager::packPropertys(answer, family);
            packed = stored.nPacked >= 0
                    && (stored.nPacked == packing
                        || sameTexts(devManager::unPackPropertys(stored.nPacked, answer->nDeviceType, family), stored))
                ? stored.nPacked
                : packing;
        } else {
            if (answer->strProperty1 != stored.strProperty1 || answer->strProperty2 != stored.strProperty2
                || answer->strProperty3 != stored.strProperty3)
                *changed = true;
            packed = devManager::packPropertys(answer, family);
        }

        answer->nDayNight = DeviceFields::carriesDeviceField(family, DeviceFields::DevDayNight)
            ? T::fromAnswer(stored.nDayNight, DeviceFields::dayNightToPanel(stored.nDeviceType, stored.nDayNight),
                            answer->nDayNight, changed)
            : stored.nDayNight;
        answer->strDescription = T::fromAnswer(
            stored.strDescription, PanelText::received(family, PanelText::DeviceNote, stored.strDescription, table),
            answer->strDescription, changed);
        answer->nIsOnline = T::fromAnswer(stored.nIsOnline, DeviceFields::onlineReceived(family, stored.nIsOnline),
                                          answer->nIsOnline, changed);
        // To Panel sends the model's name; the answer's name is looked up again.
        answer->nSpec = DeviceFields::carriesDeviceField(family, DeviceFields::DevModel)
            ? T::fromAnswer(stored.nSpec, models.contains(stored.nSpec) ? stored.nSpec : 0, answer->nSpec, changed)
            : stored.nSpec;
        return packed;
    }
};
} // namespace

bool devManager::saveValue(QList<EventPtr> list)
{
    // Model names of the upload are looked up in the models as they are now.
    loadModels();
    const DeviceAnswer compare(m_nPanelType, numberedModels());
    ChangedBinds update = prepareUpdate(); // once for the whole upload
    int stored = 0;
    UploadTally tally;
    const bool done = importEvents(list, [this, &update, &stored, &compare, &tally](const EventPtr& event) -> StoreResult {
        bool converted = false;
        const DevInfoPtr info = event2DeviceInfo(event, &converted);
        if (!converted)
            return StoreSkipped;
        // Devices of another loop are a progress step, not a record stored.
        if (info->nLoopId != m_nId || info->nPanelId != m_nPanelId)
            return StorePassed;
        const DevInfoPtr before = m_mapData.value(QString::number(info->nOneCode)).value<DevInfoPtr>();
        bool changed = !before;
        const int packed = before ? compare.keepStored(before, info, &changed) : packPropertys(info, m_nPanelType);
        const WriteResult written = storeDevice(update, QVariant::fromValue(info), false, packed);
        if (written) {
            ++stored;
            tally.note(changed);
        }
        return written;
    });
    setUploadTally(done ? tally : UploadTally());
    // One line for the upload, not one per device: the statement is the same
    // for every device, and a refused one has its own line and warning.
    if (stored > 0)
        logStore(done, update.query(), QStringLiteral("(%1 devices of controller %2 loop %3%4)")
                                   .arg(stored).arg(m_nPanelId).arg(m_nId)
                                   .arg(done ? QString() : QStringLiteral(", undone")));
    return done;
}

QSet<int> devManager::numberedModels() const
{
    QSet<int> models;
    for (const QString& code : qAsConst(m_models)) {
        bool number = false;
        const int value = code.toInt(&number, 10);
        if (number && QString::number(value) == code)
            models.insert(value);
    }
    return models;
}

bool devManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    loadModels();
    const DeviceAnswer compare(m_nPanelType, numberedModels());
    for (const EventPtr& event : events) {
        bool converted = false;
        const DevInfoPtr info = event2DeviceInfo(event, &converted);
        if (!converted || info->nLoopId != m_nId || info->nPanelId != m_nPanelId)
            continue;
        const QString key = QString::number(info->nOneCode);
        const DevInfoPtr before = m_mapData.value(key).value<DevInfoPtr>();
        bool changed = false;
        if (before)
            compare.keepStored(before, info, &changed);
        rows->insert(key, QVariant::fromValue(info));
    }
    return true;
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
    qry.setForwardOnly(true);
    if (!qry.exec())
        return list;
    const ColumnIndex c = deviceColumns(qry.record());
    while (qry.next())
        list << readDevicePlace(c, qry);
    return list;
}
