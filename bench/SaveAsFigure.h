#ifndef SAVEASFIGURE_H
#define SAVEASFIGURE_H

#include "Site.h"

// Save As of the site into a new folder and over its own earlier copy,
// against a plain copy of the same folder's files (each synced, as the
// program's copies are), in milliseconds.
void figureSaveAs(const SiteSize& size, int rounds);

#endif // SAVEASFIGURE_H
