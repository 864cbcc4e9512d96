/*
 * Shows a projectModel in the view without editing, with cells fitted to their contents.
 */
#include "projectViewProcess.h"

#include "UI/Model/projectModel.h"

void projectViewProcess::initView(dbManager* pManager)
{
    installModel<projectModel>(pManager);
}

void projectViewProcess::initDelegate()
{
    installReadOnlyDelegate();
}

void projectViewProcess::initCellSize()
{
    resizeCellsToContents();
}
