/*
 * Drives the QVAULTDB Qt SQL driver through real database files and compares what it reports,
 * reads back and leaves on disk with fixed expectations. Files that need the stock driver, or a
 * writer apart from the connection under test, come from writeCanaryFile(), which runs a helper
 * process. The other tests open VaultConnection objects in this process and query them through
 * run() and firstValue(). Connections sit in blocks of their own where a later step compares file
 * bytes or opens the same file again, so that they are closed by then.
 */
#include "LockHolder.h"
#include "VaultPaths.h"
#include "VaultTestUtil.h"

#include <QtTest>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

// QSignalSpy keeps signal arguments as QVariant, so the enum has to be a known metatype.
// notifications() also registers it at run time before it builds its spy.
Q_DECLARE_METATYPE(QSqlDriver::NotificationSource)

namespace {

// Two of the wrong passwords tried below are near misses of this text, so they have to change with
// it.
const QString kPassword = QStringLiteral("s3cret");
const QString kCanary = QStringLiteral("CANARY-7f3e-zone-alarm");
// Some SELECT statements below spell this name out as canary_table; both must stay the same.
const QString kTable = QStringLiteral("canary_table");

// Returns true only when the writer ended normally with exit code 0; by then its process is gone
// and no longer holds the file. The target must not contain the table yet, or the writer's CREATE
// TABLE fails.
bool writeCanaryFile(const QString &driver, const QString &path, const QString &password)
{
    QProcess writer;
    writer.start(VaultPaths::sqlWriter(), {driver, path, password, kTable, kCanary});
    // A program that could not be started ends here too, since waitForFinished() returns false for
    // it. After a time-out the QProcess destructor kills the child.
    if (!writer.waitForFinished(30000))
        return false;
    // After a crash the exit code means nothing, so the exit status is tested first.
    if (writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        qWarning() << "writer failed:" << writer.readAllStandardError();
        return false;
    }
    return true;
}

// An unreadable file gives the same empty array as an empty one. The size check in
// fileWrittenWithPasswordIsKeyed() keeps its searches for absent text from passing on that.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first column of the first row. A failed statement and an empty result both give an
// invalid QVariant, which toInt() turns into 0 and toString() into an empty text.
QVariant firstValue(const VaultConnection &c, const QString &sql)
{
    QSqlQuery q(c.db());
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls init() before each test and
// each data row. A slot ending in _data only fills the table for the test of the same name.
class tst_QSQLiteExDriver : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pluginIsFoundWithItsMetadata();
    void fileWrittenWithPasswordIsKeyed();
    void rightPasswordReadsBackWrongOneFailsAtOpen();
    void lockedFileProvesNoKey();
    void emptyPasswordNeverCreatesAnUnkeyedFile();
    void fileOfAnEarlierBuildOpensAndReads();
    void openFailures_data();
    void openFailures();
    void reopenClosesFirstConnectionAndItsStatements();

    void busyTimeoutOption_data();
    void busyTimeoutOption();
    void readOnlyAndUriOptions();
    void regexpFunction_data();
    void regexpFunction();
    void regexpIsOffByDefault();

    void transactions();
    void transactionErrors();
    void tableLists_data();
    void tableLists();
    void recordAndPrimaryIndex();
    void recordWithSchemaPrefix();
    void schemaPrefixCannotChangeTheStatement();
    void escapeIdentifier_data();
    void escapeIdentifier();
    void notifications();
    void closedDriverAnswersEmpty();

private:
    // Builds a path without creating anything. It needs the folder that init() sets up.
    QString dbPath(const QString &name = QStringLiteral("vault.db")) const { return m_dir->filePath(name); }

    // Replaced before each test, which deletes the previous folder with its files, so tests can
    // reuse names such as vault.db.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_QSQLiteExDriver::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_QSQLiteExDriver::pluginIsFoundWithItsMetadata()
{
    QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QVAULTDB")));

    const QString pluginDir = VaultPaths::pluginDir() + QStringLiteral("/sqldrivers");
    const QStringList files = QDir(pluginDir).entryList({QStringLiteral("*qvaultdbd*")}, QDir::Files);
    // A mismatch leaves the test at once, so files.first() below is never called on an empty list.
    // Two matches would leave it open which library is being tested.
    QCOMPARE(files.size(), 1);

    QPluginLoader loader(pluginDir + QLatin1Char('/') + files.first());
    // The metadata is read without loading the library; instance() further down does the loading.
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QSqlDriverFactoryInterface"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("QSqliteDriverPluginEx"));
    QCOMPARE(meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray(),
             QJsonArray({QStringLiteral("QVAULTDB")}));

    auto *plugin = qobject_cast<QSqlDriverPlugin *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    // The caller owns what create() returns, hence the scoped pointer.
    QScopedPointer<QSqlDriver> driver(plugin->create(QStringLiteral("QVAULTDB")));
    QVERIFY(driver);
    QCOMPARE(driver->dbmsType(), QSqlDriver::SQLite);
    QVERIFY(!driver->isOpen());
    // The key is matched with its case, and the stock driver's name is refused, so the plugin
    // cannot take the place of QSQLITE.
    QVERIFY(!plugin->create(QStringLiteral("qvaultdb")));
    QVERIFY(!plugin->create(QStringLiteral("QSQLITE")));
}

// The plain file is the control for the keyed one: it proves that the searches do find the header,
// the canary and the table name where they are stored readable.
void tst_QSQLiteExDriver::fileWrittenWithPasswordIsKeyed()
{
    const QString keyed = dbPath(QStringLiteral("keyed.db"));
    const QString plain = dbPath(QStringLiteral("plain.db"));
    QVERIFY(writeCanaryFile(QStringLiteral("QVAULTDB"), keyed, kPassword));
    // The stock driver gets the password as well, so the driver is the only difference between the
    // two files.
    QVERIFY(writeCanaryFile(QStringLiteral("QSQLITE"), plain, kPassword));

    // The same steps through the stock driver leave everything readable...
    const QByteArray plainBytes = fileBytes(plain);
    // The length is given because the SQLite header text includes its closing zero byte: 15
    // characters and the zero make 16.
    QVERIFY(plainBytes.startsWith(QByteArray("SQLite format 3\0", 16)));
    QVERIFY(plainBytes.contains(kCanary.toUtf8()));
    QVERIFY(plainBytes.contains(kTable.toUtf8()));

    // ...the keyed driver leaves nothing of it in the file.
    const QByteArray keyedBytes = fileBytes(keyed);
    // Guards the three searches that follow, which an empty or unreadable file would pass.
    QVERIFY(keyedBytes.size() >= 1024);
    QVERIFY(!keyedBytes.contains("SQLite format 3"));
    QVERIFY(!keyedBytes.contains(kCanary.toUtf8()));
    QVERIFY(!keyedBytes.contains(kTable.toUtf8()));

    // Without the tool the test is reported as skipped, but the byte checks above have run by then
    // and would have failed it first.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        QSKIP("the sqlite3 command-line tool is not installed");
    // Gives the caller rows and error text in one array, because the plain file is judged by a row
    // and the keyed one by the message.
    auto runTool = [&](const QString &file, QByteArray *out) {
        QProcess p;
        p.start(tool, {file, QStringLiteral("SELECT name FROM sqlite_master;")});
        p.waitForFinished(30000);
        *out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QByteArray output;
    QVERIFY(runTool(plain, &output));
    QVERIFY(output.contains(kTable.toUtf8()));
    QVERIFY(!runTool(keyed, &output));
    QVERIFY2(output.contains("not a database"), output.constData());
}

// The password is checked while opening, so a wrong one shows there and not at the first query.
void tst_QSQLiteExDriver::rightPasswordReadsBackWrongOneFailsAtOpen()
{
    const QString keyed = dbPath();
    QVERIFY(writeCanaryFile(QStringLiteral("QVAULTDB"), keyed, kPassword));
    const QByteArray before = fileBytes(keyed);

    {
        VaultConnection right(keyed, kPassword);
        QVERIFY(right.opened());
        QCOMPARE(firstValue(right, QStringLiteral("SELECT note FROM canary_table")).toString(), kCanary);
        QVERIFY(right.db().driver()->handle().isValid());
        // Callers that want the native SQLite handle recognise it by this type name.
        QCOMPARE(right.db().driver()->handle().typeName(), "sqlite3*");
    }
    // A shortened password, a change of case and an unrelated word. The first two would pass if
    // only a prefix counted or case were ignored.
    for (const QString &wrong : {QStringLiteral("s3cre"), QStringLiteral("S3CRET"), QStringLiteral("wrong")}) {
        VaultConnection bad(keyed, wrong);
        QVERIFY(!bad.opened());
        const QSqlError error = bad.db().lastError();
        QCOMPARE(error.driverText(), QStringLiteral("Error opening database by key"));
        QCOMPARE(error.type(), QSqlError::ConnectionError);
        // The driver text tells a wrong key from other failures; the native code is 0 here and in
        // openFailures() alike.
        QCOMPARE(error.nativeErrorCode(), QStringLiteral("0"));
        QVERIFY(bad.db().isOpenError());
        QVERIFY(!bad.db().isOpen());
    }
    // Neither the successful reading nor the three refused passwords may have written to the file.
    QCOMPARE(fileBytes(keyed), before);

    // A file of the stock driver does not fit any key either.
    const QString plain = dbPath(QStringLiteral("plain.db"));
    QVERIFY(writeCanaryFile(QStringLiteral("QSQLITE"), plain, QString()));
    VaultConnection onPlain(plain, kPassword);
    QVERIFY(!onPlain.opened());
    QCOMPARE(onPlain.db().lastError().driverText(), QStringLiteral("Error opening database by key"));
}

// While another process holds the file's write lock the key check cannot read
// the file: no password may pass for it, the wrong one least of all.
void tst_QSQLiteExDriver::lockedFileProvesNoKey()
{
    const QString keyed = dbPath();
    QVERIFY(writeCanaryFile(QStringLiteral("QVAULTDB"), keyed, kPassword));
    // Replaces the default wait of 5000 ms, so that the attempts on the locked file give up
    // quickly.
    const QString shortWait = QStringLiteral("QSQLITE3_BUSY_TIMEOUT=100");
    {
        LockHolder holder(VaultPaths::lockHolder(), QStringLiteral("QVAULTDB"), keyed, kPassword,
                          VaultPaths::pluginDir());
        QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
        // Both passwords must get the same answer: a lock says nothing about the key, so the right
        // one is not confirmed and the wrong one is not reported as a key error.
        for (const QString &password : {QStringLiteral("wrong"), kPassword}) {
            VaultConnection locked(keyed, password, shortWait);
            QVERIFY(!locked.opened());
            const QSqlError error = locked.db().lastError();
            QCOMPARE(error.driverText(), QStringLiteral("database is locked"));
            QCOMPARE(error.type(), QSqlError::ConnectionError);
            QVERIFY(!locked.db().isOpen());
        }
    }
    // With the lock gone the same two passwords are told apart again, which shows that the
    // failures above came from the lock.
    VaultConnection wrong(keyed, QStringLiteral("wrong"), shortWait);
    QVERIFY(!wrong.opened());
    QCOMPARE(wrong.db().lastError().driverText(), QStringLiteral("Error opening database by key"));
    VaultConnection right(keyed, kPassword, shortWait);
    QVERIFY(right.opened());
    QCOMPARE(firstValue(right, QStringLiteral("SELECT note FROM canary_table")).toString(), kCanary);
}

// Opening without a password has to fail even where no file exists yet, or the first write could
// store its data readable.
void tst_QSQLiteExDriver::emptyPasswordNeverCreatesAnUnkeyedFile()
{
    const QString path = dbPath();
    VaultConnection empty(path, QString());
    QVERIFY(!empty.opened());
    QCOMPARE(empty.db().lastError().driverText(), QStringLiteral("Error opening database by key"));
    QVERIFY(empty.db().isOpenError());
    // QFileInfo::size() is 0 for a missing file too, so this accepts both no file and an empty
    // one.
    QCOMPARE(QFileInfo(path).size(), 0);
}

// A file written by an earlier build of this driver (table t: id 1 to 300,
// name "row <id>", value id * 7): what a connection sets at opening must never
// change what it reads or writes.
void tst_QSQLiteExDriver::fileOfAnEarlierBuildOpensAndReads()
{
    const QString path = dbPath(QStringLiteral("earlier.db"));
    // The test writes to the file further down, so it works on a copy. QFile::copy() does not
    // overwrite; the fresh folder makes sure that the target is free.
    QVERIFY(QFile::copy(QStringLiteral(QVAULT_DATA_DIR "/written-before.db"), path));
    // The copy takes over the permissions of its source, and a read-only source would make the
    // later INSERT fail.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString key = QStringLiteral("bench key");
    const QByteArray before = fileBytes(path);
    {
        VaultConnection earlier(path, key);
        QVERIFY(earlier.opened());
        QCOMPARE(firstValue(earlier, QStringLiteral("SELECT count(*) FROM t")).toInt(), 300);
        // The ids add up to 300 * 301 / 2 = 45150, and 7 times that is 316050.
        QCOMPARE(firstValue(earlier, QStringLiteral("SELECT sum(value) FROM t")).toInt(), 7 * 300 * 301 / 2);
        QCOMPARE(firstValue(earlier, QStringLiteral("SELECT name FROM t WHERE id = 300")).toString(),
                 QStringLiteral("row 300"));
        // Deciphered pages stay in a page cache larger than SQLite's own default.
        QCOMPARE(firstValue(earlier, QStringLiteral("PRAGMA cache_size")).toInt(), -8192);
    }
    // The block has closed the connection, so anything it wrote on opening, reading or closing
    // would show in this comparison.
    QCOMPARE(fileBytes(path), before);

    VaultConnection wrong(path, kPassword);
    QVERIFY(!wrong.opened());
    QCOMPARE(wrong.db().lastError().driverText(), QStringLiteral("Error opening database by key"));

    // Written to again, it reads back under the same key and nothing else.
    {
        VaultConnection writer(path, key);
        // run() answers with the error text, so an empty string stands for success. The value 2107
        // is 301 * 7, in line with the other rows.
        QCOMPARE(writer.run(QStringLiteral("INSERT INTO t (id, name, value) VALUES (301, 'row 301', 2107)")),
                 QString());
    }
    VaultConnection again(path, key);
    QVERIFY(again.opened());
    QCOMPARE(firstValue(again, QStringLiteral("SELECT count(*) FROM t")).toInt(), 301);
    QVERIFY(!fileBytes(path).contains("row 301"));
}

void tst_QSQLiteExDriver::openFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("options");

    QTest::newRow("missing folder") << "no/such/folder/x.db" << "";
    // SQLite does not create a file that it opens read-only, so a missing one is an error.
    QTest::newRow("read-only on a missing file") << "missing.db" << "QSQLITE3_OPEN_READONLY";
}

// Both rows fail on the file itself, before the password matters. The driver text shows this: it
// lacks the words "by key" that a refused password adds.
void tst_QSQLiteExDriver::openFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, options);

    VaultConnection c(dbPath(relativePath), kPassword, options);
    QVERIFY(!c.opened());
    const QSqlError error = c.db().lastError();
    QCOMPARE(error.driverText(), QStringLiteral("Error opening database"));
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    QCOMPARE(error.nativeErrorCode(), QStringLiteral("0"));
    QVERIFY(!error.databaseText().isEmpty());
    QVERIFY(c.db().isOpenError());
    // A failed opening must not leave a new file behind.
    QVERIFY(!QFile::exists(dbPath(relativePath)));
}

// Opens a second file on a driver that is still open, with no close() in between, and checks that
// nothing of the first connection stays usable.
void tst_QSQLiteExDriver::reopenClosesFirstConnectionAndItsStatements()
{
    VaultConnection c(dbPath(QStringLiteral("first.db")));
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE first_only (a)")), QString());

    // Copies of a QSqlDatabase share one driver, so opening through this copy also changes the
    // connection that c refers to.
    QSqlDatabase db = c.db();
    QSqlQuery prepared(db);
    QVERIFY(prepared.prepare(QStringLiteral("SELECT count(*) FROM first_only")));
    QSqlQuery preparedWithValue(db);
    QVERIFY(preparedWithValue.prepare(QStringLiteral("SELECT ?")));
    preparedWithValue.addBindValue(1);

    db.setDatabaseName(dbPath(QStringLiteral("second.db")));
    // setDatabaseName() only stores the name; this call makes the switch. The arguments are name,
    // user, password, host, port and options, of which only name and password are filled in.
    QVERIFY(db.driver()->open(db.databaseName(), QString(), kPassword, QString(), 0, QString()));
    QVERIFY(!db.tables().contains(QStringLiteral("first_only")));

    // The statements of the first connection are gone with it.
    QVERIFY(!prepared.exec());
    QCOMPARE(prepared.lastError().driverText(), QStringLiteral("Unable to fetch row"));
    QCOMPARE(prepared.lastError().databaseText(), QStringLiteral("No query"));
    QVERIFY(!preparedWithValue.exec());
    // With one value bound and no statement left to take it, the failure shows as a count mismatch
    // instead of a missing query.
    QCOMPARE(preparedWithValue.lastError().driverText(), QStringLiteral("Parameter count mismatch"));
}

// The default is 5000 ms. A value that is not a number, or a name in the wrong case, leaves it in
// force and does not make the opening fail.
void tst_QSQLiteExDriver::busyTimeoutOption_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("busyTimeout");

    QTest::newRow("default") << "" << 5000;
    QTest::newRow("set with blanks") << "QSQLITE3_BUSY_TIMEOUT = 200" << 200;
    QTest::newRow("not a number") << "QSQLITE3_BUSY_TIMEOUT=fast" << 5000;
    QTest::newRow("lower case name") << "qsqlite3_busy_timeout=200" << 5000;
}

void tst_QSQLiteExDriver::busyTimeoutOption()
{
    QFETCH(QString, options);
    VaultConnection c(dbPath(), kPassword, options);
    QVERIFY(c.opened());
    // Asks SQLite for the value in force, so this covers the whole way from option text to open
    // connection.
    QTEST(firstValue(c, QStringLiteral("PRAGMA busy_timeout")).toInt(), "busyTimeout");
}

void tst_QSQLiteExDriver::readOnlyAndUriOptions()
{
    const QString path = dbPath();
    {
        // Relies on the helper's default password being the same as kPassword, which both later
        // connections use on this file.
        VaultConnection writer(path);
        QVERIFY(writer.opened());
        QCOMPARE(writer.run(QStringLiteral("CREATE TABLE t (a)")), QString());
        QCOMPARE(writer.run(QStringLiteral("INSERT INTO t VALUES (1)")), QString());
    }
    {
        VaultConnection reader(path, kPassword, QStringLiteral("QSQLITE3_OPEN_READONLY"));
        QVERIFY(reader.opened());
        QCOMPARE(firstValue(reader, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        QVERIFY(!reader.run(QStringLiteral("INSERT INTO t VALUES (2)")).isEmpty());
    }
    {
        // SQLite reads parameters such as mode=ro only from names that it treats as URIs, which
        // QSQLITE3_OPEN_URI asks for. Read-only access thus comes from the name here and not from
        // an option.
        const QString uri = QUrl::fromLocalFile(path).toString() + QStringLiteral("?mode=ro");
        VaultConnection byUri(uri, kPassword, QStringLiteral("QSQLITE3_OPEN_URI"));
        QVERIFY(byUri.opened());
        QCOMPARE(firstValue(byUri, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        QVERIFY(!byUri.run(QStringLiteral("INSERT INTO t VALUES (2)")).isEmpty());
    }
}

// The match column holds what SQL gets back, 1 or 0. An invalid pattern counts as no match and
// does not fail the statement.
void tst_QSQLiteExDriver::regexpFunction_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("match");

    QTest::newRow("inside") << "QSQLITE3_ENABLE_REGEXP" << "abc" << "b" << 1;
    QTest::newRow("anchored") << "QSQLITE3_ENABLE_REGEXP" << "abc" << "^b" << 0;
    QTest::newRow("invalid pattern") << "QSQLITE3_ENABLE_REGEXP" << "abc" << "(" << 0;
    QTest::newRow("unicode") << "QSQLITE3_ENABLE_REGEXP" << QString::fromUtf8("Zone Größe") << QString::fromUtf8("öße$") << 1;
    QTest::newRow("cache 1") << "QSQLITE3_ENABLE_REGEXP=1" << "abc" << "c$" << 1;
    // Size 0 does not switch the function off; the option parser keeps its default of 25.
    QTest::newRow("cache 0") << "QSQLITE3_ENABLE_REGEXP=0" << "abc" << "x" << 0;
}

void tst_QSQLiteExDriver::regexpFunction()
{
    QFETCH(QString, options);
    QFETCH(QString, subject);
    QFETCH(QString, pattern);
    QFETCH(int, match);

    VaultConnection c(dbPath(), kPassword, options);
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE s (v TEXT)")), QString());
    // Several rows and patterns go through the cache, a pattern evicted and compiled again.
    QSqlQuery insert(c.db());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO s VALUES (?)")));
    // Equal rows must give equal answers, whether the pattern was compiled just now or came from
    // the cache.
    for (int i = 0; i < 3; ++i) {
        insert.addBindValue(subject);
        QVERIFY(insert.exec());
    }

    // SQLite turns "v REGEXP p" into regexp(p, v), so the function gets the pattern first and the
    // subject second. Both spellings must agree.
    for (const QString &sql : {QStringLiteral("SELECT regexp(:p, v), regexp('zz', v) FROM s"),
                               QStringLiteral("SELECT v REGEXP :p, v REGEXP 'zz' FROM s")}) {
        QSqlQuery q(c.db());
        QVERIFY(q.prepare(sql));
        q.bindValue(QStringLiteral(":p"), pattern);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        int rows = 0;
        while (q.next()) {
            ++rows;
            QCOMPARE(q.value(0).toInt(), match);
            QCOMPARE(q.value(1).toInt(), 0);
        }
        // The comparisons above sit inside the loop and would all be passed over on an empty
        // result, so the rows are counted.
        QCOMPARE(rows, 3);
    }
}

// With the function not registered, SQLite's own error names it. A cache size that is not a number
// leaves it off, unlike size 0.
void tst_QSQLiteExDriver::regexpIsOffByDefault()
{
    for (const QString &options : {QString(), QStringLiteral("QSQLITE3_ENABLE_REGEXP=many")}) {
        VaultConnection c(dbPath(), kPassword, options);
        QVERIFY(c.opened());
        QVERIFY(c.run(QStringLiteral("SELECT 'abc' REGEXP 'b'")).contains(QStringLiteral("regexp"), Qt::CaseInsensitive));
    }
}

void tst_QSQLiteExDriver::transactions()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QSqlDatabase db = c.db();
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE t (a)")), QString());

    // If the rollback had no effect, the first count would be 1 and not 0.
    QVERIFY(db.transaction());
    QCOMPARE(c.run(QStringLiteral("INSERT INTO t VALUES (1)")), QString());
    QVERIFY(db.rollback());
    QCOMPARE(firstValue(c, QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);

    QVERIFY(db.transaction());
    QCOMPARE(c.run(QStringLiteral("INSERT INTO t VALUES (2)")), QString());
    QVERIFY(db.commit());
    QCOMPARE(firstValue(c, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

// SQLite refuses COMMIT and ROLLBACK while no transaction is open, and a BEGIN inside another, so
// these errors need no damaged file or lock.
void tst_QSQLiteExDriver::transactionErrors()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QSqlDriver *driver = c.db().driver();

    QVERIFY(!driver->commitTransaction());
    QCOMPARE(driver->lastError().driverText(), QStringLiteral("Unable to commit transaction"));
    QCOMPARE(driver->lastError().type(), QSqlError::TransactionError);
    QVERIFY(driver->lastError().nativeErrorCode().isEmpty());
    QVERIFY(!driver->lastError().databaseText().isEmpty());

    QVERIFY(!driver->rollbackTransaction());
    QCOMPARE(driver->lastError().driverText(), QStringLiteral("Unable to rollback transaction"));

    QVERIFY(driver->beginTransaction());
    // Transactions do not nest. The refused second begin leaves the first one open, so the
    // rollback below still succeeds.
    QVERIFY(!driver->beginTransaction());
    QCOMPARE(driver->lastError().driverText(), QStringLiteral("Unable to begin transaction"));
    QVERIFY(driver->rollbackTransaction());
}

// Lists are compared in order: names follow their creation in tableLists(), with sqlite_master
// last. The temporary table scratch counts as a table, while the index loop_id appears nowhere.
void tst_QSQLiteExDriver::tableLists_data()
{
    // An int column can also carry Tables combined with Views, which has no enumerator of its own.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("tables") << int(QSql::Tables) << QStringList{"zone", "loop", "scratch"};
    QTest::newRow("views") << int(QSql::Views) << QStringList{"zone_view"};
    QTest::newRow("system") << int(QSql::SystemTables) << QStringList{"sqlite_master"};
    QTest::newRow("all") << int(QSql::AllTables)
                         << QStringList{"zone", "loop", "zone_view", "scratch", "sqlite_master"};
    QTest::newRow("tables and views")
        << int(QSql::Tables | QSql::Views) << QStringList{"zone", "loop", "zone_view", "scratch"};
}

void tst_QSQLiteExDriver::tableLists()
{
    QFETCH(int, type);
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    for (const char *sql : {"CREATE TABLE zone (id INTEGER PRIMARY KEY)", "CREATE TABLE loop (id)",
                            "CREATE VIEW zone_view AS SELECT id FROM zone", "CREATE TEMP TABLE scratch (x)",
                            "CREATE INDEX loop_id ON loop (id)"})
        QCOMPARE(c.run(QString::fromLatin1(sql)), QString());

    QTEST(c.db().driver()->tables(QSql::TableType(type)), "expected");
}

void tst_QSQLiteExDriver::recordAndPrimaryIndex()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral(
                 "CREATE TABLE zone (id INTEGER PRIMARY KEY, code INT NOT NULL DEFAULT 7, "
                 "name VARCHAR(10) DEFAULT 'it''s', flag BOOLEAN, ratio REAL, data BLOB, "
                 "amount NUMERIC(8,2), note)")), QString());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE pair (a INT, b TEXT, c INT, PRIMARY KEY (b, a))")), QString());

    struct Expected { const char *name; QVariant::Type type; bool required; QString defaultValue; };
    // A length or scale in parentheses does not disturb the type: VARCHAR(10) gives String and
    // NUMERIC(8,2) gives Double. A column without a type is a String. Of the default 'it''s' only
    // the outer quotes are removed; the doubled one inside stays.
    const QVector<Expected> expected = {
        {"id", QVariant::Int, false, QString()},
        {"code", QVariant::Int, true, QStringLiteral("7")},
        {"name", QVariant::String, false, QStringLiteral("it''s")},
        {"flag", QVariant::Bool, false, QString()},
        {"ratio", QVariant::Double, false, QString()},
        {"data", QVariant::ByteArray, false, QString()},
        {"amount", QVariant::Double, false, QString()},
        {"note", QVariant::String, false, QString()},
    };

    // The quoted spelling must lead to the same record, with the quotes gone from the fields'
    // table name.
    for (const QString &tableName : {QStringLiteral("zone"), QStringLiteral("\"zone\"")}) {
        const QSqlRecord record = c.db().record(tableName);
        QCOMPARE(record.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QSqlField field = record.field(i);
            QCOMPARE(field.name(), QString::fromLatin1(expected.at(i).name));
            QCOMPARE(field.type(), expected.at(i).type);
            QCOMPARE(field.requiredStatus() == QSqlField::Required, expected.at(i).required);
            QCOMPARE(field.defaultValue().toString(), expected.at(i).defaultValue);
            QCOMPARE(field.tableName(), QStringLiteral("zone"));
            QCOMPARE(field.isAutoValue(), i == 0);
        }
    }

    const QSqlIndex zoneKey = c.db().primaryIndex(QStringLiteral("zone"));
    QCOMPARE(zoneKey.count(), 1);
    QCOMPARE(zoneKey.fieldName(0), QStringLiteral("id"));
    QVERIFY(zoneKey.field(0).isAutoValue());

    // Only INTEGER PRIMARY KEY is the row id; INT PRIMARY KEY is not auto-valued.
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE other (id INT PRIMARY KEY)")), QString());
    QVERIFY(!c.db().primaryIndex(QStringLiteral("other")).field(0).isAutoValue());

    // The key is declared as (b, a) but reported in the column order of the table, so a comes
    // first.
    const QSqlIndex pairKey = c.db().primaryIndex(QStringLiteral("pair"));
    QCOMPARE(pairKey.count(), 2);
    QCOMPARE(pairKey.fieldName(0), QStringLiteral("a"));
    QCOMPARE(pairKey.fieldName(1), QStringLiteral("b"));

    QVERIFY(c.db().record(QStringLiteral("no_such_table")).isEmpty());
}

// The prefix selects the schema: scratch is found under temp and not under main. Fields keep the
// prefix in their table name as it was passed.
void tst_QSQLiteExDriver::recordWithSchemaPrefix()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral("CREATE TEMP TABLE scratch (id INTEGER PRIMARY KEY, v TEXT)")), QString());

    const QSqlRecord record = c.db().record(QStringLiteral("temp.scratch"));
    QCOMPARE(record.count(), 2);
    QCOMPARE(record.field(1).tableName(), QStringLiteral("temp.scratch"));
    QCOMPARE(c.db().primaryIndex(QStringLiteral("temp.scratch")).count(), 1);
    QVERIFY(c.db().record(QStringLiteral("main.scratch")).isEmpty());
}

void tst_QSQLiteExDriver::schemaPrefixCannotChangeTheStatement()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE x (a)")), QString());

    QVERIFY(c.db().record(QStringLiteral("writable_schema=1 --.x")).isEmpty());
    QCOMPARE(firstValue(c, QStringLiteral("PRAGMA writable_schema")).toInt(), 0);
}

// Parts around a dot are quoted separately, and a quote inside is doubled: zo"ne becomes "zo""ne".
// A name with a quote at either end comes back unchanged.
void tst_QSQLiteExDriver::escapeIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "zone" << "\"zone\"";
    QTest::newRow("quote inside") << "zo\"ne" << "\"zo\"\"ne\"";
    QTest::newRow("schema and table") << "main.zone" << "\"main\".\"zone\"";
    QTest::newRow("already quoted") << "\"zone\"" << "\"zone\"";
    QTest::newRow("ends with a quote") << "zone\"" << "zone\"";
    QTest::newRow("starts with a quote") << "\"zone" << "\"zone";
}

void tst_QSQLiteExDriver::escapeIdentifier()
{
    QFETCH(QString, identifier);
    VaultConnection c(dbPath());
    for (auto type : {QSqlDriver::TableName, QSqlDriver::FieldName})
        QTEST(c.db().driver()->escapeIdentifier(identifier, type), "escaped");
}

void tst_QSQLiteExDriver::notifications()
{
    qRegisterMetaType<QSqlDriver::NotificationSource>();
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QSqlDriver *driver = c.db().driver();
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE watched (id INTEGER PRIMARY KEY, v)")), QString());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE quiet (id INTEGER PRIMARY KEY, v)")), QString());

    // The signal is overloaded, so qOverload picks the form that carries source and payload.
    QSignalSpy spy(driver, qOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>(
                               &QSqlDriver::notification));
    QVERIFY(driver->subscribeToNotification(QStringLiteral("watched")));
    // The expected warning must be announced before the call that prints it; the test fails if it
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, "Already subscribing to 'watched'.");
    QVERIFY(!driver->subscribeToNotification(QStringLiteral("watched")));
    QCOMPARE(driver->subscribedToNotifications(), QStringList{QStringLiteral("watched")});

    // Goes first, so that a change wrongly reported for quiet would spoil the count or the table
    // name checked below.
    QCOMPARE(c.run(QStringLiteral("INSERT INTO quiet (id, v) VALUES (5, 1)")), QString());
    QCOMPARE(c.run(QStringLiteral("INSERT INTO watched (id, v) VALUES (41, 1)")), QString());
    // The hook only queues: nothing is emitted from inside SQLite.
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("watched"));
    QCOMPARE(spy.at(0).at(1).value<QSqlDriver::NotificationSource>(), QSqlDriver::UnknownSource);
    // The payload is the row id, which for an INTEGER PRIMARY KEY is the id column itself: 41.
    QCOMPARE(spy.at(0).at(2), QVariant(qint64(41)));

    // The table holds one row, so the update adds exactly one signal.
    QCOMPARE(c.run(QStringLiteral("UPDATE watched SET v = 2")), QString());
    QTRY_COMPARE(spy.count(), 2);

    QVERIFY(driver->unsubscribeFromNotification(QStringLiteral("watched")));
    QTest::ignoreMessage(QtWarningMsg, "Not subscribed to 'watched'.");
    QVERIFY(!driver->unsubscribeFromNotification(QStringLiteral("watched")));
    QCOMPARE(c.run(QStringLiteral("DELETE FROM watched")), QString());
    // A queued signal needs the event loop to arrive, so the loop runs for a while before the
    // count is taken as final.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 2);
}

void tst_QSQLiteExDriver::closedDriverAnswersEmpty()
{
    VaultConnection c(dbPath());
    QVERIFY(c.opened());
    QCOMPARE(c.run(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")), QString());
    QSqlDatabase db = c.db();
    db.close();
    db.close(); // closing twice does nothing

    QSqlDriver *driver = db.driver();
    QVERIFY(!driver->lastError().isValid());
    QVERIFY(!driver->beginTransaction());
    // Unlike a refused begin on an open connection, one on a closed driver sets no error.
    QVERIFY(!driver->lastError().isValid());
    QVERIFY(driver->tables(QSql::AllTables).isEmpty());
    QVERIFY(driver->record(QStringLiteral("t")).isEmpty());
    QVERIFY(driver->primaryIndex(QStringLiteral("t")).isEmpty());
    // The QVariant holds the SQLite pointer itself and constData() gives its address, so one
    // dereference reads it.
    QCOMPARE(*static_cast<void *const *>(driver->handle().constData()), nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Database not open.");
    QVERIFY(!driver->subscribeToNotification(QStringLiteral("t")));
}

// Creates a QCoreApplication, so no display is needed, yet notifications() has its event loop.
QTEST_GUILESS_MAIN(tst_QSQLiteExDriver)
#include "tst_QSQLiteExDriver.moc"
