#ifndef LAYOUTEDIT_H
#define LAYOUTEDIT_H

#include "Manager/dbManager.h"
#include "UI/EditAction.h"

#include <QString>

// Stores a change of a controller's slot layout (a card, the key panel
// quantity) as part of the running edit action. The layout managers change
// their records only once the store accepted; should a later write of the
// same action be refused, they read the layout again and the tree is rebuilt
// from what is stored. A refusal is told as `what`. True when stored.
template <class Store>
bool storeLayout(dbManager* manager, const QString& what, Store store)
{
    if (!manager || !EditAction::mayStore())
        return false;
    EditAction action(manager);
    if (!EditAction::mayStore()) {
        EditAction::refused(what, QString());
        return false;
    }
    const dbManager::WriteResult stored = store();
    if (!stored) {
        EditAction::refused(what, stored);
        return false;
    }
    // After the rollback the manager reads its layout again, the tree too.
    EditAction::accepted(what, [manager] {
        const int panelType = manager->getPanelType();
        manager->initData(manager->m_nPanelId, manager->m_nId);
        manager->setPanelType(panelType);
        emit manager->sigResetTree();
    });
    return action.finish();
}

#endif // LAYOUTEDIT_H
