// Lumo8 downloads driven by the transfer engine over a pseudo-terminal,
// against a panel that acknowledges slowly or misses handshakes.
#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "FakeLumo8Panel.h"
#include "SerialAppDir.h"
#include "SerialRun.h"

#include <QtTest>

namespace {

const int kPanelId = 3;
const int kLoop = 1;

QList<QVariant> loopRows(int n)
{
    const QList<QVariant> rows = loopDeviceRows(kPanelId, kLoop, 1, n);
    for (const QVariant& row : rows) {
        const DevInfoPtr dev = row.value<DevInfoPtr>();
        const int address = dev->nOneCode;
        dev->strZoneNo = QStringLiteral("000001");
        dev->nZoneLocalNo = address;
        dev->nDeviceType = 13;
        dev->strDescription = QStringLiteral("Room %1").arg(address);
    }
    return rows;
}

// What reached the panel: handshakes, confirmations and define frames.
struct Line {
    int handshakes = 0;
    int defines = 0;
};

Line lineOf(const FakeLumo8Panel& panel)
{
    Line line;
    for (const QByteArray& frame : panel.frames()) {
        if (frame.size() == 2)
            ++line.handshakes;
        else if (frame.size() == 55)
            ++line.defines;
    }
    return line;
}

} // namespace

class tst_Lumo8Transfer : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<SerialAppDir> m_app;

private slots:
    void initTestCase()
    {
        m_app.reset(new SerialAppDir);
        QVERIFY(m_app->isValid());
    }

    // Acknowledgements 2 s after each define: the answer period counts from
    // the last byte of the define, so nothing is resent and every define
    // reaches the panel once.
    void slowAcknowledgementsAreWaitedFor()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        panel.setAnswerDelay(2000);
        SerialRun run(kPanelId, CONTROLLER_Lumo8);
        QVERIFY(run.start(panel.portName(), loopRows(2), bran_loop, true));
        QVERIFY(run.settle(30000));
        QCOMPARE(run.errors(), QStringList());
        QVERIFY(run.finished());
        QCOMPARE(run.answers().size(), 2);
        QCOMPARE(lineOf(panel).handshakes, 2);
        QCOMPARE(lineOf(panel).defines, 2);
        QCOMPARE(panel.devices().size(), 2);
        QCOMPARE(panel.devices().value(qMakePair(kLoop, 2)).note, QStringLiteral("Room 2"));
    }

    // The panel misses the first handshake: the resend after the failed
    // handshake starts a new one, and the device is configured.
    void lostHandshakeReplyIsRetried()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        panel.ignoreHandshakes(1);
        SerialRun run(kPanelId, CONTROLLER_Lumo8);
        QVERIFY(run.start(panel.portName(), loopRows(1), bran_loop, true));
        QVERIFY(run.settle(40000));
        QCOMPARE(run.errors(), QStringList());
        QVERIFY(run.finished());
        QCOMPARE(lineOf(panel).handshakes, 2);
        QCOMPARE(lineOf(panel).defines, 1);
        QCOMPARE(panel.devices().value(qMakePair(kLoop, 1)).note, QStringLiteral("Room 1"));
    }

    // A panel that never answers a handshake: three handshakes, no define,
    // then "Communication time out!".
    void silentHandshakeTimesOut()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        panel.setSilentHandshake(true);
        SerialRun run(kPanelId, CONTROLLER_Lumo8);
        transfer::Periods periods;
        periods.answer = 300;
        run.setPeriods(periods);
        QVERIFY(run.start(panel.portName(), loopRows(1), bran_loop, true));
        QVERIFY(run.settle(3 * (CIOCOM_Lumo8::ShakeTimeoutMs + 2000)));
        QCOMPARE(run.errors(), QStringList{QStringLiteral("Communication time out!")});
        QVERIFY(!run.finished());
        QCOMPARE(lineOf(panel).handshakes, 3);
        QCOMPARE(lineOf(panel).defines, 0);
    }
};

QTEST_GUILESS_MAIN(tst_Lumo8Transfer)
#include "tst_Lumo8Transfer.moc"
