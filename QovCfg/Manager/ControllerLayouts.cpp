#include "ControllerLayouts.h"

#include "Manager/ControllerColumns.h"
#include "Manager/dbManager.h"
#include "Manager/panelinfoManager.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A filter on one controller when only one is read; every row otherwise.
QString where(const QList<int>& ids, const char* column)
{
    return ids.size() == 1 ? QStringLiteral(" where %1 = %2").arg(QLatin1String(column)).arg(ids.first())
                           : QString();
}

// False, with the store's reason in `refusal`, when the read was refused.
bool readControllers(QSqlDatabase db, const QList<int>& ids, QHash<int, PanelInfo>* controllers, QString* refusal)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from ControllerInfo") + where(ids, "ControllerID"));
    if (!dbManager::execLogged(query, refusal))
        return false;
    ControllerColumns columns;
    columns.take(query.record());
    while (query.next())
        controllers->insert(columns.id(query).toInt(), columns.read(query));
    return true;
}

// The slot rows of each controller in the order they were written.
bool readSlots(QSqlDatabase db, const QList<int>& ids, QHash<int, QList<panelinfoManager::SlotRow>>* rows,
               QString* refusal)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select controllerId, panelNo, panelType, panelName from PanelInfo")
                  + where(ids, "controllerId") + QStringLiteral(" order by rowid"));
    if (!dbManager::execLogged(query, refusal))
        return false;
    while (query.next())
        (*rows)[query.value(0).toInt()].append(panelinfoManager::slotRowAt(query, 1));
    return true;
}

// Seeds the repeaters of the controllers that should have some and have none;
// a seed the store refused is named in `refused` with the store's reason.
void seedRepeaters(QSqlDatabase db, const QList<ControllerLayouts::Layout>& layouts, QStringList* refused)
{
    QSqlQuery count(db);
    count.prepare(QStringLiteral("select count(*) from DeviceInfo where ControllerID = ? and type = 3"));
    for (const ControllerLayouts::Layout& layout : layouts) {
        if (panelinfoManager::repeaterCount(layout.info.type) < 1)
            continue;
        count.bindValue(0, layout.id);
        if (dbManager::execLogged(count) && count.next() && count.value(0).toInt() > 0)
            continue;
        count.finish();
        panelinfoManager seeder;
        seeder.initData(layout.id, 0);
        seeder.setPanelType(layout.info.type);
        const dbManager::WriteResult seeded = seeder.seedRepeaters();
        if (!seeded.stored && refused && !seeded.readOnly)
            refused->append(QObject::tr("the repeaters of controller %1 (%2)").arg(layout.id).arg(seeded.reason));
    }
}
} // namespace

QList<ControllerLayouts::Layout> ControllerLayouts::read(const QList<int>& ids, QStringList* refusedSeeds,
                                                        QString* readRefusal)
{
    QList<Layout> layouts;
    const QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection(), false);
    if (!db.isOpen() || ids.isEmpty())
        return layouts;
    // Controllers that could not be read are not controllers without a
    // layout: none is given, and nothing is seeded over what was not read.
    QString why;
    QHash<int, PanelInfo> controllers;
    QHash<int, QList<panelinfoManager::SlotRow>> slotRows;
    if (!readControllers(db, ids, &controllers, &why) || !readSlots(db, ids, &slotRows, &why)) {
        if (readRefusal)
            *readRefusal = why.isEmpty() ? QObject::tr("the project refused the read") : why;
        return layouts;
    }
    for (int id : ids) {
        const auto found = controllers.constFind(id);
        if (found == controllers.constEnd())
            continue;
        Layout layout;
        layout.id = id;
        layout.info = found.value();
        const QList<panelinfoManager::SlotRow> rows = slotRows.value(id);
        layout.loopIds = panelinfoManager::loopIdsOf(layout.info.type, panelinfoManager::cardsOf(layout.info.type, rows));
        int zcbs = 0;
        for (const panelinfoManager::SlotRow& row : rows) {
            if (row.panelType == ZCP)
                zcbs = qMax(zcbs, row.panelNo);
        }
        layout.zcbIds = panelinfoManager::zcbIdsUpTo(zcbs);
        layouts << layout;
    }
    seedRepeaters(db, layouts, refusedSeeds);
    return layouts;
}
