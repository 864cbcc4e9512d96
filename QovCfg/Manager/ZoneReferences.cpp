/*
 * Finds and rewrites the places that name a zone by number in devices, keys, formula items and
 * extended formula texts. Plain columns are searched with SQL, while each extended formula text is
 * read row by row and handed to FormulaExZones, since the number sits inside the text. The
 * counting and checking methods only read. move() rewrites and fills a journal with the old
 * values, and restore() walks that journal backwards. No method opens a transaction, so after a
 * false return the statements already run stay until the caller rolls back.
 */
#include "ZoneReferences.h"

#include "FormulaExZones.h"

#include "COM/ZoneNumber.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Formula items below this code name a device (type) by zone and number;
// from it on the zone field means something else.
const int kFirstElementCode = 900;
// DeviceInfo holds loop devices and repeaters side by side, told apart by its type column. count()
// needs these values to report them separately; the moves take both kinds at once.
const int kDeviceRows = 0;
const int kRepeaterRows = 3;

// `refusal` (when given) gets the store's words for a refused statement.
bool run(QSqlQuery& query, const QVariantList& values, QString* refusal = nullptr)
{
    // Values bind by position, in the order of the question marks. A caller that has bound its own
    // values passes an empty list.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning() << "zone references:" << query.lastQuery() << query.lastError().text();
    if (refusal)
        *refusal = query.lastError().text();
    return false;
}

// Adds to *out instead of setting it, so that several tables can be summed into one counter; the
// caller must start it at zero.
bool countOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values, int* out)
{
    QSqlQuery query(db);
    if (!query.prepare(sql) || !run(query, values) || !query.next())
        return false;
    *out += query.value(0).toInt();
    return true;
}

// For a single statement with its values. One that cannot be prepared is never run, and its error
// goes to `refusal` directly.
bool update(const QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* refusal)
{
    QSqlQuery query(db);
    if (query.prepare(sql))
        return run(query, values, refusal);
    if (refusal)
        *refusal = query.lastError().text();
    return false;
}

// The number as the formula texts are searched for it: "000012" gives 12. Text that is no number
// gives -1.
int numberOf(const QString& zoneNo)
{
    bool ok = false;
    const int number = zoneNo.toInt(&ok, 10);
    return ok ? number : -1;
}

// These names go into statements as text and into the journal as table names; restore() accepts
// them by a pattern of its own, so a name changed here must change there too.
const QString kDeviceTable = QStringLiteral("DeviceInfo");
const QString kKeyTable = QStringLiteral("KeyInfo");
const QString kFormulaExTable = QStringLiteral("FormulaEx");
} // namespace

ZoneReferences::ZoneReferences(const QSqlDatabase& db) : m_db(db) {}

// A table name cannot be bound as a value, so it has to be pasted into the SQL. The pattern is
// anchored at both ends: FormulaInItems_12 passes, FormulaInItems_12_old does not.
QStringList ZoneReferences::formulaItemTables() const
{
    static const QRegularExpression name(QStringLiteral("\\AFormula(In|Out)Items_[0-9]+\\z"));
    QStringList tables;
    for (const QString& table : m_db.tables()) {
        if (name.match(table).hasMatch())
            tables << table;
    }
    return tables;
}

// A visitor that returns false ends the walk and makes the result false, just as a refused
// statement does; a caller that must tell the two apart needs a flag of its own. The visitor runs
// while the select is still open, so the visitors here only read or collect.
template <class Visit>
bool ZoneReferences::forEachExtendedFormula(Visit visit, QString* refusal) const
{
    // A project without this table has no extended formulas, which is a success with nothing
    // visited.
    if (!m_db.tables().contains(kFormulaExTable))
        return true;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // The left join keeps a formula whose controller has no ControllerInfo row; its panel type is
    // then NULL and reaches the visitor as 0.
    if (!query.prepare(QStringLiteral("select f.rowid, f.ControllerId, c.ControllerType, f.Content from FormulaEx f "
                                      "left join ControllerInfo c on c.ControllerID = f.ControllerId "
                                      "order by f.rowid"))
        || !run(query, {}, refusal))
        return false;
    while (query.next()) {
        if (!visit(query.value(0).toLongLong(), query.value(1).toInt(), query.value(2).toInt(),
                   query.value(3).toString()))
            return false;
    }
    return true;
}

// Counts rows, not mentions: a key whose ZoneNo and EndZoneNo are both the zone counts once, and
// so does a formula text that names it three times. After a false return *out may be partly
// filled.
bool ZoneReferences::count(const QString& zoneNo, Count* out) const
{
    *out = Count();
    bool ok = countOf(m_db, QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ? and type = ?"),
                      {zoneNo, kDeviceRows}, &out->devices)
              && countOf(m_db, QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ? and type = ?"),
                         {zoneNo, kRepeaterRows}, &out->repeaters)
              && countOf(m_db, QStringLiteral("select count(*) from KeyInfo where ZoneNo = ? or EndZoneNo = ?"),
                         {zoneNo, zoneNo}, &out->keys);
    // Once a count has failed, `ok &&` keeps the remaining tables from being asked.
    for (const QString& table : formulaItemTables()) {
        ok = ok && countOf(m_db, QStringLiteral("select count(*) from %1 where DevType < ? and (Zone0 = ? or Zone1 = ?)")
                                     .arg(table),
                           {kFirstElementCode, zoneNo, zoneNo}, &out->formulaItems);
    }
    const int number = numberOf(zoneNo);
    return ok && forEachExtendedFormula([&](qlonglong, int, int panelType, const QString& content) {
        if (FormulaExZones::named(content, panelType).contains(number))
            ++out->extendedFormulas;
        return true;
    });
}

// Collects the columns' values as they are stored, so an empty or NULL zone field adds an empty
// string to the set.
bool ZoneReferences::namedNumbers(QSet<QString>* out) const
{
    QStringList sql = {QStringLiteral("select distinct ZoneNo from DeviceInfo"),
                       QStringLiteral("select distinct ZoneNo from KeyInfo"),
                       QStringLiteral("select distinct EndZoneNo from KeyInfo")};
    for (const QString& table : formulaItemTables()) {
        for (const char* column : {"Zone0", "Zone1"})
            sql << QStringLiteral("select distinct %1 from %2 where DevType < %3")
                       .arg(QLatin1String(column), table)
                       .arg(kFirstElementCode);
    }
    out->clear();
    for (const QString& statement : sql) {
        QSqlQuery query(m_db);
        if (!query.prepare(statement) || !run(query, {}))
            return false;
        while (query.next())
            out->insert(query.value(0).toString());
    }
    return forEachExtendedFormula([&](qlonglong, int, int panelType, const QString& content) {
        // The texts give plain integers; they are padded to the six digits of a zone number, 12
        // becoming "000012", so that both sources meet in one set.
        for (int number : FormulaExZones::named(content, panelType))
            out->insert(QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')));
        return true;
    });
}

// Adds up the rows per controller over all the sources, then lists the controllers with at least
// one. *out stays empty when a statement is refused.
bool ZoneReferences::cannotHold(const QString& zoneNo, const QString& to, QVector<Holder>* out) const
{
    out->clear();
    QMap<int, int> types;
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("select ControllerID, ControllerType from ControllerInfo")) || !run(query, {}))
            return false;
        while (query.next())
            types.insert(query.value(0).toInt(), query.value(1).toInt());
    }
    // Only controllers whose family cannot hold `to` are counted.
    QMap<int, int> rows;
    // Expects statements that give a controller id and a row count. A controller missing from
    // ControllerInfo is judged as Lumox_LPCB.
    const auto countRows = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(sql) || !run(query, values))
            return false;
        while (query.next()) {
            const int controller = query.value(0).toInt();
            if (!ZoneNumber::fits(types.value(controller, Lumox_LPCB), to))
                rows[controller] += query.value(1).toInt();
        }
        return true;
    };
    bool ok = countRows(QStringLiteral("select ControllerID, count(*) from DeviceInfo where ZoneNo = ? group by ControllerID"),
                        {zoneNo})
              && countRows(QStringLiteral("select ControllerID, count(*) from KeyInfo where ZoneNo = ? or EndZoneNo = ? "
                                          "group by ControllerID"),
                           {zoneNo, zoneNo});
    // Formula item tables have their controller in the name, not in a column: for FormulaInItems_7
    // the statement selects the constant 7 beside the count, which gives countRows() the shape it
    // expects.
    static const QRegularExpression suffix(QStringLiteral("_([0-9]+)\\z"));
    for (const QString& table : formulaItemTables()) {
        const int controller = suffix.match(table).captured(1).toInt();
        ok = ok && countRows(QStringLiteral("select %1, count(*) from %2 where DevType < ? and (Zone0 = ? or Zone1 = ?)")
                                 .arg(controller)
                                 .arg(table),
                             {kFirstElementCode, zoneNo, zoneNo});
    }
    const int number = numberOf(zoneNo);
    // Here the panel type comes from the join, not from `types`. The cheap check on the family
    // goes first, so that a text is searched only where `to` does not fit.
    ok = ok && forEachExtendedFormula([&](qlonglong, int controller, int panelType, const QString& content) {
        if (!ZoneNumber::fits(panelType, to) && FormulaExZones::named(content, panelType).contains(number))
            ++rows[controller];
        return true;
    });
    if (!ok)
        return false;
    // Zero entries do occur: a count without "group by" returns a row even when nothing matches.
    // The map's order gives the controllers by ascending id.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value() > 0)
            out->append({it.key(), types.value(it.key(), Lumox_LPCB), it.value()});
    }
    return true;
}

// `condition` is pasted after the comparison, so it is empty or starts with " and ", as in "where
// Zone0 = ? and DevType < 900".
bool ZoneReferences::moveColumn(const QString& table, const QString& column, const QString& condition,
                                const QString& from, const QString& to, Journal* journal, QString* refusal) const
{
    // The rows are noted before they change, so that restore() gives back
    // exactly these rows whatever else names `to`.
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    if (!rows.prepare(QStringLiteral("select rowid, %1 from %2 where %1 = ?%3").arg(column, table, condition))
        || !run(rows, {from}, refusal))
        return false;
    // The select is read to its end before the first update, so no row is changed under an open
    // cursor. A journal entry may therefore exist for a row a later refusal left unchanged;
    // writing its old value back does no harm.
    QVector<qlonglong> ids;
    while (rows.next()) {
        ids << rows.value(0).toLongLong();
        journal->append({table, column, rows.value(0).toLongLong(), rows.value(1)});
    }
    QSqlQuery set(m_db);
    if (!set.prepare(QStringLiteral("update %1 set %2 = ? where rowid = ?").arg(table, column)))
        return run(set, {}, refusal);
    // One prepared statement serves all rows; after each run the binding starts again at the first
    // question mark.
    for (qlonglong id : ids) {
        set.addBindValue(to);
        set.addBindValue(id);
        if (!run(set, {}, refusal))
            return false;
    }
    return true;
}

// Works in two passes: the first computes every new text and stops at the first that cannot hold
// `to`, the second writes. A zone that does not fit thus leaves both the table and the journal
// untouched. `refusal` gets the sentence for the user, `storeRefusal` the database's words.
bool ZoneReferences::moveExtendedFormulas(const QString& from, const QString& to, Journal* journal,
                                          QString* refusal, QString* storeRefusal) const
{
    struct Rewrite
    {
        qlonglong rowId;
        QString before;
        QString after;
    };
    QVector<Rewrite> rewrites;
    const int fromNumber = numberOf(from);
    const int toNumber = numberOf(to);
    bool fits = true;
    const bool read = forEachExtendedFormula([&](qlonglong rowId, int panelId, int panelType, const QString& content) {
        int count = 0;
        const QString after = FormulaExZones::renumbered(content, panelType, fromNumber, toNumber, &count, &fits);
        if (!fits) {
            if (refusal)
                *refusal = QCoreApplication::translate(
                               "ZoneReferences",
                               "The extended formula \"%1\" of controller %2 cannot name zone %3: its zone field "
                               "has three digits.")
                               .arg(content)
                               .arg(panelId)
                               .arg(to);
            return false;
        }
        // Texts that do not name the zone are neither written nor noted.
        if (count > 0)
            rewrites.append({rowId, content, after});
        return true;
    }, storeRefusal);
    if (!read || !fits)
        return false;
    for (const Rewrite& r : rewrites) {
        journal->append({kFormulaExTable, QStringLiteral("Content"), r.rowId, r.before});
        if (!update(m_db, QStringLiteral("update FormulaEx set Content = ? where rowid = ?"), {r.after, r.rowId},
                    storeRefusal))
            return false;
    }
    return true;
}

// Stops at the first step that fails and leaves the journal with what was noted up to there. A key
// that names `from` in both of its columns gets two entries, one per column.
bool ZoneReferences::move(const QString& from, const QString& to, Journal* journal, QString* refusal,
                          QString* storeRefusal) const
{
    // The formula texts first: a number they cannot hold refuses the move
    // before anything changed.
    bool ok = moveExtendedFormulas(from, to, journal, refusal, storeRefusal)
              && moveColumn(kDeviceTable, QStringLiteral("ZoneNo"), QString(), from, to, journal, storeRefusal)
              && moveColumn(kKeyTable, QStringLiteral("ZoneNo"), QString(), from, to, journal, storeRefusal)
              && moveColumn(kKeyTable, QStringLiteral("EndZoneNo"), QString(), from, to, journal, storeRefusal);
    // Without this condition, items from code 900 on would have their zone fields rewritten too,
    // though these hold something else.
    const QString itemsOnly = QStringLiteral(" and DevType < %1").arg(kFirstElementCode);
    for (const QString& table : formulaItemTables()) {
        for (const char* column : {"Zone0", "Zone1"})
            ok = ok && moveColumn(table, QLatin1String(column), itemsOnly, from, to, journal, storeRefusal);
    }
    return ok;
}

// Table and column come from the journal and go into the SQL as text, so each is matched against
// the names move() can write. A name outside them returns false with `refusal` untouched, and the
// entries already written back stay so. An empty journal succeeds.
bool ZoneReferences::restore(const Journal& journal, QString* refusal) const
{
    static const QRegularExpression name(
        QStringLiteral("\\A(DeviceInfo|KeyInfo|FormulaEx|Formula(In|Out)Items_[0-9]+)\\z"));
    static const QRegularExpression column(QStringLiteral("\\A(ZoneNo|EndZoneNo|Zone0|Zone1|Content)\\z"));
    // Going backwards matters when a journal holds the same field twice: the oldest value is
    // written last and remains.
    for (auto change = journal.crbegin(); change != journal.crend(); ++change) {
        if (!name.match(change->table).hasMatch() || !column.match(change->column).hasMatch())
            return false;
        if (!update(m_db, QStringLiteral("update %1 set %2 = ? where rowid = ?").arg(change->table, change->column),
                    {change->before, change->rowId}, refusal))
            return false;
    }
    return true;
}
