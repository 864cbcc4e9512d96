// Damaged and hostile project files met at start-up: the settings file, the
// device model file and the project database. Each is refused with one box
// that names the file and the place, and none of them is written to.
#include "FileBytes.h"
#include "ModalDriver.h"
#include "TempProject.h"
#include "TestWindow.h"

#include "COM/config.h"
#include "Manager/fileManager.h"
#include "Manager/specManager.h"

#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

class tst_damagedProjectFiles : public QObject
{
    Q_OBJECT
private slots:
    void refusedAtStart_data()
    {
        QTest::addColumn<QString>("file");   // in the project folder
        QTest::addColumn<QByteArray>("from"); // replaced in it ...
        QTest::addColumn<QByteArray>("to");   // ... by this; empty `from`: cut to `to` bytes
        QTest::addColumn<QString>("message"); // a pattern; empty: no box at all

        const QString settings = "SysSet.xml";
        const QString models = "csvconfig/spec_EN.csv";
        QTest::newRow("settings cut short") << settings << QByteArray() << QByteArray("700") << QString(
            "^The settings file .*/SysSet.xml is damaged: .* \\(line \\d+, column \\d+\\)$");
        QTest::newRow("devices per loop 1000000")
            << settings << QByteArray("deviceInLoop=\"242\"") << QByteArray("deviceInLoop=\"1000000\"")
            << QString("^The settings file .*/SysSet.xml is refused: deviceInLoop=\"1000000\" \\(line 8\\) is "
                       "outside 0 to 255; the file is left as it is$");
        QTest::newRow("devices per loop near 2^31")
            << settings << QByteArray("deviceInLoop=\"242\"") << QByteArray("deviceInLoop=\"2147483648\"")
            << QString("deviceInLoop=\"2147483648\" \\(line 8\\) is outside 0 to 255");
        QTest::newRow("devices per loop 256")
            << settings << QByteArray("deviceInLoop=\"242\"") << QByteArray("deviceInLoop=\"256\"")
            << QString("deviceInLoop=\"256\" \\(line 8\\) is outside 0 to 255");
        QTest::newRow("devices per loop 255 taken")
            << settings << QByteArray("deviceInLoop=\"242\"") << QByteArray("deviceInLoop=\"255\"") << QString();
        QTest::newRow("zone quantity negative")
            << settings << QByteArray("MaxZone=\"100\"") << QByteArray("MaxZone=\"-1\"")
            << QString("MaxZone=\"-1\" \\(line 4\\) is outside 0 to 3000");
        QTest::newRow("zone quantity 3001")
            << settings << QByteArray("MaxZone=\"100\"") << QByteArray("MaxZone=\"3001\"")
            << QString("MaxZone=\"3001\" \\(line 4\\) is outside 0 to 3000");
        QTest::newRow("zone quantity 3000 taken")
            << settings << QByteArray("MaxZone=\"100\"") << QByteArray("MaxZone=\"3000\"") << QString();
        QTest::newRow("model range past the type codes")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector;0-9999,")
            << QString("^The device model file .*/csvconfig/spec_EN.csv is refused: line 5: the range 0-9999 is "
                       "outside the device type codes 0 to 255; the file is left as it is$");
        QTest::newRow("model range among the further types")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,0-256,")
            << QString("line 5: the range 0-256 is outside");
        QTest::newRow("model range up to 255 taken")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,1-255,") << QString();
        QTest::newRow("project database overwritten")
            << "QovFireSystem.db" << QByteArray("SQLite format 3") << QByteArray("SQLite format 2")
            << QString("^The last project's database .*/QovFireSystem.db cannot be opened: .*; it is left as it is$");
    }

    // The window opens the last project; the box comes once, after the
    // window is up, and the refused file is never written, not even when
    // the settings are stored or the models saved meanwhile.
    void refusedAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        TempProject site("Damaged");
        QVERIFY(site.isValid());
        QCOMPARE(fileManager::setLastPrjName("Damaged"), fileManager::SUCCESS);
        const QString path = site.filePath(file);
        QByteArray bytes = fileBytes(path);
        if (from.isEmpty()) {
            bytes.truncate(to.toInt());
        } else {
            QVERIFY2(bytes.contains(from), from.constData());
            bytes.replace(from, to);
        }
        QVERIFY(writeFileBytes(path, bytes));
        // The window opens the database itself, checking it as it does.
        TempProject::db().close();

        ModalDriver driver;
        {
            TestWindow w;
            if (message.isEmpty()) {
                QTest::qWait(200);
                QVERIFY2(driver.boxes().isEmpty(), qPrintable(driver.boxes().value(0).text));
                QVERIFY(config::instance()->readError().isEmpty());
            } else {
                QVERIFY(ModalDriver::waitFor([&driver] { return !driver.boxes().isEmpty(); }));
                QCOMPARE(driver.boxes().value(0).title, QString("warning"));
                const QString text = driver.boxes().value(0).text;
                QVERIFY2(QRegularExpression(message).match(text).hasMatch(), qPrintable(text));
                QVERIFY2(text.contains(path), qPrintable(text));

                // What would write the files is refused.
                QVERIFY(!config::instance()->setSysSetXmlInfo(config::instance()->getSysSetXmlInfo())
                        || file != "SysSet.xml");
                specManager models;
                models.initData(0, 0);
                QVERIFY(!models.save(false) || file != "csvconfig/spec_EN.csv");
                QTest::qWait(100);
                QCOMPARE(driver.boxes().size(), 1);
            }
        }
        QCOMPARE(fileBytes(path), bytes);
    }
};

QTEST_MAIN(tst_damagedProjectFiles)
#include "tst_damagedProjectFiles.moc"
