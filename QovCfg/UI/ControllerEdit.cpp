/*
 * Adds, deletes and changes a controller, each inside one EditAction that covers the project's
 * edit and its commit. The project's edit runs only if mayStore() allows it; its outcome goes to
 * refused() or accepted(), and finish() gives the final result. accepted() also receives a
 * callback that puts the project's in-memory m_mapData back.
 */
#include "ControllerEdit.h"

#include "Manager/panelinfoManager.h"
#include "Manager/project.h"
#include "UI/EditAction.h"

#include <QObject>

namespace ControllerEdit {

bool add(project* site, const PanelInfo& info, QString* kept)
{
    const QString what = QObject::tr("The new controller %1").arg(info.id);
    EditAction action(site);
    QString keptApart;
    const dbManager::WriteResult added =
        EditAction::mayStore() ? site->addPanel(info, &keptApart) : dbManager::WriteResult();
    // mayStore() is asked again because `added` is only a default result when the edit was
    // skipped.
    if (!EditAction::mayStore() || !added) {
        EditAction::refused(what, added);
        return false;
    }
    const QString key = QString::number(info.id);
    // Undoes the one entry of this controller; the key is captured by value, so the callback has
    // its own copy.
    EditAction::accepted(what, [site, key] { site->m_mapData.remove(key); });
    panelinfoManager layout;
    layout.initData(info.id, 0);
    layout.setPanelType(info.type);
    const dbManager::WriteResult seeded = layout.seedRepeaters();
    // A failed seeding does not return early: it is reported, and finish() still decides the
    // outcome.
    if (!seeded)
        EditAction::refused(what, seeded);
    const bool stored = action.finish();
    if (stored && kept)
        *kept = keptApart;
    return stored;
}

namespace {
// Runs the project's own edit; the controller list goes back should the
// action's commit be refused after it.
template <class Edit>
bool run(project* site, const QString& what, Edit edit)
{
    EditAction action(site);
    // Has to be copied before edit() runs, since the edit may alter the map. QMap shares its data
    // until then, so the copy is cheap.
    const QMap<QString, QVariant> before = site->m_mapData;
    const dbManager::WriteResult edited = EditAction::mayStore() ? edit() : dbManager::WriteResult();
    if (!EditAction::mayStore() || !edited)
        EditAction::refused(what, edited);
    else
        EditAction::accepted(what, [site, before] { site->m_mapData = before; });
    return action.finish();
}
} // namespace

bool remove(project* site, int id, bool withoutDamagedLog)
{
    return run(site, QObject::tr("Deleting controller %1").arg(id),
               [&] { return site->delPanel(id, nullptr, withoutDamagedLog); });
}

bool change(project* site, int id, const PanelInfo& info, QString* kept)
{
    const QString what = QObject::tr("The changes of controller %1").arg(id);
    // The log moves in the project's transaction: a refused commit keeps it
    // with the controller, as everything else.
    QString keptApart;
    // The text goes into a local first, so the caller's `kept` stays untouched when the action is
    // not stored.
    const bool stored = run(site, what, [&] { return site->reName(id, info, &keptApart); });
    if (stored && kept)
        *kept = keptApart;
    return stored;
}

} // namespace ControllerEdit
