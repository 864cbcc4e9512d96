#ifndef ZONEMOVE_H
#define ZONEMOVE_H

#include "COM/global.h"

#include <QString>

class dbManager;

// Renumbering a zone: when devices, repeaters, keys or formula items name
// the zone's number, the user is asked whether they move to the new number.
// On Yes they move and the zone takes its number in one transaction: this
// object opens it in prepare() and, when it goes, keeps it if the zone now
// holds the new number (the store was accepted) and undoes it otherwise.
class ZoneMove
{
public:
    explicit ZoneMove(dbManager* zones);
    ~ZoneMove();

    // Asks for a zone about to take `newNo`. False when the renumbering is
    // to be dropped: the user cancelled, or the move could not be made (then
    // said in a message).
    bool prepare(const ZoneInfoPtr& zone, const QString& newNo);

    // While a Run lives (a stepped renumbering of several zones), the
    // question offers "Yes to All" and "No to All" and remembers them.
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
    int ask(const QString& oldNo, const QString& newNo, const QString& named);

    dbManager* m_pZones;
    ZoneInfoPtr m_zone;
    QString m_newNo;
    bool m_bOpen = false;
};

#endif // ZONEMOVE_H
