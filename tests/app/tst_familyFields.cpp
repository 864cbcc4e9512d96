// For every panel family, a loop device's and a repeater's fields read the
// same in the table the user sees, in the exported sheet and in what To Panel
// sends: the table shows the columns the family's frame carries, the export
// writes those columns with the shown texts, and the frame carries the
// values the texts say.
#include "AnsweringPanels.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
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
#include "Comm/CIOUDP.h"

#include <QHeaderView>
#include <QLockFile>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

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

// Every column of the rows of `sql` in the project, as text by column name.
QList<QMap<QString, QString>> storedRows(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    QList<QMap<QString, QString>> rows;
    if (!query.exec(sql))
        qWarning().noquote() << sql << query.lastError().text();
    while (query.next()) {
        QMap<QString, QString> row;
        for (int i = 0; i < query.record().count(); ++i)
            row.insert(query.record().fieldName(i), query.value(i).toString());
        rows << row;
    }
    return rows;
}

// The rows as "column=value" texts, for a comparison that shows them.
QStringList described(const QList<QMap<QString, QString>>& rows)
{
    QStringList texts;
    for (const QMap<QString, QString>& row : rows) {
        QStringList fields;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            fields << it.key() + "=" + it.value();
        texts << fields.join('|');
    }
    return texts;
}

bool execProject(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    if (query.exec(sql))
        return true;
    qWarning().noquote() << sql << query.lastError().text();
    return false;
}

// The fields of the fake network panel's record of `defineType` whose first
// `keys` fields are `key`.
QStringList udpRecord(const FakeUdpPanel& panel, int defineType, const QStringList& key)
{
    for (const QStringList& record : panel.records(defineType)) {
        if (record.mid(0, key.size()) == key)
            return record;
    }
    return {};
}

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
        CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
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

    // The project holds more than a family's frames carry: texts longer
    // than its fields or with characters its code table lacks, values its
    // frames have no place for or carry narrower. To Panel, then To PC of
    // the same rows leaves every stored column as it was; a text changed at
    // the panel is stored, the rest of the row kept. The end line says how
    // many records were kept and how many the panel changed.
    void uploadKeepsWhatThePanelCannotHold_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("kind");
        for (int family : {int(CONTROLLER_VelaN), int(CONTROLLER_Lumo8), int(Lumox_LPCB)}) {
            const char* name = family == CONTROLLER_VelaN ? "VelaN" : family == CONTROLLER_Lumo8 ? "Lumo8" : "network";
            for (const char* kind : {"zones", "device"})
                QTest::addRow("%s %s", name, kind) << family << QString(kind);
        }
        QTest::newRow("VelaN repeater") << int(CONTROLLER_VelaN) << "repeater";
    }
    void uploadKeepsWhatThePanelCannotHold()
    {
        QFETCH(int, family);
        QFETCH(QString, kind);
        const int panelId = family == CONTROLLER_VelaN ? FixtureProject::VelaId
                          : family == CONTROLLER_Lumo8 ? FixtureProject::Lumo8Id : FixtureProject::MainId;
        const QString controller = family == CONTROLLER_VelaN ? "2-Vela" : family == CONTROLLER_Lumo8 ? "10-Lumo8" : "1-Main";
        FakeVelaNPanel velaN(panelId);
        FakeLumo8Panel lumo8(panelId);
        std::unique_ptr<FakeUdpPanel> network;
        QSharedPointer<QLockFile> ports;
        QVariantMap port{{"comboBox", "127.0.0.1"}};
        if (family == CONTROLLER_VelaN) {
            QVERIFY(velaN.start());
            port = {{"comboBox", velaN.portName()}};
        } else if (family == CONTROLLER_Lumo8) {
            QVERIFY(lumo8.isValid());
            port = {{"comboBox", lumo8.portName()}};
        } else {
            ports = FakeUdpPanel::lockPorts();
            QVERIFY2(ports, qPrintable(FakeUdpPanel::lockError()));
            network.reset(new FakeUdpPanel(panelId));
            QVERIFY(network->start());
        }
        TransferWindow w;
        QVERIFY(w.fixture.isValid());

        QStringList path;
        QString rowsSql;
        int rows = 1;
        if (kind == "zones") {
            QVERIFY(execProject("update ZoneInfo set Description = 'Lobby North', PAS = 1, SounderMode = 1, "
                                "ResounderMode = 1, DelayMode = 1, WalkTest = 2, ControllerId = 3 where id = 1"));
            QVERIFY(execProject(QString::fromUtf8("update ZoneInfo set Description = 'Café Zürich' where id = 2")));
            path = QStringList{"Zone"};
            rowsSql = "select * from ZoneInfo where id <= 2 order by id";
            rows = 2;
        } else if (kind == "device") {
            // A zone number of four digits, a model, day/night on a type
            // without it, a zone local number and an offline flag.
            QVERIFY(execProject("update ZoneInfo set ZoneNo = '001005' where id = 5"));
            QVERIFY(execProject(QString::fromUtf8(
                "update DeviceInfo set Description = 'Riser 14, level 2 east wing - plant rööm 7/9', "
                "ZoneNo = '001005', ZoneLocalNo = 7, DeviceType = 3, Spec = 1001, PanelNo = 1, IsOnline = 0 "
                "where ControllerID = %1 and LoopId = 1 and type = 0 and DevOneCode = 1").arg(panelId)));
            path = QStringList{controller, "Loop", "Loop1"};
            rowsSql = QString("select * from DeviceInfo where ControllerID = %1 and LoopId = 1 and type = 0 "
                              "and DevOneCode = 1").arg(panelId);
        } else {
            QVERIFY(execProject(QString("update DeviceInfo set Description = 'Lobby repeater east', ZoneNo = '000003', "
                                        "ZoneLocalNo = 4, IsOnline = 1 where ControllerID = %1 and type = 3 "
                                        "and DevOneCode = 1").arg(panelId)));
            path = QStringList{controller, "Repeater"};
            rowsSql = QString("select * from DeviceInfo where ControllerID = %1 and type = 3 and DevOneCode = 1")
                          .arg(panelId);
        }
        const QList<QMap<QString, QString>> before = storedRows(rowsSql);
        QCOMPARE(before.size(), rows);
        // The node read afresh from the store.
        QVERIFY(clickItem(w.tree, {controller}));
        QVERIFY(clickItem(w.tree, path));
        const auto transfer = [&](const char* button) {
            w.selectFirstRows(rows);
            if (kind == "zones")
                w.driver.fillDialog({{"comboBox_PanelType", controller}}, "OK");
            w.press(button, port);
        };

        // To Panel, agreeing to what the family cuts.
        w.driver.answerBox(QMessageBox::Ok);
        transfer("btnDownload");
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To Panel done"),
                 qPrintable(w.window.statusBar()->currentMessage()));
        w.driver.clear();

        transfer("btnUpload");
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QCOMPARE(described(storedRows(rowsSql)), described(before));
        QVERIFY2(w.window.statusBar()->currentMessage().endsWith(
                     QString("(%1 record(s): %1 kept as stored, 0 changed by the panel).").arg(rows)),
                 qPrintable(w.window.statusBar()->currentMessage()));

        // A text changed at the panel comes into the project, nothing else.
        const QString changed = "Hall 9";
        if (kind == "zones") {
            if (family == CONTROLLER_VelaN) {
                velaN.setZoneName(1, changed.toLatin1().leftJustified(8, ' '));
            } else if (family == CONTROLLER_Lumo8) {
                FakeLumo8Panel::Zone zone = lumo8.zones().value(1);
                QCOMPARE(zone.zone, 1);
                zone.note = changed;
                lumo8.setZone(zone);
            } else {
                QStringList record = udpRecord(*network, 113, {"1"});
                QVERIFY(!record.isEmpty());
                record[3] = changed;
                network->putRecord(113, record);
            }
        } else if (kind == "device") {
            if (family == CONTROLLER_VelaN) {
                FakeVelaNPanel::Device device = velaN.device(1, 1);
                device.note = changed.toLatin1();
                velaN.setDevice(1, 1, device);
            } else if (family == CONTROLLER_Lumo8) {
                FakeLumo8Panel::Device device = lumo8.devices().value(qMakePair(1, 1));
                QCOMPARE(device.address, 1);
                device.note = changed;
                lumo8.setDevice(device);
            } else {
                QStringList record = udpRecord(*network, 101, {"1", "1"});
                QVERIFY(!record.isEmpty());
                record[4] = changed;
                network->putRecord(101, record);
            }
        } else {
            velaN.setRepeaterNote(1, changed.toLatin1().leftJustified(8, ' '));
        }
        w.driver.clear();
        QVERIFY(clickItem(w.tree, path));
        transfer("btnUpload");
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QList<QMap<QString, QString>> expected = before;
        expected[0]["Description"] = changed;
        QCOMPARE(described(storedRows(rowsSql)), described(expected));
        QVERIFY2(w.window.statusBar()->currentMessage().endsWith(
                     QString("(%1 record(s): %2 kept as stored, 1 changed by the panel).").arg(rows).arg(rows - 1)),
                 qPrintable(w.window.statusBar()->currentMessage()));
    }
};

QTEST_MAIN(tst_familyFields)
#include "tst_familyFields.moc"
