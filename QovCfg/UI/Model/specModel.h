#ifndef SPECMODEL_H
#define SPECMODEL_H

#include "baseModel.h"
#include "COM/global.h"

class specManager;

// The device models of the project, one row per model in ERP code text
// order: the code (hidden), the name, the default device type (chosen from
// the allowed types) and the allowed types, one to a line. Every accepted
// change is written to the model file at once.
class specModel : public baseModel
{
    Q_OBJECT
public:
    explicit specModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

    // Writes the model file with `changed` in place of the shared record,
    // which keeps the change only when the file took it; a refusal is told.
    bool store(const SpecPtr& spec, const Spec& changed);

private:
    SpecPtr specAt(int row) const;

    specManager* m_pManager = nullptr;
};

#endif // SPECMODEL_H
