#ifndef SAVEASFIGURE_H
#define SAVEASFIGURE_H

#include "Site.h"

// Save As of the site into a new folder and over its own earlier copy
// (which holds 10,000 files of the user beside the project), against a
// plain copy of the same folder's files (each synced, as the program's
// copies are) and against `cp -a` of the folder with a sync of the copy
// (the floor of the same durability), in milliseconds.
void figureSaveAs(const SiteSize& size, int rounds);

#endif // SAVEASFIGURE_H
