#ifndef DEVICETEXTS_H
#define DEVICETEXTS_H

#include <QString>

// How a device's fields read, in one place for the device table and the
// spreadsheet export.
class DeviceTexts
{
public:
    // Device types whose day/night setting means something.
    static bool hasDayNight(int devType);
    // The text of a device type as every table shows it: "03-" and its name.
    static QString devTypeText(int code, const QString& name);
    // A number with zeros before it up to `width` digits ("007"), as
    // QString::arg() pads it; the export writes one for every device.
    static QString padded(int value, int width);
};

#endif // DEVICETEXTS_H
