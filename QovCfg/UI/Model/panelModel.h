#ifndef PANELMODEL_H
#define PANELMODEL_H

#include "baseModel.h"

#include <QVector>

class panelManager;

// The controller summary: four read-only counts of one controller.
class panelModel : public baseModel
{
    Q_OBJECT
public:
    explicit panelModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

private:
    int count(int row) const;
    int readCount(int row) const;

    panelManager* m_pManager = nullptr;
    // The counts as read once per reset: the view asks at every paint, and a
    // read of a file another process has locked waits for it.
    mutable QVector<int> m_counts;
};

#endif // PANELMODEL_H
