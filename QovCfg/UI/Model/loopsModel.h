#ifndef LOOPSMODEL_H
#define LOOPSMODEL_H

#include "baseModel.h"

#include "COM/global.h"

class loopsManager;

// The card slots of a controller: one row per slot (one on the VelaN
// panels, five otherwise), the board chosen in column 1.
class loopsModel : public baseModel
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

    // The boards that can be put into a slot, in the order offered.
    static QStringList boardsOfSlot(int slot);
    // Sets the card kind (and, for loop cards, the sub type) that a board
    // name stands for; an unknown name changes neither.
    static void applyBoard(CardInfo* card, const QString& board);

    // The slots (by name) that refused a board since the last call, and
    // that board; a choice written over several slots goes only into the
    // slots that offer it.
    QStringList takeRefusedSlots(QString* board);

private:
    bool refuseBoard(int slot, const QString& board);

    QStringList m_refusedSlots;
    QString m_refusedBoard;
    loopsManager* m_pManager = nullptr;
};

#endif // LOOPSMODEL_H
