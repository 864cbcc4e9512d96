/*
 * Puts a panelModel behind the view, blocks editing and fits cells to their contents.
 */
#include "panelViewProcess.h"

#include "UI/Model/panelModel.h"

void panelViewProcess::initView(dbManager* pManager)
{
    installModel<panelModel>(pManager);
}

void panelViewProcess::initDelegate()
{
    installReadOnlyDelegate();
}

void panelViewProcess::initCellSize()
{
    resizeCellsToContents();
}
