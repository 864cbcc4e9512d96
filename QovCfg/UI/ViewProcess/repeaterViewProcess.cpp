/*
 * Builds the repeater table on the shared view and offers stepping and clearing on its selected
 * cells. initView has to run first, because initDelegate and initCellSize take the panel type from
 * the manager it stores. That type decides the zone list, the text rules of the description and
 * which columns are shown. The context menu is built in sltViewMenu, and its entries come back
 * through sltActionTriggered.
 */
#include "repeaterViewProcess.h"

#include "COM/DeviceFields.h"
#include "COM/ZoneNumber.h"
#include "Manager/dbManager.h"
#include "Comm/PanelText.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/repeaterModel.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace {
typedef QDelegateCombox D;
typedef repeaterModel M;

const int kDelegateKindStepped = D::CBTYPE_NORMAL | D::CBTYPE_CREASE | D::CBTYPE_CANCLEAR;
// The menu offers entries for fewer selected cells than this.
const int kMenuCellLimit = 100;
} // namespace

void repeaterViewProcess::initView(dbManager* pManager)
{
    m_pManager = pManager;
    installModel<repeaterModel>(pManager);
    bindView(pManager);
    makeAction(operate_IncreaseAction, tr("&Increase"));
    makeAction(operate_DecreaseAction, tr("&Decrease"));
    makeAction(operate_ClearAction, tr("&Clear"));
}

void repeaterViewProcess::initDelegate()
{
    // One delegate serves both columns. Its parent is the view, which is the condition under which
    // viewProcessFactory::releaseTable frees it when the node is left.
    auto* none = new D(m_pView);
    m_pView->setItemDelegateForColumn(M::ColAddress, none);
    m_pView->setItemDelegateForColumn(M::ColZone, none);

    // The zones the controller's family holds, as for its devices. Zones
    // that could not be read offer no choice: the column keeps what is
    // stored rather than offering "Undefined" alone.
    const int lastZone = ZoneNumber::lastOf(m_pManager ? m_pManager->getPanelType() : m_nPanelType);
    m_pView->setItemDelegateForColumn(M::ColZoneNo, zoneDelegate(lastZone, kDelegateKindStepped));

    QStringList texts, values;
    devIdChoices(&texts, &values);
    m_pView->setItemDelegateForColumn(M::ColDevId, new D(m_pView, texts, values, kDelegateKindStepped));

    auto* description = new D(m_pView, D::CBTYPE_DYNAMIC);
    description->m_nCount = 40;
    description->m_nTextField = PanelText::RepeaterNote;
    description->m_nTextPanelType = m_pManager ? m_pManager->getPanelType() : 0;
    m_pView->setItemDelegateForColumn(M::ColDescription, description);
    // Texts and values pair up by position, so "Online" stands for "1".
    m_pView->setItemDelegateForColumn(M::ColOnline, new D(m_pView, {tr("Offline"), tr("Online")},
                                                          {QStringLiteral("0"), QStringLiteral("1")},
                                                          D::CBTYPE_NORMAL));
    bracketColumnEdits(M::ColumnCount);
}

void repeaterViewProcess::initCellSize()
{
    // Widths follow the model's column order. A column added to the model without a width here
    // would get 0 and be invisible.
    const int widths[M::ColumnCount] = {100, 150, 180, 100, 230, 300, 80};
    // A column the family's frame has no place for is not shown.
    const int panelType = m_pManager ? m_pManager->getPanelType() : 0;
    for (int column = 0; column < M::ColumnCount; ++column) {
        m_pView->setColumnHidden(column, !DeviceFields::hasRepeaterField(panelType, column));
        m_pView->setColumnWidth(column, widths[column]);
    }
}

bool repeaterViewProcess::loadMenu(int column)
{
    // With the limit at 100 this passes 99, the largest selection that still counts as fewer.
    return selectionInColumn(column, kMenuCellLimit - 1);
}

void repeaterViewProcess::sltViewMenu(QPoint pos)
{
    const QModelIndex index = m_pView->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu menu(m_pView);
    // These column arguments must match those in sltActionTriggered, so that what is offered is
    // also what is carried out.
    addSteps(&menu, index.column(), M::ColDevId, {M::ColZoneNo, M::ColDescription});
    execMenu(&menu);
}

void repeaterViewProcess::sltActionTriggered()
{
    runSelectionAction(qobject_cast<QAction*>(sender()), M::ColDevId, {M::ColZoneNo, M::ColDescription});
}
