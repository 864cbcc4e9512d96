/*
 * Shows and edits the repeaters of one controller. Display and editing both fetch the record by
 * its row and then choose the field by column. An edit passes writeField to editRecord as a
 * callback, and the cell is announced only when a change is reported back. The zone text is not
 * part of the record: it is looked up by the record's zone number in a map filled at construction.
 */
#include "repeaterModel.h"

#include "DevicePicture.h"
#include "RecordEdit.h"

#include "COM/DeviceFields.h"
#include "Manager/repeaterManager.h"
#include "Manager/zoneManager.h"

// The columns are the fields each family's definition names.
static_assert(repeaterModel::ColZoneNo == DeviceFields::RepZoneNo && repeaterModel::ColDevType == DeviceFields::RepDevType
                  && repeaterModel::ColDescription == DeviceFields::RepDescription
                  && repeaterModel::ColumnCount == DeviceFields::RepeaterFieldCount,
              "repeater columns and fields in one order");

// A zone renamed later keeps its old text here until a new model is built.
repeaterModel::repeaterModel(QObject* parent) : baseModel(parent), m_mapZone(zoneManager::getZoneMap()) {}

void repeaterModel::setManager(dbManager* pManager)
{
    takeManager(m_pManager, pManager);
}

int repeaterModel::rowCount(const QModelIndex& parent) const
{
    return recordCount(m_pManager, parent);
}

int repeaterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant repeaterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Passed as a function, so the captions are translated only when numberedHeader calls it.
    // Their order must match the Column enum.
    const auto captions = [] {
        return QStringList{tr("Address"), tr("Zone No."), tr("Zone"),  tr("Dev ID"),
                           tr("Device Type"), tr("Description"), tr("Online")};
    };
    return numberedHeader(captions, section, orientation, role);
}

Qt::ItemFlags repeaterModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return baseModel::flags(index);
    // The edit flag is taken away explicitly, so these two columns stay read-only whatever the
    // base class returns.
    if (index.column() == ColAddress || index.column() == ColDevType)
        return baseModel::flags(index) & ~Qt::ItemIsEditable;
    return baseModel::flags(index) | Qt::ItemIsEditable;
}

RepeaterInfoPtr repeaterModel::repeaterAt(int row) const
{
    return recordAt<RepeaterInfoPtr>(m_pManager, row);
}

QVariant repeaterModel::displayValue(const RepeaterInfo& repeater, int column) const
{
    switch (column) {
    case ColAddress:
        return repeater.nOneCode;
    case ColZoneNo:
        return repeater.strZoneNo;
    case ColZone:
        // A zone number missing from the map is shown as undefined, while the number itself stays
        // visible in its own column.
        return m_mapZone.value(repeater.strZoneNo, tr("Undefined"));
    case ColDevId:
        return repeater.nZoneLocalNo;
    case ColDevType:
        return tr("40-Repeater");
    case ColDescription:
        return repeater.strDescription;
    case ColOnline:
        // Any value other than 0 counts as online.
        return repeater.nIsOnline != 0 ? tr("Online") : tr("Offline");
    default:
        return QVariant();
    }
}

QVariant repeaterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const RepeaterInfoPtr repeater = repeaterAt(index.row());
    // A row without a record answers every role with nothing, so the code below can use the record
    // freely.
    if (!repeater)
        return QVariant();
    switch (role) {
    case Qt::DecorationRole: {
        if (index.column() != ColDevType)
            return QVariant();
        // The picture is the same for every row, as is the type text, because all records here are
        // of one kind.
        const QPixmap picture = DevicePicture::cellPixmap(DevicePicture::fileOf(QStringLiteral("19")));
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::BackgroundRole:
        // Does not look at the column, so the online state colours the whole row.
        return onlineBackground(repeater->nIsOnline);
    case Qt::DisplayRole:
        return displayValue(*repeater, index.column());
    case Qt::UserRole:
        return index.column() == ColZoneNo ? QVariant(repeater->strZoneNo) : QVariant();
    default:
        return QVariant();
    }
}

bool repeaterModel::writeField(RepeaterInfo& repeater, int column, const QVariant& value)
{
    switch (column) {
    // Padding comes before the comparison: "12" becomes "000012", and typing "12" over a stored
    // "000012" is therefore no change. A text longer than six characters is not cut.
    case ColZoneNo:
        // In the form the store writes: a cleared zone is 000000.
        return writeText(repeater.strZoneNo, value.toString().rightJustified(6, QLatin1Char('0')));
    case ColDevId:
        return writeInt(repeater.nZoneLocalNo, value);
    case ColDescription:
        return writeText(repeater.strDescription, value);
    case ColOnline:
        return writeInt(repeater.nIsOnline, value);
    // Address, zone text and device type have no field to write, so an edit of them counts as
    // unchanged.
    default:
        return false;
    }
}

bool repeaterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role != Qt::EditRole)
        return true;
    // A missing record is a failure here, unlike a role that is not stored, which returns true.
    const RepeaterInfoPtr repeater = repeaterAt(index.row());
    if (!repeater)
        return false;
    // The repeater manager keeps no copies: the undo entry is dropped.
    const auto write = [&](RepeaterInfo& edited) { return writeField(edited, index.column(), value); };
    const bool changed = editRecord(m_pManager, rowKey(index.row()), repeater, tr("The repeater table"), write);
    // Without a change there is nothing to repaint, so no signal is sent and the edit still counts
    // as handled.
    if (!changed)
        return true;
    emit dataChanged(index, index, {role});
    return true;
}
