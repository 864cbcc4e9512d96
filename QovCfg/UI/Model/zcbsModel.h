/*
 * Declares the table model behind a controller's key panel quantity, where the one editable cell
 * passes its new number to the manager.
 */
#ifndef ZCBSMODEL_H
#define ZCBSMODEL_H

#include "baseModel.h"

class zcbsManager;

// The key panel count of one controller: one row, its count editable.
class zcbsModel : public baseModel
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
    // Shared by flags() and setData(), so the cell offered for editing is the one that accepts a
    // value.
    static bool isCount(const QModelIndex& index) { return index.row() == 0 && index.column() == 1; }

    // Null until setManager(); data() answers nothing until then.
    zcbsManager* m_pManager = nullptr;
};

#endif // ZCBSMODEL_H
