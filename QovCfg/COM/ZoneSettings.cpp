/*
 * Converts a zone setting between its stored value, the number the editor shows and the value a
 * panel frame carries. The stored value is the hub: text() and storedOf() link it to the editor,
 * toPanel() and fromPanel() to the frame, and received() runs both frame steps to foretell what
 * comes back. No state is kept.
 */
#include "COM/ZoneSettings.h"

#include "COM/config.h"

#include <QCoreApplication>

namespace {
const int kPreModeTypeB = 3; // "2-TypeB" as stored

QString tr(const char* text)
{
    return QCoreApplication::translate("zoneModel", text);
}

bool readsSounderReversed(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}
} // namespace

QString ZoneSettings::text(Setting setting, int stored)
{
    switch (setting) {
    case WalkTest:
        return stored == 1 ? tr("1-On") : stored == 2 ? tr("2-On with Sounder") : tr("0-Off");
    case PreMode:
        // A stored 2 matches neither mode and reads as "0-Off"; the choice "2-TypeB" is stored as
        // 3.
        return stored == 1 ? tr("1-TypeA") : stored == kPreModeTypeB ? tr("2-TypeB") : tr("0-Off");
    case SounderMode:
        return stored == 0 ? tr("1-On") : tr("0-Off");
    case ReSoundMode:
        return stored == 0 ? tr("0-No re-sound") : tr("1-Re-sound for new alarm");
    case DelayMode:
        return stored == 0 ? tr("0-Off") : tr("1-On");
    default:
        return QString();
    }
}

QStringList ZoneSettings::choices(Setting setting)
{
    switch (setting) {
    case WalkTest:
        return {tr("0-off"), tr("1-On"), tr("2-On with Sounder")};
    case PreMode:
        return {tr("0-off"), tr("1-TypeA"), tr("2-TypeB")};
    case SounderMode:
    case DelayMode:
        return {tr("0-Off"), tr("1-On")};
    case ReSoundMode:
        // The number before the dash identifies a choice, not its place in the list: here the
        // first entry is 1.
        return {tr("1-Re-sound for new alarm"), tr("0-No re-sound")};
    default:
        return {};
    }
}

int ZoneSettings::storedOf(Setting setting, int item)
{
    switch (setting) {
    case PreMode:
        return item == 2 ? kPreModeTypeB : item;
    case SounderMode:
        // "1-On" is stored as 0 and "0-Off" as 1, the reverse of the shown number, to agree with
        // text().
        return item == 0 ? 1 : 0;
    default:
        return item;
    }
}

int ZoneSettings::toPanel(int panelType, Setting setting, int stored)
{
    // Stored 0 goes out as 1 and any other value as 0, so a round trip through fromPanel() yields
    // only 0 or 1.
    if (setting == SounderMode && readsSounderReversed(panelType))
        return stored == 0 ? 1 : 0;
    return stored;
}

int ZoneSettings::fromPanel(int panelType, Setting setting, int carried)
{
    if (setting == SounderMode && readsSounderReversed(panelType))
        return carried == 0 ? 1 : 0;
    return carried;
}

bool ZoneSettings::carries(int panelType, Setting setting)
{
    if (panelType == CONTROLLER_VelaN)
        return false;
    if (panelType == CONTROLLER_Lumo8)
        return setting != WalkTest;
    return true;
}

int ZoneSettings::received(int panelType, Setting setting, int stored)
{
    if (panelType != CONTROLLER_Lumo8)
        return stored;
    // The mask and the signed cast imitate the one-byte trip: for PreMode a stored 3 returns as 3,
    // 200 as -56 and 256 as 0.
    const int carried = static_cast<signed char>(toPanel(panelType, setting, stored) & 0xFF);
    return fromPanel(panelType, setting, carried);
}
