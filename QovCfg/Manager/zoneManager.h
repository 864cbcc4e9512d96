#ifndef ZONEMANAGER_H
#define ZONEMANAGER_H

#include "Manager/ColumnIndex.h"
#include "Comm/QovCodeTable.h"
#include "Manager/dbManager.h"

#include <QColor>
#include <QHash>

// The zones of the project (table ZoneInfo): one list for every controller,
// of which the first MaxZone rows (the settings' zone limit) are in use.
// Row-map keys: the zone's id.
class zoneManager : public dbManager
{
    Q_OBJECT
public:
    // The most zones a project can have (the zone quantity dialog's maximum).
    static constexpr int MaxZoneCount = 3000;

    zoneManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    WriteResult saveValue(QVariant value) override;
    bool saveValue(QList<EventPtr> events) override;
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    WriteResult setDefault(const QString& key) override;
    QVariant deepCopy(QVariant value) override;

    // Makes sure the default rows 1..count exist; false (none added) when the
    // database refuses. A refused read of the stored ids leaves the manager
    // not read (readRefusal()) and tries no insert. A new row's number is its
    // id unless a zone, shown or hidden, has that number; then it is the
    // lowest number no zone has, and `otherNumbers` (when given) gets it
    // under the row's id.
    WriteResult insertDefaultData(int count, QMap<int, QString>* otherNumbers = nullptr);
    // The zone numbers of the zones in use in id order, with the default rows
    // made as initData makes them: what a zone choice offers, read without
    // the rest of each row. A refused read gives none and leaves the manager
    // not read with the store's reason: check isRead().
    QStringList zoneNumbers();
    // True when a stored zone, shown or hidden, has the number (or the
    // store cannot tell).
    bool repeatedZoneNo(const QString& zoneNo);
    // The zone of an uploaded zone define; *ok false for any other event and
    // for a zone count above MaxZoneCount. Null (with *ok false) when the rows
    // of a new zone count could not be made, with the store's reason in
    // `refusal` when given.
    ZoneInfoPtr event2ZoneInfo(EventPtr event, bool* ok, QString* refusal = nullptr);

    // Zone number to description of the zones in use, "000000" as
    // "Undefined" unless a row names it. A read the store refused gives only
    // that entry and puts its reason into `refusal`.
    static QMap<QString, QString> getZoneMap(QString* refusal = nullptr);
    static QMap<QString, QColor> getZoneForeColors();
    // Both of the above from one read of the zones.
    static void readZoneLook(QMap<QString, QString>* names, QMap<QString, QColor>* colors);
    // The same for the zones numbered `numbers` only: a table reads the
    // zones its rows name, not the whole list.
    static void readZoneLook(const QStringList& numbers, QMap<QString, QString>* names,
                             QMap<QString, QColor>* colors);

    // A stored colour text; opaque black when it names no colour.
    static QColor colorOf(const QString& text);

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    // What reading a zone answer takes: the family, its character table and,
    // for a serial family (whose answers name a zone by its number), the
    // rows in use by number.
    struct AnswerReading
    {
        int family = 0;
        bool serial = false;
        QovCodeTable table;
        QHash<int, QString> byNumber;
    };
    AnswerReading answerReading() const;

    // The rows of `query` (number, description, colour) into the look maps.
    static void takeZoneLook(QSqlQuery& query, QMap<QString, QString>* names, QMap<QString, QColor>* colors);
    // The numbers a network panel's answer gives its zones, judged as a
    // whole: a row takes the number its last answer gives it unless that is
    // no six-digit zone number, or two zones (hidden ones included) would
    // hold it once the whole answer is in; then it keeps its own, and
    // `notes` says why under its id. `numbers` gets the rows that take a new
    // number. False, with the store's reason, when the stored numbers could
    // not be read.
    // Makes the rows of the largest zone count the answer gives, so that
    // the rows a later record raises are judged with the rest.
    bool makeAnsweredRows(const QList<EventPtr>& events, QString* refusal);
    bool answeredNumbers(const QList<EventPtr>& events, QHash<int, QString>* numbers, QHash<int, QString>* notes,
                         QString* refusal);
    QColor storedColor(int id) const;
    // The stored colour text of the zone; a null string without such a row.
    QString storedColorText(int id) const;
    ColumnIndex m_columns;
};

#endif // ZONEMANAGER_H
