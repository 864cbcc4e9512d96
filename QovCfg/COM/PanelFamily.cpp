/*
 * Maps a panel type to its family name, translated at each call, or its decimal number.
 */
#include "COM/PanelFamily.h"

#include "COM/config.h"

QString PanelFamily::name(int panelType)
{
    switch (panelType) {
    case CONTROLLER_VelaN: return tr("Vela");
    case CONTROLLER_Lumo8: return tr("Lumo8");
    case Lumox_LPCB: return tr("Lumo4-EN");
    default: return QString::number(panelType);
    }
}
