#include "AnsweringPanels.h"
#include "ModalDriver.h"
#include "TempProject.h"
#include "TableDriver.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "mainwindow.h"
#include "treeWidget.h"
#include "UI/nodeTransDlg.h"

#include "COM/CGlobal.h"
#include "COM/ZoneNumber.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Comm/transfer.h"
#include "Manager/devManager.h"
#include "Manager/zoneManager.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QToolButton>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

// Texts a panel receives, worked as a user works them: entry in the tables
// refuses what the node's panel family cannot take, and To Panel asks
// before a family would receive a stored text changed.
namespace {

enum { ColDesc = 10 };

DevInfoPtr storedDevice(int panelId, int panelType, int loop, int address)
{
    devManager devices;
    devices.setPanelType(panelType);
    devices.initData(panelId, loop);
    return devices.m_mapData.value(QString::number(address)).value<DevInfoPtr>();
}

ZoneInfoPtr storedZone(int id)
{
    zoneManager zones;
    zones.initData(0, 0);
    return zones.m_mapData.value(QString::number(id)).value<ZoneInfoPtr>();
}

// The zones a panel of the family holds, so a download sends.
int zonesHeldBy(int panelType)
{
    zoneManager zones;
    zones.initData(0, 0);
    int held = 0;
    for (const QVariant& value : zones.m_mapData) {
        const ZoneInfoPtr zone = value.value<ZoneInfoPtr>();
        held += zone && ZoneNumber::heldBy(panelType, zone->strZoneId) ? 1 : 0;
    }
    return held;
}

QString repeated(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// Every row of a table as stored, in id order.
QStringList tableRows(const QString& table)
{
    return TempProject::rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

QString editorText(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    auto* line = qobject_cast<QLineEdit*>(editor);
    return line ? line->text() : QStringLiteral("<no text editor>");
}

QStringList entries(QWidget* editor)
{
    QStringList texts;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    return texts;
}

// The panel texts of the window by family: the node, the column, the
// table that stores them, the family's limit and its refusal.
void textColumns()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("refusal");
    const QString chars = "Can not be longer than %1 characters";
    QTest::newRow("VelaN device description") << QStringList{"2-Vela", "Loop", "Loop1"} << int(ColDesc)
                                              << "DeviceInfo" << "Description" << 32 << chars.arg(32);
    QTest::newRow("Lumo8 device description") << QStringList{"10-Lumo8", "Loop", "Loop1"} << int(ColDesc)
                                              << "DeviceInfo" << "Description" << 40 << chars.arg(40);
    QTest::newRow("network device description") << QStringList{"1-Main", "Loop", "Loop1"} << int(ColDesc)
                                                << "DeviceInfo" << "Description" << 40
                                                << "Can not be longer than 40 bytes";
    QTest::newRow("VelaN repeater description") << QStringList{"2-Vela", "Repeater"} << 5 << "DeviceInfo"
                                                << "Description" << 8 << chars.arg(8);
    QTest::newRow("zone name") << QStringList{"Zone"} << 1 << "ZoneInfo" << "Zone Name" << 40
                               << "Can not be longer than 40 bytes";
}

// Chooses the entry of a tree item's context menu.
bool menuEntry(TransferWindow& d, const QStringList& path, const QString& entry)
{
    d.driver.chooseMenu(entry);
    if (!rightClickItem(d.tree, path))
        return false;
    return ModalDriver::waitFor([&] { return d.driver.pending() == 0; }) && d.driver.errors().isEmpty();
}

// Puts the text into the open editor as a paste would, then Enter.
bool pasteAndEnter(QWidget* editor, const QString& text)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        line = combo->lineEdit();
    if (!line)
        return false;
    QApplication::clipboard()->setText(text);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Return);
    settleEvents();
    return true;
}

// The main window on the fixture, its links scripted panels that keep the
// zone events they were given.
struct Drive : TransferWindow, AnsweringPanels
{
    QList<ZoneInfoDefineEvent> zonesSent;

    Drive()
        : AnsweringPanels(window)
    {
        quickTimeOuts();
        keepSent(zonesSent);
    }

    // To Panel of the zone node towards the given panel, the question
    // answered with the button.
    void zonesToPanel(const QString& panel, int answer)
    {
        QVERIFY(clickItem(tree, {"Zone"}));
        driver.fillDialog({{"comboBox_PanelType", panel}}, "OK");
        driver.answerBox(answer);
        press("btnDownload", {{"comboBox", "/dev/scripted"}});
    }
};

} // namespace

class tst_panelTextDrive : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        CGlobal::instance()->setNetMode(false);
    }

    // The description of a loop device by panel family, typed or pasted:
    // accepted whole, or refused with the one message that names the limit
    // or the characters, the stored text unchanged.
    void deviceDescriptionEntry_data()
    {
        QTest::addColumn<QStringList>("loop");
        QTest::addColumn<int>("panelId");
        QTest::addColumn<int>("panelType");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QStringList vela{"2-Vela", "Loop", "Loop1"};
        const QStringList lumo8{"10-Lumo8", "Loop", "Loop1"};
        const QStringList main{"1-Main", "Loop", "Loop1"};
        const QString cjk = QString::fromUtf8("火灾");
        QTest::newRow("VelaN 32 typed") << vela << 2 << 22 << false << repeated('A', 32) << QString();
        QTest::newRow("VelaN 33 typed") << vela << 2 << 22 << false << repeated('A', 33)
                                        << "Can not be longer than 32 characters";
        QTest::newRow("VelaN 40 pasted") << vela << 2 << 22 << true << repeated('B', 40)
                                         << "Can not be longer than 32 characters";
        QTest::newRow("VelaN CJK pasted") << vela << 2 << 22 << true << cjk << "Can not contains " + cjk;
        // Keys type only ASCII: a text of other scripts comes by paste.
        QTest::newRow("VelaN Hebrew in a text pasted") << vela << 2 << 22 << true
                                                       << QString::fromUtf8("Hall שלום") << QString::fromUtf8("Can not contains שלום");
        QTest::newRow("Lumo8 40 pasted") << lumo8 << 10 << 160 << true << repeated('C', 40) << QString();
        QTest::newRow("Lumo8 41 pasted") << lumo8 << 10 << 160 << true << repeated('C', 41)
                                         << "Can not be longer than 40 characters";
        QTest::newRow("network CJK pasted") << main << 1 << 241 << true << cjk << QString();
        QTest::newRow("network 41 pasted") << main << 1 << 241 << true << repeated('D', 41)
                                           << "Can not be longer than 40 bytes";
    }
    void deviceDescriptionEntry()
    {
        QFETCH(QStringList, loop);
        QFETCH(int, panelId);
        QFETCH(int, panelType);
        QFETCH(bool, paste);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, loop));
        const int address = 3;
        const int loopId = loop.last().mid(4).toInt();
        const QString before = storedDevice(panelId, panelType, loopId, address)->strDescription;
        QWidget* editor = doubleClickCell(d.view, address - 1, ColDesc);
        QVERIFY(paste ? pasteAndEnter(editor, text) : typeAndEnter(editor, text));
        const QString now = storedDevice(panelId, panelType, loopId, address)->strDescription;
        const QString shown = d.view->model()->index(address - 1, ColDesc).data().toString();
        if (message.isEmpty()) {
            QVERIFY(d.driver.boxes().isEmpty());
            QCOMPARE(now, text);
        } else {
            QCOMPARE(d.driver.boxes().size(), 1);
            QCOMPARE(d.driver.boxes().at(0).text, message);
            QCOMPARE(now, before);
        }
        QCOMPARE(shown, now);
    }

    // An Increase run over two texts, the first one ending in 9 at one
    // below the family's limit and at it: the second becomes one longer,
    // written up to the limit, refused past it with one box naming the
    // cell, and then nothing of the run is stored.
    void runsAtAndPastTheLimit_data()
    {
        textColumns();
    }
    void runsAtAndPastTheLimit()
    {
        QFETCH(QStringList, path);
        QFETCH(int, column);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(int, limit);
        QFETCH(QString, refusal);
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, path));
        const QString increase = path.first() == "Zone" ? "Increase" : "&Increase";
        for (const bool past : {false, true}) {
            const int length = past ? limit : limit - 1;
            const QString stem = repeated('A', length - 3) + "B-";
            QVERIFY(typeAndEnter(doubleClickCell(d.view, 0, column), stem + "9"));
            QCOMPARE(d.view->model()->index(0, column).data().toString(), stem + "9");
            const QStringList stored = tableRows(table);
            const QString second = d.view->model()->index(1, column).data().toString();
            ModalDriver& driver = d.driver;
            driver.clear();
            dragSelect(d.view, 0, column, 1, column);
            driver.chooseMenu(increase);
            rightClickCell(d.view, 1, column);
            QVERIFY(ModalDriver::waitFor([&] { return driver.pending() == 0; }));
            settleEvents();
            if (!past) {
                QVERIFY(driver.boxes().isEmpty());
                QCOMPARE(d.view->model()->index(1, column).data().toString(), stem + "10");
                QVERIFY(tableRows(table) != stored);
                continue;
            }
            QCOMPARE(driver.boxes().size(), 1);
            QCOMPARE(driver.boxes().at(0).text,
                     QStringLiteral("The run would write \"%1\" into row 2 of %2: %3. Nothing was changed.")
                         .arg(stem + "10", caption, refusal));
            QCOMPARE(d.view->model()->index(1, column).data().toString(), second);
            QCOMPARE(tableRows(table), stored);
        }
    }

    // One text written into three selected cells: all three at the
    // family's limit, none past it (one box).
    void multiCellWriteAtAndPastTheLimit_data()
    {
        textColumns();
    }
    void multiCellWriteAtAndPastTheLimit()
    {
        QFETCH(QStringList, path);
        QFETCH(int, column);
        QFETCH(QString, table);
        QFETCH(int, limit);
        QFETCH(QString, refusal);
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, path));
        const QStringList stored = tableRows(table);
        dragSelect(d.view, 0, column, 2, column);
        QVERIFY(pasteAndEnter(doubleClickCell(d.view, 1, column), repeated('P', limit + 1)));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text, refusal);
        QCOMPARE(tableRows(table), stored);

        dragSelect(d.view, 0, column, 2, column);
        QVERIFY(pasteAndEnter(doubleClickCell(d.view, 1, column), repeated('P', limit)));
        QCOMPARE(d.driver.boxes().size(), 1);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(d.view->model()->index(row, column).data().toString(), repeated('P', limit));
    }

    // A typed text the family refuses comes back at the next double click,
    // for the user to shorten; the drop-down's earlier entries offer the
    // stored texts only.
    void refusedTypingKept()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, {"2-Vela", "Loop", "Loop1"}));
        const QString typed = repeated('T', 40);
        const QStringList stored = tableRows("DeviceInfo");
        QVERIFY(typeAndEnter(doubleClickCell(d.view, 2, ColDesc), typed));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text, QStringLiteral("Can not be longer than 32 characters"));
        QCOMPARE(tableRows("DeviceInfo"), stored);

        // The next row's editor offers neither the refused text nor shows it.
        QWidget* next = doubleClickCell(d.view, 3, ColDesc);
        QCOMPARE(editorText(next), d.view->model()->index(3, ColDesc).data().toString());
        QVERIFY(!entries(next).contains(typed));
        QTest::keyClick(next, Qt::Key_Escape);
        settleEvents();

        QWidget* again = doubleClickCell(d.view, 2, ColDesc);
        QCOMPARE(editorText(again), typed);
        auto* combo = qobject_cast<QComboBox*>(again);
        QVERIFY(combo);
        combo->lineEdit()->end(false);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        settleEvents();
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(storedDevice(2, CONTROLLER_VelaN, 1, 3)->strDescription, typed.left(32));

        // The stored text is offered on the next row; the refused one never was.
        const QStringList offered = entries(doubleClickCell(d.view, 4, ColDesc));
        QVERIFY(offered.contains(typed.left(32)));
        QVERIFY(!offered.contains(typed));
    }

    // A Lumo8 loop copied with a description its family cannot take (held
    // from before) is not pasted; at the limit it is.
    void loopPasteAtAndPastTheLimit()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(TempProject::exec("update DeviceInfo set Description = ? where ControllerID = 10 and type = 0 "
                                  "and LoopId = 12 and DevOneCode = 5",
                                  {repeated('L', 41)}));
        const QStringList stored = tableRows("DeviceInfo");
        QVERIFY(menuEntry(d, {"10-Lumo8", "Loop", "Loop12"}, "Loop copy"));
        QVERIFY(menuEntry(d, {"10-Lumo8", "Loop", "Loop1"}, "Loop paste"));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text,
                 QStringLiteral("The copied loop 12 of controller 10 has at address 5 the description \"%1\": "
                                "Can not be longer than 40 characters.\nNothing was pasted.")
                     .arg(repeated('L', 41)));
        QCOMPARE(tableRows("DeviceInfo"), stored);

        QVERIFY(TempProject::exec("update DeviceInfo set Description = ? where ControllerID = 10 and type = 0 "
                                  "and LoopId = 12 and DevOneCode = 5",
                                  {repeated('L', 40)}));
        QVERIFY(menuEntry(d, {"10-Lumo8", "Loop", "Loop12"}, "Loop copy"));
        QVERIFY(menuEntry(d, {"10-Lumo8", "Loop", "Loop1"}, "Loop paste"));
        QCOMPARE(d.driver.boxes().size(), 2);
        QVERIFY(d.driver.boxes().at(1).text.startsWith("Pasted loop 12 of controller 10"));
        QCOMPARE(storedDevice(10, CONTROLLER_Lumo8, 1, 5)->strDescription, repeated('L', 40));
    }

    // A VelaN repeater's description goes into 8 codes.
    void repeaterDescriptionEntry()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, {"2-Vela", "Repeater"}));
        const int description = 5;
        const QString before = d.view->model()->index(0, description).data().toString();
        QVERIFY(typeAndEnter(doubleClickCell(d.view, 0, description), "Reception"));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text, QStringLiteral("Can not be longer than 8 characters"));
        QCOMPARE(d.view->model()->index(0, description).data().toString(), before);
        QVERIFY(typeAndEnter(doubleClickCell(d.view, 0, description), "Foyer"));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.view->model()->index(0, description).data().toString(), QStringLiteral("Foyer"));
    }

    // A zone name is the project's: it is kept to what the widest family of
    // the project takes (here the network's 40 bytes).
    void zoneNameEntry()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, {"Zone"}));
        const QString before = storedZone(5)->strDescription;
        QVERIFY(pasteAndEnter(doubleClickCell(d.view, 4, 1), repeated('Z', 41)));
        QCOMPARE(d.driver.boxes().size(), 1);
        QCOMPARE(d.driver.boxes().at(0).text, QStringLiteral("Can not be longer than 40 bytes"));
        QCOMPARE(storedZone(5)->strDescription, before);
        QVERIFY(typeAndEnter(doubleClickCell(d.view, 4, 1), "Stair B"));
        QCOMPARE(storedZone(5)->strDescription, QStringLiteral("Stair B"));
    }

    // Stored zone names a VelaN panel cannot take whole: the question lists
    // them; Cancel sends nothing, Send sends and the frames carry what the
    // question said.
    void toPanelAsksBeforeTextsChange()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        d.zonesToPanel("2-Vela", QMessageBox::Cancel);
        QCOMPARE(d.driver.boxes().size(), 1);
        const QString question = d.driver.boxes().at(0).text;
        // A VelaN panel holds zones 1 to 60 of the project's 100: only those
        // are sent, so only their texts are named.
        const int zones = zonesHeldBy(CONTROLLER_VelaN);
        QCOMPARE(zones, 60);
        // Every default name ("Alarm Zone-0003") and the fixture's two
        // names are longer than the 7 codes a VelaN zone's answer gives back.
        QCOMPARE(question.section('\n', 0, 0), QStringLiteral("%1 texts will be cut or changed:").arg(zones));
        QVERIFY(question.contains(QStringLiteral("Zone 000001: \"Ground floor\" arrives as \"Ground\"")));
        QVERIFY(d.zonesSent.isEmpty());
        QVERIFY(d.links.isEmpty() || d.links.last()->sentCount() == 0);
        QVERIFY(d.window.statusBar()->currentMessage().startsWith("To Panel cancelled: Nothing was sent."));
        QCOMPARE(storedZone(1)->strDescription, QStringLiteral("Ground floor"));

        d.driver.clear();
        d.zonesToPanel("2-Vela", QMessageBox::Ok);
        QCOMPARE(d.driver.boxes().size(), 2);
        QCOMPARE(d.driver.boxes().at(0).button, QStringLiteral("Send"));
        QCOMPARE(d.driver.boxes().at(1).text,
                 QStringLiteral("Zone: 000061, 000062, 000063, 000064, 000065, 000066, 000067, 000068, 000069, "
                                "000070 and 30 more not sent, the panel takes zones 000001 to 000060"));
        QCOMPARE(d.zonesSent.size(), zones);
        QVERIFY(d.window.statusBar()->currentMessage().startsWith("To Panel done"));
        // The frame's bytes as the zone's answer gives them back (seven
        // codes): what the user agreed to.
        QovCodeTable table;
        table.getQovCode();
        CIOCOM_VelaN velaN;
        for (ZoneInfoDefineEvent& zone : d.zonesSent) {
            const QByteArray frame = velaN.cfgEvent2String(&zone);
            QString received = table.QovCode2Description(frame.mid(7, 7));
            while (received.endsWith(' '))
                received.chop(1);
            QCOMPARE(received, PanelText::received(CONTROLLER_VelaN, PanelText::ZoneName, zone.m_strZoneNote, table));
        }
        // The store was never changed by the send.
        QCOMPARE(storedZone(1)->strDescription, QStringLiteral("Ground floor"));
    }

    // The device type dialog's download to a VelaN panel asks the same
    // question: its 9 codes cut most names. Cancel sends nothing.
    void deviceTypesFromTheDialog()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        QVERIFY(clickItem(d.tree, {"2-Vela"}));
        bool ran = false;
        d.driver.handleModal([&](QWidget* widget) {
            if (auto* dialog = qobject_cast<nodeTransDlg*>(widget)) {
                ran = true;
                d.driver.fillDialog({{"comboBox", "/dev/scripted"}}, "OK");
                d.driver.answerBox(QMessageBox::Cancel);
                QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            }
            widget->close();
        });
        QTest::mouseClick(d.button("btnDeviceType"), Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(d.driver.boxes().size(), 1);
        QVERIFY(d.driver.boxes().at(0).text.contains(QStringLiteral("texts will be cut or changed:")));
        QVERIFY(d.driver.boxes().at(0).text.contains(QStringLiteral("\"Heat Detector\" arrives as \"Heat Dete\"")));
        for (const auto& link : d.links)
            QCOMPARE(link->sentCount(), 0);
    }

    // Names every family takes whole go without a question.
    void noQuestionWhenTheFamilyTakesTheTexts()
    {
        Drive d;
        QVERIFY(d.fixture.isValid());
        d.zonesToPanel("10-Lumo8", QMessageBox::Cancel);
        QVERIFY(d.driver.boxes().isEmpty());
        QCOMPARE(d.zonesSent.size(), zonesHeldBy(CONTROLLER_Lumo8));
    }
};

QTEST_MAIN(tst_panelTextDrive)
#include "tst_panelTextDrive.moc"
