#ifndef CELEMENTKIND_H
#define CELEMENTKIND_H

#include "COM/global.h"
#include "Manager/FormulaText.h"

#include <QString>

// What the formula editors know of an element kind (FormulaElement::nDevType):
// below 900 a device type of the settings or one of the pseudo devices 91, 92,
// 94, 95; from 900 up a kind of eumFormulaDevType.
namespace CElementKind {

// The side of a formula on which a kind may stand.
enum Side {
    Side_None = 0,
    Side_Cause = 1,
    Side_Effect = 2,
    Side_Both = Side_Cause | Side_Effect
};

// The element editor the page opens for a kind.
enum Editor {
    Editor_None = 0,        // nothing to choose (or a kind read from a panel only)
    Editor_Device,          // QWidgetDefineElement
    Editor_KeyLed,          // QWidgetDefineKeyLed
    Editor_ButtonNo,        // QWidgetSetButtonNo
    Editor_NAC,             // QWidgetDefineNAC
    Editor_Variable,        // QWidgetFormulaVariable
    Editor_Timer            // QWidgetSetTimer
};

inline bool isDevice(int kind) { return kind < FormulaDev_ZcpKey; }
bool isPseudoDevice(int kind);

// The palette name of a kind from 900 up and of a pseudo device, untranslated
// (null for device types of the settings and unknown kinds), and translated
// in the page's context (empty for those).
const char* sourceName(int kind);
QString name(int kind);
// Sides of the special kinds and pseudo devices; Side_Both for a device type,
// whose palettes are decided by the settings.
Side sides(int kind);
Editor editor(int kind);

// The values a new element of a kind from 900 up starts with (state, zone
// and device texts, LED colour); ppp of the output zones is the panel id.
// Device elements are left alone.
void initSpecial(FormulaElement& element, int panelId);

} // namespace CElementKind

#endif // CELEMENTKIND_H
