#ifndef CONTROLLEREDIT_H
#define CONTROLLEREDIT_H

#include "COM/global.h"

class project;

// The tree menu's controller edits, each one edit action: stored whole or not
// at all, a refusal told once. False when nothing changed; the tree then keeps
// what it shows, which is what is stored.
namespace ControllerEdit {
// The controller with the rows it starts with (its repeaters). `kept` gets
// what the id held of a controller no longer in the project and was kept
// apart (project::addPanel), set only when the action was stored.
bool add(project* site, const PanelInfo& info, QString* kept = nullptr);
// `withoutDamagedLog`: the user chose to delete it though its log in a
// damaged Log.db cannot be kept apart (project::delPanel).
bool remove(project* site, int id, bool withoutDamagedLog = false);
bool change(project* site, int id, const PanelInfo& info, QString* kept = nullptr);
} // namespace ControllerEdit

#endif // CONTROLLEREDIT_H
