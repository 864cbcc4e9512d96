#include "zcbsModel.h"

#include "Manager/zcbsManager.h"
#include "UI/Model/LayoutEdit.h"
#include "UI/ConfirmRemoval.h"

#include <QWidget>

int zcbsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

int zcbsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant zcbsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_pManager || index.row() != 0)
        return QVariant();
    if (index.column() == 0)
        return tr("ZCP");
    if (isCount(index))
        return m_pManager->getZcbCount();
    return QVariant();
}

// The count adds or deletes key panels with their keys; the manager then
// asks the tree to rebuild, which shows the new key panel items.
bool zcbsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (!isCount(index) || role != Qt::EditRole || !m_pManager)
        return true;
    // Key panels that could not be read are not key panels without keys:
    // nothing is deleted without the question.
    QString unread;
    const QList<int> defined = m_pManager->definedZcbsAbove(value.toInt(), &unread);
    if (!unread.isEmpty()) {
        EditAction::refused(tr("The key panel quantity"), unread);
        return false;
    }
    if (!ConfirmRemoval::keyPanels(qobject_cast<QWidget*>(QObject::parent()), defined))
        return false;
    const bool stored = storeLayout(m_pManager, tr("The key panel quantity"),
                                    [&] { return m_pManager->setZcbCount(value.toInt()); });
    emit dataChanged(index, index);
    return stored;
}

QVariant zcbsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return captionHeader({tr("Name"), tr("Qty")}, section, orientation, role);
}

Qt::ItemFlags zcbsModel::flags(const QModelIndex& index) const
{
    if (isCount(index))
        return baseModel::flags(index) | Qt::ItemIsEditable;
    return baseModel::flags(index);
}

void zcbsModel::setManager(dbManager* pManager)
{
    takeManager(m_pManager, pManager);
}
