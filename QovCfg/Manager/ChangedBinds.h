#ifndef CHANGEDBINDS_H
#define CHANGEDBINDS_H

#include <QSqlQuery>
#include <QString>
#include <QVector>

// A prepared statement run again and again with the values of one record
// after another. The statement keeps its bound values between executions, and
// binding a value costs many times comparing it, while most columns repeat
// from one record to the next: only the values that changed are bound again.
// Every value is bound through here, so the values kept are the query's own.
class ChangedBinds
{
public:
    ChangedBinds(const QSqlDatabase& db, const QString& statement);

    void bind(int pos, int value);
    // A text is bound again when it differs in any way, case and null included.
    void bind(int pos, const QString& value);

    QSqlQuery& query() { return m_query; }
    const QSqlQuery& query() const { return m_query; }

private:
    struct Bound
    {
        bool set = false;
        bool isText = false;
        int number = 0;
        QString text;
    };
    Bound& at(int pos);

    QSqlQuery m_query;
    QVector<Bound> m_bound;
};

#endif // CHANGEDBINDS_H
