// A VelaN key panel through the main window against the fake VelaN panel:
// the key editor stores only what a key's function shows; To PC reads the
// keys back in that form, so a key the panel holds as it was sent leaves its
// row byte for byte, a zone renumber moves the keys read back, and Compare
// agrees with a panel programmed before; a panel that holds fewer keys is
// read to its last answer by To PC and Compare alike, the rest named; the
// whole controller's Compare reads it as its node's does.
#include "FakeVelaNPanel.h"
#include "TableDriver.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "VelaNKeyTiles.h"
#include "ViewTexts.h"
#include "treeWidget.h"

#include "Comm/transfer.h"
#include "Manager/dbManager.h"
#include "mainwindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QToolButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QtTest>

namespace {

QSqlDatabase db()
{
    return QSqlDatabase::database(dbManager::projectConnection());
}

bool exec(const QString& sql)
{
    QSqlQuery query(db());
    if (query.exec(sql))
        return true;
    qWarning() << sql << query.lastError().text();
    return false;
}

// Every column of the VelaN panel's key rows, one text per row.
QStringList keyRows()
{
    QStringList rows;
    QSqlQuery query(db());
    query.exec(QString("select * from KeyInfo where ControllerID = %1 order by PanelNo, Type, KeyNo")
                   .arg(int(FixtureProject::VelaId)));
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c)
            cells << query.value(c).toString();
        rows << cells.join('|');
    }
    return rows;
}

// "KeyType|ZoneNo|DeviceNumber" of key `key`.
QString keyRow(int key)
{
    QSqlQuery query(db());
    query.exec(QString("select KeyType||'|'||ZoneNo||'|'||DeviceNumber from KeyInfo where ControllerID = %1 "
                       "and PanelNo = 1 and Type = %2 and KeyNo = %3")
                   .arg(int(FixtureProject::VelaId))
                   .arg(int(KEY))
                   .arg(key));
    return query.next() ? query.value(0).toString() : QString("<none>");
}

// The three key bytes a define of the stored key carries, by the frame's
// layout: the address, then the zone of a zone or silence key or the loop
// of a device key, then the kind.
QByteArray sentBytes(int key)
{
    const QStringList f = keyRow(key).split('|');
    const int function = f.value(0).toInt();
    const int number = f.value(2).toInt();
    const char address = char(number % 1000);
    if (function == HK_ZONE)
        return QByteArray() + address + char(f.value(1).toInt()) + char(1);
    if (function == HK_UNDEFINE)
        return QByteArray() + address + char(f.value(1).toInt()) + char(3);
    return QByteArray() + address + char(number / 1000) + char(number % 1000 == 0 ? 4 : 2);
}

// The keys the panel was asked for, in order, from frame `from` on.
QList<int> askedKeys(const FakeVelaNPanel& panel, int from)
{
    QList<int> asked;
    for (const QByteArray& frame : panel.frames().mid(from)) {
        if (uchar(frame.at(3)) == 0xD9)
            asked << uchar(frame.at(4));
    }
    return asked;
}

// `numbers` with each run of one number made one.
QList<int> withoutRepeats(const QList<int>& numbers)
{
    QList<int> once;
    for (int n : numbers) {
        if (once.isEmpty() || once.last() != n)
            once << n;
    }
    return once;
}

QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

struct KeyPanelWindow
{
    FakeVelaNPanel panel{FixtureProject::VelaId};
    TransferWindow w;
    QVariantMap port;

    bool begin()
    {
        if (!panel.start() || !w.fixture.isValid())
            return false;
        port = {{"comboBox", panel.portName()}};
        return clickItem(w.tree, {"2-Vela", "ZCP", "ZCP1"});
    }

    // The fake holds every key as To Panel sends the project's rows.
    void fillAsSent()
    {
        for (int key = 1; key <= 64; ++key)
            panel.setKey(key, sentBytes(key));
    }

    QString statusLine() { return w.window.statusBar()->currentMessage(); }

    // Compare with Panel from the To PC button's menu; it runs inside the choice.
    void compare()
    {
        w.driver.fillDialog(port, "OK");
        w.driver.chooseMenu("Compare with Panel");
        w.button("btnUpload")->showMenu();
    }
    QString summary()
    {
        auto* label = w.window.findChild<QLabel*>("labelSummary");
        return label ? label->text() : QString("<no window>");
    }
    // The compare window's rows: node|row|field|project|panel.
    QStringList differences() { return rowLines(w.window.findChild<QTableWidget*>("tableDifferences")); }
};

} // namespace

class tst_velaNKeyPanel : public QObject
{
    Q_OBJECT
private slots:
    // The panel holds the keys as To Panel sends them, two changed at the
    // panel: every other row stays byte for byte and is counted kept, the
    // changed zone key is taken with the project's zone number, a zone the
    // project does not have keeps the row and is named. A renumber then
    // moves the keys read back, the kept one and the taken one.
    void toPCKeepsTheRowsAndRenumberMovesThem()
    {
        KeyPanelWindow k;
        QVERIFY(k.begin());
        // Numbers free for the renumbers below.
        QVERIFY(exec("update ZoneInfo set ZoneNo = '000950' where id = 60"));
        QVERIFY(exec("update ZoneInfo set ZoneNo = '000951' where id = 59"));
        QVERIFY(defineThreeVelaNKeys(k.w.window));
        QCOMPARE(keyRow(1), QString("2|000007|0"));
        QCOMPARE(keyRow(2), QString("1||1005"));
        QCOMPARE(keyRow(3), QString("0||0"));
        k.fillAsSent();
        k.panel.setKey(10, QByteArray::fromHex("000501")); // zone 000005
        k.panel.setKey(11, QByteArray::fromHex("00c801")); // zone 200: none of the project's
        QStringList expected = keyRows();
        const QStringList before = expected;

        const int framesBefore = k.panel.frames().size();
        k.w.press("btnUpload", k.port);
        QCOMPARE(askedKeys(k.panel, framesBefore), range(1, 64));
        QCOMPARE(k.statusLine(),
                 QString("To PC done: ZCP1 read and stored (64 record(s): 63 kept as stored, 1 changed by the panel)."));
        QCOMPARE(k.w.driver.boxTexts(),
                 QStringList{"Note: ZCP1 key 11: the panel names zone 000200, which is no zone of this project; the "
                             "key is kept as stored"});
        k.w.driver.clear();
        const QStringList after = keyRows();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            if (before.at(i).split('|').value(3) == "10")
                continue;
            QCOMPARE(after.at(i), before.at(i));
        }
        QCOMPARE(keyRow(10), QString("2|000005|0"));

        // Zones 000007 (key 1, read back as stored) and 000005 (key 10,
        // taken from the panel) renumbered: both keys follow.
        QVERIFY(clickItem(k.w.tree, {"Zone"}));
        for (const auto& renumber : QList<QPair<int, QString>>{{6, "60"}, {4, "59"}}) {
            k.w.driver.answerBox(QMessageBox::Yes);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QWidget* editor = doubleClickCell(k.w.view, renumber.first, 0);
            QVERIFY(editor && typeAndEnter(editor, renumber.second));
            settleEvents();
        }
        QCOMPARE(keyRow(1), QString("2|000060|0"));
        QCOMPARE(keyRow(10), QString("2|000059|0"));
    }

    // The panel was programmed before: zone keys without a device (keys 1
    // and 2), one whose address byte an earlier To Panel set from a device
    // number its editor did not show (key 3). The project's rows hold such
    // hidden device numbers. OK of the key editor on a zone key, with the
    // zone changed or with nothing changed, stores device number 0; the key
    // never opened keeps its row. Compare then agrees on every key.
    void zoneKeysStoreNoDeviceAndCompareAgrees()
    {
        KeyPanelWindow k;
        QVERIFY(k.w.fixture.isValid());
        for (int key = 1; key <= 3; ++key)
            QVERIFY(exec(QString("update KeyInfo set KeyType = 2, ZoneNo = '00000%1', DeviceNumber = 1001 "
                                 "where ControllerID = %2 and PanelNo = 1 and Type = %3 and KeyNo = %1")
                             .arg(key)
                             .arg(int(FixtureProject::VelaId))
                             .arg(int(KEY))));
        QVERIFY(k.begin());
        k.fillAsSent();
        k.panel.setKey(1, QByteArray::fromHex("000701")); // zone 000007
        k.panel.setKey(2, QByteArray::fromHex("000201")); // zone 000002
        k.panel.setKey(3, QByteArray::fromHex("010301")); // zone 000003, address byte 1

        QVERIFY(defineVelaNKey(k.w.window, 1, "Zone Indication", {{"comboBox_zone_zoneNum", "000007"}}));
        QVERIFY(defineVelaNKey(k.w.window, 2, "Zone Indication", {}));
        QCOMPARE(keyRow(1), QString("2|000007|0"));
        QCOMPARE(keyRow(2), QString("2|000002|0"));
        QCOMPARE(keyRow(3), QString("2|000003|1001"));
        QVERIFY2(k.w.driver.boxes().isEmpty(), qPrintable(k.w.driver.boxTexts().join('\n')));

        k.compare();
        QVERIFY2(k.w.driver.boxes().isEmpty(), qPrintable(k.w.driver.boxTexts().join('\n')));
        QCOMPARE(k.differences(), QStringList());
        QCOMPARE(k.summary(), QString("ZCP1: all 64 keys agree"));
        QCOMPARE(k.statusLine(), QString("Compare with Panel done: ZCP1: all 64 keys agree. Nothing was changed."));
        QCOMPARE(keyRow(3), QString("2|000003|1001"));
    }

    // A panel that answers keys 1 to 32 only: To PC keeps the 32 it read,
    // asks no further once key 33 goes unanswered, and names the rest as
    // kept.
    void toPCOfAPanelAnsweringHalfTheKeys()
    {
        KeyPanelWindow k;
        QVERIFY(k.w.fixture.isValid());
        // A few devices: the whole controller is compared below.
        QVERIFY(exec(QString("delete from DeviceInfo where ControllerID = %1 and DevOneCode > 4")
                         .arg(int(FixtureProject::VelaId))));
        QVERIFY(k.begin());
        transfer::Periods quick;
        quick.answer = 300;
        k.w.window.getTransfer()->setPeriods(quick);
        const QStringList before = keyRows();
        for (int key = 1; key <= 64; ++key)
            k.panel.setKey(key, QByteArray::fromHex("000501")); // zone 000005
        k.panel.setKeysHeld(32);

        const int framesBefore = k.panel.frames().size();
        k.w.press("btnUpload", k.port);
        QCOMPARE(k.statusLine(),
                 QString("To PC done: ZCP1 read and stored (32 record(s): 0 kept as stored, 32 changed by the panel)."));
        QCOMPARE(k.w.driver.boxTexts(),
                 QStringList{"Note: ZCP1: keys 33 to 64 not answered by the panel: kept as stored"});
        // Key 33 asked three times (twice again unanswered), then no more. A
        // key answered after the short answer period is asked again: on a
        // busy machine such repeats may come before key 33, never past it.
        const QList<int> asked = askedKeys(k.panel, framesBefore);
        QCOMPARE(asked.count(33), 3);
        QCOMPARE(withoutRepeats(asked), range(1, 33));
        const QStringList after = keyRows();
        for (int key = 1; key <= 64; ++key) {
            if (key <= 32)
                QCOMPARE(keyRow(key), QString("2|000005|0"));
            else
                QCOMPARE(after.at(key - 1), before.at(key - 1));
        }

        // Compare reads the same keys and ends as To PC does: done, the rest
        // named in To PC's words, never as missing on the panel, and no box.
        k.w.driver.clear();
        k.compare();
        QVERIFY2(k.w.driver.boxes().isEmpty(), qPrintable(k.w.driver.boxTexts().join('\n')));
        const QString unanswered = "ZCP1: keys 33 to 64 not answered by the panel";
        QCOMPARE(k.summary(), "ZCP1: all 32 keys agree\n" + unanswered);
        QCOMPARE(k.statusLine(), "Compare with Panel done: ZCP1: all 32 keys agree; "
                                     + unanswered + ". Nothing was changed.");
        QCOMPARE(k.differences(),
                 QStringList{"ZCP1|Key 33, Key 34, Key 35, Key 36, Key 37, Key 38, Key 39, Key 40, Key 41, Key 42 and "
                             "22 more|Not read|in the project|not answered by the panel"});
        QCOMPARE(keyRows(), after);

        // Compare of the whole controller reads the key panel as its node's
        // Compare does, in the same words.
        k.w.driver.clear();
        QVERIFY(clickItem(k.w.tree, {"2-Vela"}));
        k.compare();
        QVERIFY2(k.w.driver.boxes().isEmpty(), qPrintable(k.w.driver.boxTexts().join('\n')));
        const QStringList lines = k.summary().split('\n');
        QVERIFY2(lines.contains("ZCP1: all 32 keys agree") && lines.contains(unanswered), qPrintable(k.summary()));

        // Keys 33 to 63 now answered, as the panel holds them: counted of
        // the keys answered, the one key not answered named as one.
        QVERIFY(clickItem(k.w.tree, {"2-Vela", "ZCP", "ZCP1"}));
        k.panel.setKeysHeld(63);
        k.compare();
        QCOMPARE(k.summary(), QString("ZCP1: 32 of 63 keys agree; 31 differ\nZCP1: key 64 not answered by the panel"));
        QCOMPARE(keyRows(), after);

        // A panel that answers no key is no panel that holds fewer: the
        // compare fails, as before, with its box.
        k.w.driver.clear();
        k.panel.setKeysHeld(0);
        k.compare();
        QCOMPARE(k.w.driver.boxes().size(), 1);
        QVERIFY2(k.statusLine().startsWith("Compare with Panel failed: No panel answered on "),
                 qPrintable(k.statusLine()));
    }
};

QTEST_MAIN(tst_velaNKeyPanel)
#include "tst_velaNKeyPanel.moc"
