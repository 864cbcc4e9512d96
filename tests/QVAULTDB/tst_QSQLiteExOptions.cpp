/*
 * Feeds option texts to QSQLiteExOptions::parse() and compares six fields of the result with the
 * expected values of the same data row. No database is opened, so a parsing mistake shows here
 * apart from the driver's behaviour.
 */
#include "QSQLiteExOptions.h"

#include <QtTest>

class tst_QSQLiteExOptions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

// Every row states the complete result, so an option that also changed a field it does not own
// would be noticed. Unknown or malformed parts are ignored without an error and leave the
// defaults: 5000, four flags off and a cache size of 25.
void tst_QSQLiteExOptions::parse_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("busyTimeout");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("uri");
    QTest::addColumn<bool>("sharedCache");
    QTest::addColumn<bool>("regexp");
    QTest::addColumn<int>("cacheSize");

    QTest::newRow("empty text: defaults") << "" << 5000 << false << false << false << false << 25;
    QTest::newRow("empty parts ignored") << ";;  ;" << 5000 << false << false << false << false << 25;
    QTest::newRow("time-out with blanks") << "QSQLITE3_BUSY_TIMEOUT = 200" << 200 << false << false << false << false << 25;
    QTest::newRow("time-out tight") << "QSQLITE3_BUSY_TIMEOUT=200" << 200 << false << false << false << false << 25;
    // Zero and negative time-outs are taken as given, unlike the cache size further down, where
    // they leave 25 in place.
    QTest::newRow("time-out zero kept") << "QSQLITE3_BUSY_TIMEOUT=0" << 0 << false << false << false << false << 25;
    QTest::newRow("time-out negative kept") << "QSQLITE3_BUSY_TIMEOUT=-1" << -1 << false << false << false << false << 25;
    QTest::newRow("time-out not a number") << "QSQLITE3_BUSY_TIMEOUT=abc" << 5000 << false << false << false << false << 25;
    QTest::newRow("time-out without equals") << "QSQLITE3_BUSY_TIMEOUT 200" << 5000 << false << false << false << false << 25;
    QTest::newRow("time-out name followed by letters") << "QSQLITE3_BUSY_TIMEOUTX=200" << 5000 << false << false << false << false << 25;
    QTest::newRow("later time-out wins") << "QSQLITE3_BUSY_TIMEOUT=1;QSQLITE3_BUSY_TIMEOUT=2" << 2 << false << false << false << false << 25;
    QTest::newRow("flags, trimmed") << " QSQLITE3_OPEN_READONLY ; QSQLITE3_OPEN_URI;QSQLITE3_ENABLE_SHARED_CACHE "
                                    << 5000 << true << true << true << false << 25;
    // A name has to match as a whole, so one extra letter makes it an unknown option.
    QTest::newRow("flag with suffix ignored") << "QSQLITE3_OPEN_READONLYX" << 5000 << false << false << false << false << 25;
    QTest::newRow("lower case ignored") << "qsqlite3_open_readonly;qsqlite3_busy_timeout=7" << 5000 << false << false << false << false << 25;
    QTest::newRow("regexp alone") << "QSQLITE3_ENABLE_REGEXP" << 5000 << false << false << false << true << 25;
    QTest::newRow("regexp cache 100") << "QSQLITE3_ENABLE_REGEXP = 100" << 5000 << false << false << false << true << 100;
    // A number that is not positive still turns the function on and only its size is dropped; text
    // that is not a number leaves the function off.
    QTest::newRow("regexp cache 0 keeps 25") << "QSQLITE3_ENABLE_REGEXP=0" << 5000 << false << false << false << true << 25;
    QTest::newRow("regexp cache negative keeps 25") << "QSQLITE3_ENABLE_REGEXP=-3" << 5000 << false << false << false << true << 25;
    QTest::newRow("regexp not a number stays off") << "QSQLITE3_ENABLE_REGEXP=many" << 5000 << false << false << false << false << 25;
    QTest::newRow("regexp name followed by letters stays off") << "QSQLITE3_ENABLE_REGEXPX" << 5000 << false << false << false << false << 25;
    // The unknown last part does not undo the options before it.
    QTest::newRow("all together") << "QSQLITE3_ENABLE_REGEXP=10;QSQLITE3_BUSY_TIMEOUT=300;QSQLITE3_OPEN_READONLY;unknown"
                                  << 300 << true << false << false << true << 10;
}

void tst_QSQLiteExOptions::parse()
{
    QFETCH(QString, options);
    const QSQLiteExOptions parsed = QSQLiteExOptions::parse(options);
    // The second argument names a data column, which differs from the field in places:
    // openReadOnly is checked against readOnly and regexpCacheSize against cacheSize.
    QTEST(parsed.busyTimeout, "busyTimeout");
    QTEST(parsed.openReadOnly, "readOnly");
    QTEST(parsed.openUri, "uri");
    QTEST(parsed.sharedCache, "sharedCache");
    QTEST(parsed.enableRegexp, "regexp");
    QTEST(parsed.regexpCacheSize, "cacheSize");
}

QTEST_GUILESS_MAIN(tst_QSQLiteExOptions)
#include "tst_QSQLiteExOptions.moc"
