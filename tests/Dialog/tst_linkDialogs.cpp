/*
 * Tests the dialogs that choose a serial port, a host address and a panel: each is filled in,
 * closed with a button and asked for its result. Apart from the pseudo-terminal test nothing calls
 * exec(), so control stays in the test and the clicks go straight to the buttons. init() and
 * cleanup() give each test its own program folder, because an accepted port is kept there and
 * offered again. In lastPortIsOffered() the order of the dialogs matters, as each one reads what
 * an earlier Ok has stored.
 */
#include "FakeVelaNPanel.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "WidgetTexts.h"
#include "mainwindow.h"

#include "COM/global.h"
#include "Comm/IOFactory.h"
#include "Dialog/comSelectDlg.h"
#include "Dialog/hostSelectDlg.h"
#include "Dialog/zoneSelectDlg.h"
#include "Manager/project.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QtTest>

namespace {

// A QDialogButtonBox makes its standard buttons itself, so they are fetched by role through the
// box and not by an object name. The result is null when the box has no such button.
QPushButton* boxButton(QDialog* dlg, QDialogButtonBox::StandardButton which)
{
    return dlg->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}

} // namespace

class tst_linkDialogs : public QObject
{
    Q_OBJECT
    // Every test's own program folder: an OK keeps the port in its Config.ini.
    QScopedPointer<TempAppDir> m_app;

private slots:
    void init()
    {
        // QtTest calls init() and cleanup() around each data row too, so a port kept by one row
        // cannot be preselected in the next.
        m_app.reset(new TempAppDir);
        QVERIFY(m_app->isValid());
    }
    // Released here and not by the next init(): reset(new TempAppDir) would build the new folder
    // object before deleting the old one, and two would exist at once.
    void cleanup() { m_app.reset(); }

    // The link settings by panel type and baud choice: only the Lumo8 panel
    // offers (and takes) a speed.
    void comSettingsByPanelType_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<bool>("baudShown");
        QTest::addColumn<int>("baudRate");
        // Whether the speed and the frame format are compared as well as the port.
        QTest::addColumn<bool>("serial");
        // A hidden combo box still takes a selection, so the 2400 expected here proves that the
        // chosen 4800 is ignored for this panel type.
        QTest::newRow("22, hidden 4800") << int(CONTROLLER_VelaN) << "4800" << false << 2400 << true;
        QTest::newRow("22, default") << int(CONTROLLER_VelaN) << "" << false << 2400 << true;
        QTest::newRow("160, default") << int(CONTROLLER_Lumo8) << "" << true << 2400 << true;
        QTest::newRow("160, 4800") << int(CONTROLLER_Lumo8) << "4800" << true << 4800 << true;
        // The test returns before the speed is looked at, so the 0 in this row is never compared.
        QTest::newRow("241, port only") << int(Lumox_LPCB) << "" << false << 0 << false;
    }
    void comSettingsByPanelType()
    {
        QFETCH(int, panelType);
        QFETCH(QString, baud);
        QFETCH(bool, baudShown);
        QFETCH(int, baudRate);
        QFETCH(bool, serial);
        comSelectDlg dlg(nullptr, panelType);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("COM Set"));
        QCOMPARE(dlg.findChild<QLabel*>("label")->text(), QString("COM :   "));
        auto* baudCombo = dlg.findChild<QComboBox*>("comboBox_baudrate");
        QCOMPARE(comboTexts(baudCombo), QStringList({"2400", "4800"}));
        // isVisible() is true only when the parent is on screen as well, hence the show() above;
        // without it the rows that expect a visible combo box would fail.
        QCOMPARE(baudCombo->isVisible(), baudShown);
        QCOMPARE(dlg.findChild<QLabel*>("label_baudrate")->isVisible(), baudShown);
        if (!baud.isEmpty())
            baudCombo->setCurrentText(baud);
        // Sets the edit field and not the selection, so the path need not be among the ports this
        // machine lists.
        dlg.findChild<QComboBox*>("comboBox")->setEditText("/dev/ttyUSB0");
        QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const comInfo info = dlg.getCurAddr();
        QCOMPARE(info.comPort, QString("/dev/ttyUSB0"));
        if (!serial)
            return;
        QCOMPARE(int(info.baudRate), baudRate);
        QCOMPARE(info.dataBits, QSerialPort::Data8);
        QCOMPARE(info.parity, QSerialPort::MarkParity);
        QCOMPARE(info.stopBits, QSerialPort::OneStop);
    }

    // Any device path can be typed; the settings it gives open a real link.
    void typedPseudoTerminalOpens()
    {
        FakeVelaNPanel panel(2);
        QVERIFY(panel.start());
        ModalDriver driver;
        // Must be set up before exec(), which does not return until the dialog is closed.
        driver.fillDialog({{"comboBox", panel.portName()}}, "OK");
        comSelectDlg dlg(nullptr, CONTROLLER_VelaN);
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(dlg.getCurAddr().comPort, panel.portName());
        IOFactory factory;
        // The settings go to the factory just as the dialog returned them, so a wrong speed or
        // port would show here. The link is declared after the panel and is thus destroyed first;
        // the fake panel outlives it.
        IOPTR link = factory.initIO(QVariant::fromValue(dlg.getCurAddr()), CONTROLLER_VelaN);
        QVERIFY(link);
        QVERIFY(link->isOpen());
        QVERIFY(driver.errors().isEmpty());
    }

    void emptyPortIsRefusedAndCancelGivesNone()
    {
        // The driver has to exist before the click: the refusal opens a message box during the
        // click, and the driver records it, which is why boxes() can be read straight afterwards.
        ModalDriver driver;
        comSelectDlg dlg(nullptr, CONTROLLER_Lumo8);
        dlg.show();
        auto* ports = dlg.findChild<QComboBox*>("comboBox");
        QVERIFY(ports->isEditable());
        ports->setEditText("");
        QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Note"));
        QCOMPARE(driver.boxes().at(0).text, QString("No COM selected!"));
        QCOMPARE(driver.boxes().at(0).icon, int(QMessageBox::Warning));
        QVERIFY(dlg.isVisible()); // still open for a choice

        // A usable port is typed before Cancel, so the empty port checked below shows that Cancel
        // discards it and not that there was none.
        ports->setEditText("/dev/ttyS3");
        QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.getCurAddr().comPort.isEmpty());
    }

    // The port of the last OK is offered first by every later dialog, kept
    // with the program's settings beside the language; Cancel keeps none,
    // and a kept text that is no port name is not offered.
    void lastPortIsOffered()
    {
        const auto portCombo = [](QDialog* dlg) { return dlg->findChild<QComboBox*>("comboBox"); };
        // Depends on the ports of the machine, so it is taken from the first dialog, before
        // anything is kept, and compared with at the end.
        QString listed; // what a dialog offers with no port kept
        {
            comSelectDlg dlg(nullptr, CONTROLLER_VelaN);
            dlg.show();
            listed = portCombo(&dlg)->currentText();
            portCombo(&dlg)->setEditText("/dev/ttyUSB7");
            QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(comSelectDlg::lastPort(), QString("/dev/ttyUSB7"));
        {
            // Another panel type on purpose: the kept port is shared between the types. The port
            // typed here is abandoned with Cancel.
            comSelectDlg dlg(nullptr, CONTROLLER_Lumo8);
            dlg.show();
            QCOMPARE(portCombo(&dlg)->currentText(), QString("/dev/ttyUSB7"));
            portCombo(&dlg)->setEditText("/dev/ttyUSB8");
            QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        }
        {
            // Still ttyUSB7 and not ttyUSB8, so Cancel stored nothing. Ok is pressed without
            // touching the field, which shows that the offered port is also the one returned.
            comSelectDlg dlg(nullptr, CONTROLLER_VelaN);
            dlg.show();
            QCOMPARE(portCombo(&dlg)->currentText(), QString("/dev/ttyUSB7"));
            QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(dlg.getCurAddr().comPort, QString("/dev/ttyUSB7"));
        }
        // Config.ini holds the language and the kept port in the same group; storing a port must
        // leave the language readable.
        QSettings ini(m_app->filePath("Config.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value("settings/lang").toString(), QString("English"));

        // A port the machine lists is chosen in the list.
        {
            comSelectDlg dlg(nullptr, CONTROLLER_VelaN);
            const int count = portCombo(&dlg)->count();
            // With a single entry the last is also the first, and finding it selected again would
            // prove nothing.
            if (count > 1) {
                const QString last = portCombo(&dlg)->itemText(count - 1);
                portCombo(&dlg)->setCurrentIndex(count - 1);
                dlg.show();
                QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
                // Never shown: the kept port is already selected when the constructor returns.
                comSelectDlg next(nullptr, CONTROLLER_VelaN);
                QCOMPARE(portCombo(&next)->currentIndex(), count - 1);
                QCOMPARE(portCombo(&next)->currentText(), last);
            }
        }

        // A line feed, an escape character and a text of 300 characters: each is put into the
        // settings directly, past the dialog, and must fall back to `listed`.
        for (const QString& kept : {QString("/dev/tty\nS1"), QString("/dev/\x1b[2J"), QString(300, 'x')}) {
            ini.setValue("settings/lastComPort", kept);
            ini.sync();
            comSelectDlg dlg(nullptr, CONTROLLER_VelaN);
            QCOMPARE(portCombo(&dlg)->currentText(), listed);
        }
    }

    void hostList()
    {
        hostSelectDlg dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("IP Set"));
        QCOMPARE(dlg.findChild<QLabel*>("label")->text(), QString("IP Address:"));
        // isHidden() asks for the widget's own flag, so this holds only if the widget itself was
        // hidden and not merely its parent.
        QVERIFY(dlg.findChild<QComboBox*>("comboBox_panelType")->isHidden());
        QVERIFY(dlg.findChild<QLabel*>("label_paneltype")->isHidden());
        auto* combo = dlg.findChild<QComboBox*>("comboBox");
        const QStringList texts = comboTexts(combo);
        QVERIFY2(texts.contains("127.0.0.1"), qPrintable(texts.join(' ')));
        // A text that is no address parses to an unknown protocol, so this rejects host names as
        // well as IPv6 entries.
        for (const QString& text : texts)
            QCOMPARE(QHostAddress(text).protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(dlg.getCurAddr().isNull());

        combo->setCurrentText("127.0.0.1");
        QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.getCurAddr(), QHostAddress(QHostAddress::LocalHost));

        dlg.show();
        QTest::mouseClick(boxButton(&dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.getCurAddr().isNull());
    }

    // The panels of the project it is handed (whatever its parent), in the
    // row map's text order; the id is the text before the first "-"
    // whatever the name holds.
    void panelList()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        project handed;
        handed.m_mapData = fixture.prj()->m_mapData;
        PanelInfo wing;
        wing.id = 3;
        wing.type = CONTROLLER_Lumo8;
        // The hyphen in the name is the point: "3-East-Wing" cut at the last "-" would leave
        // "3-East", which is no number.
        wing.name = "East-Wing";
        // Added to `handed` alone, so its entry in the list shows that the dialog reads the
        // project passed to it.
        handed.m_mapData.insert("3", QVariant::fromValue(wing));

        MainWindow window;
        zoneSelectDlg dlg(&window, &handed);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("Zone Select"));
        auto* combo = dlg.findChild<QComboBox*>("comboBox_PanelType");
        // Text order puts "10" before "2", so index 1 is panel 10 and index 3 is panel 3.
        QCOMPARE(comboTexts(combo), QStringList({"1-Main", "10-Lumo8", "2-Vela", "3-East-Wing", "4-Remote"}));
        combo->setCurrentIndex(3);
        QTest::mouseClick(dlg.findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.getPanelId(), 3);
        QCOMPARE(dlg.getPanelType(), int(CONTROLLER_Lumo8));

        dlg.show();
        // Here index and id differ, 1 against 10, which a dialog that returned the row number
        // would fail.
        combo->setCurrentIndex(1);
        QTest::mouseClick(dlg.findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
        QCOMPARE(dlg.getPanelId(), 10);
        QCOMPARE(dlg.getPanelType(), int(CONTROLLER_Lumo8));

        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>("pushButton_cancel"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // Without a project there is nothing to list.
    void panelListWithoutProject()
    {
        QWidget parent;
        zoneSelectDlg dlg(&parent, nullptr);
        QCOMPARE(dlg.findChild<QComboBox*>("comboBox_PanelType")->count(), 0);
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
        // Ok is accepted even with an empty list; only the id 0 and type 0 tell the caller that no
        // panel was chosen.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.getPanelId(), 0);
        QCOMPARE(dlg.getPanelType(), 0);
    }
};

QTEST_MAIN(tst_linkDialogs)
#include "tst_linkDialogs.moc"
