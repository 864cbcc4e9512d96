/*
 * Shows the project's zones as a table and writes accepted edits back. An edit passes through
 * setData in fixed steps: newValue turns the editor's value into the stored form or refuses it,
 * ZoneMove prepares a change of number, and editRecord runs store() on the record. Views hear of a
 * change once editRecord reports one. The cells are read from the manager's records on demand, so
 * the model holds no copy of its own.
 */
#include "zoneModel.h"

#include "RecordEdit.h"
#include "ZoneMove.h"

#include "COM/ZoneNumber.h"
#include "COM/ZoneSettings.h"
#include "Manager/zoneManager.h"

#include <QBrush>
#include <QDebug>

namespace {
// Rests on the setting columns standing in the order of ZoneSettings::Setting: ColPreMode is one
// past ColWalkTest and becomes setting 1.
ZoneSettings::Setting settingOf(int column)
{
    return ZoneSettings::Setting(column - zoneModel::ColWalkTest);
}

// Walk test has a field of its own; the other four settings lie in nProperty from index 0, so
// ColDelayMode reads nProperty[3].
int storedSetting(const ZoneInfo& zone, int column)
{
    return column == zoneModel::ColWalkTest ? zone.nWalkTest : zone.nProperty[column - zoneModel::ColPreMode];
}
} // namespace

int zoneModel::rowCount(const QModelIndex& parent) const
{
    return recordCount(m_pManager, parent);
}

int zoneModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

ZoneInfoPtr zoneModel::zoneAt(int row) const
{
    return recordAt<ZoneInfoPtr>(m_pManager, row);
}

QString zoneModel::displayText(const ZoneInfo& zone, int column) const
{
    switch (column) {
    case ColZoneNo:
        return zone.strZoneId;
    case ColName:
        return zone.strDescription;
    case ColColor:
        // HexArgb puts the alpha first: opaque red shows as #ffff0000.
        return zone.foreColor.name(QColor::HexArgb);
    case ColWalkTest:
    case ColPreMode:
    case ColSounderMode:
    case ColReSoundMode:
    case ColDelayMode:
        return ZoneSettings::text(settingOf(column), storedSetting(zone, column));
    default:
        return QString();
    }
}

QVariant zoneModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ZoneInfoPtr zone = zoneAt(index.row());
    if (!zone)
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(*zone, index.column());
    // The colour cell is painted with the zone's own colour, the other cells white.
    if (role == Qt::BackgroundRole)
        return QBrush(index.column() == ColColor ? zone->foreColor : QColor(Qt::white));
    return QVariant();
}

// An unchanged value counts as refused, so it starts no store. The colour column falls to the
// default case and is refused as well.
bool zoneModel::newValue(const ZoneInfo& zone, int column, const QVariant& value, QVariant* stored) const
{
    switch (column) {
    case ColZoneNo: {
        const QString number = value.toString();
        if (number == zone.strZoneId || m_pManager->repeatedZoneNo(number) || !ZoneNumber::isValid(number))
            return false;
        *stored = number;
        return true;
    }
    case ColName:
        *stored = value.toString();
        return *stored != zone.strDescription;
    case ColWalkTest:
    case ColPreMode:
    case ColSounderMode:
    case ColReSoundMode:
    case ColDelayMode:
        *stored = ZoneSettings::storedOf(settingOf(column), value.toInt());
        // Compared in stored form, after storedOf has converted the editor's number.
        return stored->toInt() != storedSetting(zone, column);
    default:
        return false;
    }
}

// Takes columns that newValue has accepted: the default case would reach nProperty[-1] for the
// colour column.
void zoneModel::store(ZoneInfo& zone, int column, const QVariant& stored)
{
    switch (column) {
    case ColZoneNo:
        zone.strZoneId = stored.toString();
        break;
    case ColName:
        zone.strDescription = stored.toString();
        break;
    case ColWalkTest:
        zone.nWalkTest = stored.toInt();
        break;
    default:
        zone.nProperty[column - ColPreMode] = stored.toInt();
        break;
    }
}

// A refused value changes nothing and still answers true: the delegate does
// not look at the result.
bool zoneModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role != Qt::EditRole)
        return true;
    // Rows count from 0 and record keys from 1: row 4 edits record 5.
    const QString key = QString::number(index.row() + 1);
    const ZoneInfoPtr zone = zoneAt(index.row());
    if (!zone)
        return false;
    QVariant stored;
    if (!newValue(*zone, index.column(), value, &stored))
        return true;
    // What names the old number may move along, with the store, in one transaction.
    ZoneMove move(m_pManager);
    // A number change that cannot be prepared ends here, before editRecord, so the old number
    // stands.
    if (index.column() == ColZoneNo && !move.prepare(zone, stored.toString()))
        return true;
    const bool changed = editRecord(m_pManager, key, zone, tr("The zone table"), [&](ZoneInfo& edited) {
        store(edited, index.column(), stored);
        return true;
    });
    if (changed)
        emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

QVariant zoneModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto captions = [] {
        return QStringList{tr("Zone No."), tr("Zone Name"), tr("FontColor"), tr("Walk Test"), tr("PreMode"),
                           tr("SounderMode"), tr("ReSoundMode"), tr("DelayMode")};
    };
    return numberedHeader(captions, section, orientation, role);
}

Qt::ItemFlags zoneModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return baseModel::flags(index);
    return baseModel::flags(index) | Qt::ItemIsEditable;
}

void zoneModel::setManager(dbManager* pManager)
{
    takeManager(m_pManager, pManager);
}

// No data is fetched here: the reset makes attached views drop their cached state and ask data()
// again.
void zoneModel::reset()
{
    qDebug() << "in zoneModel::reset()";
    beginResetModel();
    endResetModel();
    qDebug() << "out zoneModel::reset()";
}
