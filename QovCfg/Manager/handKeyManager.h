#ifndef HANDKEYMANAGER_H
#define HANDKEYMANAGER_H

#include "Manager/ColumnIndex.h"
#include "Manager/dbManager.h"

#include <QSet>

// The keys and LEDs of one manual key panel of one controller (table KeyInfo).
// Row-map keys: the key number for a key, the LED number plus 20 for an LED.
// The rows are created when the key panel is added; this manager only
// updates them.
class handKeyManager : public dbManager
{
    Q_OBJECT
public:
    handKeyManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    WriteResult saveValue(QVariant value) override;
    bool saveValue(QList<EventPtr> events) override;
    QVariantList storedValues(const QVariant& record) const override;
    // Keys and LEDs under their row-map keys; a field the answer does not
    // carry (a key's colour, the last device number) is the stored one.
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    bool sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows) override;
    QVariant deepCopy(QVariant value) override;

    HKPtr event2HandKey(EventPtr event, bool* ok);

    // Key n (1..20) / LED n (1..40) of a key panel of exactly 20 keys and
    // 40 LEDs; null otherwise.
    HKPtr getKeyVal(int n);
    HKPtr getLedVal(int n);

    bool isColor();
    void setColorMode(eumHandKeyCardType card);
    void clearKeys();
    void clearLeds();

    // Row-map key of key or LED `id`.
    static QString rowKey(eumHandKey type, int id);

    QList<HKPtr> m_listKey;
    QList<HKPtr> m_listLed;

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    void clearList(const QList<HKPtr>& list, int count);
    // True when the key belongs to the loaded key panel and its number has a row.
    bool hasRow(const HKPtr& key) const;
    // The project's zones a VelaN key can name; *refusal says why they
    // could not be read.
    static QSet<QString> velaNZones(QString* refusal);
    // Position of number `id` in `list`; -1 when the list has no such record.
    static int listPosition(const QList<HKPtr>& list, int id);

    bool m_bIsColor = false;
    ColumnIndex m_columns;
};

#endif // HANDKEYMANAGER_H
