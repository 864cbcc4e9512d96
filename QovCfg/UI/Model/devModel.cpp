/*
 * Shows the device records of a manager's row map as an editable table. data() fetches the row's
 * record through deviceAt(), and displayText() turns its fields into cell text, helped by the spec
 * manager, the type names taken at construction and the zone maps that lookUpZone() fills on
 * demand. setData() goes the other way: editRecord() runs writeField() on a copy, so the shared
 * record changes only once the store took it. Until setManager() is given a fitting manager the
 * table has no rows.
 */
#include "devModel.h"

#include "DevicePicture.h"
#include "RecordEdit.h"

#include "COM/DeviceFields.h"
#include "COM/DeviceTexts.h"
#include "Manager/devManager.h"
#include "Manager/specManager.h"
#include "Manager/zoneManager.h"

// The columns are the fields each family's definition names.
static_assert(devModel::ColModel == DeviceFields::DevModel && devModel::ColSensitivity == DeviceFields::DevSensitivity
                  && devModel::ColLed == DeviceFields::DevLed && devModel::ColHaMode == DeviceFields::DevHaMode
                  && devModel::ColDayNight == DeviceFields::DevDayNight && devModel::ColOnline == DeviceFields::DevOnline
                  && devModel::ColumnCount == DeviceFields::DeviceFieldCount,
              "device columns and fields in one order");

namespace {
const char* const kUndefined = "Undefined";
const char* const kUserDefined = "USER DEFINED";
} // namespace

devModel::devModel(QObject* parent)
    : baseModel(parent),
      m_pSpecManager(new specManager()),
      m_hashDevTypes(config::instance()->getSysSetXmlInfo().deviceType)
{
    // The specs are loaded here once, because displayText() looks model names up in this manager's
    // row map for the Model column.
    m_pSpecManager->initData(0, 0);
}

devModel::~devModel() = default;

void devModel::setManager(dbManager* pManager)
{
    // A manager of another kind leaves the member null, which the methods here read as an empty
    // table.
    takeManager(m_pManager, pManager);
}

int devModel::rowCount(const QModelIndex& parent) const
{
    return recordCount(m_pManager, parent);
}

int devModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool devModel::hasDayNight(int devType)
{
    return DeviceTexts::hasDayNight(devType);
}

QString devModel::devTypeText(int code, const QString& name)
{
    return DeviceTexts::devTypeText(code, name);
}

QString devModel::caption(int section) const
{
    switch (section) {
    case ColLoop:
        return tr("Loop");
    case ColZoneNo:
        return tr("Zone No.");
    case ColZone:
        return tr("Zone");
    case ColDevId:
        // The caption of this column depends on the controller's panel type; without a manager it
        // is asked for type 0.
        return DeviceFields::idCaption(m_pManager ? m_pManager->getPanelType() : 0);
    case ColModel:
        return tr("Model");
    case ColDevType:
        return tr("Device Type");
    case ColSensitivity:
        return tr("Sensitivity");
    case ColLed:
        return tr("LED setting");
    case ColHaMode:
        return tr("HA Mode");
    case ColDayNight:
        return tr("Day/Night");
    case ColDescription:
        return tr("Description");
    case ColOnline:
        return tr("Online");
    default:
        return QString();
    }
}

QVariant devModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return numberedCaption([this](int s) { return caption(s); }, section, orientation, role);
}

Qt::ItemFlags devModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The loop stays read-only; writeField() has no case for it either.
    if (index.column() == ColLoop)
        return baseModel::flags(index);
    return baseModel::flags(index) | Qt::ItemIsEditable;
}

// Fills the zone name and colour maps for a number not met before. The first miss also gathers the
// unseen numbers of the other rows, so one read serves the whole table: 500 devices spread over 3
// new zones cost one call with 3 numbers, not a call per cell.
void devModel::lookUpZone(const QString& number) const
{
    if (m_zonesLooked.contains(number))
        return;
    QStringList numbers{number};
    // Noted before the read and whether or not the zone exists, so an undefined zone is not looked
    // up again at each paint.
    m_zonesLooked.insert(number);
    const int rows = rowCount(QModelIndex());
    for (int row = 0; row < rows; ++row) {
        const DevInfoPtr device = deviceAt(row);
        // The set also drops duplicates: devices that share a zone add its number once.
        if (device && !m_zonesLooked.contains(device->strZoneNo)) {
            m_zonesLooked.insert(device->strZoneNo);
            numbers << device->strZoneNo;
        }
    }
    zoneManager::readZoneLook(numbers, &m_mapZone, &m_mapForeColor);
}

DevInfoPtr devModel::deviceAt(int row) const
{
    return recordAt<DevInfoPtr>(m_pManager, row);
}

// Never inserts into the snapshot: an unknown code only reads as user defined.
QString devModel::devTypeName(int code) const
{
    const DevTypePtr type = m_hashDevTypes.value(code);
    return type ? type->strName : tr(kUserDefined);
}

QString devModel::displayText(const DeviceInfo& device, int column) const
{
    switch (column) {
    case ColZoneNo:
        return device.strZoneNo;
    case ColZone:
        lookUpZone(device.strZoneNo);
        return m_mapZone.value(device.strZoneNo, tr(kUndefined));
    case ColDevId:
        // Padded with zeros to at least three digits: 7 shows as 007, while 1234 stays as it is.
        return QStringLiteral("%1").arg(device.nZoneLocalNo, 3, 10, QLatin1Char('0'));
    case ColModel: {
        // The row map is keyed by the spec number as decimal text; a number without an entry gives
        // a null pointer and reads as undefined.
        const SpecPtr spec = m_pSpecManager->m_mapData.value(QString::number(device.nSpec)).value<SpecPtr>();
        return spec ? spec->name : tr(kUndefined);
    }
    case ColDevType:
        return devTypeText(device.nDeviceType, devTypeName(device.nDeviceType));
    case ColSensitivity:
        return DeviceFields::sensitivityText(m_pManager ? m_pManager->getPanelType() : 0, device.strProperty1);
    case ColLed:
        return device.strProperty2;
    case ColHaMode:
        return device.strProperty3;
    case ColDayNight:
        return DeviceFields::dayNightText(device.nDeviceType, device.nDayNight);
    case ColDescription:
        return device.strDescription;
    case ColOnline:
        return device.nIsOnline == 0 ? tr("Offline") : tr("Online");
    default:
        return QString();
    }
}

// The code comes from the cell text, the picture from the settings as they
// are now.
QVariant devModel::devTypePicture(const QModelIndex& index) const
{
    // Relies on the Device Type text starting with a two-digit code. If its first two characters
    // are no number, toInt() gives 0 and pathOf() is asked for code 0.
    const int code = index.data(Qt::DisplayRole).toString().left(2).toInt();
    const QPixmap picture = DevicePicture::cellPixmap(DevicePicture::pathOf(code));
    return picture.isNull() ? QVariant() : QVariant(picture);
}

// The view asks every cell it paints for seven roles, most of which the
// cell has not: those are answered without looking the device up.
bool devModel::servesRole(int role, int column)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        return true;
    case Qt::DecorationRole:
        return column == ColDevType;
    case Qt::UserRole:
        return column == ColZoneNo;
    default:
        return false;
    }
}

QVariant devModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount || !servesRole(role, index.column()))
        return QVariant();
    const DevInfoPtr device = deviceAt(index.row());
    if (!device)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // The loop goes out as a number, the other columns as text, which is why displayText() has
        // no case for it.
        if (index.column() == ColLoop)
            return device->nLoopId;
        return displayText(*device, index.column());
    case Qt::DecorationRole:
        return devTypePicture(index);
    case Qt::ForegroundRole:
        // The view may ask for the colour before the text, so the zone is looked up here as well;
        // once it is known this costs one set lookup.
        lookUpZone(device->strZoneNo);
        return m_mapForeColor.value(device->strZoneNo);
    case Qt::BackgroundRole:
        return onlineBackground(device->nIsOnline);
    case Qt::UserRole:
        return device->strZoneNo;
    default:
        return QVariant();
    }
}

// Writes one cell into the given record and says whether it changed. Columns without a case, such
// as Loop and Zone, report no change, so editRecord() stores nothing for them.
bool devModel::writeField(DeviceInfo& device, int column, const QVariant& value) const
{
    switch (column) {
    case ColZoneNo:
        // The row keeps the number in the form the store writes (a cleared
        // zone is 000000): what is shown is what is stored.
        return writeText(device.strZoneNo, devManager::normalizeZone(value.toString()));
    case ColDevId:
        return writeInt(device.nZoneLocalNo, value);
    case ColModel:
        return writeInt(device.nSpec, value);
    case ColDevType:
        return writeInt(device.nDeviceType, value);
    case ColSensitivity:
        return writeText(device.strProperty1, value);
    case ColLed:
        return writeText(device.strProperty2, value);
    case ColHaMode:
        return writeText(device.strProperty3, value);
    case ColDayNight:
        return writeInt(device.nDayNight, value);
    case ColDescription:
        return writeText(device.strDescription, value);
    case ColOnline:
        return writeInt(device.nIsOnline, value);
    default:
        return false;
    }
}

// Gives the three property texts the defaults of the record's new type, so it has to run after the
// type was written. It needs a manager, which setData() ensures by finding the device first.
void devModel::resetProperties(DeviceInfo& device) const
{
    const int panelType = m_pManager->getPanelType();
    // These two panel types take the same defaults for every device type.
    if (panelType == CONTROLLER_Lumo8 || panelType == CONTROLLER_VelaN) {
        device.strProperty1 = tr("000");
        device.strProperty2 = tr("N/A");
        device.strProperty3 = tr("N/A");
        return;
    }
    const int type = device.nDeviceType;
    const bool multisensor = type == MULTISENSOR || type == MULTISENSOR_S || type == MULTISENSOR_H;
    // HEAT gets N/A, LED On and FT; OPTICAL gets N/A, LED On and N/A; a multisensor gets SEN1, LED
    // On and N/A; other types get N/A three times.
    const bool ledOn = multisensor || type == HEAT || type == OPTICAL;
    device.strProperty1 = multisensor ? tr("SEN1") : tr("N/A");
    device.strProperty2 = ledOn ? tr("LED On") : tr("N/A");
    device.strProperty3 = type == HEAT ? tr("FT") : tr("N/A");
}

// True does not mean that something was stored: other roles, equal values and refused stores
// return true as well. False is left for an invalid index or a row without a record.
bool devModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role != Qt::EditRole)
        return true;
    const DevInfoPtr device = deviceAt(index.row());
    if (!device)
        return false;
    const int column = index.column();
    const auto write = [&](DeviceInfo& edited) {
        // Choosing the type the device already has ends here, so its properties are not reset.
        if (!writeField(edited, column, value))
            return false;
        // Done on the same copy as the type, so type and properties reach the store, the record
        // and the undo entry together.
        if (column == ColDevType)
            resetProperties(edited);
        return true;
    };
    // One action with what the change brings along (a model gives its
    // type): one entry for Back.
    EditAction action(m_pManager);
    const bool changed = editRecord(m_pManager, rowKey(index.row()), device, tr("The device table"), write);
    if (!changed)
        return true;
    emit dataChanged(index, index, {role});
    // The properties and the day/night cell follow the type.
    if (index.column() == ColDevType)
        emit dataChanged(index.sibling(index.row(), ColSensitivity), index.sibling(index.row(), ColDayNight), {role});
    return true;
}
