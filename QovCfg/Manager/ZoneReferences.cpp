#include "ZoneReferences.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Formula items below this code name a device (type) by zone and number;
// from it on the zone field means something else.
const int kFirstElementCode = 900;
const int kDeviceRows = 0;
const int kRepeaterRows = 3;

bool run(QSqlQuery& query, const QVariantList& values)
{
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning() << "zone references:" << query.lastQuery() << query.lastError().text();
    return false;
}

bool countOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values, int* out)
{
    QSqlQuery query(db);
    if (!query.prepare(sql) || !run(query, values) || !query.next())
        return false;
    *out += query.value(0).toInt();
    return true;
}

bool update(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    return query.prepare(sql) && run(query, values);
}
} // namespace

ZoneReferences::ZoneReferences(const QSqlDatabase& db) : m_db(db) {}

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

bool ZoneReferences::count(const QString& zoneNo, Count* out) const
{
    *out = Count();
    bool ok = countOf(m_db, QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ? and type = ?"),
                      {zoneNo, kDeviceRows}, &out->devices)
              && countOf(m_db, QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ? and type = ?"),
                         {zoneNo, kRepeaterRows}, &out->repeaters)
              && countOf(m_db, QStringLiteral("select count(*) from KeyInfo where ZoneNo = ? or EndZoneNo = ?"),
                         {zoneNo, zoneNo}, &out->keys);
    for (const QString& table : formulaItemTables()) {
        ok = ok && countOf(m_db, QStringLiteral("select count(*) from %1 where DevType < ? and (Zone0 = ? or Zone1 = ?)")
                                     .arg(table),
                           {kFirstElementCode, zoneNo, zoneNo}, &out->formulaItems);
    }
    return ok;
}

bool ZoneReferences::move(const QString& from, const QString& to) const
{
    bool ok = update(m_db, QStringLiteral("update DeviceInfo set ZoneNo = ? where ZoneNo = ?"), {to, from})
              && update(m_db, QStringLiteral("update KeyInfo set ZoneNo = ? where ZoneNo = ?"), {to, from})
              && update(m_db, QStringLiteral("update KeyInfo set EndZoneNo = ? where EndZoneNo = ?"), {to, from});
    for (const QString& table : formulaItemTables()) {
        for (const char* column : {"Zone0", "Zone1"}) {
            ok = ok && update(m_db, QStringLiteral("update %1 set %2 = ? where %2 = ? and DevType < ?")
                                        .arg(table, QLatin1String(column)),
                              {to, from, kFirstElementCode});
        }
    }
    return ok;
}
