/*
 * Checks the shared helpers of CGlobal: the wrapping serial counter, slot counts per panel type,
 * the digit test, the byte-limited text cut and the delay that keeps events running. Most tests
 * call static functions with a table of inputs, but the serial counter lives in the singleton and
 * keeps its value between calls. The text cut also depends on the program folder, so its tests
 * redirect that folder with TempAppDir.
 */
#include "COM/CGlobal.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

class tst_CGlobal : public QObject
{
    Q_OBJECT
private slots:
    void serialNumbersWrap()
    {
        CGlobal* g = CGlobal::instance();
        // Holds only while nothing in this process has taken a number before, so a new test that
        // does so must come after this one.
        QCOMPARE(g->getSerialNo(), 0); // first number after start-up
        QCOMPARE(g->getSerialNo(), 1);
        // Jumps close to the top: 999999 is the last number handed out, then counting resumes at
        // 0.
        g->m_nSerial = 999998;
        QCOMPARE(g->getSerialNo(), 999998);
        QCOMPARE(g->getSerialNo(), 999999);
        QCOMPARE(g->getSerialNo(), 0);
        QCOMPARE(g->getSerialNo(), 1);
    }

    void slotsCount_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<int>("count");
        QTest::newRow("VelaN") << 22 << 5;
        QTest::newRow("Lumox") << 241 << 5;
        QTest::newRow("Lumo8") << 160 << 99;
        QTest::newRow("unknown") << 0 << 5;
    }

    void slotsCount()
    {
        QFETCH(int, panelType);
        QFETCH(int, count);
        QCOMPARE(CGlobal::getSlotsCount(panelType), count);
    }

    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        // No character breaks the rule, so empty text passes; callers that need a number must
        // check for emptiness themselves.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("007") << "007" << true;
        QTest::newRow("letter after digits") << "12a" << false;
        QTest::newRow("sign") << "-1" << false;
        QTest::newRow("blank") << "1 2" << false;
        // QChar::isDigit would accept this character, so the check has to compare against ASCII 0
        // to 9.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("\xD9\xA3") << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91") << false;
    }

    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(CGlobal::IsNumeric(text), numeric);
    }

    // The byte limits would silently differ with another encoding.
    void panelCodecsResolve()
    {
        QVERIFY(QTextCodec::codecForName("GB2312"));
        QVERIFY(QTextCodec::codecForName("BIG5"));
    }

    void limitStr_data()
    {
        const QString fire = QString::fromUtf8("\xE7\x81\xAB\xE7\x81\xBE\xE6\x8A\xA5\xE8\xAD\xA6"); // 4 x 2 bytes
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("result");
        // Three characters take 6 bytes and the fourth would reach 8, so the cut falls before it
        // instead of splitting it.
        QTest::newRow("cut to 7 bytes") << fire << 7 << fire.left(3);
        QTest::newRow("fits exactly") << fire << 8 << fire;
        // "A" takes 1 byte and the first character 2, making 3; another would make 5, over the
        // limit of 4.
        QTest::newRow("mixed") << "A" + fire << 4 << "A" + fire.left(1);
        QTest::newRow("ascii fits") << "Lobby" << 40 << "Lobby";
        QTest::newRow("zero limit") << "Lobby" << 0 << "";
        QTest::newRow("negative limit") << "Lobby" << -1 << "";
        QTest::newRow("ends at NUL") << QString("ab") + QChar(0) + "cd" << 40 << "ab";
    }

    void limitStr()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, result);
        // An empty program folder keeps a translation file beside the real executable from
        // changing the byte counts.
        TempAppDir dir;
        QCOMPARE(CGlobal::getLimitStr(text, limit), result);
    }

    // Latin letters with accents are two bytes in GB2312 but unknown in BIG5
    // (one "?" byte): the translation file decides which set counts.
    void limitStrFollowsTranslation()
    {
        const QString text = QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
        TempAppDir dir;
        // Without a translation file each letter counts 2 bytes, so a limit of 4 keeps two of the
        // four.
        QCOMPARE(CGlobal::getLimitStr(text, 4), text.left(2));
        QVERIFY(QDir().mkpath(dir.filePath("translations")));
        // An empty file is enough, as its presence alone switches the encoding. The second call
        // must notice it, so the choice cannot be cached from the first.
        QFile qm(dir.filePath("translations/NQovCfg_zh_TW.qm"));
        QVERIFY(qm.open(QIODevice::WriteOnly));
        qm.close();
        QCOMPARE(CGlobal::getLimitStr(text, 4), text);
    }

    void delayKeepsEventsRunning()
    {
        bool fired = false;
        // A zero timer fires only from a running event loop; a plain sleep in delaymsec would
        // leave the flag false.
        QTimer::singleShot(0, this, [&fired] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        CGlobal::delaymsec(50);
        QVERIFY(fired);
        // Leaves 5 ms of slack for timers that fire slightly early.
        QVERIFY(clock.elapsed() >= 45);
    }
};

QTEST_GUILESS_MAIN(tst_CGlobal)
#include "tst_CGlobal.moc"
