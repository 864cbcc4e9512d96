#include "dbManager.h"

#include "DbTransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char* const kProjectConnection = "QovCfg";

QString zoneKey(const QSqlQuery& query)
{
    return QStringLiteral("%1").arg(query.value(0).toInt(), 6, 10, QLatin1Char('0'));
}

QMap<QString, QString> zoneMap(QSqlQuery& query)
{
    QMap<QString, QString> map;
    while (query.next())
        map.insert(zoneKey(query), query.value(1).toString());
    return map;
}
}

dbManager::dbManager(QObject* parent)
    : QObject(parent)
{
}

dbManager::~dbManager() = default;

QString dbManager::projectConnection()
{
    return QLatin1String(kProjectConnection);
}

void dbManager::setPanelType(int type)
{
    m_nPanelType = type;
}

void dbManager::initData(int panelId, int id)
{
    m_nPanelId = panelId;
    m_nId = id;
}

QString dbManager::getKey(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QString();
}

QVariant dbManager::getVariant(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QVariant();
}

bool dbManager::saveValue(QVariant value)
{
    Q_UNUSED(value)
    return false;
}

bool dbManager::saveValue(QList<EventPtr> events)
{
    Q_UNUSED(events)
    return false;
}

void dbManager::setDefault(const QString& key)
{
    Q_UNUSED(key)
}

void dbManager::copy(int fromPanelId, int fromId, int toPanelId, int toId)
{
    Q_UNUSED(fromPanelId)
    Q_UNUSED(fromId)
    Q_UNUSED(toPanelId)
    Q_UNUSED(toId)
}

QVariant dbManager::deepCopy(QVariant value)
{
    Q_UNUSED(value)
    return QVariant();
}

bool dbManager::loadDb(const QString& name, const QString& connName)
{
    if (connName.isEmpty())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    else if (QSqlDatabase::contains(connName))
        m_db = QSqlDatabase::database(connName, false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);

    // The same file stays open as it is: other managers may be inside a
    // transaction or reading on this connection.
    if (m_db.isOpen() && m_db.databaseName() == name)
        return true;
    // A new file ends whatever was open on the connection, open levels included.
    if (m_db.isOpen())
        m_db.close();
    if (DbTransaction* tx = DbTransaction::of(m_db))
        tx->reset();

    m_db.setDatabaseName(name);
    if (!m_db.open()) {
        qDebug() << "Open database failed!";
        return false;
    }
    return true;
}

bool dbManager::releaseDB(const QString& connName)
{
    if (!QSqlDatabase::contains(connName))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::database(connName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connName);
    return true;
}

bool dbManager::transaction()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    return tx && tx->begin();
}

bool dbManager::commit()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    if (!tx)
        return false;
    if (tx->commit())
        return true;
    // A level the database would not end must not stay open: every later
    // edit on the connection would go down with it.
    tx->rollback();
    return false;
}

bool dbManager::rollback()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    return tx && tx->rollback();
}

QMap<QString, QVariant> dbManager::handleData(const QString& sql)
{
    QMap<QString, QVariant> map;
    if (!m_db.isOpen())
        return map;
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        return map;
    while (query.next()) {
        const QString key = getKey(query);
        bool ok = false;
        const int number = key.toInt(&ok, 10);
        if (!ok || number < 1)
            continue;
        map.insert(key, getVariant(query));
    }
    return map;
}

int dbManager::getPanelType()
{
    return m_nPanelType;
}

void dbManager::setCancelState(bool cancel)
{
    m_bCancel = cancel;
}

bool dbManager::getCancelState()
{
    return m_bCancel;
}

void dbManager::sltRecvAllData(QList<EventPtr> events)
{
    saveValue(events);
}

void dbManager::importEvents(const QList<EventPtr>& list,
                             const std::function<bool(const EventPtr&)>& storeOne)
{
    // A scope, not a bare begin/commit: a commit the database refuses is
    // rolled back, so no open level is left to swallow every later edit.
    DbTransaction::Scope tx(m_db);
    int progress = list.size();
    for (const EventPtr& event : list) {
        if (m_bCancel)
            break;
        if (storeOne(event))
            emit sigSendSaveProcess(progress++);
    }
    // Also after a cancel: what was stored before it stays.
    if (tx.isOpen() && !tx.commit()) {
        tx.rollback();
        qWarning().noquote() << metaObject()->className() << "import not stored:" << m_db.lastError().text();
    }
    emit sigSendSaveProcess(progress);
    emit sigRefreshUI();
}

void dbManager::insertUndoList(QString key, QVariant oldValue)
{
    const QVariant copied = deepCopy(oldValue);
    if (copied.isNull())
        return;
    m_undoList.append(qMakePair(key, copied));
    emit sigUndoEnabled(true);
}

void dbManager::undo()
{
    if (m_undoList.isEmpty())
        return;
    const QPair<QString, QVariant> entry = m_undoList.takeLast();
    m_mapData.insert(entry.first, entry.second);
    saveValue(entry.second);
    emit sigUndoEnabled(!m_undoList.isEmpty());
    emit sigRefreshUI();
}

eumControllerType dbManager::getPanelType(int panelId)
{
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.prepare(QStringLiteral("select ControllerType from ControllerInfo where ControllerID = ?;"));
    query.addBindValue(panelId);
    if (!query.exec() || !query.next())
        return UNKOWN;
    return static_cast<eumControllerType>(query.value(0).toInt());
}

QMap<QString, QString> dbManager::getDevNumMap(int devType, QString zoneNo)
{
    QMap<QString, QString> map;
    bool numeric = false;
    zoneNo.trimmed().toInt(&numeric, 10);
    if (!numeric)
        return map; // an empty or non-numeric zone text selects no zone
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.prepare(QStringLiteral(
        "select ZoneLocalNo, Description from DeviceInfo where DeviceType = ? "
        "and CAST(ZoneNo AS int) = CAST(? AS int) and ZoneLocalNo <> '0' "
        "group by ZoneLocalNo order by ZoneLocalNo;"));
    query.addBindValue(devType);
    query.addBindValue(zoneNo);
    if (!query.exec())
        return map;
    const int width = config::instance()->getSysSetXmlInfo().devNumWidth;
    while (query.next()) {
        const QString key = QStringLiteral("%1").arg(query.value(0).toInt(), width, 10, QLatin1Char('0'));
        map.insert(key, query.value(1).toString());
    }
    return map;
}

QMap<QString, QString> dbManager::getZoneMapByDevType(int devType)
{
    // Every zone that some device refers to, whatever its type: the callers
    // also pass the "any device" type codes, which no device row carries.
    Q_UNUSED(devType)
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    if (!query.exec(QStringLiteral(
            "select ZoneNo,Description from ZoneInfo where ZoneNo in "
            "(select ZoneNo from DeviceInfo where CAST(ZoneNo AS int)>0 group by ZoneNo) "
            "order by ZoneNo")))
        return {};
    return zoneMap(query);
}

QMap<QString, QString> dbManager::getAllZoneMap()
{
    // SQLite reads a negative limit as none at all.
    const int limit = qMax(0, config::instance()->getSysSetXmlInfo().nMaxZone);
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    if (!query.exec(QStringLiteral("select ZoneNo,Description from ZoneInfo order by id limit %1")
                        .arg(limit)))
        return {};
    return zoneMap(query);
}
