/*
 * Lists device type records from a manager's row map and writes name and picture edits back at
 * once. Display, editing and cell flags find their record through one lookup, so they agree on
 * which type a row means. An edit is made on a copy and handed to the manager to save, and the
 * cell is announced as changed whether the save worked or not. Without a manager the table has
 * columns but no rows.
 */
#include "deviceTypeModel.h"

#include "COM/AppDir.h"
#include "Manager/deviceTypeManager.h"
#include "UI/EditAction.h"
#include "UI/Model/DevicePicture.h"
#include "COM/RowOrder.h"

#include <QFileInfo>
#include <QPixmap>
#include <QPointer>

namespace {
// The captions in headerData stand in this order. A new column goes before ColCount and needs a
// caption there and a case in displayText.
enum { ColId, ColName, ColEventType, ColPicture, ColNote, ColCount };
} // namespace

deviceTypeModel::deviceTypeModel(QObject* parent) : baseModel(parent) {}

int deviceTypeModel::rowCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !m_pManager) ? 0 : m_pManager->m_mapData.size();
}

int deviceTypeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

// The row map orders its keys as texts ("10" before "9"); rows follow the codes.
DevTypePtr deviceTypeModel::typeAt(int row) const
{
    if (!m_pManager)
        return DevTypePtr();
    return m_pManager->m_mapData.value(keysByNumber(m_pManager->m_mapData).value(row)).value<DevTypePtr>();
}

QString deviceTypeModel::picturePath(const QString& name)
{
    const QString path = AppDir::filePath(QStringLiteral("devico/") + name + QStringLiteral(".png"));
    return QFileInfo::exists(path) ? path : AppDir::filePath(QStringLiteral("devico/00.png"));
}

QString deviceTypeModel::eventTypeText(uchar eventType)
{
    switch (eventType) {
    case 1:
        return tr("ALARM");
    case 2:
        return tr("SUPERVISE");
    case 3:
        return tr("FAULT");
    case 4:
        return tr("ISOLATE");
    case 6:
        // Code 5 has no case of its own, so 0, 5 and everything above 6 read as UNDEFINE.
        return tr("ACTIVED");
    default:
        return tr("UNDEFINE");
    }
}

QString deviceTypeModel::noteText(const DeviceType& type)
{
    QString note;
    if (type.bCanSilenced)
        note += QStringLiteral("Silence/");
    if (type.bCanEvac)
        note += QStringLiteral("EVAC/");
    if (type.bCanInvert)
        note += QStringLiteral("Invert");
    // With the first two flags set the text is "Silence/EVAC/" and loses its last slash; with the
    // third set as well it ends in "Invert" and stays whole. No flags give an empty text.
    if (note.endsWith(QLatin1Char('/')))
        note.chop(1);
    return note;
}

QVariant deviceTypeModel::displayText(const DeviceType& type, int column) const
{
    switch (column) {
    case ColId:
        return type.id;
    case ColName:
        return type.strName;
    case ColEventType:
        return eventTypeText(type.uchEventType);
    case ColPicture:
        return type.strPicture;
    case ColNote:
        return noteText(type);
    default:
        return QVariant();
    }
}

QVariant deviceTypeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const DevTypePtr type = typeAt(index.row());
    if (!type)
        return QVariant();
    if (role == Qt::DecorationRole) {
        if (index.column() != ColPicture)
            return QVariant();
        // One shared pixmap per picture: a fresh one for every paint would
        // fill the pixmap cache with copies of it.
        const QPixmap picture = DevicePicture::cellPixmap(picturePath(type->strPicture));
        // A picture that could not be loaded yields no decoration at all instead of a value
        // holding an empty pixmap.
        if (picture.isNull())
            return QVariant();
        return picture;
    }
    if (role == Qt::DisplayRole)
        return displayText(*type, index.column());
    return QVariant();
}

bool deviceTypeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    // True means "not refused", not "written": other roles, a missing record, a column without a
    // field and an unchanged text all end this way, with no signal sent.
    if (role != Qt::EditRole)
        return true;
    const DevTypePtr type = typeAt(index.row());
    if (!type)
        return true;
    // The settings file takes a copy; the record follows only when it was written.
    const DevTypePtr edited(new DeviceType(*type));
    // Points into the copy, so the assignment further down leaves the record in the row map alone.
    // Null marks a column that cannot be stored.
    QString* field = index.column() == ColName      ? &edited->strName
                     : index.column() == ColPicture ? &edited->strPicture
                                                    : nullptr;
    const QString text = value.toString();
    // The permission to store is asked last, so only for an edit that would really change
    // something.
    if (!field || *field == text || !EditAction::mayStore())
        return true;
    *field = text;
    if (!m_pManager->saveValue(QVariant::fromValue(edited))) {
        EditAction::refused(tr("The device type table (the settings file)"), config::instance()->lastError());
        // Nothing was replaced, but the view has to read the old text again in place of the one
        // just typed.
        emit dataChanged(index, index);
        return false;
    }
    // A write over several cells is all or none: when a later cell is refused,
    // the record this one replaced goes back into the file. Should the file
    // refuse that write as well, the table keeps what the file holds.
    const QPointer<deviceTypeModel> model(this);
    // The callback may run after this call has returned. The guarded pointer and the persistent
    // index notice a deleted model or a moved row, and the captured shared pointer keeps the old
    // record alive after the new one has taken its place.
    const QPersistentModelIndex cell(index);
    EditAction::accepted(tr("The device type table (the settings file)"), [model, type, cell] {
        if (!model || !model->m_pManager)
            return;
        model->m_pManager->saveValue(QVariant::fromValue(type));
        emit model->dataChanged(cell, cell);
    });
    emit dataChanged(index, index);
    return true;
}

QVariant deviceTypeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Counts rows from 1 and is not the type's code: types 3 and 7 in the first two rows are
    // numbered 1 and 2.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString::number(section + 1);
    return captionHeader({tr("ID"), tr("Name"), tr("EventType"), tr("Picture"), tr("Note")}, section, orientation,
                         role);
}

Qt::ItemFlags deviceTypeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return baseModel::flags(index);
    const DevTypePtr type = typeAt(index.row());
    // Read-only cells are not even selectable: a multi-cell write never reaches them.
    if (!type || !type->bCanEdit || (index.column() != ColName && index.column() != ColPicture))
        return Qt::NoItemFlags;
    return baseModel::flags(index) | Qt::ItemIsEditable;
}

void deviceTypeModel::setManager(dbManager* pManager)
{
    beginResetModel();
    // A manager of another class turns into null here, which empties the table. The assignment
    // stands inside the reset because the row count depends on it.
    m_pManager = dynamic_cast<deviceTypeManager*>(pManager);
    endResetModel();
}
