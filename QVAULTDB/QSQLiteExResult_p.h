#ifndef QSQLITEEXRESULT_P_H
#define QSQLITEEXRESULT_P_H

#include "QSQLiteExDriver_p.h"
#include "QSQLiteExResult.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QVector>
#include <QtSql/private/qsqlcachedresult_p.h>

struct sqlite3_stmt;

class QSQLiteExResultPrivate : public QSqlCachedResultPrivate
{
    Q_DECLARE_PUBLIC(QSQLiteExResult)

public:
    Q_DECLARE_SQLDRIVER_PRIVATE(QSQLiteExDriver)

    QSQLiteExResultPrivate(QSQLiteExResult *q, const QSQLiteExDriver *drv);

    void cleanup();
    void finalize();
    void initColumns(bool emptyResultset);
    bool fetchNext(QSqlCachedResult::ValueCache &values, int idx, bool initialFetch);

    sqlite3 *connection() const;
    bool fitValuesToParameters(QVector<QVariant> &values) const;
    int bindValue(int pos, const QVariant &value);
    int bindText(int pos, const QString &text);
    int bindAll(const QVector<QVariant> &values);
    void dropBoundData();
    QSqlError fetchError(int code) const;
    QVariant columnValue(int column) const;

    sqlite3_stmt *stmt = nullptr;
    bool skippedStatus = false;
    bool skipRow = false;
    QSqlRecord rInf;
    QVector<QVariant> firstRow;

    // Texts and blobs handed to SQLite without a copy. They are held here so
    // that their memory outlives the statement's use of it, whatever the
    // caller does with its own bound values in the meantime. Vectors: emptied
    // for every execution, they keep their capacity.
    QVector<QByteArray> boundTexts; // UTF-8
    QVector<QByteArray> boundBlobs;
};

#endif // QSQLITEEXRESULT_P_H
