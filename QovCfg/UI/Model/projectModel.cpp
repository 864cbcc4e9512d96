#include "projectModel.h"
#include "COM/RowOrder.h"

#include "Manager/project.h"


int projectModel::rowCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !m_project) ? 0 : m_project->m_mapData.size();
}

int projectModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

// The row map orders its keys as texts ("10" before "2"); the table shows
// them by number.
PanelInfo projectModel::panelAt(int row) const
{
    return m_project->m_mapData.value(keysByNumber(m_project->m_mapData).value(row)).value<PanelInfo>();
}

QVariant projectModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_project || index.row() >= rowCount())
        return QVariant();
    const PanelInfo info = panelAt(index.row());
    switch (index.column()) {
    case 0:
        return info.id;
    case 1:
        return info.description;
    case 2:
        // Under the header "type": the name the panel dialog fills with the
        // controller's model name.
        return info.name;
    default:
        return QVariant();
    }
}

bool projectModel::setData(const QModelIndex&, const QVariant&, int)
{
    return true;
}

QVariant projectModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return captionHeader({tr("id"), tr("description"), tr("type")}, section, orientation, role);
}

Qt::ItemFlags projectModel::flags(const QModelIndex& index) const
{
    return baseModel::flags(index);
}

void projectModel::setManager(dbManager* pManager)
{
    takeManager(m_project, pManager);
}
