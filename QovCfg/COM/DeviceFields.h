#ifndef DEVICEFIELDS_H
#define DEVICEFIELDS_H

#include <QList>
#include <QString>

// Which fields of a loop device and of a repeater each panel family
// receives, and how the ones whose meaning differs by family read: one
// definition for the device and repeater tables (the columns they show),
// the spreadsheet export (the columns it writes) and the frames.
//
// A serial panel (VelaN, Lumo8) is sent a device's loop, address, zone,
// type, one property byte (the sensitivity, a plain number) and its
// description; a model, LED setting, heat alarm mode or day/night setting
// has no place in its frame, so neither the table nor the export shows one.
// A VelaN repeater frame holds the repeater's number and description only.
// The network family receives every field.
class DeviceFields
{
public:
    // The device table's columns, in order.
    enum Device {
        DevLoop = 0,
        DevZoneNo,
        DevZone,
        DevId,
        DevModel,
        DevType,
        DevSensitivity,
        DevLed,
        DevHaMode,
        DevDayNight,
        DevDescription,
        DevOnline,
        DeviceFieldCount
    };
    // The repeater table's columns, in order.
    enum Repeater {
        RepAddress = 0,
        RepZoneNo,
        RepZone,
        RepDevId,
        RepDevType,
        RepDescription,
        RepOnline,
        RepeaterFieldCount
    };

    static bool hasDeviceField(int panelType, int field);
    static bool hasRepeaterField(int panelType, int field);
    // The fields the family has, in column order.
    static QList<int> deviceFields(int panelType);
    static QList<int> repeaterFields(int panelType);

    // The sensitivity as the family's frame carries it (a serial family: the
    // stored text's number, 0 when it is none), and the text the table and
    // the export show for the stored text: on a serial family the carried
    // number in three digits ("005"), so a text the frame cannot carry
    // ("SEN2" from another family) reads as what the panel receives.
    static int sensitivityToPanel(int panelType, const QString& stored);
    static QString sensitivityText(int panelType, const QString& stored);

    // The day/night setting as the network frame carries it and as the table
    // and the export read it: "   On" and 1 for a stored 1, "  Off" and 0 for
    // any other value; a device type without the setting reads "N/A" and
    // carries 0 whatever is stored (the stored value is kept, so choosing a
    // type with the setting again brings it back). The serial frames have no
    // place for it.
    static int dayNightToPanel(int devType, int stored);
    static QString dayNightText(int devType, int stored);

    // The caption of a device's number column: the network panels let it be
    // chosen ("Dev ID"), the others number a device by its address.
    static QString idCaption(int panelType);

    // True for the families whose property byte is a plain number.
    static bool isSerial(int panelType);

    // Back from a panel (To PC), each value is compared with what the
    // family's answer gives for the stored value after To Panel sent it:
    // when they are equal the stored value stays, so an upload never
    // narrows what the project holds. A field the family's frames have no
    // place for (a VelaN device's zone local number; a serial device's
    // model, LED, heat mode and day/night; a VelaN repeater's zone and
    // online flag) keeps the stored value whatever the answer says.
    static bool carriesDeviceField(int panelType, int field);
    static bool carriesRepeaterField(int panelType, int field);
    // The zone number the family's device answer gives back for the stored
    // one: a serial frame carries its last three digits (VelaN in one byte).
    static QString zoneReceived(int panelType, const QString& stored);
    // The device type the answer gives back: a serial frame carries a byte,
    // which the VelaN answer reads signed.
    static int typeReceived(int panelType, int stored);
    // The online flag the answer gives back: a serial panel answers a device
    // it was sent as online, whatever the stored flag.
    static int onlineReceived(int panelType, int stored);
    // The property byte a serial answer gives back for the stored
    // sensitivity (read signed, as the answers read it).
    static int sensitivityReceived(int panelType, const QString& stored);
};

#endif // DEVICEFIELDS_H
