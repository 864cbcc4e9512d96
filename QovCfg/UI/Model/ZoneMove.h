#ifndef ZONEMOVE_H
#define ZONEMOVE_H

#include "COM/global.h"
#include "Manager/ZoneReferences.h"

#include <QString>

class dbManager;

// Renumbering a zone: when devices, repeaters, keys, formula items or
// extended formulas name the zone's number, the user is asked to move them
// to the new number (Yes) or to keep the zone's number (Cancel). On Yes they move and the zone takes its number in
// one transaction: this object opens it in prepare() and, when it goes,
// keeps it if the zone now holds the new number (the store was accepted)
// and undoes it otherwise. What it moved goes back with the zone on Back:
// it is noted on the zone manager's undo list, in the running user action.
class ZoneMove
{
public:
    explicit ZoneMove(dbManager* zones);
    ~ZoneMove();

    // Says that `newNo` is taken by another zone, shown or hidden, and that
    // the zone keeps `oldNo` (once per user action).
    static void refuseTaken(const QString& oldNo, const QString& newNo);

    // Asks for a zone about to take `newNo`. False when the renumbering is
    // to be dropped: the user cancelled, or the move could not be made (then
    // said in a message).
    bool prepare(const ZoneInfoPtr& zone, const QString& newNo);

    // While a Run lives (a stepped renumbering of several zones), the
    // question offers "Yes to All" and remembers it.
    class Run
    {
    public:
        Run();
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
    };

    ZoneMove(const ZoneMove&) = delete;
    ZoneMove& operator=(const ZoneMove&) = delete;

private:
    // Says why the zone keeps `oldNo` when a controller whose rows name it
    // cannot hold `newNo` (once per user action); false when all can.
    static bool refuseBeyondRange(const ZoneReferences& references, const QString& oldNo, const QString& newNo);
    int ask(const QString& oldNo, const QString& newNo, const QString& named);

    dbManager* m_pZones;
    ZoneInfoPtr m_zone;
    QString m_newNo;
    ZoneReferences::Journal m_journal;
    bool m_bOpen = false;
};

#endif // ZONEMOVE_H
