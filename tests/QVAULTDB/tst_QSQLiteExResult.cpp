/*
 * Runs real statements through a query on the vault connection and checks how values are bound and
 * read back, how errors are reported and what state the query is left in. Before each test or data
 * row, init opens a database in a fresh temporary folder and creates the table t; cleanup closes
 * the connection and then removes the folder. Within a test the queries share that one connection,
 * so one of them writes and another looks at what was really stored. Where the stored form
 * matters, the reading query asks SQLite itself through typeof and quote, which keeps the driver's
 * own conversions out of the answer.
 */
#include "VaultTestUtil.h"

#include <QtTest>
#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row with init and
// cleanup around it.
class tst_QSQLiteExResult : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boundValueTypes_data();
    void boundValueTypes();
    void readValueTypes_data();
    void readValueTypes();
    void boundTextOutlivesTheCallersValue();
    void placeholderMismatch_data();
    void placeholderMismatch();
    void repeatedNamedPlaceholders();
    void statementStaysPreparedAfterMismatch();
    void multipleStatements_data();
    void multipleStatements();
    void insertResultState();
    void emptySelectResultState();
    void columnDescription();
    void precisionPolicy_data();
    void precisionPolicy();
    void scrollingAndSkippingRows();
    void constraintErrorThenReExec();
    void execBatchRunsEveryRow();
    void execBatchRefusesShortLists();
    void execBatchStopsAtFirstFailure();

private:
    // Needs an open m_conn, so it may be called only between init and cleanup.
    QSqlQuery query() const { return m_conn->query(); }
    // The tests compare the result with an empty string to see that the statement succeeded, so a
    // failure shows its text in the test log.
    QString run(const QString &sql) const { return m_conn->run(sql); }
    int count(const QString &table) const;

    // Declared before m_conn, so that even without cleanup the connection is destroyed first and
    // the folder after it.
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<VaultConnection> m_conn;
};

// A failed check here makes Qt Test skip the test function for that row, so the tests need not
// check the connection again.
void tst_QSQLiteExResult::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_conn.reset(new VaultConnection(m_dir->filePath(QStringLiteral("result.db"))));
    QVERIFY(m_conn->opened());
    // Columns a and b have no declared type, so SQLite applies no conversion and keeps the storage
    // class that was bound. With a type such as INTEGER, the text '12' would turn into a number
    // and boundValueTypes would prove nothing. The id column is the row id itself, which the
    // insert id checks rely on.
    QCOMPARE(run(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b)")), QString());
}

void tst_QSQLiteExResult::cleanup()
{
    // The connection has to go first: an open database file can keep the folder from being
    // deleted, notably on Windows.
    m_conn.reset();
    m_dir.reset();
}

// Counts on a query of its own, so the state and last error of the query under test stay as they
// were. The table name is pasted into the SQL as it stands.
int tst_QSQLiteExResult::count(const QString &table) const
{
    QSqlQuery q = query();
    // A failed count gives -1, which no expected count equals, so it cannot pass for an empty
    // table.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Each row gives a value, the storage class SQLite should report for it and its spelling as an SQL
// literal. The literal tells apart values that share a class, such as an empty text and a filled
// one.
void tst_QSQLiteExResult::boundValueTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("quoted");

    // A null QString becomes SQL NULL, while the empty but not null string three rows down has to
    // stay a text of length 0. The two byte array rows draw the same line for blobs.
    QTest::newRow("null string") << QVariant(QString()) << "null" << "NULL";
    QTest::newRow("null byte array") << QVariant(QByteArray()) << "null" << "NULL";
    QTest::newRow("invalid") << QVariant() << "null" << "NULL";
    QTest::newRow("empty string") << QVariant(QStringLiteral("")) << "text" << "''";
    QTest::newRow("bool true") << QVariant(true) << "integer" << "1";
    QTest::newRow("bool false") << QVariant(false) << "integer" << "0";
    QTest::newRow("int") << QVariant(-5) << "integer" << "-5";
    // Above the signed 32-bit limit of 2147483647: bound as a plain int it would come back as
    // -294967296.
    QTest::newRow("uint") << QVariant(4000000000u) << "integer" << "4000000000";
    // This is minus 2 to the power 40. Its low 32 bits are all zero, so a 32-bit binding would
    // store 0.
    QTest::newRow("long long") << QVariant(qint64(-1099511627776)) << "integer" << "-1099511627776";
    QTest::newRow("double") << QVariant(1.5) << "real" << "1.5";
    QTest::newRow("string") << QVariant(QString::fromUtf8("Zone Größe ✓")) << "text"
                            << QString::fromUtf8("'Zone Größe ✓'");
    // The bell lies outside the 16-bit range: two UTF-16 units in the QString, four bytes in
    // UTF-8. Counting characters where bytes or units are meant would cut the text short.
    QTest::newRow("string beyond 16 bits") << QVariant(QString::fromUtf8("Ton \xF0\x9F\x94\x94 an")) << "text"
                                           << QString::fromUtf8("'Ton \xF0\x9F\x94\x94 an'");
    // The length 3 is given because the data holds a zero byte; without it the array would end
    // after 01.
    QTest::newRow("byte array") << QVariant(QByteArray("\x01\x00\xff", 3)) << "blob" << "X'0100FF'";
    QTest::newRow("empty byte array") << QVariant(QByteArray("")) << "blob" << "X''";
    QTest::newRow("time") << QVariant(QTime(3, 4, 5, 6)) << "text" << "'03:04:05.006'";
    // A UTC time is stored with a trailing Z and three digits of milliseconds, so 7 ms reads .007.
    QTest::newRow("utc date-time") << QVariant(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 7), Qt::UTC))
                                   << "text" << "'2024-02-03T04:05:06.007Z'";
    // The offset is given in seconds, and 3600 becomes +01:00. The local time is kept and not
    // converted to UTC.
    QTest::newRow("offset date-time")
        << QVariant(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::OffsetFromUTC, 3600)) << "text"
        << "'2024-02-03T04:05:06.000+01:00'";
    // The largest unsigned 64-bit value does not fit SQLite's signed 64-bit integer, where the
    // same bits mean -1. It is therefore expected as text, which keeps its digits.
    QTest::newRow("unsigned 64-bit") << QVariant(Q_UINT64_C(18446744073709551615)) << "text"
                                     << "'18446744073709551615'";
    QTest::newRow("date") << QVariant(QDate(2024, 2, 3)) << "text" << "'2024-02-03'";
    QTest::newRow("char") << QVariant(QChar(0x263A)) << "text" << QString::fromUtf8("'☺'");
}

void tst_QSQLiteExResult::boundValueTypes()
{
    QFETCH(QVariant, value);

    QSqlQuery insert = query();
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t (a) VALUES (?)")));
    insert.addBindValue(value);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    QSqlQuery read = query();
    // Both functions are evaluated inside SQLite, so the answer describes the stored value and not
    // what the driver makes of it when reading.
    QVERIFY(read.exec(QStringLiteral("SELECT typeof(a), quote(a) FROM t")));
    QVERIFY(read.next());
    // QTEST compares with the named column of the current data row, which is why storage and
    // quoted are not fetched above.
    QTEST(read.value(0).toString(), "storage");
    QTEST(read.value(1).toString(), "quoted");
}

// Each expression is pasted behind SELECT, so it has to be valid SQL by itself; it reads no table.
void tst_QSQLiteExResult::readValueTypes_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("integer") << "42" << QVariant(qint64(42));
    // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. A detour
    // through double would give 9007199254740992.
    QTest::newRow("large integer") << "9007199254740993" << QVariant(qint64(9007199254740993LL));
    QTest::newRow("real") << "2.25" << QVariant(2.25);
    QTest::newRow("text") << "'Größe'" << QVariant(QString::fromUtf8("Größe"));
    QTest::newRow("empty text") << "''" << QVariant(QStringLiteral(""));
    QTest::newRow("text beyond 16 bits") << "'Ton \xF0\x9F\x94\x94'" << QVariant(QString::fromUtf8("Ton \xF0\x9F\x94\x94"));
    // The expected string is built as a_b and its underscore replaced by a zero character, three
    // characters in all. Code that read up to the first zero would return just "a".
    QTest::newRow("text holding a zero") << "'a' || char(0) || 'b'" << QVariant(QString(QStringLiteral("a_b")).replace('_', QChar(0)));
    QTest::newRow("blob") << "X'00FF10'" << QVariant(QByteArray("\x00\xff\x10", 3));
    QTest::newRow("empty blob") << "X''" << QVariant(QByteArray(""));
    // SQL NULL is expected as a null variant of type String, not as an invalid one. It differs
    // from the empty text row in isNull.
    QTest::newRow("null") << "NULL" << QVariant(QVariant::String);
}

void tst_QSQLiteExResult::readValueTypes()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);

    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("SELECT ") + expression));
    QVERIFY(q.next());
    const QVariant value = q.value(0);
    // Type and null state are compared first because comparing variants alone is too lenient: Qt
    // converts between number types, so an int 42 would equal a 64-bit 42.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value.isNull(), expected.isNull());
    QCOMPARE(value, expected);
}

// Texts and blobs reach SQLite without a copy: a caller that replaces its
// bound values between exec and reading the rows must not pull the memory
// from under the statement.
void tst_QSQLiteExResult::boundTextOutlivesTheCallersValue()
{
    // 205 characters of text and a blob of 301 bytes, both built at run time so that they live in
    // heap memory that can be freed.
    const QString text = QStringLiteral("zone-") + QString(200, QLatin1Char('x'));
    const QByteArray blob = QByteArray(300, '\x5a') + QByteArray::number(9);
    QSqlQuery insert = query();
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)")));
    // Four equal rows make the later select step several times after its bound values have been
    // replaced. One row would not do, as exec may already have fetched it.
    for (int i = 0; i < 4; ++i) {
        insert.bindValue(0, text);
        insert.bindValue(1, blob);
        QVERIFY(insert.exec());
    }

    QSqlQuery q = query();
    // Asks for rows to be read as they are needed; with cached rows the late reads would not reach
    // the statement's memory.
    q.setForwardOnly(true);
    // The first placeholder is a result column, so each row hands the bound blob back. The other
    // two are compared while rows are searched, so damaged memory there would lose rows instead.
    QVERIFY(q.prepare(QStringLiteral("SELECT id, ? FROM t WHERE a = ? AND b = ? ORDER BY id")));
    // Deep copies: the query's values must be the only owners of their memory.
    q.addBindValue(QByteArray(blob.constData(), blob.size()));
    q.addBindValue(QString(text.constData(), text.size()));
    q.addBindValue(QByteArray(blob.constData(), blob.size()));
    QVERIFY(q.exec());

    // Replacing the values drops the query's references to the first set. The statement is still
    // in the middle of its rows and has to go on with the old contents.
    q.bindValue(0, QByteArray("other"));
    q.bindValue(1, QStringLiteral("other"));
    q.bindValue(2, QByteArray("other"));
    // Take back freed memory of the same sizes, so that reading it shows.
    QVector<QString> texts(8, QString(text.size(), QLatin1Char('?')));
    QVector<QByteArray> blobs(8, QByteArray(blob.size(), '?'));
    for (int i = 0; i < 8; ++i) {
        // The vector's elements share one buffer at first. Detaching gives them buffers of their
        // own, and those allocations are what may land in the freed memory.
        texts[i].detach();
        blobs[i].detach();
    }

    int rows = 0;
    while (q.next()) {
        QCOMPARE(q.value(1).toByteArray(), blob);
        ++rows;
    }
    // Counts the rows as well, since a spoiled comparison value would end the loop early without
    // failing the check inside it.
    QCOMPARE(rows, 4);
}

// Covers too few values, too many, and a value for a statement that takes none.
void tst_QSQLiteExResult::placeholderMismatch_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("positional");

    QTest::newRow("two parameters, one value") << "INSERT INTO t (a, b) VALUES (?, ?)" << QVariantList{1};
    QTest::newRow("one parameter, two values") << "INSERT INTO t (a) VALUES (?)" << QVariantList{1, 2};
    QTest::newRow("no parameter, one value") << "INSERT INTO t (a) VALUES (1)" << QVariantList{1};
}

void tst_QSQLiteExResult::placeholderMismatch()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, positional);

    QSqlQuery q = query();
    // The mismatch does not show here: the SQL itself is valid, and the number of values is known
    // only at exec.
    QVERIFY(q.prepare(sql));
    for (const QVariant &value : positional)
        q.addBindValue(value);
    QVERIFY(!q.exec());
    QCOMPARE(q.lastError().driverText(), QStringLiteral("Parameter count mismatch"));
    QCOMPARE(q.lastError().type(), QSqlError::StatementError);
    // Empty because the count is compared before SQLite runs anything; a failure inside SQLite
    // would bring a text and a code with it.
    QVERIFY(q.lastError().databaseText().isEmpty());
    QVERIFY(q.lastError().nativeErrorCode().isEmpty());
    QVERIFY(!q.isActive());
    // Neither a missing value filled with NULL nor a dropped extra one may let the insert through.
    QCOMPARE(count(QStringLiteral("t")), 0);
}

void tst_QSQLiteExResult::repeatedNamedPlaceholders()
{
    QSqlQuery q = query();
    // Four places but three names: :x stands twice and takes one value. With A and B bound, column
    // b becomes "B" followed by "A", which is "BA". The id comes last here, so values bound in
    // column order would land wrong.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (a, b, id) VALUES (:x, :y || :x, :id)")));
    q.bindValue(QStringLiteral(":x"), QStringLiteral("A"));
    q.bindValue(QStringLiteral(":y"), QStringLiteral("B"));
    q.bindValue(QStringLiteral(":id"), 3);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    QSqlQuery read = query();
    QVERIFY(read.exec(QStringLiteral("SELECT id, a, b FROM t")));
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toInt(), 3);
    QCOMPARE(read.value(1).toString(), QStringLiteral("A"));
    QCOMPARE(read.value(2).toString(), QStringLiteral("BA"));
    QVERIFY(!read.next());

    // The same name standing twice, read back in one select.
    QSqlQuery select = query();
    // The row holds a = 'A' and b = 'BA', so the second use of :v finds it. If that one stayed
    // NULL, the count would be 0.
    QVERIFY(select.prepare(QStringLiteral("SELECT count(*) FROM t WHERE a = :v OR b = :v")));
    select.bindValue(QStringLiteral(":v"), QStringLiteral("BA"));
    QVERIFY(select.exec());
    QVERIFY(select.next());
    QCOMPARE(select.value(0).toInt(), 1);
}

void tst_QSQLiteExResult::statementStaysPreparedAfterMismatch()
{
    QSqlQuery q = query();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)")));
    q.addBindValue(1);
    QVERIFY(!q.exec());
    // Binding by position replaces the first value and adds the second, so two values are there
    // for two placeholders. No second prepare is made: the failed exec must have left the
    // statement usable.
    q.bindValue(0, 1);
    q.bindValue(1, 2);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QCOMPARE(count(QStringLiteral("t")), 1);
}

// Each row has the SQL, whether prepare takes it, and the driver text and SQLite code expected if
// it does not. Code 21 is SQLite's misuse code and 1 its general error.
void tst_QSQLiteExResult::multipleStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("prepares");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("nativeCode");

    QTest::newRow("one statement") << "SELECT 1" << true << "" << "";
    // Blanks and line breaks behind the semicolon are no second statement.
    QTest::newRow("semicolon and blanks") << "SELECT 1;  \n\t" << true << "" << "";
    QTest::newRow("two statements") << "SELECT 1; SELECT 2" << false
                                    << "Unable to execute multiple statements at a time" << "21";
    QTest::newRow("sneaked delete") << "SELECT 1; DELETE FROM t" << false
                                    << "Unable to execute multiple statements at a time" << "21";
    // A comment is more than blanks, so it counts as further text and is refused, although it
    // would run nothing.
    QTest::newRow("comment after semicolon") << "SELECT 1; -- note" << false
                                             << "Unable to execute multiple statements at a time" << "21";
    QTest::newRow("syntax error") << "SELEC 1" << false << "Unable to execute statement" << "1";
}

void tst_QSQLiteExResult::multipleStatements()
{
    QFETCH(QString, sql);
    QFETCH(bool, prepares);

    // The row the DELETE case would remove. If that statement ever ran, the last count would be 0.
    QCOMPARE(run(QStringLiteral("INSERT INTO t (a) VALUES (1)")), QString());
    QSqlQuery q = query();
    QCOMPARE(q.prepare(sql), prepares);
    if (prepares) {
        QVERIFY(q.exec());
        QVERIFY(q.next());
        // The accepted rows of the table all select the number 1.
        QCOMPARE(q.value(0).toInt(), 1);
        return;
    }
    QTEST(q.lastError().driverText(), "driverText");
    QTEST(q.lastError().nativeErrorCode(), "nativeCode");
    QCOMPARE(q.lastError().type(), QSqlError::StatementError);
    // Unlike a placeholder mismatch, this error carries a database text.
    QVERIFY(!q.lastError().databaseText().isEmpty());
    // After a refused prepare there must be nothing left to run, not even the valid first
    // statement.
    QVERIFY(!q.exec());
    QCOMPARE(count(QStringLiteral("t")), 1);
}

void tst_QSQLiteExResult::insertResultState()
{
    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (id, a) VALUES (42, 'x')")));
    QVERIFY(q.isActive());
    QVERIFY(!q.isSelect());
    QCOMPARE(q.numRowsAffected(), 1);
    QCOMPARE(q.lastInsertId(), QVariant(qint64(42)));
    // -1 is Qt's answer for an unknown size; for an insert there are no rows to count.
    QCOMPARE(q.size(), -1);
    QVERIFY(q.record().isEmpty());
    QVERIFY(!q.next());

    // The table holds one row, so the select yields two: a copy of 'x' and the added 'y'. They get
    // the ids 43 and 44, and the last of them is reported.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (a) SELECT a FROM t UNION ALL SELECT 'y'")));
    QCOMPARE(q.numRowsAffected(), 2);
    QCOMPARE(q.lastInsertId(), QVariant(qint64(44)));

    QVERIFY(q.exec(QStringLiteral("UPDATE t SET b = 1")));
    // Rows 42, 43 and 44 all count, though b was NULL in each before.
    QCOMPARE(q.numRowsAffected(), 3);

    // Row id 0 reads as no id at all.
    QSqlQuery zero = query();
    QCOMPARE(run(QStringLiteral("CREATE TABLE z (id INTEGER PRIMARY KEY)")), QString());
    QVERIFY(zero.exec(QStringLiteral("INSERT INTO z (id) VALUES (0)")));
    QVERIFY(!zero.lastInsertId().isValid());
}

void tst_QSQLiteExResult::emptySelectResultState()
{
    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("SELECT id, a, id + 1 AS next_id FROM t")));
    // A select without rows is still a running select; being active does not mean that a row was
    // found.
    QVERIFY(q.isActive());
    QVERIFY(q.isSelect());
    QCOMPARE(q.size(), -1);
    QVERIFY(!q.next());

    // Read after next has failed: the columns have to be described even when no row ever came.
    const QSqlRecord record = q.record();
    QCOMPARE(record.count(), 3);
    QCOMPARE(record.field(0).type(), QVariant::Int);
    QCOMPARE(record.field(0).tableName(), QStringLiteral("t"));
    // No declared type and no row to look at.
    for (int i : {1, 2}) {
        // Field 1 is a column declared without a type, field 2 a computed value; with no row to
        // inspect, both stay undecided.
        QCOMPARE(record.field(i).type(), QVariant::Invalid);
        QCOMPARE(record.field(i).typeID(), -1);
    }
    QCOMPARE(record.fieldName(2), QStringLiteral("next_id"));
}

void tst_QSQLiteExResult::columnDescription()
{
    // Doubling a quote inside a quoted SQL name stands for one quote, so the third column is named
    // odd"name. The record further down is expected to give it with the quote removed.
    QCOMPARE(run(QStringLiteral("CREATE TABLE d (flag BOOLEAN, name VARCHAR(10), \"odd\"\"name\" INT)")), QString());
    QCOMPARE(run(QStringLiteral("INSERT INTO d VALUES (1, 'n', 3)")), QString());
    QCOMPARE(run(QStringLiteral("INSERT INTO t (a, b) VALUES (2.5, X'01')")), QString());

    QSqlQuery q = query();
    QVERIFY(q.exec(QStringLiteral("SELECT flag, name, \"odd\"\"name\" FROM d")));
    QVERIFY(q.next());
    const QSqlRecord record = q.record();
    QCOMPARE(record.field(0).type(), QVariant::Bool);
    QCOMPARE(q.value(0), QVariant(qint64(1))); // values still come as stored
    QCOMPARE(record.field(1).type(), QVariant::String);
    QCOMPARE(record.fieldName(2), QStringLiteral("oddname"));

    // Without a declared type the first row's storage class decides.
    QVERIFY(q.exec(QStringLiteral("SELECT a, b, 'x', 7 FROM t")));
    // The record is taken before next, so exec must already have looked at the first row to know
    // these types.
    const QSqlRecord byRow = q.record();
    QCOMPARE(byRow.field(0).type(), QVariant::Double);
    QCOMPARE(byRow.field(1).type(), QVariant::ByteArray);
    QCOMPARE(byRow.field(2).type(), QVariant::String);
    // The field is described as Int, whereas the value itself would be read as a 64-bit integer.
    QCOMPARE(byRow.field(3).type(), QVariant::Int);
}

// The policy travels as an int because a data column needs a type that Qt's meta type system
// knows.
void tst_QSQLiteExResult::precisionPolicy_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("high") << int(QSql::HighPrecision) << QVariant(-3.75);
    QTest::newRow("double") << int(QSql::LowPrecisionDouble) << QVariant(-3.75);
    // Cut towards zero: -3.75 gives -3. Rounding, whether down or to the nearest, would give -4,
    // so the negative sample tells the two apart.
    QTest::newRow("int32") << int(QSql::LowPrecisionInt32) << QVariant(-3);
    QTest::newRow("int64") << int(QSql::LowPrecisionInt64) << QVariant(qint64(-3));
}

void tst_QSQLiteExResult::precisionPolicy()
{
    QFETCH(int, policy);
    QFETCH(QVariant, expected);

    QCOMPARE(run(QStringLiteral("INSERT INTO t (a) VALUES (-3.75)")), QString());
    QSqlQuery q = query();
    q.setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy(policy));
    QVERIFY(q.exec(QStringLiteral("SELECT a FROM t")));
    QVERIFY(q.next());
    // Checked apart from the value because -3 as int and as 64-bit integer compare equal.
    QCOMPARE(q.value(0).userType(), expected.userType());
    QCOMPARE(q.value(0), expected);
}

void tst_QSQLiteExResult::scrollingAndSkippingRows()
{
    // The marker %1 stands twice and arg fills both, so row 2 has id 2 and the text r2.
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(run(QStringLiteral("INSERT INTO t (id, a) VALUES (%1, 'r%1')").arg(i)), QString());

    QSqlQuery scroll = query();
    QVERIFY(scroll.exec(QStringLiteral("SELECT a FROM t ORDER BY id")));
    // The size is unknown, so the end can be found only by reading through all rows; the steps
    // back afterwards need the rows kept.
    QVERIFY(scroll.last());
    QCOMPARE(scroll.value(0).toString(), QStringLiteral("r5"));
    QVERIFY(scroll.first());
    QCOMPARE(scroll.value(0).toString(), QStringLiteral("r1"));
    // Positions count from 0, so 2 is the third row. For five rows the last position is 4, and
    // seeking 5 fails below.
    QVERIFY(scroll.seek(2));
    QCOMPARE(scroll.value(0).toString(), QStringLiteral("r3"));
    QVERIFY(scroll.previous());
    QCOMPARE(scroll.value(0).toString(), QStringLiteral("r2"));
    QVERIFY(!scroll.seek(5));

    // Forward only, jumping over the pre-fetched first row and others.
    QSqlQuery forward = query();
    forward.setForwardOnly(true);
    QVERIFY(forward.exec(QStringLiteral("SELECT a FROM t ORDER BY id")));
    // Starting before the first row, a jump to position 3 has to pass three rows, the one fetched
    // by exec included. Forgetting that one would give r5 instead of r4.
    QVERIFY(forward.seek(3));
    QCOMPARE(forward.value(0).toString(), QStringLiteral("r4"));
    QVERIFY(forward.next());
    QCOMPARE(forward.value(0).toString(), QStringLiteral("r5"));
    QVERIFY(!forward.next());

    // Executing again starts from the first row.
    QVERIFY(forward.exec());
    // No SQL was passed to the second exec, so the exhausted statement had to be reset and run
    // again from its start.
    QVERIFY(forward.next());
    QCOMPARE(forward.value(0).toString(), QStringLiteral("r1"));
}

void tst_QSQLiteExResult::constraintErrorThenReExec()
{
    QCOMPARE(run(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY, code TEXT UNIQUE)")), QString());
    QSqlQuery q = query();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO u (code) VALUES (?)")));

    q.addBindValue(QStringLiteral("Z1"));
    QVERIFY(q.exec());
    // The same code a second time, so the UNIQUE rule stops the insert at run time, long after
    // prepare succeeded.
    q.bindValue(0, QStringLiteral("Z1"));
    QVERIFY(!q.exec());
    const QSqlError error = q.lastError();
    // The failure comes up while the statement is being run, hence a fetch error with type
    // ConnectionError. Callers that tell errors apart by type depend on this pairing.
    QCOMPARE(error.driverText(), QStringLiteral("Unable to fetch row"));
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    // 19 is SQLite's code for a violated constraint.
    QCOMPARE(error.nativeErrorCode(), QStringLiteral("19"));
    QVERIFY2(error.databaseText().contains(QStringLiteral("UNIQUE")), qPrintable(error.databaseText()));
    QVERIFY(!q.isActive());
    QVERIFY(!q.isSelect());

    q.bindValue(0, QStringLiteral("Z2"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // A successful run has to clear the earlier error, or callers that look at lastError would see
    // a failure that is over.
    QVERIFY(!q.lastError().isValid());
    QVERIFY(q.isActive());
    QCOMPARE(count(QStringLiteral("u")), 2);
}

void tst_QSQLiteExResult::execBatchRunsEveryRow()
{
    QSqlQuery q = query();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (:a, :b)")));
    // One list per placeholder, read across: row i takes element i of both lists. The null string
    // in the middle must arrive as NULL in the second row.
    const QVariantList as{1, 2, 3};
    const QVariantList bs{QStringLiteral("x"), QString(), QStringLiteral("z")};
    q.bindValue(QStringLiteral(":a"), as);
    q.bindValue(QStringLiteral(":b"), bs);
    QVERIFY2(q.execBatch(), qPrintable(q.lastError().text()));

    // The lists must still be bound afterwards, not the single values of the last row.
    QCOMPARE(q.boundValue(QStringLiteral(":a")).toList(), as);
    QCOMPARE(q.boundValue(QStringLiteral(":b")).toList(), bs);

    QSqlQuery read = query();
    QVERIFY(read.exec(QStringLiteral("SELECT a, quote(b) FROM t ORDER BY id")));
    const QStringList expected{"1 'x'", "2 NULL", "3 'z'"};
    for (const QString &row : expected) {
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toString() + QLatin1Char(' ') + read.value(1).toString(), row);
    }
    QVERIFY(!read.next());

    // Qt names positional values internally, so they take part as well.
    QSqlQuery positional = query();
    QVERIFY(positional.prepare(QStringLiteral("INSERT INTO t (a) VALUES (?)")));
    positional.addBindValue(as);
    QVERIFY2(positional.execBatch(), qPrintable(positional.lastError().text()));
    // Three rows from the named batch and three from this one.
    QCOMPARE(count(QStringLiteral("t")), 6);
}

void tst_QSQLiteExResult::execBatchRefusesShortLists()
{
    QSqlQuery q = query();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (:a, :b)")));
    q.bindValue(QStringLiteral(":a"), QVariantList{1, 2, 3});
    // The third row would have no value for b. The lengths are compared before the first row is
    // inserted, so the table stays empty instead of holding two rows.
    q.bindValue(QStringLiteral(":b"), QVariantList{4, 5});
    QVERIFY(!q.execBatch());
    QCOMPARE(q.lastError().driverText(), QStringLiteral("Parameter count mismatch"));
    QCOMPARE(count(QStringLiteral("t")), 0);

    QSqlQuery none = query();
    QVERIFY(none.prepare(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
    // Without a bound list there is nothing to take the number of rows from, so the batch fails.
    QVERIFY(!none.execBatch());
}

void tst_QSQLiteExResult::execBatchStopsAtFirstFailure()
{
    QCOMPARE(run(QStringLiteral("CREATE TABLE u (code TEXT UNIQUE)")), QString());
    QSqlQuery q = query();
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO u (code) VALUES (:c)")));
    // The second "a" breaks the UNIQUE rule and "b" is not tried any more. One row remains: going
    // on would leave two, undoing the batch would leave none.
    q.bindValue(QStringLiteral(":c"), QVariantList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(!q.execBatch());
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("19"));
    QCOMPARE(count(QStringLiteral("u")), 1);
}

// Starts a plain QCoreApplication; the SQL classes need no display.
QTEST_GUILESS_MAIN(tst_QSQLiteExResult)
#include "tst_QSQLiteExResult.moc"
