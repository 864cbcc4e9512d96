#ifndef LOOPPASTE_H
#define LOOPPASTE_H

#include "Manager/devManager.h"

#include <QMap>
#include <QString>
#include <QVariant>

// The tree menu's loop paste: the copied loop's rows written over a loop of
// the same family whose addresses hold them, every zone they name a stored
// zone, as one edit action with one entry for Back.
namespace LoopPaste {
// Why the loop whose stored rows are `target` (of controller `panelId` of
// panel type `panelType`) cannot take `copy`, in the user's words; empty
// when it can. A store that refuses to tell the project's zones is a
// refusal too.
QString refusal(const devManager::LoopSnapshot& copy, int panelId, int panelType,
                const QMap<QString, QVariant>& target);
// Why controller `panelId` cannot take the zones the copy's devices name
// (ZoneNumber); empty when it can.
QString zoneRangeRefusal(const devManager::LoopSnapshot& copy, int panelId, int panelType);
// Writes `copy` over the loop of `target` as one edit action, told once
// when refused (nothing changed then). Back of it writes the loop's rows
// back as they were stored, every column, and shows them again.
bool paste(devManager* target, const devManager::LoopSnapshot& copy);
// What the user is told once pasted onto the loop that had `targetRows`.
QString doneText(const devManager::LoopSnapshot& copy, int targetRows);
} // namespace LoopPaste

#endif // LOOPPASTE_H
