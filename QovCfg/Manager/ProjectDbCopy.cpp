#include "ProjectDbCopy.h"

#include "Manager/dbManager.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace {
struct Object
{
    QString type;
    QString name;
    QString sql;
};

class Copier
{
public:
    explicit Copier(QSqlDatabase db) : m_db(db) {}

    bool exec(const QString& sql, const QString& bound = QString())
    {
        QSqlQuery query(m_db);
        if (!bound.isNull()) {
            query.prepare(sql);
            query.addBindValue(bound);
        }
        if (bound.isNull() ? query.exec(sql) : query.exec())
            return true;
        m_error = query.lastError().text();
        return false;
    }

    QVector<Object> objects(const QString& schema)
    {
        QVector<Object> found;
        QSqlQuery query(m_db);
        // Tables first (their rows next), then what refers to them.
        if (!query.exec(QStringLiteral("select type, name, sql from %1.sqlite_master where sql is not null and name "
                                       "not like 'sqlite~_%' escape '~' order by case type when 'table' then 0 "
                                       "when 'index' then 1 when 'view' then 2 else 3 end, rowid")
                            .arg(schema))) {
            m_error = query.lastError().text();
            return found;
        }
        while (query.next())
            found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        return found;
    }

    qint64 pragma(const QString& schema, const char* name)
    {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA %1.%2").arg(schema, QLatin1String(name))) && query.next())
            return query.value(0).toLongLong();
        m_error = query.lastError().text();
        return -1;
    }

    // `schema` takes part in a commit over several files as one: SQLite
    // leaves a file in WAL, MEMORY or OFF journal mode, or with synchronous
    // OFF, out of that commit's super-journal, and after a cut it takes the
    // journal of a file without a page for no journal. So: rollback journal,
    // full syncs, and at least the first page.
    bool joinsTheCommit(const QString& schema)
    {
        if (!setPragma(schema, "journal_mode", "DELETE", QStringLiteral("delete"))
            || !setPragma(schema, "synchronous", "FULL", QStringLiteral("2")))
            return false;
        const qint64 pages = pragma(schema, "page_count");
        if (pages < 0)
            return false;
        return pages > 0 || exec(QStringLiteral("PRAGMA %1.user_version = 0").arg(schema));
    }

    // Everything of `to` goes; with a `from`, all of it comes in its place.
    bool replace(const QString& from, const QString& to)
    {
        const QVector<Object> old = objects(to);
        if (!m_error.isEmpty())
            return false;
        // Triggers and views first: a table's drop takes its indexes along.
        for (const char* type : {"trigger", "view", "table"}) {
            for (const Object& object : old) {
                if (object.type == QLatin1String(type)
                    && !exec(QStringLiteral("DROP %1 IF EXISTS %2.%3").arg(object.type.toUpper(), to, quoted(object.name))))
                    return false;
            }
        }
        if (from.isEmpty())
            return exec(QStringLiteral("PRAGMA %1.user_version = 0").arg(to));
        const QVector<Object> wanted = objects(from);
        if (!m_error.isEmpty())
            return false;
        for (const Object& object : wanted) {
            if (!exec(inSchema(object.sql, to)))
                return false;
            if (object.type == QLatin1String("table")
                && !exec(QStringLiteral("INSERT INTO %1.%3 SELECT * FROM %2.%3").arg(to, from, quoted(object.name))))
                return false;
        }
        if (hasSequence(from) && hasSequence(to)
            && !(exec(QStringLiteral("DELETE FROM %1.sqlite_sequence").arg(to))
                 && exec(QStringLiteral("INSERT INTO %1.sqlite_sequence SELECT * FROM %2.sqlite_sequence").arg(to, from))))
            return false;
        for (const char* pragma : {"user_version", "application_id"}) {
            const qint64 value = this->pragma(from, pragma);
            if (!m_error.isEmpty() || !exec(QStringLiteral("PRAGMA %1.%2 = %3").arg(to, QLatin1String(pragma)).arg(value)))
                return false;
        }
        return true;
    }

    QString error() const { return m_error; }

private:
    bool setPragma(const QString& schema, const char* name, const char* value, const QString& wanted)
    {
        if (!exec(QStringLiteral("PRAGMA %1.%2 = %3").arg(schema, QLatin1String(name), QLatin1String(value))))
            return false;
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("PRAGMA %1.%2").arg(schema, QLatin1String(name))) || !query.next()) {
            m_error = query.lastError().text();
            return false;
        }
        const QString now = query.value(0).toString().toLower();
        if (now == wanted)
            return true;
        m_error = QStringLiteral("%1 keeps %2 %3, so it cannot be written together with the other files")
                      .arg(fileOf(schema), QLatin1String(name), now);
        return false;
    }

    QString fileOf(const QString& schema)
    {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("PRAGMA database_list"));
        while (query.next()) {
            if (query.value(1).toString() == schema)
                return query.value(2).toString();
        }
        return schema;
    }

    static QString quoted(const QString& name)
    {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }

    // SQLite keeps the statement as "CREATE [UNIQUE] TYPE name ...": the
    // schema goes before the name.
    static QString inSchema(const QString& sql, const QString& schema)
    {
        static const QRegularExpression head(
            QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX|VIEW|TRIGGER)\\s+(IF\\s+NOT\\s+EXISTS\\s+)?"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = head.match(sql);
        if (!match.hasMatch())
            return sql;
        return sql.left(match.capturedEnd()) + schema + QLatin1Char('.') + sql.mid(match.capturedEnd());
    }

    bool hasSequence(const QString& schema)
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("select 1 from %1.sqlite_master where name = 'sqlite_sequence'").arg(schema))
            && query.next();
    }

    QSqlDatabase m_db;
    QString m_error;
};

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qov_project_copy_%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

QString ProjectDbCopy::uri(const QString& file, const char* mode)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=%1").arg(QLatin1String(mode)));
    return url.toString(QUrl::FullyEncoded);
}

bool ProjectDbCopy::copy(const Files& source, const Files& target, const QString& mark, QString* why)
{
    const QString name = uniqueConnectionName();
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(uri(target.database, "rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        Copier copier(db);
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QStringList written{QStringLiteral("main")};
            if (!target.log.isEmpty())
                written << QStringLiteral("tlog");
            if (!mark.isEmpty())
                written << QStringLiteral("mark");
            bool ready = (target.log.isEmpty()
                          || copier.exec(QStringLiteral("ATTACH DATABASE ? AS tlog"), uri(target.log, "rw")))
                && (mark.isEmpty() || copier.exec(QStringLiteral("ATTACH DATABASE ? AS mark"), uri(mark, "rw")))
                && copier.exec(QStringLiteral("ATTACH DATABASE ? AS src"), uri(source.database, "ro"))
                && (source.log.isEmpty()
                    || copier.exec(QStringLiteral("ATTACH DATABASE ? AS srclog"), uri(source.log, "ro")));
            for (const QString& schema : qAsConst(written))
                ready = ready && copier.joinsTheCommit(schema);
            copied = ready && copier.exec(QStringLiteral("BEGIN"))
                && copier.replace(QStringLiteral("src"), QStringLiteral("main"))
                && (target.log.isEmpty()
                    || copier.replace(source.log.isEmpty() ? QString() : QStringLiteral("srclog"), QStringLiteral("tlog")))
                && (mark.isEmpty() || copier.exec(QStringLiteral("CREATE TABLE mark.saved (x)")))
                && copier.exec(QStringLiteral("COMMIT"));
            if (!copied) {
                *why = copier.error();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
}

bool ProjectDbCopy::isMarked(const QString& mark, QString* why)
{
    const QString name = uniqueConnectionName();
    bool marked = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(uri(mark, "ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'saved'"))
                && query.next())
                marked = query.value(0).toInt() > 0;
            else
                *why = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return marked;
}
