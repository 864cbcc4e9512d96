#ifndef DEVICETYPEMANAGER_H
#define DEVICETYPEMANAGER_H

#include "Manager/dbManager.h"

// The device types of the project. No table: the rows are the settings' own
// DeviceType records (shared with config) and every change is stored in the
// project's SysSet.xml. Row-map keys: the type code.
class deviceTypeManager : public dbManager
{
    Q_OBJECT
public:
    // Types shown on the serial panel families.
    enum { SerialPanelTypeCount = 65 };

    deviceTypeManager();

    void initData(int panelId, int id) override;
    WriteResult saveValue(QVariant var) override;
    bool saveValue(QList<EventPtr> list) override;

    DevTypePtr event2DeviceType(EventPtr eventPtr, bool* bOk);
    bool save();
};

#endif // DEVICETYPEMANAGER_H
