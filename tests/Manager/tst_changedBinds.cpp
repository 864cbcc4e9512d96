// A statement run record after record binds again only what changed, yet
// every execution stores exactly the values it was given.
#include "Manager/ChangedBinds.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class tst_changedBinds : public QObject
{
    Q_OBJECT
private slots:
    void everyExecutionStoresItsValues();
};

void tst_changedBinds::everyExecutionStoresItsValues()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("binds"));
        db.setDatabaseName(dir.filePath(QStringLiteral("binds.db")));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (n INTEGER, a, b)")));

        ChangedBinds insert(db, QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"));
        // Each step sets the first column to its number and binds the
        // second and third columns as given; the steps repeat a value, change
        // its case, turn an empty text into a null one, and change a
        // column's type while keeping the "same" value.
        struct Step
        {
            QVariant a;
            QVariant b;
        };
        const QList<Step> steps{
            {1, QStringLiteral("Hall")},
            {1, QStringLiteral("Hall")},
            {1, QStringLiteral("hall")},
            {QStringLiteral("1"), QStringLiteral("")},
            {QStringLiteral("1"), QString()},
            {1, QString()},
            {2, QStringLiteral("")},
        };
        for (int n = 0; n < steps.size(); ++n) {
            insert.bind(0, n);
            for (int col = 1; col <= 2; ++col) {
                const QVariant value = col == 1 ? steps.at(n).a : steps.at(n).b;
                if (value.type() == QVariant::Int)
                    insert.bind(col, value.toInt());
                else
                    insert.bind(col, value.toString());
            }
            QVERIFY2(insert.query().exec(), qPrintable(insert.query().lastError().text()));
        }

        QSqlQuery read(db);
        QVERIFY(read.exec(QStringLiteral("SELECT n, typeof(a), a, typeof(b), quote(b) FROM t ORDER BY n")));
        QStringList rows;
        while (read.next())
            rows << QStringList{read.value(0).toString(), read.value(1).toString(), read.value(2).toString(),
                                read.value(3).toString(), read.value(4).toString()}
                        .join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList{
                           "0|integer|1|text|'Hall'",
                           "1|integer|1|text|'Hall'",
                           "2|integer|1|text|'hall'",
                           "3|text|1|text|''",
                           "4|text|1|null|NULL",
                           "5|integer|1|null|NULL",
                           "6|integer|2|text|''",
                       }));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("binds"));
}

QTEST_GUILESS_MAIN(tst_changedBinds)
#include "tst_changedBinds.moc"
