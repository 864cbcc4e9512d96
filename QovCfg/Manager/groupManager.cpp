#include "Manager/groupManager.h"

#include "Comm/GroupInfoDefineEvent.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The columns read into a record, in the order of their names in takeColumns.
enum Column { ColPanelId, ColGroupData };

const QByteArray kAllSet("\xff\xff", 2);

bool isPanelId(int id)
{
    return id >= groupManager::MinPanelId && id <= groupManager::MaxPanelId;
}

// A hexadecimal digit only: the number parser would also take signs and blanks.
int hexDigit(QChar c)
{
    const ushort ch = c.unicode();
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}
}

groupManager::groupManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection(), false);
}

QString groupManager::byte2String(const QByteArray& array)
{
    return QString::fromLatin1(array.toHex());
}

QByteArray groupManager::string2Byte(const QString& string)
{
    QByteArray bytes;
    if (string.size() % 2 != 0)
        return bytes;
    for (int i = 0; i < string.size(); i += 2) {
        const int high = hexDigit(string.at(i));
        const int low = hexDigit(string.at(i + 1));
        bytes.append(static_cast<char>(high < 0 || low < 0 ? 0 : high * 16 + low));
    }
    return bytes;
}

void groupManager::newDbTable(int nPanelId)
{
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS GroupInfo_%1 (panelid INTEGER PRIMARY KEY, groupdata INTEGER);")
                   .arg(nPanelId));
}

void groupManager::initData(int panelId, int id)
{
    m_nPanelId = panelId;
    m_nId = id;
    newDbTable(panelId);

    m_listRepair.clear();
    m_mapData = handleData(QStringLiteral("select * from GroupInfo_%1 order by panelid;").arg(panelId));
    // Masks that could not be read are not missing: nothing is seeded over them.
    if (!isRead())
        return;

    QList<int> missing;
    for (int panel = MinPanelId; panel <= MaxPanelId; ++panel) {
        if (!m_mapData.contains(QString::number(panel)))
            missing << panel;
    }
    if (m_listRepair.isEmpty() && missing.isEmpty())
        return;
    // One prepared statement for every write: a first load seeds 250 panels.
    transaction();
    QSqlQuery upsert = prepareUpsert();
    for (int panel : qAsConst(m_listRepair))
        writeMask(upsert, panel, kAllSet);
    m_listRepair.clear();
    // Only the missing panels are seeded; a stored mask is never replaced.
    for (int panel : qAsConst(missing)) {
        GroupPtr group(new Group);
        group->panelId = static_cast<uchar>(panel);
        group->data = kAllSet;
        storeGroup(upsert, QVariant::fromValue(group));
    }
    commit();
}

QString groupManager::getKey(const QSqlQuery& qry)
{
    return m_columns.value(qry, ColPanelId).toString();
}

QVariant groupManager::getVariant(const QSqlQuery& qry)
{
    GroupPtr group(new Group);
    group->panelId = static_cast<uchar>(m_columns.value(qry, ColPanelId).toInt());
    group->data = string2Byte(m_columns.value(qry, ColGroupData).toString());
    if (group->data.size() != 2) {
        group->data = kAllSet;
        m_listRepair.append(m_columns.value(qry, ColPanelId).toInt());
    }
    return QVariant::fromValue(group);
}

QSqlQuery groupManager::prepareUpsert() const
{
    // The hex text goes in as a BLOB: the column is declared INTEGER, and a
    // text such as "0100" would otherwise be stored as the number 100.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO GroupInfo_%1 (panelid, groupdata) VALUES (?, ?) "
                                 "ON CONFLICT (panelid) DO UPDATE SET groupdata = excluded.groupdata;")
                      .arg(m_nPanelId));
    return query;
}

dbManager::WriteResult groupManager::writeMask(QSqlQuery& upsert, int panelId, const QByteArray& mask)
{
    upsert.bindValue(0, panelId);
    upsert.bindValue(1, byte2String(mask).toLatin1());
    return execWrite(upsert);
}

dbManager::WriteResult groupManager::storeGroup(QSqlQuery& upsert, const QVariant& var)
{
    const GroupPtr group = var.value<GroupPtr>();
    if (!group || !isPanelId(group->panelId))
        return WriteResult();
    const WriteResult written = writeMask(upsert, group->panelId, group->data);
    if (written)
        m_mapData.insert(QString::number(group->panelId), var);
    return written;
}

dbManager::WriteResult groupManager::saveValue(QVariant var)
{
    QSqlQuery upsert = prepareUpsert();
    return storeGroup(upsert, var);
}

GroupPtr groupManager::event2GroupInfo(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    GroupPtr group(new Group);
    const auto* define = dynamic_cast<const GroupInfoDefineEvent*>(eventPtr.data());
    // A panel id outside the network is refused rather than cut to 8 bits,
    // which would land on another panel's mask.
    if (!define || !isPanelId(define->m_nCurPanelID))
        return group;
    group->panelId = static_cast<uchar>(define->m_nCurPanelID);
    group->data = define->m_arrayGroup;
    *bOk = true;
    return group;
}

bool groupManager::saveValue(QList<EventPtr> list)
{
    QSqlQuery upsert = prepareUpsert(); // once for the whole upload
    return importEvents(list, [this, &upsert](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const GroupPtr group = event2GroupInfo(event, &ok);
        if (!ok)
            return StoreSkipped;
        return storeGroup(upsert, QVariant::fromValue(group));
    });
}

void groupManager::takeColumns(const QSqlRecord& record)
{
    m_columns = ColumnIndex(record, {"panelid", "groupdata"});
}
