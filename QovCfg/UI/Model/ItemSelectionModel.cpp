/*
 * Leaves the single-index select() empty, so setCurrentIndex() still moves the current cell but
 * its selection flags have no effect.
 */
#include "ItemSelectionModel.h"

ItemSelectionModel::ItemSelectionModel(QAbstractItemModel* model) : QItemSelectionModel(model) {}

ItemSelectionModel::ItemSelectionModel(QAbstractItemModel* model, QObject* parent) : QItemSelectionModel(model, parent) {}

void ItemSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    Q_UNUSED(index)
    Q_UNUSED(command)
}
