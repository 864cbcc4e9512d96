#ifndef QSQLITEEXRESULT_H
#define QSQLITEEXRESULT_H

#include <QtSql/private/qsqlcachedresult_p.h>

class QSQLiteExDriver;
class QSQLiteExResultPrivate;

// One prepared statement of the keyed driver and its rows. The cached base
// keeps the rows; this class steps the statement and converts the columns.
class QSQLiteExResult : public QSqlCachedResult
{
    Q_DECLARE_PRIVATE(QSQLiteExResult)
    friend class QSQLiteExDriver;
    friend class QSQLiteExResultPrivate;

public:
    explicit QSQLiteExResult(const QSQLiteExDriver *db);
    ~QSQLiteExResult() override;

    QVariant handle() const override;

protected:
    bool gotoNext(QSqlCachedResult::ValueCache &row, int idx) override;
    bool reset(const QString &query) override;
    bool prepare(const QString &query) override;
    bool execBatch(bool arrayBind) override;
    bool exec() override;
    int size() override;
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;
    void virtual_hook(int id, void *data) override;
};

#endif // QSQLITEEXRESULT_H
