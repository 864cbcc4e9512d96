#include "QSQLiteExDriver.h"
#include "QSQLiteExDriver_p.h"

#include "QSQLiteExCommon.h"
#include "QSQLiteExOptions.h"
#include "QSQLiteExResult.h"
#include "QSQLiteExResult_p.h"

#include <QCache>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

Q_DECLARE_OPAQUE_POINTER(sqlite3 *)
Q_DECLARE_METATYPE(sqlite3 *)

namespace {

using RegexpCache = QCache<QString, QRegularExpression>;

QString argumentText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

} // namespace

// SQL function regexp(pattern, subject): 1 when the subject holds a match.
// Compiled patterns are kept in the connection's cache.
static void _q_regexp(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 2) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString pattern = argumentText(argv[0]);
    const QString subject = argumentText(argv[1]);

    auto *cache = static_cast<RegexpCache *>(sqlite3_user_data(context));
    if (const QRegularExpression *cached = cache->object(pattern)) {
        sqlite3_result_int(context, cached->isValid() && cached->match(subject).hasMatch() ? 1 : 0);
        return;
    }
    auto *compiled = new QRegularExpression(pattern, QRegularExpression::DontCaptureOption);
    // An invalid expression never matches.
    const bool matches = compiled->isValid() && compiled->match(subject).hasMatch();
    sqlite3_result_int(context, matches ? 1 : 0);
    cache->insert(pattern, compiled, 1);
}

static void _q_regexp_cleanup(void *cache)
{
    delete static_cast<RegexpCache *>(cache);
}

// Runs inside SQLite while a statement steps: only queue the slot call, the
// signals are emitted later from the driver's thread.
static void handle_sqlite_callback(void *driver, int /*operation*/, const char * /*databaseName*/,
                                   const char *tableName, sqlite3_int64 rowid)
{
    if (!driver)
        return;
    QMetaObject::invokeMethod(static_cast<QSQLiteExDriver *>(driver), "handleNotification",
                              Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromUtf8(tableName)),
                              Q_ARG(qint64, rowid));
}

// Reads the columns of a table (or its key columns only) from its table_info.
static QSqlIndex qGetTableInfo(QSqlQuery &q, const QString &tableName, bool onlyPIndex = false)
{
    QString schema;
    QString table = tableName;
    const int dot = tableName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // The schema is quoted too: a name must not be able to change the statement.
        schema = _q_escapeIdentifier(tableName.left(dot)) + QLatin1Char('.');
        table = tableName.mid(dot + 1);
    }
    q.exec(QLatin1String("PRAGMA ") + schema + QLatin1String("table_info (")
           + _q_escapeIdentifier(table) + QLatin1Char(')'));

    QSqlIndex index;
    while (q.next()) {
        const bool isPrimaryKey = q.value(5).toInt() != 0;
        if (onlyPIndex && !isPrimaryKey)
            continue;
        const QString typeName = q.value(2).toString().toLower();
        QString defaultValue = q.value(4).toString();
        if (!defaultValue.isEmpty() && defaultValue.at(0) == QLatin1Char('\'')) {
            const int end = defaultValue.lastIndexOf(QLatin1Char('\''));
            if (end > 0)
                defaultValue = defaultValue.mid(1, end - 1);
        }

        QSqlField field(q.value(1).toString(), qGetColumnType(typeName), tableName);
        if (isPrimaryKey && typeName == QLatin1String("integer"))
            field.setAutoValue(true);
        field.setRequired(q.value(3).toInt() != 0);
        field.setDefaultValue(defaultValue);
        index.append(field);
    }
    return index;
}

QSQLiteExDriverPrivate::QSQLiteExDriverPrivate()
    : QSqlDriverPrivate(QSqlDriver::SQLite)
{
}

QSQLiteExDriver::QSQLiteExDriver(QObject *parent)
    : QSqlDriver(*new QSQLiteExDriverPrivate, parent)
{
}

QSQLiteExDriver::QSQLiteExDriver(sqlite3 *connection, QObject *parent)
    : QSqlDriver(*new QSQLiteExDriverPrivate, parent)
{
    Q_D(QSQLiteExDriver);
    d->access = connection;
    setOpen(true);
    setOpenError(false);
}

QSQLiteExDriver::~QSQLiteExDriver()
{
    QSQLiteExDriver::close();
}

bool QSQLiteExDriver::hasFeature(DriverFeature f) const
{
    switch (f) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case NamedPlaceholders:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case LowPrecisionNumbers:
    case EventNotifications:
    case FinishQuery:
        return true;
    case QuerySize:
    case BatchOperations:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

bool QSQLiteExDriver::open(const QString &db, const QString & /*user*/, const QString &password,
                           const QString & /*host*/, int /*port*/, const QString &connOpts)
{
    Q_D(QSQLiteExDriver);
    if (isOpen())
        close();

    const QSQLiteExOptions options = QSQLiteExOptions::parse(connOpts);
    int flags = options.openReadOnly ? SQLITE_OPEN_READONLY
                                     : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= options.sharedCache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
    if (options.openUri)
        flags |= SQLITE_OPEN_URI;
    flags |= SQLITE_OPEN_NOMUTEX;

    const int openResult = sqlite3_open_v2(db.toUtf8().constData(), &d->access, flags, nullptr);
    if (openResult != SQLITE_OK)
        return failOpen(QT_TR_NOOP("Error opening database"));

    // The key step is made for an empty password too; SQLCipher refuses a key
    // of length 0, so an unkeyed file is never created through this driver.
    const QByteArray key = password.toUtf8();
    if (sqlite3_key(d->access, key.constData(), key.size()) != SQLITE_OK)
        return failOpen(QT_TR_NOOP("Error opening database by key"));

    sqlite3_busy_timeout(d->access, options.busyTimeout);

    // SQLCipher accepts any key until the first read: read the schema once
    // so that a wrong password fails here and not at some later statement.
    // Only a read that succeeds proves the key: a file another connection
    // holds locked fails with its own error, not as opened.
    const int keyCheck = keyCheckResult();
    if (keyCheck == SQLITE_NOTADB)
        return failOpen(QT_TR_NOOP("Error opening database by key"));
    if (keyCheck != SQLITE_OK)
        return failOpen(sqlite3_errstr(keyCheck), keyCheck);

    enlargePageCache();
    setOpen(true);
    setOpenError(false);

    if (options.enableRegexp) {
        auto *cache = new RegexpCache(options.regexpCacheSize);
        sqlite3_create_function_v2(d->access, "regexp", 2, SQLITE_UTF8, cache, &_q_regexp,
                                   nullptr, nullptr, &_q_regexp_cleanup);
    }
    return true;
}

int QSQLiteExDriver::keyCheckResult()
{
    Q_D(QSQLiteExDriver);
    return sqlite3_exec(d->access, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

// Every page a keyed connection reads from its file is deciphered and its
// authentication code checked, far more work than the read itself: a page
// cache larger than SQLite's default (2 MiB) saves that for every page it
// still holds. The cache takes memory only for the pages it holds; the caller
// can set its own size with PRAGMA cache_size. The file is not touched.
void QSQLiteExDriver::enlargePageCache()
{
    Q_D(QSQLiteExDriver);
    sqlite3_exec(d->access, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
}

bool QSQLiteExDriver::failOpen(const char *failureText, int errorCode)
{
    Q_D(QSQLiteExDriver);
    setLastError(qMakeError(d->access, tr(failureText), QSqlError::ConnectionError, errorCode));
    if (d->access) {
        sqlite3_close(d->access);
        d->access = nullptr;
    }
    setOpenError(true);
    return false;
}

void QSQLiteExDriver::close()
{
    Q_D(QSQLiteExDriver);
    if (!isOpen())
        return;

    for (QSQLiteExResult *result : qAsConst(d->results))
        result->d_func()->finalize();

    if (d->access && !d->notificationid.isEmpty()) {
        d->notificationid.clear();
        sqlite3_update_hook(d->access, nullptr, nullptr);
    }

    const int rc = sqlite3_close(d->access);
    if (rc != SQLITE_OK) {
        setLastError(qMakeError(d->access, tr("Error closing database"), QSqlError::ConnectionError, rc));
        // The driver counts as closed anyway; let SQLite free the connection
        // once whatever still holds it is gone instead of leaking it.
        sqlite3_close_v2(d->access);
    }
    d->access = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult *QSQLiteExDriver::createResult() const
{
    return new QSQLiteExResult(this);
}

bool QSQLiteExDriver::runTransactionStatement(const QString &statement, const char *failureText)
{
    if (!isOpen() || isOpenError())
        return false;

    QSqlQuery q(createResult());
    if (!q.exec(statement)) {
        setLastError(QSqlError(tr(failureText), q.lastError().databaseText(),
                               QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool QSQLiteExDriver::beginTransaction()
{
    return runTransactionStatement(QStringLiteral("BEGIN"), QT_TR_NOOP("Unable to begin transaction"));
}

bool QSQLiteExDriver::commitTransaction()
{
    return runTransactionStatement(QStringLiteral("COMMIT"), QT_TR_NOOP("Unable to commit transaction"));
}

bool QSQLiteExDriver::rollbackTransaction()
{
    return runTransactionStatement(QStringLiteral("ROLLBACK"), QT_TR_NOOP("Unable to rollback transaction"));
}

QStringList QSQLiteExDriver::tables(QSql::TableType type) const
{
    QStringList result;
    if (!isOpen())
        return result;

    QString condition;
    if ((type & QSql::Tables) && (type & QSql::Views))
        condition = QStringLiteral("type='table' OR type='view'");
    else if (type & QSql::Tables)
        condition = QStringLiteral("type='table'");
    else if (type & QSql::Views)
        condition = QStringLiteral("type='view'");

    if (!condition.isEmpty()) {
        QSqlQuery q(createResult());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE %1 "
                              "UNION ALL SELECT name FROM sqlite_temp_master WHERE %1").arg(condition));
        while (q.next())
            result.append(q.value(0).toString());
    }

    if (type & QSql::SystemTables)
        result.append(QStringLiteral("sqlite_master"));
    return result;
}

QSqlIndex QSQLiteExDriver::primaryIndex(const QString &tableName) const
{
    if (!isOpen())
        return QSqlIndex();

    QString table = tableName;
    if (isIdentifierEscaped(table, QSqlDriver::TableName))
        table = stripDelimiters(table, QSqlDriver::TableName);

    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    return qGetTableInfo(q, table, true);
}

QSqlRecord QSQLiteExDriver::record(const QString &tableName) const
{
    if (!isOpen())
        return QSqlRecord();

    QString table = tableName;
    if (isIdentifierEscaped(table, QSqlDriver::TableName))
        table = stripDelimiters(table, QSqlDriver::TableName);

    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    return qGetTableInfo(q, table);
}

QString QSQLiteExDriver::escapeIdentifier(const QString &identifier, IdentifierType /*type*/) const
{
    return _q_escapeIdentifier(identifier);
}

QVariant QSQLiteExDriver::handle() const
{
    Q_D(const QSQLiteExDriver);
    return QVariant::fromValue(d->access);
}

bool QSQLiteExDriver::subscribeToNotification(const QString &name)
{
    Q_D(QSQLiteExDriver);
    if (!isOpen()) {
        qWarning("Database not open.");
        return false;
    }
    if (d->notificationid.contains(name)) {
        qWarning("Already subscribing to '%s'.", qPrintable(name));
        return false;
    }
    d->notificationid.append(name);
    if (d->notificationid.size() == 1)
        sqlite3_update_hook(d->access, &handle_sqlite_callback, this);
    return true;
}

bool QSQLiteExDriver::unsubscribeFromNotification(const QString &name)
{
    Q_D(QSQLiteExDriver);
    if (!isOpen()) {
        qWarning("Database not open.");
        return false;
    }
    if (!d->notificationid.contains(name)) {
        qWarning("Not subscribed to '%s'.", qPrintable(name));
        return false;
    }
    d->notificationid.removeAll(name);
    if (d->notificationid.isEmpty())
        sqlite3_update_hook(d->access, nullptr, nullptr);
    return true;
}

QStringList QSQLiteExDriver::subscribedToNotifications() const
{
    Q_D(const QSQLiteExDriver);
    return d->notificationid;
}

void QSQLiteExDriver::handleNotification(const QString &tableName, qint64 rowid)
{
    Q_D(const QSQLiteExDriver);
    if (d->notificationid.contains(tableName)) {
        // The one-argument signal is deprecated but still has listeners.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        emit notification(tableName);
        QT_WARNING_POP
        emit notification(tableName, QSqlDriver::UnknownSource, QVariant(rowid));
    }
}
