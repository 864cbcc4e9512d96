#ifndef ZONEMODEL_H
#define ZONEMODEL_H

#include "baseModel.h"

#include "COM/global.h"

class zoneManager;

// The zones of the whole project: row r is the zone with id r + 1. Every
// accepted edit is stored first and, once stored, leaves an undo entry.
class zoneModel : public baseModel
{
    Q_OBJECT
public:
    enum Column { ColZoneNo, ColName, ColColor, ColWalkTest, ColPreMode, ColSounderMode, ColReSoundMode,
                  ColDelayMode, ColumnCount };

    using baseModel::baseModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

    // Reloads every cell.
    void reset();

private:
    ZoneInfoPtr zoneAt(int row) const;
    QString displayText(const ZoneInfo& zone, int column) const;
    // The value a column stores for an edit; false when the edit is refused.
    bool newValue(const ZoneInfo& zone, int column, const QVariant& value, QVariant* stored) const;
    void store(ZoneInfo& zone, int column, const QVariant& stored);

    zoneManager* m_pManager = nullptr;
};

#endif // ZONEMODEL_H
