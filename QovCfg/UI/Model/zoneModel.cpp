#include "zoneModel.h"

#include "RecordEdit.h"
#include "ZoneMove.h"

#include "COM/ZoneNumber.h"
#include "Manager/zoneManager.h"

#include <QBrush>
#include <QDebug>

namespace {
const int kPreModeTypeB = 3;    // "2-TypeB" as stored

QString onOff(int value)
{
    return value == 0 ? QStringLiteral("0-Off") : QStringLiteral("1-On");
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

bool zoneModel::sounderAsShown() const
{
    const int type = m_pManager ? m_pManager->m_nPanelType : Lumox_LPCB;
    return type == CONTROLLER_VelaN || type == CONTROLLER_Lumo8;
}

QString zoneModel::displayText(const ZoneInfo& zone, int column) const
{
    switch (column) {
    case ColZoneNo:
        return zone.strZoneId;
    case ColName:
        return zone.strDescription;
    case ColColor:
        return zone.foreColor.name(QColor::HexArgb);
    case ColWalkTest:
        return zone.nWalkTest == 1 ? tr("1-On") : zone.nWalkTest == 2 ? tr("2-On with Sounder") : tr("0-Off");
    case ColPreMode:
        return zone.nProperty[0] == 1 ? tr("1-TypeA") : zone.nProperty[0] == kPreModeTypeB ? tr("2-TypeB")
                                                                                           : tr("0-Off");
    case ColSounderMode: {
        const bool on = (zone.nProperty[1] != 0) == sounderAsShown();
        return onOff(on ? 1 : 0);
    }
    case ColReSoundMode:
        return zone.nProperty[2] == 0 ? tr("0-No re-sound") : tr("1-Re-sound for new alarm");
    case ColDelayMode:
        return onOff(zone.nProperty[3]);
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
    if (role == Qt::BackgroundRole)
        return QBrush(index.column() == ColColor ? zone->foreColor : QColor(Qt::white));
    return QVariant();
}

bool zoneModel::newValue(const ZoneInfo& zone, int column, const QVariant& value, QVariant* stored) const
{
    switch (column) {
    case ColZoneNo: {
        const QString number = value.toString();
        if (number == zone.strZoneId || !ZoneNumber::isValid(number))
            return false;
        // Every stored zone counts, hidden ones too: two zones of one number
        // would merge what names them.
        if (m_pManager->repeatedZoneNo(number)) {
            ZoneMove::refuseTaken(zone.strZoneId, number);
            return false;
        }
        *stored = number;
        return true;
    }
    case ColName:
        *stored = value.toString();
        return *stored != zone.strDescription;
    case ColWalkTest:
        *stored = value.toInt();
        return stored->toInt() != zone.nWalkTest;
    case ColPreMode:
        *stored = value.toInt() == 2 ? kPreModeTypeB : value.toInt();
        return stored->toInt() != zone.nProperty[0];
    case ColSounderMode: {
        const bool chosenOff = value.toInt() == 0;
        *stored = sounderAsShown() ? (chosenOff ? 0 : 1) : (chosenOff ? 1 : 0);
        return stored->toInt() != zone.nProperty[1];
    }
    case ColReSoundMode:
        *stored = value.toInt();
        return stored->toInt() != zone.nProperty[2];
    case ColDelayMode:
        *stored = value.toInt();
        return stored->toInt() != zone.nProperty[3];
    default:
        return false;
    }
}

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
    const QString key = QString::number(index.row() + 1);
    const ZoneInfoPtr zone = zoneAt(index.row());
    if (!zone)
        return false;
    QVariant stored;
    if (!newValue(*zone, index.column(), value, &stored))
        return true;
    // What names the old number may move along, with the store, in one
    // transaction and one entry for Back.
    EditAction action(m_pManager);
    ZoneMove move(m_pManager);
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

void zoneModel::reset()
{
    qDebug() << "in zoneModel::reset()";
    beginResetModel();
    endResetModel();
    qDebug() << "out zoneModel::reset()";
}
