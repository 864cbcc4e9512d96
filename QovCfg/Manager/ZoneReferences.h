#ifndef ZONEREFERENCES_H
#define ZONEREFERENCES_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What names a zone by its number outside the zone table: loop devices and
// repeaters (DeviceInfo.ZoneNo), the keys of the key panels (KeyInfo.ZoneNo
// and EndZoneNo) and the device items of the formulas (Zone0 and Zone1 of
// FormulaInItems_<n> and FormulaOutItems_<n>, items of a device type). When
// a zone is renumbered these follow it only through move().
class ZoneReferences
{
public:
    struct Count
    {
        int devices = 0;
        int repeaters = 0;
        int keys = 0;
        int formulaItems = 0;
        int total() const { return devices + repeaters + keys + formulaItems; }
    };

    explicit ZoneReferences(const QSqlDatabase& db);

    // The rows that name the number; false when the database refuses.
    bool count(const QString& zoneNo, Count* out) const;
    // Rewrites every reference of `from` to `to`. False at the first
    // statement the database refuses; run it inside a transaction so that
    // the caller can undo a part done.
    bool move(const QString& from, const QString& to) const;

private:
    // The formula item tables of the project (names checked to be
    // Formula(In|Out)Items_<digits> before they go into a statement).
    QStringList formulaItemTables() const;

    QSqlDatabase m_db;
};

#endif // ZONEREFERENCES_H
