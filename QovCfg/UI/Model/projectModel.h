#ifndef PROJECTMODEL_H
#define PROJECTMODEL_H

#include "baseModel.h"

#include "COM/global.h"

class project;

// The project table of the root node: one read-only row per controller, in
// numeric order of the controller ids.
class projectModel : public baseModel
{
    Q_OBJECT
public:
    using baseModel::baseModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

private:
    PanelInfo panelAt(int row) const;

    project* m_project = nullptr;
};

#endif // PROJECTMODEL_H
