/*
 * Drives a CIOCOM_Lumo8 link from both ends: the events it hands back are checked together with
 * the frames and records the fake panel kept. init() builds a new panel and link for each test and
 * cleanup() drops them, so panel contents never carry over, while the application directory lasts
 * for the whole run. Two tests send through exchange(), which waits for the first sendCfgEvent
 * answer. The failed-handshake test sends by itself, since it waits for sigWritten and expects no
 * answer.
 */
#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "FakeLumo8Panel.h"
#include "TestSupport.h"

#include <QFile>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The Lumo8 link against a fake panel on a pseudo-terminal: handshakes,
// defines and requests as they travel on the line.
class tst_Lumo8Link : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test; if it fails, no test runs. init() and
    // cleanup() are run around each test.
    void initTestCase();
    void init();
    void cleanup();

    void downloadThenUpload();
    void refusedDefineIsARefusal();
    void silentHandshakeSendsNoDefine();

private:
    // Sends one event and returns the first answer with its result; the
    // answer is null when none came.
    QPair<EventPtr, int> exchange(CfgEvent* event, int timeoutMs = 5000);

    QScopedPointer<TempAppDir> m_app;
    // Declared before m_link, so member destruction also drops the link first, the same order as
    // in cleanup().
    std::unique_ptr<FakeLumo8Panel> m_panel;
    std::unique_ptr<CIOCOM_Lumo8> m_link;
};

void tst_Lumo8Link::initTestCase()
{
    // Comes before any QSignalSpy is built: a spy can record only arguments whose types the
    // meta-type system knows.
    CfgEvent::registerMetaTypes();
    CIODevice::registerMetaTypes();
    m_app.reset(new TempAppDir);
    QVERIFY(m_app->isValid());
    QFile::remove(m_app->filePath(QStringLiteral("QovCode.ini"))); // texts as Latin-1
}

void tst_Lumo8Link::init()
{
    // The panel comes first because open() needs its port name. Its id must match setPanelId()
    // below; the upload test expects the same 5 in m_nPanelId.
    m_panel.reset(new FakeLumo8Panel(5));
    QVERIFY(m_panel->isValid());
    m_link.reset(new CIOCOM_Lumo8);
    comInfo info{m_panel->portName(), QSerialPort::Baud9600, QSerialPort::Data8,
                 QSerialPort::MarkParity, QSerialPort::OneStop};
    QVERIFY(m_link->open(QVariant::fromValue(info)));
    m_link->setPanelId(5);
    m_link->setPanelType(CONTROLLER_Lumo8);
}

void tst_Lumo8Link::cleanup()
{
    // The link goes first, so it never outlives the panel whose port it opened.
    m_link.reset();
    m_panel.reset();
}

// The caller keeps ownership of the event, and the tests pass stack objects. The answer belongs to
// the returned EventPtr, so raw pointers taken from it last only as long as that pointer holds it.
QPair<EventPtr, int> tst_Lumo8Link::exchange(CfgEvent* event, int timeoutMs)
{
    // Built before the send so that an answer emitted during the call is recorded too.
    QSignalSpy spy(m_link.get(), &CIODevice::sendCfgEvent);
    m_link->sendEventToPanel(event);
    // wait() looks only for further emissions, so an answer that is already there has to be
    // checked first or the call would sit out the timeout.
    if (spy.isEmpty() && !spy.wait(timeoutMs))
        return qMakePair(EventPtr(), -1);
    // Answers arrive as raw pointers that nobody else frees here. With three recorded, 1 and 2 are
    // deleted and 0 is returned.
    for (int i = 1; i < spy.size(); ++i)
        delete spy.at(i).at(0).value<CfgEvent*>();
    // Adding 0 turns the enum into an int, so the pair has the declared return type.
    return qMakePair(EventPtr(spy.first().at(0).value<CfgEvent*>()),
                     spy.first().at(1).value<eumCONNECTERROR>() + 0);
}

void tst_Lumo8Link::downloadThenUpload()
{
    // A missing answer gives a null pointer, which the cast passes on as null, so a timeout counts
    // as not acknowledged.
    auto acknowledged = [this](CfgEvent* define) {
        const auto answer = exchange(define);
        auto* heart = dynamic_cast<HeartEvent*>(answer.first.data());
        return heart && heart->m_nStatus == 0 && answer.second == CE_SUCCESS;
    };

    // Download.
    LoopInfoDefineEvent device;
    // Loop 2 and address 17 form the key under which the panel's record is looked up below.
    device.m_nLoopId = 2;
    device.m_nOneCode = 17;
    device.m_strDevCode = QStringLiteral("000012007");
    device.m_nDevType = 25;
    device.m_nProperty[0] = 3;
    device.m_strNote = QStringLiteral("Hall 2");
    QVERIFY(acknowledged(&device));

    ZoneInfoDefineEvent zone;
    // 300 is more than one byte can hold. m_nProperty[1] is not set here, yet its stored and
    // returned values are checked later.
    zone.m_nZone = 300;
    zone.m_nProperty[0] = 1;
    zone.m_nProperty[2] = 2;
    zone.m_strZoneNote = QStringLiteral("Stair B");
    QVERIFY(acknowledged(&zone));

    DevNameDefineEvent name;
    name.m_nId = 25;
    name.m_strName = QStringLiteral("Smoke");
    QVERIFY(acknowledged(&name));

    // Has no content. It is acknowledged but adds no formula: the panel holds two at the end, not
    // three.
    FormulaDefineEvent clear;
    QVERIFY(acknowledged(&clear));
    FormulaDefineEvent first;
    first.m_strContend = QStringLiteral("00101203=0020040105");
    QVERIFY(acknowledged(&first));
    FormulaDefineEvent second;
    second.m_strContend = QStringLiteral("0001=x0020040010 0030060012");
    QVERIFY(acknowledged(&second));

    // What the panel took from the line.
    const FakeLumo8Panel::Device stored = m_panel->devices().value(qMakePair(2, 17));
    // The last six of the nine digits travel packed two to a byte: "000012007" is stored as 01 20
    // 07, and the upload gives all nine digits back.
    QCOMPARE(stored.code.toHex(), QByteArray("012007"));
    QCOMPARE(stored.devType, 25);
    QCOMPARE(stored.property, 3);
    QCOMPARE(stored.note, QStringLiteral("Hall 2"));
    QCOMPARE(m_panel->zones().value(300).note, QStringLiteral("Stair B"));
    QCOMPARE(m_panel->zones().value(300).property[2], 2);
    // The project's sounder mode 0 reads "1-On"; this family's on is 1.
    QCOMPARE(m_panel->zones().value(300).property[1], 1);
    QCOMPARE(m_panel->devNames().value(25), QStringLiteral("Smoke"));
    QCOMPARE(m_panel->formulas().size(), 2);
    // Digits are packed in pairs and "=" becomes the byte eb, so 8 and 10 digits make 4 + 1 + 5 =
    // 10 bytes.
    QCOMPARE(m_panel->formulas().at(0).data.toHex(), QByteArray("00101203eb0020040105"));

    // Each define went after its handshake and confirmation.
    const QList<QByteArray> frames = m_panel->frames();
    // Guards the at() calls below, which must not go past the end of the list.
    QVERIFY(frames.size() >= 3);
    QCOMPARE(frames.at(0).toHex(), QByteArray("05f5"));
    QCOMPARE(frames.at(1).toHex(), QByteArray("0f"));
    QCOMPARE(frames.at(2).size(), 55);

    // Upload.
    RequestLoopInfoEvent askDevice;
    askDevice.m_nLoopId = 2;
    askDevice.m_nStartOneCode = 17;
    // loop only borrows from answer, so its checks have to finish before answer is assigned again.
    auto answer = exchange(&askDevice);
    auto* loop = dynamic_cast<LoopInfoDefineEvent*>(answer.first.data());
    QVERIFY(loop);
    QCOMPARE(answer.second, int(CE_SUCCESS));
    QCOMPARE(loop->m_nPanelId, 5);
    QCOMPARE(loop->m_nLoopId, 2);
    QCOMPARE(loop->m_nOneCode, 17);
    QCOMPARE(loop->m_strDevCode, QStringLiteral("000012007"));
    QCOMPARE(loop->m_nDevType, 25);
    QCOMPARE(loop->m_nProperty[0], 3);
    QCOMPARE(loop->m_nIsOnline, 1);
    QCOMPARE(loop->m_strNote, QStringLiteral("Hall 2"));

    RequestZoneInfoEvent askZone;
    askZone.m_nStartZone = 300;
    answer = exchange(&askZone);
    auto* zoneBack = dynamic_cast<ZoneInfoDefineEvent*>(answer.first.data());
    QVERIFY(zoneBack);
    // The number comes back as text padded to six digits.
    QCOMPARE(zoneBack->m_strZoneCode, QStringLiteral("000300"));
    QCOMPARE(zoneBack->m_strZoneNote, QStringLiteral("Stair B"));
    QCOMPARE(zoneBack->m_nProperty[2], 2);
    QCOMPARE(zoneBack->m_nProperty[1], 0); // on again, as the project reads it

    RequestDevNameEvent askName;
    askName.m_nStartId = 25;
    answer = exchange(&askName);
    auto* nameBack = dynamic_cast<DevNameDefineEvent*>(answer.first.data());
    QVERIFY(nameBack);
    QCOMPARE(nameBack->m_nId, 25);
    QCOMPARE(nameBack->m_strName, QStringLiteral("Smoke"));

    RequestCardInfoEvent askCard;
    askCard.m_nPanelId = 5;
    answer = exchange(&askCard);
    auto* card = dynamic_cast<CardInfoDefineEvent*>(answer.first.data());
    QVERIFY(card);
    // Counts the two formulas with content; the empty one is not included.
    QCOMPARE(card->m_nFormluaCount[0], 2);

    const QStringList contents = {QStringLiteral("00101203=0020040105"),
                                  QStringLiteral("0001=x0020040010 0030060012")};
    // Formula ids start at 1 while the list starts at 0, hence id - 1. The text must match what
    // was sent, with "=" restored.
    for (int id = 1; id <= 2; ++id) {
        RequestFormulaEvent askFormula;
        askFormula.m_nStartId = id;
        answer = exchange(&askFormula);
        auto* formula = dynamic_cast<FormulaDefineEvent*>(answer.first.data());
        QVERIFY(formula);
        QCOMPARE(formula->m_nId, id);
        QCOMPARE(formula->m_strContend, contents.at(id - 1));
    }
}

void tst_Lumo8Link::refusedDefineIsARefusal()
{
    m_panel->setRefuseDefines(true);
    DevNameDefineEvent name;
    name.m_nId = 3;
    const auto answer = exchange(&name);
    auto* heart = dynamic_cast<HeartEvent*>(answer.first.data());
    QVERIFY(heart);
    // A refusal still arrives as a HeartEvent, so the status and result code tell it from an
    // acknowledgement, and a null answer from silence.
    QCOMPARE(heart->m_nStatus, 4);
    QCOMPARE(answer.second, int(CE_ExistFail));
    QVERIFY(m_panel->devNames().isEmpty());
}

void tst_Lumo8Link::silentHandshakeSendsNoDefine()
{
    m_panel->setSilentHandshake(true);
    QSignalSpy spy(m_link.get(), &CIODevice::sendCfgEvent);
    LoopInfoDefineEvent device;
    device.m_nLoopId = 1;
    device.m_nOneCode = 1;
    // Must be set before the message appears. Qt Test also fails the test if it never does.
    QTest::ignoreMessage(QtDebugMsg, "shakehand failed");
    // An event sent while the handshake waits is not put on the line.
    RequestLoopInfoEvent resend;
    // Fires inside the event loop of written.wait() below, 300 ms into the handshake. resend is
    // captured by reference and must still exist then.
    QTimer::singleShot(300, m_link.get(), [&] { m_link->sendEventToPanel(&resend); });
    QSignalSpy written(m_link.get(), &CIODevice::sigWritten);
    QElapsedTimer clock;
    clock.start();
    m_link->sendEventToPanel(&device);
    QVERIFY(m_link->isWriting()); // the call returns while the handshake waits
    QVERIFY(written.wait(CIOCOM_Lumo8::ShakeTimeoutMs + 2000));
    // The lower bound shows that the link really waited; 100 ms are allowed for a timer firing
    // slightly early.
    QVERIFY(clock.elapsed() >= CIOCOM_Lumo8::ShakeTimeoutMs - 100);
    QVERIFY(!m_link->isWriting());
    // Gives a stray frame time to reach the panel before the frames are counted.
    QTest::qWait(200);
    QCOMPARE(m_panel->frames().size(), 1);
    QCOMPARE(m_panel->frames().first().toHex(), QByteArray("05f5"));
    QVERIFY(spy.isEmpty());

    // Answer collection is back after the failed handshake: a late answer is read.
    m_panel->sendRaw(QByteArray::fromHex("0000bb"));
    QVERIFY(spy.wait(2000));
    QScopedPointer<CfgEvent> late(spy.first().at(0).value<CfgEvent*>());
    auto* heart = dynamic_cast<HeartEvent*>(late.data());
    QVERIFY(heart);
    QCOMPARE(heart->m_nStatus, 0);
}

// The waits need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(tst_Lumo8Link)
#include "tst_Lumo8Link.moc"
