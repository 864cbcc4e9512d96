#include "Manager/ProjectDbCheck.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// The tables of the template; the per-controller tables are made on demand.
const char* const kTables[] = {"ControllerInfo", "DeviceInfo", "PanelInfo", "KeyInfo", "ZoneInfo", "FormulaEx"};

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qov_project_check_%1").arg(counter.fetchAndAddRelaxed(1));
}

// The first column of every row of `sql`; empty with `error` set when it fails.
QStringList column(QSqlDatabase db, const QString& sql, QString* error)
{
    QStringList values;
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return values;
    }
    while (query.next())
        values << query.value(0).toString();
    return values;
}
}

bool ProjectDbCheck::isUsable(const QString& file, QString* why)
{
    const QString problem = problemOf(file);
    if (problem.isEmpty())
        return true;
    qWarning().noquote() << "Project database refused:" << file << "-" << problem;
    if (why)
        *why = problem;
    return false;
}

QString ProjectDbCheck::problemOf(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("no such file");

    const QString name = uniqueConnectionName();
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read only: a file that fails must stay exactly as it is.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QString error;
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            const QStringList check = column(db, QStringLiteral("PRAGMA quick_check(3)"), &error);
            const QStringList version = error.isEmpty() ? column(db, QStringLiteral("PRAGMA user_version"), &error)
                                                        : QStringList();
            const QStringList tables = error.isEmpty()
                ? column(db, QStringLiteral("select name from sqlite_master where type = 'table'"), &error)
                : QStringList();
            if (!error.isEmpty())
                problem = error;
            else if (check != QStringList{QStringLiteral("ok")})
                problem = QStringLiteral("damaged: ") + check.join(QStringLiteral("; "));
            else if (version.value(0).toInt() != Version)
                problem = QStringLiteral("not a project database of this version (user_version %1)")
                              .arg(version.value(0));
            for (const char* table : kTables) {
                if (problem.isEmpty() && !tables.contains(QLatin1String(table)))
                    problem = QStringLiteral("table %1 is missing").arg(QLatin1String(table));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}
