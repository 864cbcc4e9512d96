/*
 * Runs one prepared SQLite statement per result and feeds its rows to QSqlCachedResult. prepare
 * compiles the text; exec resets the statement, binds the values and steps once in advance, which
 * shows whether there are columns and whether the run failed. gotoNext first hands out that stored
 * row and then steps on. SQLite holds only pointers to bound texts and blobs, so the private
 * object keeps their bytes until the statement is finalized, reset for new values or its bindings
 * are cleared. Results register with the driver, whose close finalizes their statements before
 * closing the connection.
 */
#include "QSQLiteExResult.h"
#include "QSQLiteExResult_p.h"

#include "QSQLiteExCommon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlField>
#include <QTime>

#include <sqlite3.h>

// sqlite3_stmt is an incomplete type here, so Qt must be told the pointer is opaque before it can
// be a metatype; handle() needs this to put it in a QVariant.
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt *)
Q_DECLARE_METATYPE(sqlite3_stmt *)

namespace {

QString trResult(const char *text)
{
    return QCoreApplication::translate("QSQLiteExResult", text);
}

QString fromUtf16(const void *text)
{
    // SQLite returns a null pointer where it has no text, for example the table name of a computed
    // column; that becomes a null string.
    return text ? QString::fromUtf16(static_cast<const ushort *>(text)) : QString();
}

// Puts back the query's bound values when a batch ends, however it ends.
class BoundValuesKeeper
{
public:
    // Copying the vector is cheap, since Qt shares the data until one side changes. The reference
    // must outlive the keeper, because the destructor writes through it.
    explicit BoundValuesKeeper(QVector<QVariant> &values) : m_values(values), m_saved(values) {}
    ~BoundValuesKeeper() { m_values = m_saved; }
    const QVector<QVariant> &saved() const { return m_saved; }

private:
    QVector<QVariant> &m_values;
    const QVector<QVariant> m_saved;
};

} // namespace

QSQLiteExResultPrivate::QSQLiteExResultPrivate(QSQLiteExResult *q, const QSQLiteExDriver *drv)
    : QSqlCachedResultPrivate(q, drv)
{
}

sqlite3 *QSQLiteExResultPrivate::connection() const
{
    // Looked up at each call and not stored, because the driver sets its pointer to null when it
    // closes.
    const QSQLiteExDriverPrivate *driverData = drv_d_func();
    return driverData ? driverData->access : nullptr;
}

void QSQLiteExResultPrivate::finalize()
{
    if (!stmt)
        return;
    // The statement goes first and the bound bytes after it, as it may point into them until it is
    // gone. Setting stmt to null makes a second call harmless, so both the driver's close and the
    // result's own cleanup may call this.
    sqlite3_finalize(stmt);
    stmt = nullptr;
    dropBoundData();
}

void QSQLiteExResultPrivate::dropBoundData()
{
    boundTexts.clear();
    boundBlobs.clear();
}

void QSQLiteExResultPrivate::cleanup()
{
    Q_Q(QSQLiteExResult);
    finalize();
    rInf.clear();
    skippedStatus = false;
    skipRow = false;
    q->setAt(QSql::BeforeFirstRow);
    q->setActive(false);
    // The qualified name calls the base class version directly, which drops the cached rows; this
    // method covers only the statement and its own state.
    q->QSqlCachedResult::cleanup();
}

void QSQLiteExResultPrivate::initColumns(bool emptyResultset)
{
    Q_Q(QSQLiteExResult);
    // A statement such as INSERT has no columns and leaves rInf empty, which exec later takes as
    // the sign that it is not a select.
    const int columnCount = sqlite3_column_count(stmt);
    if (columnCount <= 0)
        return;
    q->init(columnCount);

    for (int i = 0; i < columnCount; ++i) {
        const QString name = fromUtf16(sqlite3_column_name16(stmt, i)).remove(QLatin1Char('"'));
        // SQLite offers this function only when built with SQLITE_ENABLE_COLUMN_METADATA.
        const QString tableName = fromUtf16(sqlite3_column_table_name16(stmt, i)).remove(QLatin1Char('"'));
        const QString declaredType = fromUtf16(sqlite3_column_decltype16(stmt, i));
        // A value's type can be asked only while the statement stands on a row, so an empty result
        // set uses -1.
        const int typeCode = emptyResultset ? -1 : sqlite3_column_type(stmt, i);

        QVariant::Type fieldType = QVariant::Invalid;
        // The declared type wins because it holds for all rows. An expression such as count(*) has
        // none, so the first row's value decides: an integer gives Int, and without a row the type
        // stays Invalid.
        if (!declaredType.isEmpty()) {
            fieldType = qGetColumnType(declaredType);
        } else {
            switch (typeCode) {
            case SQLITE_INTEGER: fieldType = QVariant::Int; break;
            case SQLITE_FLOAT: fieldType = QVariant::Double; break;
            case SQLITE_BLOB: fieldType = QVariant::ByteArray; break;
            case SQLITE_TEXT: fieldType = QVariant::String; break;
            default: fieldType = QVariant::Invalid; break;
            }
        }

        QSqlField field(name, fieldType, tableName);
        field.setSqlType(typeCode);
        rInf.append(field);
    }
}

QSqlError QSQLiteExResultPrivate::fetchError(int code) const
{
    return qMakeError(connection(), trResult("Unable to fetch row"), QSqlError::ConnectionError, code);
}

// Steps to the next row and stores it in values from index idx on; a negative idx moves on without
// storing. With initialFetch, as called by exec, the row goes to firstRow and the next call
// returns it without stepping. False means the end or a failure, and only a failure sets the last
// error.
bool QSQLiteExResultPrivate::fetchNext(QSqlCachedResult::ValueCache &values, int idx, bool initialFetch)
{
    Q_Q(QSQLiteExResult);

    // This also covers a run that ended at once: the stored false is returned, where another step
    // would execute the finished statement, such as an INSERT, a second time.
    if (skipRow) {
        // Hand out the row that exec stepped in advance.
        skipRow = false;
        if (idx >= 0) {
            for (int i = 0; i < firstRow.count(); ++i)
                values[idx + i] = firstRow.at(i);
        }
        return skippedStatus;
    }

    skipRow = initialFetch;
    if (initialFetch) {
        firstRow.clear();
        // columnValue results are written by index, so the row needs its full width before the
        // step.
        firstRow.resize(stmt ? sqlite3_column_count(stmt) : 0);
    }

    // An empty query compiles to no statement, and the driver's close finalizes it; both end here.
    if (!stmt) {
        q->setLastError(QSqlError(trResult("Unable to fetch row"), trResult("No query"),
                                  QSqlError::ConnectionError));
        q->setAt(QSql::AfterLastRow);
        return false;
    }

    const int stepResult = sqlite3_step(stmt);
    switch (stepResult) {
    case SQLITE_ROW:
        // Columns are described once per execution, at the first step, since exec clears rInf.
        if (rInf.isEmpty())
            initColumns(false);
        if (idx < 0 && !initialFetch)
            return true; // the base skips this row
        for (int i = 0; i < rInf.count(); ++i)
            values[idx + i] = columnValue(i);
        return true;
    case SQLITE_DONE:
        // A select without rows still gets its columns, so record() can describe them.
        if (rInf.isEmpty())
            initColumns(true);
        q->setAt(QSql::AfterLastRow);
        // Resetting right away ends the statement's read, so it does not keep a lock while the
        // result object lives on.
        sqlite3_reset(stmt);
        return false;
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT: {
        // The reset tells the specific error.
        const int resetResult = sqlite3_reset(stmt);
        q->setLastError(fetchError(resetResult));
        q->setAt(QSql::AfterLastRow);
        return false;
    }
    default:
        // The error is built before the reset, while the connection still holds the message of the
        // failed step.
        q->setLastError(fetchError(stepResult));
        sqlite3_reset(stmt);
        q->setAt(QSql::AfterLastRow);
        return false;
    }
}

QVariant QSQLiteExResultPrivate::columnValue(int column) const
{
    Q_Q(const QSQLiteExResult);
    // The value follows the storage class of this very cell, not the declared type: a 1 in a bool
    // column comes back as qint64 1.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        switch (q->numericalPrecisionPolicy()) {
        case QSql::LowPrecisionInt32:
            // SQLite converts the float itself and drops the fraction, so 3.7 reads as 3.
            return QVariant(sqlite3_column_int(stmt, column));
        case QSql::LowPrecisionInt64:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        default:
            return QVariant(sqlite3_column_double(stmt, column));
        }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        // A zero-length blob reads as an empty, not a null, byte array.
        return QVariant(data ? QByteArray(data, size) : QByteArray(""));
    }
    case SQLITE_NULL:
        // A null variant that still has the type String, so isNull() is true.
        return QVariant(QVariant::String);
    default: {
        // Read as stored (UTF-8) and decoded here: SQLite's own conversion to
        // UTF-16 costs several times Qt's decoder, for every text of every row.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        // The length is asked after the text, because fetching the text may convert the value and
        // change its byte count.
        const int size = sqlite3_column_bytes(stmt, column);
        return QVariant(QString::fromUtf8(text, size));
    }
    }
}

// Repeated named placeholders: Qt counts one bound value per place where a
// name stands, SQLite one parameter per name. Keep the first value of each.
bool QSQLiteExResultPrivate::fitValuesToParameters(QVector<QVariant> &values) const
{
    const int parameterCount = sqlite3_bind_parameter_count(stmt);

    int covered = 0;
    for (const QVector<int> &positions : indexes)
        covered += positions.size();
    // Each bound value must belong to some name; otherwise the surplus is a real mismatch and exec
    // reports it.
    if (covered != values.size())
        return false;

    QVector<QVariant> reduced;
    reduced.reserve(parameterCount);
    QVector<bool> handled(values.size(), false);
    int handledCount = 0;
    // SQLite numbers parameters from 1. For ":a, :b, :a" Qt has three values with :a at 0 and 2
    // and :b at 1; SQLite has two parameters, so the result is the values at 0 and 1.
    for (int parameter = 1; parameter <= parameterCount; ++parameter) {
        const char *name = sqlite3_bind_parameter_name(stmt, parameter);
        // A nameless parameter cannot be looked up in indexes.
        if (!name)
            return false;
        const QVector<int> positions = indexes.value(QString::fromUtf8(name));
        if (positions.isEmpty())
            return false;
        for (int position : positions) {
            // A position outside the values or claimed twice means the two countings do not agree,
            // so nothing is changed and false is returned.
            if (position < 0 || position >= values.size() || handled.at(position))
                return false;
            handled[position] = true;
            ++handledCount;
        }
        reduced.append(values.at(positions.first()));
    }
    if (handledCount != values.size())
        return false;

    values = reduced;
    return true;
}

int QSQLiteExResultPrivate::bindValue(int pos, const QVariant &value)
{
    // Tested before the type, so a null string or byte array is also stored as NULL, while an
    // empty one keeps its type. pos counts from 1.
    if (value.isNull())
        return sqlite3_bind_null(stmt, pos);

    QString text;
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, pos, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // An unsigned int needs 64 bits here: 4294967295 would not fit SQLite's 32-bit bind.
        return sqlite3_bind_int64(stmt, pos, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, pos, value.toDouble());
    case QMetaType::QString:
        return bindText(pos, *static_cast<const QString *>(value.constData()));
    case QMetaType::QByteArray: {
        // The kept byte array shares the variant's data and holds a reference to it. SQLITE_STATIC
        // makes SQLite copy nothing, so those bytes must stay until the binding is replaced or
        // dropped.
        boundBlobs.append(*static_cast<const QByteArray *>(value.constData()));
        const QByteArray &kept = boundBlobs.last();
        return sqlite3_bind_blob(stmt, pos, kept.constData(), kept.size(), SQLITE_STATIC);
    }
    case QMetaType::QTime:
        text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        break;
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(Qt::ISODateWithMs);
        break;
    default:
        // Types without a case of their own go in as the text QVariant makes of them, for example
        // a QDate.
        text = value.toString();
        break;
    }
    return bindText(pos, text);
}

// Texts go to SQLite in the file's encoding (UTF-8), encoded by Qt: SQLite
// would otherwise convert UTF-16 itself when the statement steps, at several
// times the cost. A null text was bound as NULL before this.
int QSQLiteExResultPrivate::bindText(int pos, const QString &text)
{
    boundTexts.append(text.toUtf8());
    const QByteArray &kept = boundTexts.last();
    return sqlite3_bind_text(stmt, pos, kept.constData(), kept.size(), SQLITE_STATIC);
}

// Binds every parameter anew: none refers to the values of the previous
// execution any more, which are released first (the reset statement reads no
// value before it steps again). SQLITE_OK or the first failure, after which
// the statement is finalized.
int QSQLiteExResultPrivate::bindAll(const QVector<QVariant> &values)
{
    dropBoundData();
    for (int i = 0; i < values.size(); ++i) {
        const int result = bindValue(i + 1, values.at(i));
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

QSQLiteExResult::QSQLiteExResult(const QSQLiteExDriver *db)
    : QSqlCachedResult(*new QSQLiteExResultPrivate(this, db))
{
    Q_D(QSQLiteExResult);
    // Registration lets the driver finalize this statement when it closes.
    if (QSQLiteExDriverPrivate *driverData = d->drv_d_func())
        driverData->results.append(this);
}

QSQLiteExResult::~QSQLiteExResult()
{
    Q_D(QSQLiteExResult);
    // The driver may be gone already, hence the test. Leaving the list keeps a later close from
    // reaching a deleted result.
    if (QSQLiteExDriverPrivate *driverData = d->drv_d_func())
        driverData->results.removeOne(this);
    d->cleanup();
}

QVariant QSQLiteExResult::handle() const
{
    Q_D(const QSQLiteExResult);
    return QVariant::fromValue(d->stmt);
}

bool QSQLiteExResult::reset(const QString &query)
{
    if (!prepare(query))
        return false;
    return exec();
}

bool QSQLiteExResult::prepare(const QString &query)
{
    Q_D(QSQLiteExResult);
    if (!driver() || !driver()->isOpen() || driver()->isOpenError())
        return false;

    // The old statement is finalized before d->stmt is overwritten, otherwise it would leak and
    // later block the closing of the connection.
    d->cleanup();
    setSelect(false);

    const void *tail = nullptr;
    // The length is in bytes and includes the terminating zero, which spares SQLite a copy of the
    // text.
    const int prepareResult = sqlite3_prepare16_v2(d->connection(), query.utf16(),
                                                   (query.size() + 1) * int(sizeof(QChar)),
                                                   &d->stmt, &tail);
    if (prepareResult != SQLITE_OK) {
        setLastError(qMakeError(d->connection(), trResult("Unable to execute statement"),
                                QSqlError::StatementError, prepareResult));
        d->finalize();
        return false;
    }

    // SQLite compiles only the first statement and points tail behind it. "SELECT 1; " leaves
    // blanks and passes, "SELECT 1; SELECT 2" is refused, and so is a comment after the semicolon.
    if (!fromUtf16(tail).trimmed().isEmpty()) {
        setLastError(qMakeError(d->connection(), trResult("Unable to execute multiple statements at a time"),
                                QSqlError::StatementError, SQLITE_MISUSE));
        d->finalize();
        return false;
    }
    return true;
}

bool QSQLiteExResult::exec()
{
    Q_D(QSQLiteExResult);
    // A copy, because fitValuesToParameters may shorten it; the query's own values stay complete
    // for the next execution.
    QVector<QVariant> values = boundValues();

    d->skippedStatus = false;
    d->skipRow = false;
    d->rInf.clear();
    // This is the base class method that empties the row cache; the bound values are not touched,
    // unlike with d->clearValues() in execBatch.
    clearValues();
    setAt(QSql::BeforeFirstRow);
    setLastError(QSqlError());

    // SQLite refuses to bind to a statement that has been stepped and not reset. A null statement
    // passes this and has no parameters, so without values it reaches fetchNext, which reports "No
    // query".
    const int resetResult = sqlite3_reset(d->stmt);
    if (resetResult != SQLITE_OK) {
        setLastError(qMakeError(d->connection(), trResult("Unable to reset statement"),
                                QSqlError::StatementError, resetResult));
        d->finalize();
        return false;
    }
    const int parameterCount = sqlite3_bind_parameter_count(d->stmt);
    bool fits = parameterCount == values.size();
    // Only a surplus of values can come from repeated names; too few values are always a mismatch.
    if (!fits && parameterCount >= 1 && parameterCount < values.size())
        fits = d->fitValuesToParameters(values);
    if (!fits) {
        // The values of the previous execution are released only once SQLite
        // no longer refers to them.
        if (d->stmt)
            sqlite3_clear_bindings(d->stmt);
        d->dropBoundData();
        setLastError(QSqlError(trResult("Parameter count mismatch"), QString(), QSqlError::StatementError));
        return false;
    }
    const int bindResult = d->bindAll(values);
    if (bindResult != SQLITE_OK) {
        setLastError(qMakeError(d->connection(), trResult("Unable to bind parameters"),
                                QSqlError::StatementError, bindResult));
        d->finalize();
        return false;
    }

    // The first step happens here, so an INSERT takes effect within exec and its failure is known
    // on return. A false result alone is no error, it may just mean no rows; the error cleared
    // above tells the two apart.
    d->skippedStatus = d->fetchNext(d->firstRow, 0, true);
    if (lastError().isValid()) {
        setSelect(false);
        setActive(false);
        return false;
    }
    setSelect(!d->rInf.isEmpty());
    setActive(true);
    return true;
}

// Runs the statement once per row, each bound value being a list with one entry per row. exec
// reads the query's bound values, so they are replaced for each row, and the keeper restores the
// lists on every return.
bool QSQLiteExResult::execBatch(bool /*arrayBind*/)
{
    Q_D(QSQLiteExResult);
    BoundValuesKeeper keeper(d->values);
    const QVector<QVariant> &saved = keeper.saved();
    if (saved.isEmpty())
        return false;

    // Each placeholder name takes the list bound at its first position.
    QHash<QString, QVariantList> columns;
    for (auto it = d->indexes.cbegin(); it != d->indexes.cend(); ++it) {
        if (!it.value().isEmpty() && it.value().first() < saved.size())
            columns.insert(it.key(), saved.at(it.value().first()).toList());
    }

    // The first bound list sets the number of rows: with 0 nothing is executed and the result is
    // true. Extra entries in longer lists are ignored.
    const int rowCount = saved.first().toList().size();
    for (const QVariantList &column : qAsConst(columns)) {
        if (column.size() < rowCount) {
            // A short list would silently write NULLs into the missing rows.
            setLastError(QSqlError(trResult("Parameter count mismatch"), QString(),
                                   QSqlError::StatementError));
            return false;
        }
    }

    for (int row = 0; row < rowCount; ++row) {
        d->clearValues();
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            bindValue(it.key(), it.value().at(row), QSql::In);
        // Stops at the first failing row; the rows before it are not undone here.
        if (!exec())
            return false;
    }
    return true;
}

int QSQLiteExResult::size()
{
    // SQLite finds rows as it steps and does not know their number beforehand; -1 is Qt's value
    // for an unknown size.
    return -1;
}

int QSQLiteExResult::numRowsAffected()
{
    Q_D(const QSQLiteExResult);
    sqlite3 *connection = d->connection();
    // The count belongs to the connection, not to this statement: another INSERT, UPDATE or DELETE
    // run on it in between replaces the number.
    return connection ? sqlite3_changes(connection) : -1;
}

QVariant QSQLiteExResult::lastInsertId() const
{
    Q_D(const QSQLiteExResult);
    sqlite3 *connection = d->connection();
    if (isActive() && connection) {
        const qint64 id = sqlite3_last_insert_rowid(connection);
        // SQLite reports 0 when the connection has inserted nothing yet, which becomes an invalid
        // variant. Like the change count, the id is kept per connection.
        if (id)
            return id;
    }
    return QVariant();
}

QSqlRecord QSQLiteExResult::record() const
{
    Q_D(const QSQLiteExResult);
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return d->rInf;
}

void QSQLiteExResult::detachFromResultSet()
{
    Q_D(QSQLiteExResult);
    // A reset ends the read but keeps the compiled statement and its bindings, so the query can be
    // executed again without a new prepare.
    if (d->stmt)
        sqlite3_reset(d->stmt);
}

void QSQLiteExResult::virtual_hook(int id, void *data)
{
    QSqlCachedResult::virtual_hook(id, data);
}

// Called by the base class when it needs a row that is not in its cache.
bool QSQLiteExResult::gotoNext(QSqlCachedResult::ValueCache &row, int idx)
{
    Q_D(QSQLiteExResult);
    return d->fetchNext(row, idx, false);
}
