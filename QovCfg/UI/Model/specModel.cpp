/*
 * Lists device model records in the order of the manager's row map and edits two things: the
 * default device type and the set of types allowed. An edit is prepared on a copy; store then puts
 * it into the shared record, has the manager save, and restores the old content if saving fails.
 * Whether a record still has types to add decides both the colour of the last column and whether
 * it can be edited.
 */
#include "specModel.h"

#include "Manager/specManager.h"
#include "UI/EditAction.h"

#include <QColor>

namespace {
enum { ColErp, ColName, ColDefault, ColAllowed, ColCount };
}

specModel::specModel(QObject* parent) : baseModel(parent) {}

int specModel::rowCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !m_pManager) ? 0 : m_pManager->m_mapData.size();
}

int specModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

SpecPtr specModel::specAt(int row) const
{
    // The range has to be checked first, because moving an iterator past the end of the map is
    // undefined, unlike a lookup with a default.
    if (!m_pManager || row < 0 || row >= m_pManager->m_mapData.size())
        return SpecPtr();
    return (m_pManager->m_mapData.constBegin() + row).value().value<SpecPtr>();
}

QVariant specModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const SpecPtr spec = specAt(index.row());
    if (!spec)
        return QVariant();
    if (role == Qt::BackgroundRole) {
        if (index.column() != ColAllowed)
            return QVariant();
        // White while there are types left to add, grey when there are none; flags applies the
        // same test.
        return spec->listDevTypeCanInsert.isEmpty() ? QColor(220, 220, 220) : QColor(255, 255, 255);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColErp:
        return spec->erp;
    case ColName:
        return spec->name;
    case ColDefault:
        return spec->defaultDevType;
    case ColAllowed: {
        QString text;
        // Every type is followed by a line break, the last one too, so two types give two lines
        // and a trailing break.
        for (const QString& type : qAsConst(spec->listDevType))
            text += type + QLatin1Char('\n');
        return text;
    }
    default:
        return QVariant();
    }
}

bool specModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role != Qt::EditRole)
        return true;
    const SpecPtr spec = specAt(index.row());
    if (!spec)
        return true;
    const QString text = value.toString();
    // A full copy, so the lists can be edited without touching the record that the row map shares.
    Spec changed = *spec;
    if (index.column() == ColDefault && text != spec->defaultDevType) {
        changed.defaultDevType = text;
    } else if (index.column() == ColAllowed) {
        // The value is a single type to add, not the cell's whole text. With A and B insertable
        // and C allowed, choosing A leaves B insertable and C, A allowed.
        changed.listDevTypeCanInsert.removeOne(text);
        changed.listDevType.append(text);
    } else {
        // Also reached when the default type is set to the text it already has, which saves a
        // needless write.
        return true;
    }
    const bool stored = store(spec, changed);
    // Sent in both cases: after a failed save the record holds its old content again, and the view
    // must show that.
    emit dataChanged(index, index);
    return stored;
}

// The file is written from the row map: the record takes the change for
// the write and keeps it only when the file took it.
bool specModel::store(const SpecPtr& spec, const Spec& changed)
{
    const QString what = tr("The device model table (spec_EN.csv)");
    if (!spec || !m_pManager || !EditAction::mayStore())
        return false;
    // Kept for the way back. The record is overwritten in place, so every holder of the pointer
    // sees the change during the save.
    const Spec before = *spec;
    *spec = changed;
    if (!m_pManager->save(false)) {
        *spec = before;
        EditAction::refused(what, m_pManager->lastError());
        return false;
    }
    EditAction::accepted(what, {});
    return true;
}

QVariant specModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString::number(section + 1);
    return captionHeader({tr("Erp"), tr("Device Model"), tr("Default Device Type"),
                          tr("Optional Device Type for Selection")},
                         section, orientation, role);
}

Qt::ItemFlags specModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = baseModel::flags(index);
    if (!index.isValid())
        return flags;
    if (index.column() == ColDefault)
        return flags | Qt::ItemIsEditable;
    const SpecPtr spec = specAt(index.row());
    // Once the last insertable type has been chosen, the cell stops being editable.
    if (index.column() == ColAllowed && spec && !spec->listDevTypeCanInsert.isEmpty())
        return flags | Qt::ItemIsEditable;
    return flags;
}

void specModel::setManager(dbManager* pManager)
{
    beginResetModel();
    // A manager of another class becomes null, and the table is then empty.
    m_pManager = dynamic_cast<specManager*>(pManager);
    endResetModel();
}
