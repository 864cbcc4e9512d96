/*
 * Drives the small dialogs opened from the main window's buttons, for the language, the net mode
 * and the version, and the start of the simulator program. Most tests make a temporary application
 * folder, then a ModalDriver, then the window. The dialog tests pass a function that works on the
 * open dialog and copies out what it shows, so that the checks can run after it has closed.
 * Results are then read from where they last: Config.ini, the net mode flag in CGlobal, the
 * driver's boxes or the process itself.
 */
#include "FileBytes.h"
#include "ModalDriver.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "WidgetTexts.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <signal.h>

namespace {

// Compared as a whole list with the combo box, so the order and the number of entries count as
// well as the names.
const char* const kLanguages[] = {"English", "Spain", "France", "Italian", "Hungarian", "Portuguese", "Turkish",
                                  "Russian"};

} // namespace

class tst_windowDialogs : public QObject
{
    Q_OBJECT
private slots:
    // The flag lives in a process-wide object and netModeRoundTrip leaves it set, so without this
    // reset the outcome of a test would depend on which ran before it.
    void init()
    {
        CGlobal::instance()->setNetMode(false);
    }

    void languageSet_data()
    {
        QTest::addColumn<QByteArray>("initial");   // "<missing>": no Config.ini
        QTest::addColumn<QString>("choice");       // empty: Cancel
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");       // empty: the file keeps its bytes
        // The comment line and the CRLF ends are there for the cancel row: a file parsed and
        // written again could lose them, which the byte comparison would show.
        const QByteArray russian = "; site settings\r\n[settings]\r\nlang = Russian\r\n";
        QTest::newRow("stored value shown, Turkish stored") << russian << "Turkish" << "Russian" << "Turkish";
        QTest::newRow("cancel writes nothing") << russian << "" << "Russian" << "";
        QTest::newRow("unknown value opens on English") << QByteArray("[settings]\nlang=Klingon\n") << ""
                                                         << "English" << "";
        QTest::newRow("no file: OK creates it") << QByteArray("<missing>") << "English" << "English" << "English";
    }

    void languageSet()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QString, choice);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        const QString ini = appDir.filePath("Config.ini");
        // Clears the way for the "<missing>" row, where the dialog must open with no file at all.
        QFile::remove(ini);
        if (initial != "<missing>")
            QVERIFY(writeFileBytes(ini, initial));

        ModalDriver driver;
        TestWindow w;
        QStringList items;
        QString current;
        QString title;
        QVERIFY(w.inDialog(driver, "btnLang", [&](QDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>("comboBox_Lang");
            title = dialog->windowTitle();
            items = comboTexts(combo);
            current = combo->currentText();
            // Cancel is pressed with the selection untouched, so these rows test opening and
            // closing alone.
            if (choice.isEmpty()) {
                dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            combo->setCurrentIndex(combo->findText(choice));
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        }));
        QCOMPARE(title, QString("Language Set"));
        QStringList languages;
        for (const char* language : kLanguages)
            languages << language;
        QCOMPARE(items, languages);
        QCOMPARE(current, shown);
        // The Klingon row ends here: the dialog shows English, yet the file must still say
        // Klingon. Rows that press OK are read back through QSettings instead, so only the stored
        // value matters, not the layout of the file.
        if (stored.isEmpty()) {
            QCOMPARE(fileBytes(ini), initial);
        } else {
            const QSettings settings(ini, QSettings::IniFormat);
            QCOMPARE(settings.value("settings/lang").toString(), stored);
        }
        QVERIFY(driver.errors().isEmpty());
    }

    // A full disk: the choice is not stored, the user is told, the file stays.
    void languageOnFullDisk()
    {
        SmallDisk disk(256 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable("no tmpfs can be mounted here: " + disk.error()));
        const QString ini = disk.filePath("Config.ini");
        const QByteArray initial = "[settings]\nlang=Russian\n";
        QVERIFY(writeFileBytes(ini, initial));
        AppDir::setPath(disk.path());
        // Filled only after Config.ini is written, since the setup itself needs room on the disk.
        QVERIFY(disk.fillLeaving(0));
        ModalDriver driver;
        {
            TestWindow w;
            QVERIFY(w.inDialog(driver, "btnLang", [&](QDialog* dialog) {
                auto* combo = dialog->findChild<QComboBox*>("comboBox_Lang");
                combo->setCurrentIndex(combo->findText("Turkish"));
                dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            }));
        }
        // Done before the checks, because a failing QCOMPARE returns from the test at once and
        // would leave the application path on this disk for later tests.
        AppDir::setPath(QString());
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("warning"));
        QCOMPARE(driver.boxes().at(0).text, QString("Can't modify file"));
        QCOMPARE(fileBytes(ini), initial);
    }

    void netModeRoundTrip()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        ModalDriver driver;
        TestWindow w;
        // Opens the dialog once and returns the state it opened with, read before any click. Each
        // call therefore reports what the earlier ones left: the call that picks Net and presses
        // OK still returns "Not Net", and the next one returns "Net".
        auto shown = [&](bool choose, bool net, bool ok) {
            QString state;
            w.inDialog(driver, "btnNetMode", [&](QDialog* dialog) {
                auto* netButton = dialog->findChild<QRadioButton*>("radioButton_Net");
                auto* notNet = dialog->findChild<QRadioButton*>("radioButton_NotNet");
                state = netButton->isChecked() ? "Net" : notNet->isChecked() ? "Not Net" : "none";
                if (choose)
                    (net ? netButton : notNet)->click();
                dialog->findChild<QDialogButtonBox*>("buttonBox")
                    ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
            });
            return state;
        };
        QCOMPARE(shown(false, false, true), QString("Not Net"));
        QCOMPARE(shown(false, false, true), QString("Not Net"));
        QVERIFY(!CGlobal::instance()->getNetMode());
        QCOMPARE(shown(true, true, true), QString("Not Net"));
        QVERIFY(CGlobal::instance()->getNetMode());
        // Cancel keeps the flag whatever was chosen.
        QCOMPARE(shown(true, false, false), QString("Net"));
        QVERIFY(CGlobal::instance()->getNetMode());
        // Opened once more to see that the cancelled choice of Not Net is not remembered by the
        // dialog either.
        QCOMPARE(shown(false, false, false), QString("Net"));
    }

    void aboutBox()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        ModalDriver driver;
        TestWindow w;
        QLabel* label = nullptr;
        // Neither Accepted (1) nor Rejected (0), so the last check fails if the click on Ok is
        // never reached.
        int result = -1;
        QString title;
        QFont font;
        Qt::Alignment alignment;
        QString text;
        QVERIFY(w.inDialog(driver, "btnAbout", [&](QDialog* dialog) {
            title = dialog->windowTitle();
            label = dialog->findChild<QLabel*>("label");
            text = label->text();
            font = label->font();
            alignment = label->alignment();
            auto* ok = dialog->findChild<QPushButton*>("pushButton");
            QCOMPARE(ok->text(), QString("Ok"));
            QTest::mouseClick(ok, Qt::LeftButton);
            result = dialog->result();
        }));
        QCOMPARE(title, QString("About"));
        QCOMPARE(text, QString("Version4.1.00.a6"));
        QCOMPARE(font.family(), QString("Arial"));
        QCOMPARE(font.pointSize(), 12);
        QCOMPARE(alignment, Qt::AlignCenter);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The simulator is played by a script at its path: it records its
    // process id and runs until a file named "stop" appears beside it.
    void simulatorRunsOnce()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        const QString folder = appDir.filePath("Panel_Simulator");
        QVERIFY(QDir().mkpath(folder));
        const QString script = folder + "/Tovrin";
        // The script changes to its own folder so that both files land there whatever directory it
        // is started in. It removes "stop" as it ends; otherwise the second run would find the
        // file and quit at once.
        QVERIFY(writeFileBytes(script, "#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho $$ > pid\n"
                                 "while [ ! -e stop ]; do sleep 0.02; done\nrm -f stop\n"));
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);

        ModalDriver driver;
        qint64 pid = 0;
        {
            TestWindow w;
            QToolButton* button = w.button("btnSimulator");
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!button->isEnabled());
            QVERIFY(ModalDriver::waitFor([&] { return QFile::exists(folder + "/pid"); }));
            // Ends the first run from outside; the button coming back shows that the window
            // noticed the exit.
            QVERIFY(writeFileBytes(folder + "/stop", ""));
            QVERIFY(ModalDriver::waitFor([&] { return button->isEnabled(); }));

            // Started again; the window's closing ends it.
            QFile::remove(folder + "/pid");
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!button->isEnabled());
            // Waits for a number and not just for the file, because the shell creates the file
            // before it writes the id. An id of 0 would also make the kill below address the
            // test's own process group.
            QVERIFY(ModalDriver::waitFor([&] { return fileBytes(folder + "/pid").trimmed().toLongLong() > 0; }));
            pid = fileBytes(folder + "/pid").trimmed().toLongLong();
            // Signal 0 delivers nothing and only asks whether the process exists.
            QVERIFY(::kill(pid_t(pid), 0) == 0);
        }
        // A child that has ended but has not been waited for still counts as existing, so closing
        // the window must both end the script and collect it.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        QVERIFY(driver.boxes().isEmpty());
    }

    // The temporary folder gets no Panel_Simulator here, so the start fails. Pressing twice checks
    // that each failure brings one more box and leaves the button usable for another try.
    void missingSimulatorWarns()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        ModalDriver driver;
        TestWindow w;
        QToolButton* button = w.button("btnSimulator");
        for (int press = 1; press <= 2; ++press) {
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == press; }));
            QVERIFY(button->isEnabled());
        }
        QCOMPARE(driver.boxes().at(0).title, QString("warning"));
        QCOMPARE(driver.boxes().at(0).text, QString("The simulator program can't be started"));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here for the test to link.
QTEST_MAIN(tst_windowDialogs)
#include "tst_windowDialogs.moc"
