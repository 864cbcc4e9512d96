/*
 * Passes raw database error texts through StoreReason::inWords and compares the complete result,
 * with Qt Test calling the inWords slot once for each row that inWords_data adds.
 */
#include "Manager/StoreReason.h"

#include <QtTest>

// A refused write's reason: the user's words first, the store's own text
// after them; a reason already in words stays as it is.
class tst_storeReason : public QObject
{
    Q_OBJECT
private slots:
    void inWords_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("shown");
        // The driver's trailing "Unable to fetch row" stays inside the brackets, so only the front
        // of the message is new.
        QTest::newRow("unique key")
            << "UNIQUE constraint failed: ControllerInfo.ControllerID Unable to fetch row"
            << "the number or name is already taken in the project (the project store: UNIQUE constraint failed: "
               "ControllerInfo.ControllerID Unable to fetch row)";
        // The spaces around this input are missing from the expected text, which pins the trimming
        // of the store's words.
        QTest::newRow("foreign key") << " FOREIGN KEY constraint failed "
                                     << "it refers to a record that is not in the project (the project store: "
                                        "FOREIGN KEY constraint failed)";
        QTest::newRow("locked") << "database is locked Unable to fetch row"
                                << "another program is writing the project (the project store: database is locked "
                                   "Unable to fetch row)";
        QTest::newRow("full") << "database or disk is full"
                              << "the disk is full (the project store: database or disk is full)";
        // This text also reports a full disk, but it must come back unchanged, with neither a lead
        // phrase nor brackets added.
        QTest::newRow("in words already") << "Cannot write the settings file /p/SysSet.xml: No space left on device"
                                          << "Cannot write the settings file /p/SysSet.xml: No space left on device";
    }

    void inWords()
    {
        QFETCH(QString, store);
        QFETCH(QString, shown);
        QCOMPARE(StoreReason::inWords(store), shown);
    }
};

QTEST_GUILESS_MAIN(tst_storeReason)
#include "tst_storeReason.moc"
