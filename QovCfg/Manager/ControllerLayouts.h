#ifndef CONTROLLERLAYOUTS_H
#define CONTROLLERLAYOUTS_H

#include "COM/global.h"

#include <QList>
#include <QStringList>

// What the project tree lists of each controller: its record, its loops and
// its key panels, read for all controllers in a few statements. Opening a
// site would otherwise cost four statements per controller.
class ControllerLayouts
{
public:
    struct Layout
    {
        int id = 0;
        PanelInfo info;
        QList<int> loopIds;
        QList<int> zcbIds;
    };

    // The controllers `ids`, in that order; one without a record is left
    // out. Seeds the repeaters a controller lacks, as its node does; each
    // seed the store refused adds to `refusedSeeds` what was not written and
    // why (nothing for a project open read-only: it writes nothing anyway).
    // A read the store refused gives no layout and seeds nothing;
    // `readRefusal` then gets the store's reason.
    static QList<Layout> read(const QList<int>& ids, QStringList* refusedSeeds = nullptr,
                              QString* readRefusal = nullptr);
};

#endif // CONTROLLERLAYOUTS_H
