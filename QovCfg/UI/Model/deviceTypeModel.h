#ifndef DEVICETYPEMODEL_H
#define DEVICETYPEMODEL_H

#include "baseModel.h"
#include "COM/config.h"

class deviceTypeManager;

// The device types of the project settings, one row per type in code order.
// Only the name and the picture of a type marked editable can change; every
// other cell is disabled. A change is stored in the settings file at once.
class deviceTypeModel : public baseModel
{
    Q_OBJECT
public:
    explicit deviceTypeModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

    // The picture file of a picture name: <appDir>/devico/<name>.png, or
    // 00.png there when that file does not exist.
    static QString picturePath(const QString& name);
    // "Silence/", "EVAC/" and "Invert" for the flags set, without a last "/".
    static QString noteText(const DeviceType& type);
    static QString eventTypeText(uchar eventType);

private:
    DevTypePtr typeAt(int row) const;
    QVariant displayText(const DeviceType& type, int column) const;

    deviceTypeManager* m_pManager = nullptr;
};

#endif // DEVICETYPEMODEL_H
