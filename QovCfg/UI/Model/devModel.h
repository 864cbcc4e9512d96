#ifndef DEVMODEL_H
#define DEVMODEL_H

#include "baseModel.h"

#include "COM/global.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QSharedPointer>

class devManager;
class specManager;

// The devices of one loop: one row per address (row r is the device under
// the key r + 1), twelve columns. Zone texts and colours, device models and
// device type names are read once, when the model is built; the type
// pictures follow the current settings. Every edit is stored first; only a
// stored one changes the row and leaves an undo entry on the manager.
class devModel : public baseModel
{
    Q_OBJECT
public:
    enum Column {
        ColLoop = 0,
        ColZoneNo,
        ColZone,
        ColDevId,
        ColModel,
        ColDevType,
        ColSensitivity,
        ColLed,
        ColHaMode,
        ColDayNight,
        ColDescription,
        ColOnline,
        ColumnCount
    };

    explicit devModel(QObject* parent = nullptr);
    ~devModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setManager(dbManager* pManager) override;

    // Device types whose day/night setting means something.
    static bool hasDayNight(int devType);
    // The text of a device type as every table shows it: "03-" and its name.
    static QString devTypeText(int code, const QString& name);

private:
    static bool servesRole(int role, int column);
    QString caption(int section) const;
    DevInfoPtr deviceAt(int row) const;
    QString displayText(const DeviceInfo& device, int column) const;
    QString devTypeName(int code) const;
    QVariant devTypePicture(const QModelIndex& index) const;
    // Writes the value into the field of the column; false when the field
    // already holds it or the column stores nothing.
    bool writeField(DeviceInfo& device, int column, const QVariant& value) const;
    void resetProperties(DeviceInfo& device) const;

    devManager* m_pManager = nullptr;
    QSharedPointer<specManager> m_pSpecManager;
    // The zones the rows name, read when a row first shows one: with the
    // zones not yet read that the other rows name, in one read.
    void lookUpZone(const QString& number) const;
    mutable QSet<QString> m_zonesLooked;
    mutable QMap<QString, QString> m_mapZone;
    mutable QMap<QString, QColor> m_mapForeColor;
    QHash<int, DevTypePtr> m_hashDevTypes;
};

#endif // DEVMODEL_H
