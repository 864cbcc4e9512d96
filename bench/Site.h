#ifndef SITE_H
#define SITE_H

#include "COM/global.h"

#include <QList>
#include <QString>
#include <QVariant>

// The size of the benchmark site: network controllers (panel type 241), each
// with `cards` double loop cards of `devices` uploaded devices a loop.
struct SiteSize {
    int controllers = 51;
    int cards = 5;
    int devices = 242;

    int loops() const { return controllers * cards * 2; }
    int rows() const { return loops() * devices; }
};

namespace Site {
// How the rows of an upload reach the file.
enum class Commits {
    PerLoop,       // a transaction per loop: To PC of one loop
    PerController, // a transaction per controller: To PC of a controller's Loops
                   // branch, one transaction for the walk
};

// Builds the site in the open project (connection "QovCfg") through the
// program's own path: the controller rows and the card layout of each
// controller (which seeds the devices of its loops), then each loop's upload
// import into the loop's loaded node, as the window's upload hands it over:
// each loop on its own, or a controller's loops in the one transaction of a
// branch walk. The milliseconds of both steps; the uploads are made and the
// nodes loaded before the clock runs (a branch's commit is timed).
struct BuildTimes {
    double layoutMs = 0;
    double importMs = 0;
};
BuildTimes buildByProduct(const SiteSize& size, Commits commits = Commits::PerLoop);
// Writes the same device rows with plain prepared inserts, with the same
// transactions as the product's import; the milliseconds.
double buildRaw(const SiteSize& size, Commits commits);

// Loads the site's tree once, as the window's tree follows a card layout:
// what the program seeds on laying out (repeaters, zones, group masks) is
// stored then, so that opening the site writes nothing.
void settle();

CardInfo doubleLoopCard();
// The records of one loop, as a download sends them.
QList<QVariant> loopRecords(int panelId, int loopId, int devices);

// Empties every controller's group masks, as a site is before its first load.
void dropGroupMasks();

// Every table of the project database (what a click on the root loads),
// read raw into memory; the number of values.
int readEveryTableRaw();
}

#endif // SITE_H
