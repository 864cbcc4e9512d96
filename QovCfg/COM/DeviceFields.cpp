/*
 * Decides by panel family which fields exist and what a stored value turns into on its way to the
 * panel and back. The column lists and the carried-field checks rest on hasDeviceField and
 * hasRepeaterField, so a change there reaches both. On serial families the sensitivity text is
 * built from the number that is sent, and the received functions work out the value to expect in
 * the panel's answer. Nothing is stored between calls.
 */
#include "COM/DeviceFields.h"

#include "COM/DeviceTexts.h"
#include "COM/config.h"

#include <QCoreApplication>

namespace {
// Field numbers are tried in ascending order, which gives the result its column order.
template <typename Has>
QList<int> fieldsOf(int count, Has has)
{
    QList<int> fields;
    for (int field = 0; field < count; ++field) {
        if (has(field))
            fields << field;
    }
    return fields;
}
} // namespace

bool DeviceFields::isSerial(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

bool DeviceFields::hasDeviceField(int panelType, int field)
{
    if (field < 0 || field >= DeviceFieldCount)
        return false;
    if (!isSerial(panelType))
        return true;
    return field != DevModel && field != DevLed && field != DevHaMode && field != DevDayNight;
}

bool DeviceFields::hasRepeaterField(int panelType, int field)
{
    if (field < 0 || field >= RepeaterFieldCount)
        return false;
    if (panelType != CONTROLLER_VelaN)
        return true;
    return field == RepAddress || field == RepDescription;
}

QList<int> DeviceFields::deviceFields(int panelType)
{
    return fieldsOf(DeviceFieldCount, [panelType](int field) { return hasDeviceField(panelType, field); });
}

QList<int> DeviceFields::repeaterFields(int panelType)
{
    return fieldsOf(RepeaterFieldCount, [panelType](int field) { return hasRepeaterField(panelType, field); });
}

int DeviceFields::sensitivityToPanel(int panelType, const QString& stored)
{
    // Every family's frame has the number the text reads as in its first
    // property; the network family also gets the sensitivity packed with the
    // LED setting (devManager::packPropertys), which reads the texts.
    Q_UNUSED(panelType)
    return stored.toInt(nullptr, 10);
}

QString DeviceFields::sensitivityText(int panelType, const QString& stored)
{
    if (!isSerial(panelType))
        return stored;
    // The width of 3 pads but does not cut: "5" reads "005", "1234" stays whole and "SEN2" reads
    // "000".
    return QStringLiteral("%1").arg(sensitivityToPanel(panelType, stored), 3, 10, QLatin1Char('0'));
}

int DeviceFields::dayNightToPanel(int devType, int stored)
{
    return DeviceTexts::hasDayNight(devType) && stored == 1 ? 1 : 0;
}

QString DeviceFields::dayNightText(int devType, int stored)
{
    // Tested before the value, because dayNightToPanel gives 0 both for off and for a type without
    // the setting.
    if (!DeviceTexts::hasDayNight(devType))
        return QCoreApplication::translate("devModel", "N/A");
    return dayNightToPanel(devType, stored) == 1 ? QCoreApplication::translate("devModel", "   On")
                                                 : QCoreApplication::translate("devModel", "  Off");
}

QString DeviceFields::idCaption(int panelType)
{
    return panelType == Lumox_LPCB ? QCoreApplication::translate("devModel", "Dev ID")
                                   : QCoreApplication::translate("devModel", "Address");
}

bool DeviceFields::carriesDeviceField(int panelType, int field)
{
    if (!hasDeviceField(panelType, field))
        return false;
    // A VelaN frame has no zone local number: its answer gives the address.
    return !(panelType == CONTROLLER_VelaN && field == DevId);
}

bool DeviceFields::carriesRepeaterField(int panelType, int field)
{
    return hasRepeaterField(panelType, field);
}

QString DeviceFields::zoneReceived(int panelType, const QString& stored)
{
    if (!isSerial(panelType))
        return stored;
    // Padding comes before the cut, so there are exactly six characters and the last three start
    // at index 3: "12" becomes "000012", "1234567" becomes "234567".
    const QString zone = stored.rightJustified(6, QLatin1Char('0')).right(6);
    if (panelType == CONTROLLER_Lumo8)
        return QStringLiteral("000") + zone.mid(3, 3);
    // One byte remains: zone "000300" gives 300 & 0xFF = 44 and so "000044", where the Lumo8
    // branch keeps "000300". Digits that do not parse give "000000".
    bool ok = false;
    const int number = zone.midRef(3, 3).toInt(&ok, 10);
    return QStringLiteral("000%1").arg(ok ? number & 0xFF : 0, 3, 10, QLatin1Char('0'));
}

int DeviceFields::typeReceived(int panelType, int stored)
{
    // Values above 127 turn negative: a stored 200 comes back as -56.
    if (panelType == CONTROLLER_VelaN)
        return static_cast<signed char>(stored & 0xFF);
    return stored;
}

int DeviceFields::onlineReceived(int panelType, int stored)
{
    return isSerial(panelType) ? 1 : stored;
}

int DeviceFields::sensitivityReceived(int panelType, const QString& stored)
{
    return static_cast<signed char>(sensitivityToPanel(panelType, stored) & 0xFF);
}
