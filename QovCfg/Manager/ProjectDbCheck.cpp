#include "Manager/ProjectDbCheck.h"

#include "Manager/ProjectDbCopy.h"
#include "Manager/dbManager.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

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

// The words for a file SQLite cannot read here because of its journal: the
// last change is put back by one who may write both the file and its
// folder, and what this user may not write is named.
QString journalProblem(const QString& file, const QString& error)
{
    const QString folder = QFileInfo(file).path();
    QStringList missing;
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        missing << QStringLiteral("the folder %1").arg(folder);
    if (::access(QFile::encodeName(file).constData(), W_OK) != 0)
        missing << QStringLiteral("the file %1").arg(file);
    const QString here = missing.isEmpty()
        ? QStringLiteral("Open it once where no other program holds it")
        : QStringLiteral("This user may not write %1: open it once as a user who may")
              .arg(missing.join(QStringLiteral(" nor ")));
    return QStringLiteral("%1 (its journal %2-journal is beside it: a program writing it was cut off inside a "
                          "change; SQLite puts back the last change stored once the project is opened by a user "
                          "who may write the file and its folder. %3, or ask its owner to, then open it here again)")
        .arg(error, file, here);
}
}

bool ProjectDbCheck::hasJournal(const QString& file)
{
    struct stat info;
    return ::lstat(QFile::encodeName(file + QStringLiteral("-journal")).constData(), &info) == 0
        && S_ISREG(info.st_mode) && info.st_size > 0;
}

namespace {
// `sql` run once on a connection that may write the existing `file`; the
// error, empty when it ran.
QString runWriting(const QString& file, const QString& sql)
{
    const QString name = uniqueConnectionName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Never made by the open: only a file that is there is opened.
        db.setDatabaseName(ProjectDbCopy::uri(file, "rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        if (!db.open())
            error = db.lastError().text();
        else
            column(db, sql, &error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}
} // namespace

void ProjectDbCheck::recover(const QString& file)
{
    if (!hasJournal(file))
        return;
    const QString error = runWriting(file, QStringLiteral("select count(*) from sqlite_master"));
    if (error.isEmpty())
        qDebug().noquote() << "SQLite rolled back the journal a cut-off writer left beside" << file;
    else
        qWarning().noquote() << "the journal beside" << file << "was not rolled back:" << error;
}

void ProjectDbCheck::useRollbackJournal(const QString& file)
{
    struct stat info;
    QFile read(file);
    // Bytes 18 and 19 of the header are 2 in WAL mode.
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || !read.open(QIODevice::ReadOnly) || read.read(20).mid(18, 2) != QByteArray("\x02\x02", 2))
        return;
    read.close();
    const QString error = runWriting(file, QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!error.isEmpty())
        qWarning().noquote() << file << "stays in WAL mode:" << error;
}

QString ProjectDbCheck::damage(const QString& file, QString* encoding)
{
    const QString name = uniqueConnectionName();
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ProjectDbCopy::uri(file, "ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + dbManager::busyTimeoutOption());
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            const QStringList check = column(db, QStringLiteral("PRAGMA quick_check(3)"), &problem);
            if (problem.isEmpty() && check != QStringList{QStringLiteral("ok")})
                problem = QStringLiteral("damaged: ") + check.join(QStringLiteral("; "));
            if (encoding)
                *encoding = column(db, QStringLiteral("PRAGMA encoding"), &problem).value(0);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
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

QString ProjectDbCheck::problemOfOpen(QSqlDatabase db)
{
    QString error;
    const QStringList version = column(db, QStringLiteral("PRAGMA user_version"), &error);
    const QStringList tables = error.isEmpty()
        ? column(db, QStringLiteral("select name from sqlite_master where type = 'table'"), &error)
        : QStringList();
    if (!error.isEmpty())
        return error;
    if (version.value(0).toInt() != Version)
        return QStringLiteral("not a project database of this version (user_version %1)").arg(version.value(0));
    for (const char* table : kTables) {
        if (!tables.contains(QLatin1String(table)))
            return QStringLiteral("table %1 is missing").arg(QLatin1String(table));
    }
    // The way into each table: a damaged root page fails here, in SQLite's
    // words, and not at the first view that reads it.
    for (const char* table : kTables) {
        column(db, QStringLiteral("select * from %1 limit 1").arg(QLatin1String(table)), &error);
        if (!error.isEmpty())
            return QStringLiteral("damaged: table %1 cannot be read: %2").arg(QLatin1String(table), error);
    }
    return QString();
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
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;") + dbManager::busyTimeoutOption());
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            problem = problemOfOpen(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty() && hasJournal(file))
        problem = journalProblem(file, problem);
    return problem;
}
