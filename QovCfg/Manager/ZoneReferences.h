#ifndef ZONEREFERENCES_H
#define ZONEREFERENCES_H

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// What names a zone by its number outside the zone table: loop devices and
// repeaters (DeviceInfo.ZoneNo), the keys of the key panels of both families
// (KeyInfo.ZoneNo and EndZoneNo), the device items of the formulas (Zone0
// and Zone1 of FormulaInItems_<n> and FormulaOutItems_<n>, items of a device
// type) and the zone fields of the device codes in the extended formula
// texts (FormulaEx.Content, see FormulaExZones). When a zone is renumbered
// these follow it only through move().
class ZoneReferences
{
public:
    struct Count
    {
        int devices = 0;
        int repeaters = 0;
        int keys = 0;
        int formulaItems = 0;
        int extendedFormulas = 0;
        int total() const { return devices + repeaters + keys + formulaItems + extendedFormulas; }
    };

    // One stored value a move changed, to be written back by restore().
    struct Change
    {
        QString table;
        QString column;
        qlonglong rowId = 0;
        QVariant before;
    };
    using Journal = QVector<Change>;

    // A controller whose rows name a zone: its panel type and how many of
    // its rows (devices, repeaters, keys, formula items, extended formulas).
    struct Holder
    {
        int controllerId = 0;
        int panelType = 0;
        int rows = 0;
    };

    explicit ZoneReferences(const QSqlDatabase& db);

    // The rows that name the number; false when the database refuses.
    bool count(const QString& zoneNo, Count* out) const;
    // Every number named anywhere, in one pass over each table (a run over
    // many zones asks this once instead of counting each zone).
    bool namedNumbers(QSet<QString>* out) const;
    // The controllers whose rows name `zoneNo` and whose panel family
    // cannot hold `to` (ZoneNumber::fits), by controller id; false when the
    // database refuses.
    bool cannotHold(const QString& zoneNo, const QString& to, QVector<Holder>* out) const;
    // Rewrites every reference of `from` to `to`; *journal gets each value
    // it changed, as it was. False at the first statement the database
    // refuses, or (with *refusal saying which) when an extended formula
    // names the zone in a field that cannot hold `to`; `storeRefusal` (when
    // given) gets the store's words for a refused statement. Run it inside a
    // transaction so that the caller can undo a part done.
    bool move(const QString& from, const QString& to, Journal* journal, QString* refusal = nullptr,
              QString* storeRefusal = nullptr) const;
    // Writes back what a move changed, newest first; false when refused,
    // with the store's words in `refusal` when given.
    bool restore(const Journal& journal, QString* refusal = nullptr) const;

private:
    // The formula item tables of the project (names checked to be
    // Formula(In|Out)Items_<digits> before they go into a statement).
    QStringList formulaItemTables() const;
    // Visits every extended formula row: (row id, controller id, panel type,
    // text). False when the database refuses.
    template <class Visit>
    bool forEachExtendedFormula(Visit visit, QString* refusal = nullptr) const;
    // Moves one column of one table, with the rows it changes noted.
    bool moveColumn(const QString& table, const QString& column, const QString& condition, const QString& from,
                    const QString& to, Journal* journal, QString* refusal) const;
    bool moveExtendedFormulas(const QString& from, const QString& to, Journal* journal, QString* refusal,
                              QString* storeRefusal) const;

    QSqlDatabase m_db;
};

#endif // ZONEREFERENCES_H
