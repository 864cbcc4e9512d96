/*
 * Runs whole downloads and uploads of loop devices and formulas between the transfer engine and a
 * fake VelaN panel, over a pseudo-terminal. Each test prepares and starts the panel, then hands
 * its port name to a SerialRun, whose start() takes the rows, the branch, and true for a download
 * or false for an upload. settle() lets the exchange run to its end, and only then are the
 * answers, the errors and the panel's own store compared. Panel, run and rows must carry the same
 * panel number.
 */
#include "COM/global.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/transfer.h"
#include "FakeVelaNPanel.h"
#include "SerialRun.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const int kPanelId = 1;

// A loop device row. Property 1 is fixed at "7", which downloadLoopDevices() looks for on the
// panel as the number 7. The zone goes in as text and must arrive as a number, "000012" as 12.
DevInfoPtr device(int loop, int address, const QString& zone, int localNo, int type, const QString& note)
{
    DevInfoPtr dev(new DeviceInfo);
    dev->nPanelId = kPanelId;
    dev->nLoopId = loop;
    dev->nOneCode = address;
    dev->strZoneNo = zone;
    dev->nZoneLocalNo = localNo;
    dev->nDeviceType = type;
    dev->strProperty1 = QStringLiteral("7");
    dev->strDescription = note;
    return dev;
}

FormulaExPtr formula(int id, const QString& content)
{
    FormulaExPtr f(new FormulaEx);
    f->nId = id;
    f->nPanelId = kPanelId;
    f->content = content;
    return f;
}

} // namespace

// Downloads and uploads driven by the transfer engine over a pseudo-terminal.
class tst_VelaNTransfer : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;

private slots:
    void initTestCase()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
    }
    void cleanupTestCase() { delete m_app; }

    // Three answers and three frames for three rows show that each device went once; a resend
    // would raise the frame count. The third row is the edge case: zone and type at 255, and a
    // note of 40 characters, of which the panel must hold 32.
    void downloadLoopDevices()
    {
        FakeVelaNPanel panel(kPanelId);
        QVERIFY(panel.start());
        SerialRun run(kPanelId, CONTROLLER_VelaN);
        const QList<QVariant> rows = {
            QVariant::fromValue(device(2, 1, QStringLiteral("000012"), 1, 3, QStringLiteral("Hall"))),
            QVariant::fromValue(device(2, 2, QStringLiteral("000012"), 2, 4, QStringLiteral("Stairs, east"))),
            QVariant::fromValue(device(2, 3, QStringLiteral("000255"), 1, 255, QString(40, QLatin1Char('L')))),
        };
        QVERIFY(run.start(panel.portName(), rows, bran_loop, true));
        QVERIFY(run.settle(20000));
        QCOMPARE(run.errors(), QStringList());
        QCOMPARE(run.answers().size(), 3);
        for (const EventPtr& ack : run.answers())
            QCOMPARE(ack.dynamicCast<HeartEvent>()->m_nStatus, 0);

        QCOMPARE(panel.device(2, 1).zone, 12);
        QCOMPARE(panel.device(2, 1).type, 3);
        QCOMPARE(panel.device(2, 1).property, 7);
        // A note takes a fixed 32 bytes, filled up with spaces on the right, so "Hall" is stored
        // with 28 spaces after it.
        QCOMPARE(panel.device(2, 1).note, QByteArray("Hall").leftJustified(32, ' '));
        QCOMPARE(panel.device(2, 2).note, QByteArray("Stairs, east").leftJustified(32, ' '));
        QCOMPARE(panel.device(2, 3).zone, 255);
        QCOMPARE(panel.device(2, 3).type, 255);
        QCOMPARE(panel.device(2, 3).note, QByteArray(32, 'L'));
        QCOMPARE(panel.frames().size(), 3);
        QCOMPARE(panel.droppedBytes(), 0);
    }

    // The rows name the loop and address to ask for, with zone and type at zero and an empty note,
    // so the values compared below have to come from the panel.
    void uploadLoopDevices()
    {
        FakeVelaNPanel panel(kPanelId);
        for (int address = 1; address <= 3; ++address) {
            FakeVelaNPanel::Device d;
            d.zone = 10 + address;
            d.type = address;
            // Above 127 on purpose, as the answer holds the byte signed: address 1 gives 0x81,
            // which must arrive as -127.
            d.property = 0x80 + address;
            d.note = QByteArray("Room ") + char('0' + address);
            d.online = address != 2;
            panel.setDevice(4, address, d);
        }
        QVERIFY(panel.start());
        SerialRun run(kPanelId, CONTROLLER_VelaN);
        QList<QVariant> rows;
        for (int address = 1; address <= 3; ++address)
            rows << QVariant::fromValue(device(4, address, QStringLiteral("000000"), 0, 0, QString()));
        QVERIFY(run.start(panel.portName(), rows, bran_loop, false));
        QVERIFY(run.settle(20000));
        QCOMPARE(run.errors(), QStringList());
        const QList<EventPtr> answers = run.answers();
        QCOMPARE(answers.size(), 3);
        for (int i = 0; i < 3; ++i) {
            auto dev = answers.at(i).dynamicCast<LoopInfoDefineEvent>();
            QVERIFY(dev);
            QCOMPARE(dev->m_nLoopId, 4);
            QCOMPARE(dev->m_nOneCode, i + 1);
            // Six digits of zone, then three of address: for i = 0, zone 11 and address 1 give
            // "000011001".
            QCOMPARE(dev->m_strDevCode, QStringLiteral("00001%1%2").arg(i + 1).arg(i + 1, 3, 10, QLatin1Char('0')));
            QCOMPARE(dev->m_nDevType, i + 1);
            QCOMPARE(dev->m_nProperty[0], qint8(0x80 + i + 1));
            QCOMPARE(dev->m_strNote, QStringLiteral("Room %1").arg(i + 1));
            QCOMPARE(dev->m_nIsOnline, i == 1 ? 0 : 1);
        }
    }

    // The opening event clears the panel's formulas; each formula follows
    // in its byte form.
    void downloadFormulas()
    {
        FakeVelaNPanel panel(kPanelId);
        // A formula the download must remove: left in place, it would make three stored formulas
        // instead of two.
        panel.setFormulas({{1, QByteArray::fromHex("0101010101")}});
        QVERIFY(panel.start());
        SerialRun run(kPanelId, CONTROLLER_VelaN);
        const QList<QVariant> rows = {
            QVariant::fromValue(formula(1, QStringLiteral("G00101203=G0020040105"))),
            QVariant::fromValue(formula(2, QStringLiteral("S***00203xG00100101+G00100201=G0010010100 G0010020130"))),
        };
        QVERIFY(run.start(panel.portName(), rows, bran_formula, true));
        QVERIFY(run.settle(20000));
        QCOMPARE(run.errors(), QStringList());
        // One answer for the opening event and one for each of the two formulas.
        QCOMPARE(run.answers().size(), 3);
        const QList<FakeVelaNPanel::Formula> stored = panel.formulas();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).type, 1);
        // The item's two three-digit numbers change places: G00101203 becomes 01 0c 01 03, with
        // 012 before 001. "=" goes as f4, and G0020040105 as 01 04 02 01 05.
        QCOMPARE(stored.at(0).bytes.toHex(' '), QByteArray("01 0c 01 03 f4 01 04 02 01 05"));
        QCOMPARE(stored.at(1).type, 3);
        // The *** goes as aa, "x" as f6 and "+" as f7, while the space between the two effects has
        // no byte of its own.
        QCOMPARE(stored.at(1).bytes.toHex(' '),
                 QByteArray("f1 02 aa 03 f6 01 01 01 01 f7 01 02 01 01 f4 01 01 01 01 00 01 02 01 01 1e"));
    }

    // The upload starts without rows. The first answer gives the count, 2, and the formulas follow
    // in stored order, numbered 1 and 2. An S item with both numbers opens with f3, against f1 for
    // the one with *** in downloadFormulas().
    void uploadFormulas()
    {
        FakeVelaNPanel panel(kPanelId);
        panel.setFormulas({{1, QByteArray::fromHex("010c0103f40104020105")},
                           {3, QByteArray::fromHex("f302010cf601010101f4010201011e")}});
        QVERIFY(panel.start());
        SerialRun run(kPanelId, CONTROLLER_VelaN);
        QVERIFY(run.start(panel.portName(), {}, bran_formula, false));
        QVERIFY(run.settle(20000));
        QCOMPARE(run.errors(), QStringList());
        const QList<EventPtr> answers = run.answers();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(0).dynamicCast<CardInfoDefineEvent>()->m_nFormluaCount[0], 2);
        auto first = answers.at(1).dynamicCast<FormulaDefineEvent>();
        auto second = answers.at(2).dynamicCast<FormulaDefineEvent>();
        QVERIFY(first && second);
        QCOMPARE(first->m_nId, 1);
        QCOMPARE(first->m_strContend, QStringLiteral("G00101203=G0020040105"));
        QCOMPARE(second->m_nId, 2);
        QCOMPARE(second->m_strContend, QStringLiteral("S00100212xG00100101=G0010020130"));
    }

    // Three sends, then "Communication time out!" once, and nothing more.
    void silentPanelTimesOut()
    {
        FakeVelaNPanel panel(kPanelId);
        panel.setSilent(true);
        QVERIFY(panel.start());
        SerialRun run(kPanelId, CONTROLLER_VelaN);
        transfer::Periods periods;
        // Three periods of 800 come to 2400, well below the 10000 given to settle(). The later
        // wait of 2000 spans two more periods, so a further send or a second error would show.
        periods.answer = 800;
        run.setPeriods(periods);
        QVERIFY(run.start(panel.portName(), {QVariant::fromValue(device(1, 1, QStringLiteral("000001"), 1, 3, QString()))},
                          bran_loop, true));
        QVERIFY(run.settle(10000));
        QCOMPARE(run.errors(), QStringList{QStringLiteral("Communication time out!")});
        QTest::qWait(2000);
        QCOMPARE(run.errors().size(), 1);
        QCOMPARE(panel.frames().size(), 3);
        QVERIFY(!run.finished());
    }
};

QTEST_GUILESS_MAIN(tst_VelaNTransfer)
#include "tst_VelaNTransfer.moc"
