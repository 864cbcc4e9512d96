/*
 * Shows the key panel count in a two-column table, where the first column is read-only and the
 * second picks from a fixed list.
 */
#include "zcbsViewProcess.h"

#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/zcbsModel.h"

namespace {
const int kMaxZcbCount = 32;
}

void zcbsViewProcess::initView(dbManager* pManager)
{
    installModel<zcbsModel>(pManager);
    repaintOnRefresh(pManager);
}

void zcbsViewProcess::initDelegate()
{
    QStringList counts;
    // The upper bound is included, giving 33 entries from "0" to "32".
    for (int i = 0; i <= kMaxZcbCount; ++i)
        counts << QString::number(i);
    m_pView->setItemDelegateForColumn(0, new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD));
    m_pView->setItemDelegateForColumn(1, new QDelegateCombox(m_pView, counts, QDelegateCombox::CBTYPE_NORMAL));
}

void zcbsViewProcess::initCellSize()
{
    m_pView->setColumnWidth(0, 100);
    m_pView->setColumnWidth(1, 100);
}
