// Damaged and hostile project files met at start-up: the settings file, the
// device model file, the project database and its log database. Each is
// refused with one box that names the file and the place, and none of them
// is written to.
#include "FileBytes.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TempProject.h"
#include "TestWindow.h"
#include "TreeItems.h"

#include "COM/config.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"
#include "Manager/logManager.h"
#include "Manager/specManager.h"

#include <QFile>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QtTest>

// Damages one file of a temporary project on disk, then builds the main window over it as a
// program start would and checks what the user is told. The table-driven test takes its file, byte
// change and expected message from its data rows, while the log test goes on to add and delete a
// controller. In both, the changed bytes are kept in memory and compared with the file at the end,
// so a write that alters the file fails the test. Connections opened while the project was set up
// are closed before the window is built, and the modal driver exists before it.
class tst_damagedProjectFiles : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before refusedAtStart and runs that test once per row. Bounds are tested
    // from both sides: 255 is taken and 256 refused, 3000 is taken and 3001 refused. The patterns
    // name the places in the file, so they depend on where the project's settings and model files
    // hold these entries.
    void refusedAtStart_data()
    {
        QTest::addColumn<QString>("file");   // in the project folder
        QTest::addColumn<QByteArray>("from"); // replaced in it ...
        QTest::addColumn<QByteArray>("to");   // ... by this; empty `from`: cut to `to` bytes
        QTest::addColumn<QString>("message"); // a pattern; empty: no box at all

        const QString settings = "SysSet.xml";
        const QString models = "csvconfig/spec_EN.csv";
        // With `from` empty, `to` is read as a number: the file keeps its first 700 bytes. The
        // pattern takes any line and column, as the cut may fall anywhere in the markup.
        QTest::newRow("settings cut short") << settings << QByteArray() << QByteArray("700") << QString(
            "^The settings file .*/SysSet.xml is damaged: .* \\(line \\d+, column \\d+\\)$");
        QTest::newRow("devices per loop 1000000")
            << settings << QByteArray("deviceInLoop=\"242\"") << QByteArray("deviceInLoop=\"1000000\"")
            << QString("^The settings file .*/SysSet.xml is refused: deviceInLoop=\"1000000\" \\(line 8\\) is "
                       "outside 0 to 255; the file is left as it is$");
        // 2147483648 is one more than a signed 32-bit integer holds. The message must quote it as
        // written, so a value that wrapped or was clamped on reading would fail the pattern.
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
        // The range goes into the fourth field, behind a semicolon after the type that stands
        // there.
        QTest::newRow("model range past the type codes")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector;0-9999,")
            << QString("^The device model file .*/csvconfig/spec_EN.csv is refused: line 5: the range 0-9999 is "
                       "outside the device type codes 0 to 255; the file is left as it is$");
        // Here `from` ends in two commas, so the fifth field is empty and receives the range. 256
        // is one past the last type code.
        QTest::newRow("model range among the further types")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,0-256,")
            << QString("line 5: the range 0-256 is outside");
        QTest::newRow("model range up to 255 taken")
            << models << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,,")
            << QByteArray("1002,QS-H100 Heat Detector,02-Heat Detector,02-Heat Detector,1-255,") << QString();
        // Changes the last digit of the header text by which SQLite knows its files; the file
        // keeps its length.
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
        // The window opens the project named here, so the name is set before the window is built.
        QCOMPARE(fileManager::setLastPrjName("Damaged"), fileManager::SUCCESS);
        const QString path = site.filePath(file);
        QByteArray bytes = fileBytes(path);
        if (from.isEmpty()) {
            bytes.truncate(to.toInt());
        } else {
            // Replacing text that is absent changes nothing and reports nothing. Without this
            // check a row whose value is to be taken would pass on an undamaged file.
            QVERIFY2(bytes.contains(from), from.constData());
            bytes.replace(from, to);
        }
        QVERIFY(writeFileBytes(path, bytes));
        // The window opens the database itself, checking it as it does.
        TempProject::db().close();

        // Declared before the window, so it is there when the box comes up and outlives the
        // window.
        ModalDriver driver;
        {
            TestWindow w;
            if (message.isEmpty()) {
                // The box would come after the window is up, so its absence counts only after a
                // wait.
                QTest::qWait(200);
                QVERIFY2(driver.boxes().isEmpty(), qPrintable(driver.boxes().value(0).text));
                QVERIFY(config::instance()->readError().isEmpty());
            } else {
                QVERIFY(ModalDriver::waitFor([&driver] { return !driver.boxes().isEmpty(); }));
                QCOMPARE(driver.boxes().value(0).title, QString("warning"));
                const QString text = driver.boxes().value(0).text;
                // The match is unanchored unless the pattern has ^ and $, so the short patterns
                // may stand anywhere in the text.
                QVERIFY2(QRegularExpression(message).match(text).hasMatch(), qPrintable(text));
                QVERIFY2(text.contains(path), qPrintable(text));

                // What would write the files is refused.
                QVERIFY(!config::instance()->setSysSetXmlInfo(config::instance()->getSysSetXmlInfo())
                        || file != "SysSet.xml");
                specManager models;
                models.initData(0, 0);
                // The call stands left of ||, so the save is tried in every refused row, but it
                // must fail only in the rows that damage the model file. The settings check above
                // works the same way.
                QVERIFY(!models.save(false) || file != "csvconfig/spec_EN.csv");
                // Leaves time for a second box, which the refused writes must not raise.
                QTest::qWait(100);
                QCOMPARE(driver.boxes().size(), 1);
            }
        }
        // Compared after the window is gone, so a write made while it closes is caught too.
        QCOMPARE(fileBytes(path), bytes);
    }

    // A damaged Log.db: the open tells of it once and leaves it as it is;
    // Add Panel works; Delete Panel says that the log cannot be kept apart
    // and lets the user choose.
    void damagedLog()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString log = fixture.filePath("Log.db");
        QByteArray bytes = fileBytes(log);
        QVERIFY(bytes.startsWith("SQLite format 3"));
        // Both texts are 15 bytes long, so the header alone changes and the rest of the file stays
        // in place.
        bytes.replace(0, 15, "Damaged format!");
        QVERIFY(writeFileBytes(log, bytes));
        // The window opens the project itself, as at a start.
        TempProject::db().close();
        // The log database has a connection of its own, which is released as well so that the
        // window meets the changed file.
        dbManager::releaseDB(logManager::logConnection());

        ModalDriver driver;
        TestWindow w;
        QVERIFY(ModalDriver::waitFor([&driver] { return !driver.boxes().isEmpty(); }));
        // Starts in lower case because the delete question quotes it in mid-sentence.
        const QString damage = QString("the project's log database %1 cannot be read: file is not a database").arg(log);
        QCOMPARE(driver.boxes().value(0).title, QString("warning"));
        // Drops the small "t" and puts "T" in its place, as the text opens the box here.
        QCOMPARE(driver.boxes().value(0).text,
                 "T" + damage.mid(1)
                     + ". It is left as it is: the controllers' logs in it cannot be shown, uploaded into or kept "
                       "apart; a controller deleted now leaves its log there under its id.");

        // The answers are queued before the click that brings up the menu and the dialog.
        driver.fillDialog({{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}, "btnOk");
        driver.chooseMenu("Add Panel");
        QVERIFY(rightClickItem(w.tree, {}));
        QVERIFY2(ModalDriver::waitFor([&] { return itemAt(w.tree, {"12-Lobby"}) != nullptr; }),
                 qPrintable(driver.boxTexts().join('\n')));
        QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 12"), 1);

        const QString question = "Delete the controller \"1-Main\" with all its loops, devices, key panels and "
                                 "formulas? This cannot be undone. Its log records cannot be kept apart: "
            + damage + ". They stay in that file, as it is, under the id of the controller.";
        // No comes first because Yes removes the controller that both passes need.
        for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
            driver.chooseMenu("Delete Panel");
            driver.answerBox(answer);
            QVERIFY(rightClickItem(w.tree, {"1-Main"}));
            QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
            QTest::qWait(50);
            // The last box is the one to read, as the warning from the open is still first in the
            // list.
            QCOMPARE(driver.boxes().last().text, question);
            QCOMPARE(itemAt(w.tree, {"1-Main"}) != nullptr, answer == QMessageBox::No);
            QCOMPARE(TempProject::scalar("select count(*) from ControllerInfo where ControllerID = 1"),
                     answer == QMessageBox::No ? 1 : 0);
        }
        // One warning at the open and one question per pass; neither adding the panel nor the
        // confirmed deletion raises another.
        QCOMPARE(driver.boxes().size(), 3);
        QCOMPARE(fileBytes(log), bytes);
    }
};

QTEST_MAIN(tst_damagedProjectFiles)
#include "tst_damagedProjectFiles.moc"
