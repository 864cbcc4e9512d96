/*
 * Fills the open project with a benchmark site and reads it back raw for comparison. The rows come
 * either through the program's managers or through one prepared insert, with the same loop ids,
 * addresses, descriptions and transaction bounds, so the two times can be compared. Both work on
 * the shared project connection, which must be open before a call. The other functions bring a
 * built site to the state a figure starts from or make its records.
 */
#include "Site.h"

#include "COM/config.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/devManager.h"
#include "Manager/loopsManager.h"
#include "Manager/project.h"
#include "Manager/zoneManager.h"
#include "treeWidget.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace {

// Loop 3, address 17 gives "000003017". The first six digits are the loop's alone, and other code
// here cuts them off as the zone number.
QString devCode(int loopId, int address)
{
    return QStringLiteral("%1%2").arg(loopId, 6, 10, QLatin1Char('0')).arg(address, 3, 10, QLatin1Char('0'));
}

QList<EventPtr> uploadedLoop(int panelId, int loopId, int devices)
{
    QList<EventPtr> events;
    for (int address = 1; address <= devices; ++address) {
        QSharedPointer<LoopInfoDefineEvent> event(new LoopInfoDefineEvent);
        event->m_nPanelId = panelId;
        event->m_nLoopId = loopId;
        event->m_nOneCode = address;
        event->m_strDevCode = devCode(loopId, address);
        event->m_nDevType = 3;
        // The upload figure counts stored rows by a Description that begins with "device ", so
        // this wording and that query must agree.
        event->m_strNote = QStringLiteral("device %1").arg(address);
        event->m_nIsOnline = 1;
        events << event;
    }
    return events;
}

} // namespace

CardInfo Site::doubleLoopCard()
{
    CardInfo card;
    card.nCardType = LoopCard;
    card.nCardSubType = Double_Loop;
    card.strName = QStringLiteral("Double Loop");
    return card;
}

// The layout time includes loading the project. The import time is summed over the upload runs,
// without the making of events and the loading of nodes between them.
Site::BuildTimes Site::buildByProduct(const SiteSize& size, Commits commits)
{
    BuildTimes times;
    QElapsedTimer timer;
    timer.start();
    project prj;
    prj.loadDb(QSqlDatabase::database(dbManager::projectConnection()).databaseName(),
               dbManager::projectConnection());
    // Pairs of controller and loop id, added controller by controller. The grouping below relies
    // on a controller's loops standing side by side.
    QList<QPair<int, int>> loops;
    for (int id = 1; id <= size.controllers; ++id) {
        PanelInfo info;
        info.id = id;
        info.type = Lumox_LPCB;
        info.name = QStringLiteral("Panel %1").arg(id);
        prj.addPanel(info);

        loopsManager cards;
        cards.initData(id, 0);
        cards.setPanelType(Lumox_LPCB);
        for (int pos = 0; pos < size.cards; ++pos)
            cards.setCardInfo(pos, doubleLoopCard());
        // Read after the cards are set, since the loops come from them.
        for (int loopId : cards.getLoopIds())
            loops << qMakePair(id, loopId);
    }
    times.layoutMs = timer.nsecsElapsed() / 1e6;

    QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
    for (int first = 0; first < loops.size();) {
        // The loops of one upload run: a single loop, or a controller's loops.
        int end = first + 1;
        // With two controllers of ten loops each, PerController gives the runs 0 to 9 and 10 to
        // 19; PerLoop stops at once and gives twenty runs of one loop.
        while (commits == Commits::PerController && end < loops.size()
               && loops.at(end).first == loops.at(first).first)
            ++end;
        QList<QList<EventPtr>> uploads;
        QList<QSharedPointer<devManager>> nodes;
        for (int i = first; i < end; ++i) {
            uploads << uploadedLoop(loops.at(i).first, loops.at(i).second, size.devices);
            QSharedPointer<devManager> node(new devManager);
            node->setPanelType(Lumox_LPCB);
            node->initData(loops.at(i).first, loops.at(i).second);
            nodes << node;
        }
        // Restarted after the nodes are loaded, so the time covers the import and, for a branch,
        // its commit.
        timer.restart();
        if (commits == Commits::PerController) {
            // As the window's branch upload: one transaction for the walk.
            DbTransaction::Scope walk(db);
            for (int i = 0; i < nodes.size(); ++i)
                nodes.at(i)->sltRecvAllData(uploads.at(i));
            walk.commit();
        } else {
            // A PerLoop run holds exactly one node and one upload.
            nodes.first()->sltRecvAllData(uploads.first());
        }
        times.importMs += timer.nsecsElapsed() / 1e6;
        // `end` is at least first + 1, so the loop moves on each time.
        first = end;
    }
    return times;
}

double Site::buildRaw(const SiteSize& size, Commits commits)
{
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
    QSqlQuery insert(db);
    // Prepared once and run again for each row. The bind positions count the question marks, not
    // the columns: position 2 is DevOneCode, because type is written as a fixed 0.
    insert.prepare(QStringLiteral(
        "INSERT INTO DeviceInfo (ControllerID, LoopId, type, DevOneCode, ZoneNo, ZoneLocalNo, "
        "DeviceType, PASProperty, PanelNo, Description, IsOnline, Spec, config3) "
        "VALUES (?, ?, 0, ?, ?, ?, 3, 0, 0, ?, 1, 0, 0);"));
    for (int id = 1; id <= size.controllers; ++id) {
        if (commits == Commits::PerController)
            db.transaction();
        // A double loop card carries two loops, so five cards give the ids 1 to 10.
        for (int loopId = 1; loopId <= size.cards * 2; ++loopId) {
            if (commits == Commits::PerLoop)
                db.transaction();
            for (int address = 1; address <= size.devices; ++address) {
                const QString code = devCode(loopId, address);
                insert.bindValue(0, id);
                insert.bindValue(1, loopId);
                insert.bindValue(2, address);
                insert.bindValue(3, code.left(6));
                insert.bindValue(4, address);
                insert.bindValue(5, QStringLiteral("device %1").arg(address));
                insert.exec();
            }
            if (commits == Commits::PerLoop)
                db.commit();
        }
        if (commits == Commits::PerController)
            db.commit();
    }
    return timer.nsecsElapsed() / 1e6;
}

// The tree is declared after the project it points to, so it is destroyed first. The settings are
// read before the zones, which are seeded from them.
void Site::settle()
{
    project prj;
    const QString file = QSqlDatabase::database(dbManager::projectConnection()).databaseName();
    prj.loadDb(file, dbManager::projectConnection());
    prj.initData(0, 0);
    treeWidget tree;
    tree.setProject(&prj);
    tree.loadTree();
    // The zones the site's settings ask for, as the first table that lists
    // them seeds them: the open finds them there.
    config::instance()->initSysSetXml(QFileInfo(file).absolutePath());
    zoneManager zones;
    zones.initData(0, 0);
}

// Uses the same codes, type and descriptions as the uploaded devices, but touches no database.
// Loop 3 gives the zone number "000003" for all its devices.
QList<QVariant> Site::loopRecords(int panelId, int loopId, int devices)
{
    QList<QVariant> records;
    for (int address = 1; address <= devices; ++address) {
        DevInfoPtr info(new DeviceInfo);
        info->nPanelId = panelId;
        info->nLoopId = loopId;
        info->nOneCode = address;
        info->strZoneNo = devCode(loopId, address).left(6);
        info->nZoneLocalNo = address;
        info->nDeviceType = 3;
        info->strDescription = QStringLiteral("device %1").arg(address);
        records << QVariant::fromValue(info);
    }
    return records;
}

void Site::dropGroupMasks()
{
    QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
    for (const QString& table : db.tables()) {
        // The rows go but the tables stay.
        if (table.startsWith(QLatin1String("GroupInfo_")))
            QSqlQuery(db).exec(QStringLiteral("delete from ") + table);
    }
}

int Site::readEveryTableRaw()
{
    QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
    int values = 0;
    for (const QString& table : db.tables()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("select * from ") + table);
        const int columns = query.record().count();
        // Holds a whole table's values until it is read, so the baseline pays for memory as well
        // as for reading. A table of 3 rows and 4 columns adds 12 to the result.
        QVector<QVariant> rows;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                rows << query.value(i);
        }
        values += rows.size();
    }
    return values;
}
