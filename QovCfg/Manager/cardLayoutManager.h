#ifndef CARDLAYOUTMANAGER_H
#define CARDLAYOUTMANAGER_H

#include "COM/global.h"
#include "Manager/dbManager.h"

class panelinfoManager;

// What the managers of a controller's card layout share (the "loops" and the
// "ZCP" nodes): a slot manager of the controller, which does the reading and
// writing, and the layout kept in memory as one PanelCardInfo record under
// the key "info". Neither has rows of its own.
class cardLayoutManager : public dbManager
{
    Q_OBJECT
public:
    ~cardLayoutManager() override;

    // The slot manager follows the type: its numbering and seeding depend on it.
    void setPanelType(int nPanelType) override;

protected:
    // `emptyZcbCount` is the key panel count of a layout nothing was read into.
    explicit cardLayoutManager(int emptyZcbCount);

    // A new slot manager on controller `panelId`, on the type this manager
    // already works for.
    void openSlots(int panelId);

    // No card in any slot, the key panel count given at construction.
    PanelCardInfo emptyLayout() const;
    bool hasInfoRecord() const;
    // The layout record, or emptyLayout() when there is none.
    PanelCardInfo infoRecord() const;
    void setInfoRecord(const PanelCardInfo& layout);

    panelinfoManager* m_pPanelInfoManager = nullptr;

private:
    const int m_nEmptyZcbCount;
};

#endif // CARDLAYOUTMANAGER_H
