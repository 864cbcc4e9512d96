#ifndef DBCONTENT_H
#define DBCONTENT_H

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// What a database file holds, as one list: its user_version, the statement
// of every table, index, view and trigger, and every row of every table.
// Two files hold the same project when the lists are equal, whatever their
// bytes. Read on a connection of its own that cannot write, so that a
// journal SQLite would roll back shows as "<unreadable: ...>".
inline QStringList dbContent(const QString& file)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("db_content_%1").arg(counter.fetchAndAddRelaxed(1));
    QStringList content;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            content << QStringLiteral("<unreadable: %1>").arg(file);
        } else {
            content << QStringLiteral("user_version %1").arg(query.value(0).toInt());
            QStringList tables;
            query.exec(QStringLiteral("select type, name, sql from sqlite_master order by type, name"));
            while (query.next()) {
                content << query.value(2).toString();
                if (query.value(0).toString() == QLatin1String("table"))
                    tables << query.value(1).toString();
            }
            for (const QString& table : tables) {
                QSqlQuery rows(db);
                rows.exec(QStringLiteral("select * from \"%1\"").arg(table));
                while (rows.next()) {
                    QStringList values;
                    for (int i = 0; i < rows.record().count(); ++i)
                        values << rows.value(i).toString();
                    content << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return content;
}

#endif // DBCONTENT_H
