#ifndef LOGMANAGER_H
#define LOGMANAGER_H

#include "Manager/dbManager.h"

#include <QHash>

// The pages of the panel log viewer.
enum LOGTYPE {
    LOGTYPE_ALARM = 0,
    LOGTYPE_SUERVISORY = 1,
    LOGTYPE_FAULT = 2,
    LOGTYPE_DISABLE = 3,
    LOGTYPE_STATUS = 4,
    LOGTYPE_ALLEVENTS = 5
};

// The event log of one controller, kept in the project's Log.db (connection
// "Log"), one table LogInfo_<controller> per controller. Records are never
// edited; the row map stays empty.
class logManager : public dbManager
{
    Q_OBJECT
public:
    logManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    WriteResult saveValue(QVariant value) override;
    bool saveValue(QList<EventPtr> events) override;

    WriteResult newDbTable(int nPanelId);
    void deleteDbTable(int nPanelId);
    int getLogCount(LOGTYPE type);
    // True only when the store answered that this controller's log table is not there.
    bool tableMissing();
    QList<LogInfoPtr> getLog(LOGTYPE type, int start, int count);
    LogInfoPtr event2LogInfo(EventPtr event, bool* ok);

    // The connection name of the log database.
    static QString logConnection();
    // A panel time text in the form of `panelType`; invalid when it does not
    // match. Read as UTC, so no local daylight-saving gap can swallow it.
    static QDateTime parseTime(const QString& text, int panelType);
    // The inverse of parseTime; empty for an invalid time or another panel type.
    static QString formatTime(const QDateTime& time, int panelType);

    QHash<LOGTYPE, int> m_hashLogNum;

protected:
    bool keepsImportPartOnCancel() const override { return false; }

private:
    QString tableName() const;
};

inline uint qHash(LOGTYPE type, uint seed = 0)
{
    return ::qHash(static_cast<int>(type), seed);
}

#endif // LOGMANAGER_H
