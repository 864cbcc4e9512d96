#ifndef FIXTUREPROJECT_H
#define FIXTUREPROJECT_H

#include "TempProject.h"

#include <QString>

class project;

// A populated project for window tests, built the way a user builds one:
// from the templates, through the project and the table managers. It is the
// last project (lastProject.prj), opened on the connection "QovCfg" with its
// settings read, and the program's open project (CGlobal) while it lives.
//
// Controllers (id, name, type, machine type) and what they hold:
//   1  "Main"   241 panel    Loop1, Loop2 (double card, slot 0), network card
//                            (slot 1), Loop5 (single card, slot 2); ZCP1, ZCP2;
//                            99 repeaters, repeater 1 "Lobby repeater" in zone
//                            000001; linkage formulas "Fire" (alarm) and "Doors"
//                            (action); group masks towards panels 2 and 10;
//                            three log records (two alarms, one fault)
//   2  "Vela"   22           Loop1 (single card, slot 0); ZCP1; 10 repeaters;
//                            extended formula 1
//   4  "Remote" 241 repeater machine, no cards; group mask towards panel 1
//   10 "Lumo8"  160          Loop1 (slot 0) and Loop12 (slot 11); extended formula 1
// Every loop holds the template's 242 devices; these are edited:
//   controller 1 Loop1 address 1: zone 000001, number 1, type 1, model 1001,
//     "Entrance"; address 2: zone 000001, number 2, type 4, "Call point"
//   controller 10 Loop12 address 3: zone 000002, number 1, type 3, "Store"
// Zones: the template's 100; zone 1 "Ground floor", zone 2 "First floor".
// Device types: the template's (with pictures in devico/) and type 70
// "Fixture sounder" with picture "05".
class FixtureProject : public TempProject
{
public:
    enum ControllerId { MainId = 1, VelaId = 2, RemoteId = 4, Lumo8Id = 10 };

    explicit FixtureProject(const QString& name = QStringLiteral("Fixture"));
    ~FixtureProject();

    // True when every step of the build succeeded.
    bool isValid() const { return TempProject::isValid() && m_built; }
    // The open project's controller table, loaded; owned by the fixture.
    project* prj() const { return m_project; }
    QString name() const { return m_name; }

private:
    bool build();
    bool addControllers();
    bool addCards();
    bool addKeyPanels();
    bool editDevices();
    bool editZones();
    bool editRepeaters();
    bool addFormulas();
    bool addGroups();
    bool addLogs();
    bool addDeviceType();

    QString m_name;
    project* m_project = nullptr;
    bool m_built = false;
};

#endif // FIXTUREPROJECT_H
