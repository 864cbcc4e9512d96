#include "Site.h"

#include "Comm/LoopInfoDefineEvent.h"
#include "Manager/DbTransaction.h"
#include "Manager/devManager.h"
#include "Manager/loopsManager.h"
#include "Manager/project.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace {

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

Site::BuildTimes Site::buildByProduct(const SiteSize& size)
{
    BuildTimes times;
    QElapsedTimer timer;
    timer.start();
    project prj;
    prj.loadDb(QSqlDatabase::database(dbManager::projectConnection()).databaseName(),
               dbManager::projectConnection());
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
        for (int loopId : cards.getLoopIds())
            loops << qMakePair(id, loopId);
    }
    times.layoutMs = timer.nsecsElapsed() / 1e6;

    for (const auto& loop : qAsConst(loops)) {
        // The loop's node is loaded before its upload starts.
        const QList<EventPtr> upload = uploadedLoop(loop.first, loop.second, size.devices);
        devManager devices;
        devices.setPanelType(Lumox_LPCB);
        devices.initData(loop.first, loop.second);
        timer.restart();
        devices.sltRecvAllData(upload);
        times.importMs += timer.nsecsElapsed() / 1e6;
    }
    return times;
}

void Site::buildRaw(const SiteSize& size)
{
    QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection());
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO DeviceInfo (ControllerID, LoopId, type, DevOneCode, ZoneNo, ZoneLocalNo, "
        "DeviceType, PASProperty, PanelNo, Description, IsOnline, Spec, config3) "
        "VALUES (?, ?, 0, ?, ?, ?, 3, 0, 0, ?, 1, 0, 0);"));
    for (int id = 1; id <= size.controllers; ++id) {
        for (int loopId = 1; loopId <= size.cards * 2; ++loopId) {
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
        }
    }
    db.commit();
}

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
        QVector<QVariant> rows;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                rows << query.value(i);
        }
        values += rows.size();
    }
    return values;
}
