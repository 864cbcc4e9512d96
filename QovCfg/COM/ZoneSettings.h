#ifndef ZONESETTINGS_H
#define ZONESETTINGS_H

#include <QString>
#include <QStringList>

// The meaning of a zone's settings (ZoneInfo: nWalkTest and the four
// elements of nProperty), in one place for the zone table, the spreadsheet
// export and the frames.
//
// A zone is the project's, not one panel's: To Panel sends it to the panel
// the user chooses. Its stored values therefore read one way, the way the
// zone table has always shown them; a family whose frame reads a value
// another way gets it turned on the way out (toPanel) and back on the way
// in (fromPanel). The sounder mode is such a value: stored 0 is "1-On" and
// the network panels read 0 as on, while the serial panels read 0 as off.
class ZoneSettings
{
public:
    enum Setting {
        WalkTest = 0,
        PreMode,
        SounderMode,
        ReSoundMode,
        DelayMode,
        SettingCount
    };

    // The text shown for a stored value (table and export).
    static QString text(Setting setting, int stored);
    // The editor's list of choices, each "value-text".
    static QStringList choices(Setting setting);
    // The stored value for the item value chosen in the editor (the part
    // of a choice before its "-").
    static int storedOf(Setting setting, int item);

    // The value the family's frame carries for a stored value, and back.
    static int toPanel(int panelType, Setting setting, int stored);
    static int fromPanel(int panelType, Setting setting, int carried);

    // True when the family's zone frames carry the setting both ways (the
    // VelaN frames carry a zone's name only, the Lumo8 ones no walk test).
    static bool carries(int panelType, Setting setting);
    // The stored value the family's answer gives back for a stored value
    // To Panel sent: a serial frame carries a byte, which the answer reads
    // signed. An upload keeps the stored value when the answer equals it.
    static int received(int panelType, Setting setting, int stored);
};

#endif // ZONESETTINGS_H
