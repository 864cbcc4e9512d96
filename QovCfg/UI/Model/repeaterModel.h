#ifndef REPEATERMODEL_H
#define REPEATERMODEL_H

#include "baseModel.h"

#include "COM/global.h"

#include <QMap>

class repeaterManager;

// The repeaters of one controller: row r is the repeater under the key
// r + 1, seven columns. Zone texts are read once, when the model is built.
class repeaterModel : public baseModel
{
    Q_OBJECT
public:
    enum Column { ColAddress = 0, ColZoneNo, ColZone, ColDevId, ColDevType, ColDescription, ColOnline, ColumnCount };

    explicit repeaterModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

private:
    RepeaterInfoPtr repeaterAt(int row) const;
    QVariant displayValue(const RepeaterInfo& repeater, int column) const;
    // Writes the value into the field of the column; false when the field
    // already holds it or the column stores nothing.
    static bool writeField(RepeaterInfo& repeater, int column, const QVariant& value);

    repeaterManager* m_pManager = nullptr;
    QMap<QString, QString> m_mapZone;
};

#endif // REPEATERMODEL_H
