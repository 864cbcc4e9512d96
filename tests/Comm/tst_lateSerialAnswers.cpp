// Slow serial panels over the transfer engine and a pseudo-terminal: a panel
// that answers later than the answer period gets each request twice and
// answers both; every surplus answer must be dropped, in this run and in the
// next, and a page that stops short must end the run.
#include "COM/global.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "FakeLumo8Panel.h"
#include "FakeVelaNPanel.h"
#include "SerialAppDir.h"
#include "SerialRun.h"

#include <QtTest>

namespace {

const int kPanelId = 1;
const int kLoop = 2;
const int kLateMs = 3500; // later than the 3000 ms answer period
// Enough formulas that their upload is still running when the late answer
// of the run before comes.
const int kFormulas = 30;

QList<QVariant> loopRows(int first, int last)
{
    return loopDeviceRows(kPanelId, kLoop, first, last);
}

// The uploaded devices as "address:type:note", in answer order.
QStringList uploaded(const QList<EventPtr>& answers)
{
    QStringList devices;
    for (const EventPtr& answer : answers) {
        const auto dev = answer.dynamicCast<LoopInfoDefineEvent>();
        devices << (dev ? QStringLiteral("%1:%2:%3").arg(dev->m_nOneCode).arg(dev->m_nDevType).arg(dev->m_strNote)
                        : QStringLiteral("not a device"));
    }
    return devices;
}

// The uploaded formula answers as "id:content", in answer order; the card
// information as "count n".
QStringList uploadedFormulas(const QList<EventPtr>& answers)
{
    QStringList formulas;
    for (const EventPtr& answer : answers) {
        if (const auto card = answer.dynamicCast<CardInfoDefineEvent>())
            formulas << QStringLiteral("count %1").arg(card->m_nFormluaCount[0]);
        else if (const auto f = answer.dynamicCast<FormulaDefineEvent>())
            formulas << QStringLiteral("%1:%2").arg(f->m_nId).arg(f->m_strContend);
        else
            formulas << QStringLiteral("not a formula");
    }
    return formulas;
}

QStringList expected(int first, int last)
{
    QStringList devices;
    for (int address = first; address <= last; ++address)
        devices << QStringLiteral("%1:%2:Room %1").arg(address).arg(10 + address);
    return devices;
}

} // namespace

class tst_lateSerialAnswers : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<SerialAppDir> m_app;

    // Two uploads in a row from a panel that answers 3.5 s late. Each run
    // stores exactly the devices asked for, or ends with the time-out (a
    // resend clears the line just as a late answer comes in, and the answer
    // to the third send comes after the last period); it never finishes
    // with another device in a row. The first run's surplus answer arrives
    // while the second runs.
    template <typename Panel>
    void twoLateUploads(Panel& panel, int panelType)
    {
        SerialRun run(kPanelId, panelType);
        QVERIFY(run.start(panel.portName(), loopRows(1, 2), bran_loop, false));
        QVERIFY(run.settle(40000));
        verifyExactOrTimedOut(run, expected(1, 2));

        QVERIFY(run.start(panel.portName(), loopRows(3, 4), bran_loop, false));
        QVERIFY(run.settle(40000));
        verifyExactOrTimedOut(run, expected(3, 4));
    }

    // A formula upload right after a late loop upload: the loop answer still
    // owed must not be read as the card information or a formula, whose
    // answers name no item. The panel answers the formula run at once, so
    // the run must finish with exactly what a run on a quiet line reads.
    template <typename Panel>
    void formulasAfterLateUpload(Panel& panel, int panelType, eumTreeBranchType formulaBranch)
    {
        SerialRun reference(kPanelId, panelType);
        QVERIFY(reference.start(panel.portName(), {}, formulaBranch, false));
        QVERIFY(reference.settle(40000));
        QCOMPARE(reference.errors(), QStringList());
        const QStringList formulas = uploadedFormulas(reference.answers());
        QCOMPARE(formulas.size(), kFormulas + 1); // the count and the formulas
        reference.closeLink();

        SerialRun run(kPanelId, panelType);
        panel.setAnswerDelay(kLateMs);
        QVERIFY(run.start(panel.portName(), loopRows(1, 1), bran_loop, false));
        QVERIFY(run.settle(40000));
        verifyExactOrTimedOut(run, expected(1, 1));

        panel.setAnswerDelay(0);
        QVERIFY(run.start(panel.portName(), {}, formulaBranch, false));
        QVERIFY(run.settle(40000));
        QCOMPARE(run.errors(), QStringList());
        QCOMPARE(uploadedFormulas(run.answers()), formulas);
    }

    static void verifyExactOrTimedOut(const SerialRun& run, const QStringList& devices)
    {
        if (run.finished()) {
            QCOMPARE(run.errors(), QStringList());
            QCOMPARE(uploaded(run.answers()), devices);
        } else {
            qInfo("the run timed out");
            QCOMPARE(run.errors(), QStringList{QStringLiteral("Communication time out!")});
        }
    }

private slots:
    void initTestCase()
    {
        m_app.reset(new SerialAppDir);
        QVERIFY(m_app->isValid());
    }

    void velaNLateAnswers()
    {
        FakeVelaNPanel panel(kPanelId);
        for (int address = 1; address <= 4; ++address) {
            FakeVelaNPanel::Device d;
            d.type = 10 + address;
            d.note = QByteArray("Room ") + char('0' + address);
            panel.setDevice(kLoop, address, d);
        }
        panel.setAnswerDelay(kLateMs);
        QVERIFY(panel.start());
        twoLateUploads(panel, CONTROLLER_VelaN);
    }

    void lumo8LateAnswers()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        for (int address = 1; address <= 4; ++address) {
            FakeLumo8Panel::Device d;
            d.loop = kLoop;
            d.address = address;
            d.devType = 10 + address;
            d.note = QStringLiteral("Room %1").arg(address);
            panel.setDevice(d);
        }
        panel.setAnswerDelay(kLateMs);
        twoLateUploads(panel, CONTROLLER_Lumo8);
    }

    void velaNFormulasAfterLateUpload()
    {
        FakeVelaNPanel panel(kPanelId);
        FakeVelaNPanel::Device d;
        d.type = 11;
        // Blanks where a card information answer holds the formula count.
        d.note = QByteArray("Room 1");
        panel.setDevice(kLoop, 1, d);
        QList<FakeVelaNPanel::Formula> formulas;
        for (int i = 0; i < kFormulas; ++i) {
            formulas << (i % 2 ? FakeVelaNPanel::Formula{3, QByteArray::fromHex("f302010cf601010101f4010201011e")}
                               : FakeVelaNPanel::Formula{1, QByteArray::fromHex("010c0103f40104020105")});
        }
        panel.setFormulas(formulas);
        QVERIFY(panel.start());
        formulasAfterLateUpload(panel, CONTROLLER_VelaN, bran_formula);
    }

    void lumo8FormulasAfterLateUpload()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        FakeLumo8Panel::Device d;
        d.loop = kLoop;
        d.address = 1;
        d.devType = 11;
        d.note = QStringLiteral("Room 1");
        panel.setDevice(d);
        QList<FakeLumo8Panel::Formula> formulas;
        for (int i = 0; i < kFormulas; ++i)
            formulas << FakeLumo8Panel::Formula{QByteArray::fromHex(i % 2 ? "00101204eb0020050106" : "00101203eb0020040105")};
        panel.setFormulas(formulas);
        formulasAfterLateUpload(panel, CONTROLLER_Lumo8, bran_formula);
    }

    // A log page of 4 records that is not the last page: the rest never
    // comes, so after three silent periods the run ends with the time-out,
    // and none of the records read is handed out.
    void shortMiddleLogPageTimesOut()
    {
        FakeLumo8Panel panel(kPanelId);
        QVERIFY(panel.isValid());
        for (int i = 0; i < 14; ++i)
            panel.addLogRecord(QByteArray::fromHex("020112300500010203"));
        SerialRun run(kPanelId, CONTROLLER_Lumo8);
        transfer::Periods periods;
        periods.serialLog = 600;
        run.setPeriods(periods);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run.start(panel.portName(), {}, bran_log, false));
        QVERIFY(run.settle(15000));
        QVERIFY(clock.elapsed() >= 3 * periods.serialLog * 95 / 100); // coarse timers may fire 5% early
        QCOMPARE(run.errors(), QStringList{QStringLiteral("Communication time out!")});
        QVERIFY(!run.finished());
        QCOMPARE(panel.frames().size(), 2); // two pages asked for, neither again
    }
};

QTEST_GUILESS_MAIN(tst_lateSerialAnswers)
#include "tst_lateSerialAnswers.moc"
