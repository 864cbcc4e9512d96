// For every panel family, a loop device's and a repeater's fields read the
// same in the table the user sees, in the exported sheet and in what To Panel
// sends: the table shows the columns the family's frame carries, the export
// writes those columns with the shown texts, and the frame carries the
// values the texts say.
#include "AnsweringPanels.h"
#include "FakeLumo8Panel.h"
#include "FakeVelaNPanel.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "XlsxProbe.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/transfer.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

enum { ColDevType = 5, ColSensitivity = 6, ColLed = 7, ColDayNight = 9, ColDescription = 10 };

const QStringList kSerialDeviceSheet{"Loop", "Zone No.", "Zone", "Address", "Device Type", "Sensitivity",
                                     "Description", "Online"};
const QStringList kNetworkDeviceSheet{"Loop", "Zone No.", "Zone", "Dev ID", "Spec", "Device Type", "Sensitivity",
                                      "LED setting", "Heat Alarm Mode Setting", "Day/Night", "Description",
                                      "Online"};

// The sheet's name of a device table caption.
QString sheetHeader(const QString& caption)
{
    if (caption == QLatin1String("Model"))
        return QStringLiteral("Spec");
    if (caption == QLatin1String("HA Mode"))
        return QStringLiteral("Heat Alarm Mode Setting");
    return caption;
}

// What a device's frame carries, decoded as the family's panel reads it.
struct Carried
{
    int type = -1;
    int property = -1;
    int dayNight = -1; // none: the serial frames have no place for it
    QString note;
};

Carried carriedBy(int family, LoopInfoDefineEvent event, const QovCodeTable& table)
{
    Carried c;
    if (family == CONTROLLER_VelaN) {
        // The real frame: type in byte 7, the property byte in 8, the note
        // in the 32 codes from byte 9.
        CIOCOM_VelaN link;
        const QByteArray frame = link.cfgEvent2String(&event);
        c.type = uchar(frame.at(7));
        c.property = uchar(frame.at(8));
        c.note = table.QovCode2Description(frame.mid(9, 32));
        while (c.note.endsWith(QLatin1Char(' ')))
            c.note.chop(1);
    } else if (family == CONTROLLER_Lumo8) {
        // The Lumo8 frame's type and property bytes, and its 40-code note.
        c.type = event.m_nDevType & 0xFF;
        c.property = event.m_nProperty[0] & 0xFF;
        c.note = PanelText::received(family, PanelText::DeviceNote, event.m_strNote, table);
    } else {
        // The network panel reads the packed properties.
        c.type = event.m_nDevType;
        c.property = event.m_nProperty[3];
        c.dayNight = event.m_nProperty[1];
        c.note = event.m_strNote;
    }
    return c;
}

// The main window on the fixture, its links scripted panels that keep the
// device and repeater events they were given.
struct Drive : TransferWindow, AnsweringPanels
{
    QList<LoopInfoDefineEvent> devicesSent;
    QList<RepeaterInfoDefineEvent> repeatersSent;

    Drive()
        : AnsweringPanels(window)
    {
        quickTimeOuts();
        keepSent(devicesSent);
        keepSent(repeatersSent);
    }

    // Captions and texts of the columns the table shows in row 0; a device
    // table's captions under their names in the sheet.
    QStringList shownCaptions(bool devices) const
    {
        QStringList captions;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            captions << (devices ? sheetHeader(caption) : caption);
        }
        return captions;
    }
    QStringList shownRow() const
    {
        QStringList cells;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (!view->isColumnHidden(c))
                cells << view->model()->index(0, c).data().toString();
        }
        return cells;
    }

    // The shown node exported into `path`.
    XlsxProbe exported(const QString& path)
    {
        driver.answerFile(path);
        QTest::mouseClick(button("btnExportExcel"), Qt::LeftButton);
        XlsxProbe probe;
        if (!probe.read(path))
            qWarning().noquote() << probe.error();
        return probe;
    }

    // To Panel of the shown node's first row; a serial panel's link dialog
    // names a port, the network one keeps its defaults.
    void firstRowToPanel(bool serial)
    {
        selectFirstRows(1);
        press("btnDownload", serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap());
    }
};

} // namespace

class tst_familyFields : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QovCodeTable m_table;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }
    void init() { CGlobal::instance()->setNetMode(false); }

    // (family, device type, sensitivity, LED and day/night stored): the
    // sensitivity and day/night shown, the values the frame carries, and the
    // columns of table and sheet.
    void deviceFields_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<int>("devType");
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<QString>("led");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("carried");
        QTest::addColumn<QStringList>("sheet");
        QTest::addColumn<int>("dayNight");
        QTest::addColumn<QString>("dayNightShown");
        QTest::addColumn<int>("dayNightCarried");
        const QStringList velaN{"2-Vela", "Loop", "Loop1"};
        const QStringList lumo8{"10-Lumo8", "Loop", "Loop1"};
        const QStringList network{"1-Main", "Loop", "Loop1"};
        QTest::newRow("VelaN level") << velaN << 1 << "005" << QString() << "005" << 5 << kSerialDeviceSheet << 1
                                     << QString() << -1;
        // A text of another family: the panel receives 0, the table says so.
        QTest::newRow("VelaN network text") << velaN << 1 << "SEN2" << QString() << "000" << 0 << kSerialDeviceSheet
                                            << 0 << QString() << -1;
        QTest::newRow("Lumo8 level") << lumo8 << 1 << "003" << QString() << "003" << 3 << kSerialDeviceSheet << 1
                                     << QString() << -1;
        QTest::newRow("Lumo8 network text") << lumo8 << 1 << "SEN1" << QString() << "000" << 0 << kSerialDeviceSheet
                                            << 0 << QString() << -1;
        // The network panel reads sensitivity and LED packed: SEN3 with the
        // LED off is 128 + 3.
        QTest::newRow("network SEN3, LED off") << network << 1 << "SEN3" << "LED Off" << "SEN3" << 131
                                               << kNetworkDeviceSheet << 1 << "   On" << 1;
        QTest::newRow("network SEN1, LED on") << network << 1 << "SEN1" << "LED On" << "SEN1" << 1
                                              << kNetworkDeviceSheet << 0 << "  Off" << 0;
        // Types without a day/night setting, its stored setting on from the
        // multisensor they were: the table says N/A, the panel gets off (a
        // heat detector's LED on with FT packs as 8).
        QTest::newRow("network optical, stored on") << network << 3 << "N/A" << "LED Off" << "N/A" << 129
                                                         << kNetworkDeviceSheet << 1 << "N/A" << 0;
        QTest::newRow("network heat, stored on") << network << 2 << "N/A" << "LED On" << "N/A" << 8
                                                 << kNetworkDeviceSheet << 1 << "N/A" << 0;
    }
    void deviceFields()
    {
        QFETCH(QStringList, node);
        QFETCH(int, devType);
        QFETCH(QString, sensitivity);
        QFETCH(QString, led);
        QFETCH(QString, shown);
        QFETCH(int, carried);
        QFETCH(QStringList, sheet);
        QFETCH(int, dayNight);
        QFETCH(QString, dayNightShown);
        QFETCH(int, dayNightCarried);
        const int family = node.first() == "2-Vela" ? CONTROLLER_VelaN
                         : node.first() == "10-Lumo8" ? CONTROLLER_Lumo8 : Lumox_LPCB;
        Drive d;
        QVERIFY(d.fixture.isValid());
        m_table.getQovCode();
        QVERIFY(clickItem(d.tree, node));
        QAbstractItemModel* model = d.view->model();
        // The device was a multisensor with its day/night setting, then got
        // its type; its settings entered as cell edits.
        QVERIFY(model->setData(model->index(0, ColDevType), 1, Qt::EditRole));
        QVERIFY(model->setData(model->index(0, ColDayNight), dayNight, Qt::EditRole));
        QVERIFY(model->setData(model->index(0, ColDevType), devType, Qt::EditRole));
        QVERIFY(model->setData(model->index(0, ColSensitivity), sensitivity, Qt::EditRole));
        if (!led.isEmpty())
            QVERIFY(model->setData(model->index(0, ColLed), led, Qt::EditRole));
        QVERIFY(model->setData(model->index(0, ColDescription), "Stair B east", Qt::EditRole));
        QCOMPARE(model->index(0, ColSensitivity).data().toString(), shown);

        // The table shows the family's columns; the sheet writes the same
        // columns with the same texts.
        QCOMPARE(d.shownCaptions(true), sheet);
        const QStringList row = d.shownRow();
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".xlsx");
        const XlsxProbe probe = d.exported(path);
        const QString sheetName = node.last();
        QCOMPARE(probe.row(sheetName, 1, sheet.size() + 1), sheet + QStringList{QString()});
        QCOMPARE(probe.row(sheetName, 2, sheet.size()), row);

        // The frame carries what the texts say.
        d.firstRowToPanel(family != Lumox_LPCB);
        QCOMPARE(d.devicesSent.size(), 1);
        const Carried frame = carriedBy(family, d.devicesSent.first(), m_table);
        QCOMPARE(frame.property, carried);
        QCOMPARE(frame.type, row.at(sheet.indexOf("Device Type")).left(2).toInt());
        QCOMPARE(frame.note, row.at(sheet.indexOf("Description")));
        QCOMPARE(frame.dayNight, dayNightCarried);
        if (sheet.contains("Day/Night"))
            QCOMPARE(row.at(sheet.indexOf("Day/Night")), dayNightShown);
    }

    // A VelaN repeater frame holds its number and description only: the
    // table and the sheet show those two.
    void velaNRepeater()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        m_table.getQovCode();
        QVERIFY(clickItem(d.tree, {"2-Vela", "Repeater"}));
        QCOMPARE(d.shownCaptions(false), (QStringList{"Address", "Description"}));
        const QStringList row = d.shownRow();
        const XlsxProbe probe = d.exported(m_dir.filePath("repeater.xlsx"));
        QCOMPARE(probe.row("Repeater", 1, 3), (QStringList{"Address", "Description", QString()}));
        QCOMPARE(probe.row("Repeater", 2, 2), row);
        d.firstRowToPanel(true);
        QCOMPARE(d.repeatersSent.size(), 1);
        RepeaterInfoDefineEvent event = d.repeatersSent.first();
        CIOCOM_VelaN link;
        const QByteArray frame = link.cfgEvent2String(&event);
        QCOMPARE(QString::number(uchar(frame.at(4))), row.at(0));
        QString note = m_table.QovCode2Description(frame.mid(5, 8));
        while (note.endsWith(QLatin1Char(' ')))
            note.chop(1);
        QCOMPARE(note, row.at(1));
    }

    // A text of the entry limit goes to the panel and comes back whole: To
    // Panel, the cell changed, To PC, and the table shows the text again.
    void textsComeBackWhole_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("field");
        QTest::newRow("VelaN device note") << QStringList{"2-Vela", "Loop", "Loop1"} << int(ColDescription)
                                           << int(PanelText::DeviceNote);
        QTest::newRow("Lumo8 device note") << QStringList{"10-Lumo8", "Loop", "Loop1"} << int(ColDescription)
                                           << int(PanelText::DeviceNote);
        QTest::newRow("VelaN repeater note") << QStringList{"2-Vela", "Repeater"} << 5
                                             << int(PanelText::RepeaterNote);
    }
    void textsComeBackWhole()
    {
        QFETCH(QStringList, node);
        QFETCH(int, column);
        QFETCH(int, field);
        const bool velaN = node.first() == "2-Vela";
        const int family = velaN ? CONTROLLER_VelaN : CONTROLLER_Lumo8;
        const int panelId = velaN ? FixtureProject::VelaId : FixtureProject::Lumo8Id;
        FakeVelaNPanel velaNPanel(panelId);
        FakeLumo8Panel lumo8Panel(panelId);
        QVERIFY(velaN ? velaNPanel.start() : lumo8Panel.isValid());
        const QVariantMap port{{"comboBox", velaN ? velaNPanel.portName() : lumo8Panel.portName()}};

        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, node));
        const QString text = QStringLiteral("Riser 14, level 2 east wing - plant room 7/9").left(
            PanelText::limit(family, PanelText::Field(field)));
        QAbstractItemModel* model = w.view->model();
        QVERIFY(model->setData(model->index(0, column), text, Qt::EditRole));
        w.selectFirstRows(1);
        w.press("btnDownload", port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));

        QVERIFY(model->setData(model->index(0, column), "changed", Qt::EditRole));
        w.selectFirstRows(1);
        w.press("btnUpload", port);
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(w.view->model()->index(0, column).data().toString(), text);
    }
};

QTEST_MAIN(tst_familyFields)
#include "tst_familyFields.moc"
