#ifndef ITEMSELECTIONMODEL_H
#define ITEMSELECTIONMODEL_H

#include <QItemSelectionModel>

// A selection model that changes the selection only through ranges (press
// and drag, whole rows). Requests for a single index are ignored: a click
// on a selected cell selects that one cell on release, which would drop a
// multi-cell selection right before the double click that edits all of it;
// moving the current cell selects nothing either.
class ItemSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    explicit ItemSelectionModel(QAbstractItemModel* model = nullptr);
    ItemSelectionModel(QAbstractItemModel* model, QObject* parent);

    using QItemSelectionModel::select;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
};

#endif // ITEMSELECTIONMODEL_H
