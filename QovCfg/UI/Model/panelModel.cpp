/*
 * Shows four counts of one controller, name beside quantity. The first quantity asked for makes
 * the model read all four from the manager; later requests are answered from that cache until the
 * model is reset. Edits are accepted without effect.
 */
#include "panelModel.h"

#include "Manager/panelManager.h"

namespace {
// The cases of readCount and the names in data follow this order.
enum { RowLoop, RowZcp, RowNetworkCard, RowFormula, RowCount };
}

int panelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

int panelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

panelModel::panelModel(QObject* parent)
    : baseModel(parent)
{
    // Connected in the constructor, before a view can attach, so the old counts are gone when a
    // view reads again after a reset.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_counts.clear(); });
}

int panelModel::count(int row) const
{
    // Empty stands for "not read yet". Callers must have checked the manager, as data does,
    // because readCount uses it unchecked.
    if (m_counts.isEmpty()) {
        for (int r = 0; r < RowCount; ++r)
            m_counts << readCount(r);
    }
    return m_counts.value(row);
}

int panelModel::readCount(int row) const
{
    switch (row) {
    case RowLoop:
        return m_pManager->getLoopIds().size();
    case RowZcp:
        return m_pManager->getZCBIds().size();
    case RowNetworkCard:
        return m_pManager->getNetworkCardCount();
    default:
        return m_pManager->getFormulaCount();
    }
}

QVariant panelModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_pManager || index.row() >= RowCount || index.column() > 1)
        return QVariant();
    if (index.column() == 1)
        return count(index.row());
    static const char* const names[RowCount] = {
        QT_TRANSLATE_NOOP("panelModel", "Loop"), QT_TRANSLATE_NOOP("panelModel", "ZCP"),
        QT_TRANSLATE_NOOP("panelModel", "NetWork Card"), QT_TRANSLATE_NOOP("panelModel", "Cause&Effect Matrix")};
    return tr(names[index.row()]);
}

bool panelModel::setData(const QModelIndex&, const QVariant&, int)
{
    return true;
}

QVariant panelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return captionHeader({tr("Name"), tr("Qty")}, section, orientation, role);
}

Qt::ItemFlags panelModel::flags(const QModelIndex& index) const
{
    return baseModel::flags(index);
}

void panelModel::setManager(dbManager* pManager)
{
    takeManager(m_pManager, pManager);
    // The unique connection keeps a manager that is set twice from triggering two refreshes per
    // signal.
    if (m_pManager)
        connect(m_pManager, &dbManager::sigRefreshUI, this, &baseModel::refresh, Qt::UniqueConnection);
}
