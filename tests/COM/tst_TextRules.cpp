/*
 * Checks the rules for texts in tables and input fields: sorting by number, padding with zeros,
 * and refusing certain characters. Most cases run over data rows and keep no state between them.
 * The last one makes a real message box appear, which is why the program runs with a full
 * application object.
 */
#include "COM/DeviceTexts.h"
#include "COM/RowOrder.h"
#include "COM/TextRules.h"
#include "ModalDriver.h"
#include "UI/ForbiddenCharCheck.h"

#include <QtTest>

class tst_TextRules : public QObject
{
    Q_OBJECT
private slots:
    // A text that is not a number as a whole counts as 0, so "12a" comes before "5", and "abc" and
    // "0" are equal, with neither less than the other.
    void caseLessThan_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("less");
        QTest::newRow("9 before 10") << "9" << "10" << true;
        QTest::newRow("10 not before 9") << "10" << "9" << false;
        QTest::newRow("equal") << "7" << "7" << false;
        QTest::newRow("leading zeros") << "0010" << "9" << false;
        QTest::newRow("text counts 0") << "abc" << "1" << true;
        QTest::newRow("text equals 0") << "abc" << "0" << false;
        QTest::newRow("empty counts 0") << "" << "1" << true;
        QTest::newRow("negative") << "-3" << "0" << true;
        QTest::newRow("mixed counts 0") << "12a" << "5" << true;
    }
    void caseLessThan()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, less);
        // The leading colons pick the global function; the bare name would find this slot.
        QCOMPARE(::caseLessThan(left, right), less);
    }

    // Device numbers read with their zeros as every table writes them.
    void paddedNumbers_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        // Values wider than the field are not cut: 7 in width 3 gives "007", while 1000 stays
        // "1000".
        for (int value : {0, 7, 42, 999, 1000, 123456, -1, -42, -1000})
            for (int width : {2, 3})
                QTest::newRow(qPrintable(QStringLiteral("%1 in %2").arg(value).arg(width))) << value << width;
    }

    void paddedNumbers()
    {
        QFETCH(int, value);
        QFETCH(int, width);
        QCOMPARE(DeviceTexts::padded(value, width), QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')));
        // The width here is 2 whatever the row says, so 7 gives "07-Smoke".
        QCOMPARE(DeviceTexts::devTypeText(value, QStringLiteral("Smoke")),
                 QStringLiteral("%1-%2").arg(value, 2, 10, QLatin1Char('0')).arg(QStringLiteral("Smoke")));
    }

    void sortsKeysNumerically()
    {
        // Sorted as text these would come out as 1, 10, 2, 33, 4.
        QStringList keys{"10", "2", "1", "33", "4"};
        std::sort(keys.begin(), keys.end(), ::caseLessThan);
        QCOMPARE(keys, QStringList({"1", "2", "4", "10", "33"}));
        // A row map's keys the same way; keys of one number keep their text order.
        QMap<QString, QVariant> rows;
        // "0" and "x" both count as 0 and keep their text order, while "007" counts as 7 and comes
        // before "9".
        for (const QString& key : {"10", "9", "x", "0", "1", "007"})
            rows.insert(key, key);
        QCOMPARE(keysByNumber(rows), QStringList({"0", "x", "1", "007", "9", "10"}));
    }

    void forbiddenChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        const QString refused = QStringLiteral("`~!@$%^&*|{}:;\"',?/");
        // Guards the escapes in the literal, since a lost character would silently drop its row.
        QCOMPARE(refused.size(), 19);
        for (const QChar c : refused)
            QTest::newRow(qPrintable(QStringLiteral("refused %1").arg(c))) << QStringLiteral("Lob%1by").arg(c) << true;
        // Includes close neighbours of refused characters: the backslash is allowed although the
        // slash is not.
        for (const char* ok : {"#", "-", "+", "=", "(", ")", "[", "]", "<", ">", "\\", ".", " ", "\t", "_"})
            QTest::newRow(qPrintable(QStringLiteral("allowed %1").arg(QLatin1String(ok))))
                << QStringLiteral("Lob%1by").arg(QLatin1String(ok)) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("plain") << "Zone-0001 Hall #2" << false;
        QTest::newRow("non-latin") << QString::fromUtf8("\xE5\xA4\xA7\xE5\xA0\x82") << false;
    }
    void forbiddenChars()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QCOMPARE(containsForbiddenChar(text), refused);
    }

    void warningText()
    {
        QCOMPARE(forbiddenCharsWarning(), QStringLiteral("Can not contains `~!@$%^&*|{}:;\"',?/"));
    }

    // The refusal explains itself in a "Warning" box with one OK button;
    // an accepted text shows nothing.
    void refusalShowsWarningBox()
    {
        // Has to exist before the box opens, because a modal box holds up its caller until it is
        // answered.
        ModalDriver driver;
        QVERIFY(!refuseForbiddenChars("Hall 2"));
        QVERIFY(refuseForbiddenChars("A;B"));
        // One box after two calls shows that the accepted text opened none.
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Warning"));
        QCOMPARE(driver.boxes().at(0).text, forbiddenCharsWarning());
        QCOMPARE(driver.boxes().at(0).button, QString("OK"));
    }
};

QTEST_MAIN(tst_TextRules)
#include "tst_TextRules.moc"
