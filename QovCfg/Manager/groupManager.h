#ifndef GROUPMANAGER_H
#define GROUPMANAGER_H

#include "Manager/ColumnIndex.h"
#include "Manager/dbManager.h"

#include <QSqlQuery>

// The network group settings of one controller (table GroupInfo_<controller>):
// a 16-bit mask, high byte first, toward every other panel 1..250. Row-map
// keys: the other panel's id.
class groupManager : public dbManager
{
    Q_OBJECT
public:
    enum { MinPanelId = 1, MaxPanelId = 250 };

    groupManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& qry) override;
    QVariant getVariant(const QSqlQuery& qry) override;
    WriteResult saveValue(QVariant var) override;
    bool saveValue(QList<EventPtr> list) override;

    GroupPtr event2GroupInfo(EventPtr eventPtr, bool* bOk);
    void newDbTable(int nPanelId);

    static QString byte2String(const QByteArray& array);
    static QByteArray string2Byte(const QString& string);

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    // The upsert of one panel's mask, prepared once for any number of writes.
    QSqlQuery prepareUpsert() const;
    WriteResult writeMask(QSqlQuery& upsert, int panelId, const QByteArray& mask);
    // Stores the group through `upsert` and takes it into the row map.
    WriteResult storeGroup(QSqlQuery& upsert, const QVariant& var);

    // Panels whose stored mask was damaged; rewritten once the load's query is done.
    QList<int> m_listRepair;
    ColumnIndex m_columns;
};

#endif // GROUPMANAGER_H
