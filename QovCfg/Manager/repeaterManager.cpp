#include "repeaterManager.h"

#include "Comm/RepeaterInfoDefineEvent.h"
#include "Manager/panelinfoManager.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The columns read into a record, in the order of their names in takeColumns.
enum Column { ColDevOneCode, ColZoneNo, ColZoneLocalNo, ColIsOnline, ColDescription };

// The most repeaters any panel type is seeded with.
const int kMaxRepeaterNo = 99;
}

repeaterManager::repeaterManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection(), false);
}

repeaterManager::~repeaterManager()
{
    delete m_pPanelInfoManager;
}

void repeaterManager::setPanelType(int nPanelType)
{
    dbManager::setPanelType(nPanelType);
    if (!m_pPanelInfoManager) {
        qDebug() << "repeaterManager::setPanelType before initData: no repeaters seeded";
        return;
    }
    m_pPanelInfoManager->setPanelType(nPanelType);
    m_pPanelInfoManager->setRepeater();
}

void repeaterManager::initData(int panelId, int id)
{
    delete m_pPanelInfoManager;
    m_pPanelInfoManager = new panelinfoManager();
    m_pPanelInfoManager->initData(panelId, 0);
    m_pPanelInfoManager->setPanelType(m_nPanelType);
    m_mapData = handleData(QStringLiteral("select * from DeviceInfo where ControllerID = %1 and type = 3 "
                                          "order by DevOneCode limit %2;")
                               .arg(panelId)
                               .arg(MaxLoaded));
    m_nPanelId = panelId;
    m_nId = id;
}

QString repeaterManager::getKey(const QSqlQuery& query)
{
    return keyText(m_columns.value(query, ColDevOneCode));
}

QVariant repeaterManager::getVariant(const QSqlQuery& query)
{
    RepeaterInfoPtr info(new RepeaterInfo);
    info->nOneCode = m_columns.toInt(query, ColDevOneCode);
    info->strZoneNo = m_columns.value(query, ColZoneNo).toString();
    info->nZoneLocalNo = m_columns.toInt(query, ColZoneLocalNo);
    info->nIsOnline = m_columns.toInt(query, ColIsOnline);
    info->strDescription = m_columns.value(query, ColDescription).toString();
    return QVariant::fromValue(info);
}

dbManager::WriteResult repeaterManager::saveValue(QVariant var)
{
    const RepeaterInfoPtr info = var.canConvert<RepeaterInfoPtr>() ? var.value<RepeaterInfoPtr>() : RepeaterInfoPtr();
    if (!info)
        return WriteResult::refused(tr("it is no repeater"));

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("update DeviceInfo set ZoneNo = ?, ZoneLocalNo = ?, Description = ?, "
                                 "IsOnline = ? where ControllerID = ? and DevOneCode = ? and type = 3;"));
    query.addBindValue(info->strZoneNo.rightJustified(6, QLatin1Char('0')));
    query.addBindValue(info->nZoneLocalNo);
    // A repeater without a note stores an empty text, never NULL.
    query.addBindValue(info->strDescription.isNull() ? QStringLiteral("") : info->strDescription);
    query.addBindValue(info->nIsOnline);
    query.addBindValue(m_nPanelId);
    query.addBindValue(info->nOneCode);
    const WriteResult stored = execWrite(query);
    if (stored)
        m_mapData.insert(QString::number(info->nOneCode), var);
    return stored;
}

RepeaterInfoPtr repeaterManager::event2RepeaterInfo(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    RepeaterInfoPtr info(new RepeaterInfo);
    const QSharedPointer<RepeaterInfoDefineEvent> event = eventPtr.dynamicCast<RepeaterInfoDefineEvent>();
    if (!event)
        return info;
    // The number comes from a panel; one that no repeater row can have is dropped.
    if (event->m_nKey < 1 || event->m_nKey > kMaxRepeaterNo) {
        qDebug() << "repeaterManager: uploaded repeater number out of range:" << event->m_nKey;
        return info;
    }
    *bOk = true;
    info->nOneCode = event->m_nKey;
    info->strZoneNo = event->m_strDevCode.left(6);
    info->nZoneLocalNo = event->m_strDevCode.mid(6, 3).toInt(); // 0 when absent or no number
    info->strDescription = event->m_strNote;
    info->nIsOnline = event->m_nIsOnline;
    return info;
}

bool repeaterManager::saveValue(QList<EventPtr> list)
{
    return importEvents(list, [this](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const RepeaterInfoPtr info = event2RepeaterInfo(event, &ok);
        if (!ok)
            return StoreSkipped;
        return saveValue(QVariant::fromValue(info));
    });
}

void repeaterManager::takeColumns(const QSqlRecord& record)
{
    m_columns = ColumnIndex(record, {"DevOneCode", "ZoneNo", "ZoneLocalNo", "IsOnline", "Description"});
}
